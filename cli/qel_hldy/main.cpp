// qel_hldy: adds and deletes holidays of the running scheduler.
//
//   qel_hldy A date name words...
//   qel_hldy D date
#include <cstdio>

#include "cli/common/front_end.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"

namespace {

constexpr char kName[] = "QEL_HLDY";

// Whether the words are enough for their action: an add needs a date and a name, a delete a
// date; another action letter is refused later.
bool EnoughWords(const qelcli::Words& words) {
    if (words.empty()) return false;
    switch (qelcli::Capital(qelcli::FirstChar(words[0]))) {
    case 'A': return words.size() >= 3;
    case 'D': return words.size() >= 2;
    default: return true;
    }
}

int32_t RunHolidayCommand(const qelcli::Words& words) {
    HolidayData holiday{};
    switch (qelcli::FirstChar(words[0])) {
    case 'A':
    case 'a':
        SetFieldText(holiday.date, qelcli::Cut(words[1], 10));
        SetFieldText(holiday.name, qelcli::JoinWords(words, 2));
        return QELAddHoliday(&holiday, 0);
    case 'D':
    case 'd':
        SetFieldText(holiday.date, qelcli::Cut(words[1], 10));
        return QELRemoveHoliday(&holiday, 0);
    default:
        return RC_INVALID_ACTION;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const qelcli::Words words = qelcli::WordsOf(argc, argv);
    if (!EnoughWords(words)) {
        qelcli::PrintNotEnoughParameters(kName);
        return qelcli::ExitStatus(RC_NOT_ENOUGH_PARAMETERS);
    }
    const int32_t rc = RunHolidayCommand(words);
    if (rc != 0) {
        PrintQELAPIErrMsg(rc);
    } else {
        const bool added = qelcli::Capital(qelcli::FirstChar(words[0])) == 'A';
        std::printf(added ? "Holiday added.\n" : "Holiday deleted.\n");
    }
    qelcli::PrintResultLine(kName, rc);
    return qelcli::ExitStatus(rc);
}
