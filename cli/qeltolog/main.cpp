// qeltolog: writes a line of text to the scheduler's log.
//
//   qeltolog text words...
#include "cli/common/front_end.h"
#include "include/qel_api.h"

namespace {

// The longest first word, and the longest text that the words after it may make.
constexpr std::size_t kFirstWordMax = 112;
constexpr std::size_t kTextMax = 116;

int32_t RunAddToLogCommand(const qelcli::Words& words) {
    if (words.empty()) return RC_NO_TEXT;
    if (words[0].size() > kFirstWordMax) return RC_TEXT_TOO_LONG;
    if (words[0].empty()) return RC_EMPTY_TEXT;
    std::string text = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (text.size() + 1 + words[i].size() > kTextMax) break;
        text += ' ' + words[i];
    }
    return QELAddToLog(text.c_str(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t rc = RunAddToLogCommand(qelcli::WordsOf(argc, argv));
    return qelcli::EndRun("QELAddToLog", rc);
}
