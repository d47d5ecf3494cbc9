// qel_blkq: blocks or unblocks a job queue.
//
//   qel_blkq B queue | U queue
#include "cli/common/front_end.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"

namespace {

// The name's length is checked before the record is filled, so a name over NAME_MAX_LENGTH never
// reaches the library.
int32_t RunBlockQueueCommand(const qelcli::Words& words) {
    if (words.size() < 2) return RC_NOT_ENOUGH_PARAMETERS;
    const char action = qelcli::FirstChar(words[0]);
    const char capital = qelcli::Capital(action);
    if (capital != 'B' && capital != 'U') return RC_INVALID_ACTION;
    if (words[1].size() > NAME_MAX_LENGTH) return RC_JOBQ_NAME_TOO_LONG;
    BlockData block{};
    SetFieldText(block.jobQueueName, words[1]);
    // The letter is stored as typed: "b" passes the test above through its capital but goes to the
    // library as "b".
    block.action = action;
    return QELBlockJobQueue(&block, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t rc = RunBlockQueueCommand(qelcli::WordsOf(argc, argv));
    return qelcli::EndRun("QELBlockJobQueue", rc);
}
