// qel_flsh: removes every waiting task of a job queue, or one task from its waiting tasks.
//
//   qel_flsh queue [task]
#include "cli/common/front_end.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"

namespace {

int32_t RunFlushCommand(const qelcli::Words& words) {
    if (words.empty()) return RC_JOBQ_NAME_REQUIRED;
    if (words[0].size() > NAME_MAX_LENGTH) return RC_JOBQ_NAME_TOO_LONG;
    if (words.size() >= 2 && words[1].size() > NAME_MAX_LENGTH) return RC_TASK_NAME_TOO_LONG;
    FlushData flush{};
    SetFieldText(flush.jobQueueName, words[0]);
    if (words.size() == 1) return QELFlushQueue(&flush, 0);
    SetFieldText(flush.taskName, words[1]);
    return QELFlushTask(&flush, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const qelcli::Words words = qelcli::WordsOf(argc, argv);
    const int32_t rc = RunFlushCommand(words);
    return qelcli::EndRun(words.size() == 1 ? "QELFlushQueue" : "QELFlushTask", rc);
}
