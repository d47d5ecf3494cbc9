// qel_sgnl: signals the links of a task, of an event, or one task/event link.
//
//   qel_sgnl T task | E event | B task event
#include "cli/common/front_end.h"
#include "include/qel_api.h"

namespace {

// Checks the words in the order that decides which error is reported.
int32_t RunSignalCommand(const qelcli::Words& words) {
    if (words.empty()) return RC_ACTION_REQUIRED;
    const bool hasFirst = words.size() >= 2, hasSecond = words.size() >= 3;
    auto tooLong = [&](std::size_t i) { return words[i].size() > NAME_MAX_LENGTH; };
    int16_t kind = 0;
    switch (qelcli::Capital(qelcli::FirstChar(words[0]))) {
    case 'T':
        kind = SIGNAL_TASK;
        if (!hasFirst) return RC_TASK_NAME_REQUIRED;
        if (tooLong(1)) return RC_TASK_NAME_TOO_LONG;
        break;
    case 'E':
        kind = SIGNAL_EVENT;
        if (!hasFirst) return RC_EVENT_NAME_REQUIRED;
        if (tooLong(1)) return RC_EVENT_NAME_TOO_LONG;
        break;
    case 'B':
        kind = SIGNAL_TASK_EVENT;
        if (!hasFirst) return RC_TASK_NAME_REQUIRED;
        if (!hasSecond) return RC_EVENT_NAME_REQUIRED;
        if (tooLong(1)) return RC_TASK_NAME_TOO_LONG;
        if (tooLong(2)) return RC_EVENT_NAME_TOO_LONG;
        break;
    default:
        return RC_INVALID_ACTION;
    }
    const char* second = kind == SIGNAL_TASK_EVENT ? words[2].c_str() : "            ";
    return QELSignalEvent(kind, words[1].c_str(), second, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t rc = RunSignalCommand(qelcli::WordsOf(argc, argv));
    return qelcli::EndRun("QELSignalEvent", rc);
}
