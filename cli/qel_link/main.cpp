// qel_link: adds or removes one task/event link.
//
//   qel_link A task event | D task event
#include "cli/common/front_end.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"

namespace {

int32_t RunLinkCommand(const qelcli::Words& words) {
    if (words.empty()) return RC_NOT_ENOUGH_PARAMETERS;
    if (words.size() < 2) return RC_TASK_NAME_REQUIRED;
    if (words.size() < 3) return RC_EVENT_NAME_REQUIRED;
    if (words[1].size() > NAME_MAX_LENGTH) return RC_TASK_NAME_TOO_LONG;
    if (words[2].size() > NAME_MAX_LENGTH) return RC_EVENT_NAME_TOO_LONG;
    TaskEventLinkData link{};
    SetFieldText(link.taskName, words[1]);
    SetFieldText(link.eventName, words[2]);
    switch (qelcli::Capital(qelcli::FirstChar(words[0]))) {
    case 'A': return QELAddTaskEventLink(&link, 0);
    case 'D': return QELRemoveTaskEventLink(&link, 0);
    default: return RC_INVALID_ACTION;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const qelcli::Words words = qelcli::WordsOf(argc, argv);
    const int32_t rc = RunLinkCommand(words);
    // With no words there is no action letter: the line names the remove function.
    const bool add = !words.empty() && qelcli::Capital(qelcli::FirstChar(words[0])) == 'A';
    return qelcli::EndRun(add ? "QELAddTaskEventLink" : "QELRemoveTaskEventLink", rc);
}
