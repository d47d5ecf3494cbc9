// qel_evnt: adds and deletes events of the running scheduler.
//
//   qel_evnt A name type R|N type-arguments [description words]
//   qel_evnt D name
#include <cstdio>
#include <cstring>

#include "cli/common/front_end.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"

namespace {

using qelcli::Capital;
using qelcli::Words;

// The words an event of a type needs, and the word its description starts at (1-based);
// 0 words for a type letter that is not known.
struct EventTypeWords {
    char type;
    std::size_t needed;
    std::size_t descriptionFrom;
};

// The counts include the action letter: a periodic add is A, name, type, reset, date, time, count
// and unit, so 8 words, with a description from word 9. ParseAddEvent indexes its words on the
// strength of these counts, so they must grow with its cases.
constexpr EventTypeWords kEventTypes[] = {
    {EVENT_LETTER_JOB_TERMINATION, 7, 8},
    {EVENT_LETTER_FILE_MODIFICATION, 7, 8},
    {EVENT_LETTER_FILE_MISSING, 5, 6},
    {EVENT_LETTER_PERIODIC, 8, 9},
    {EVENT_LETTER_SIGNAL, 4, 5},
};

struct LetterBit {
    char letter;
    uint8_t bit;
};

constexpr LetterBit kChangeCriteria[] = {
    {'D', CHANGE_DATE},   {'T', CHANGE_TIME},   {'S', CHANGE_SIZE},     {'R', CHANGE_READONLY},
    {'H', CHANGE_HIDDEN}, {'Y', CHANGE_SYSTEM}, {'A', CHANGE_ARCHIVED},
};

// Bits are ORed into the caller's byte, so it must start at 0, as the cleared event does. "ds"
// gives CHANGE_DATE | CHANGE_SIZE, a repeated letter changes nothing, and an empty word succeeds
// with no bit set.
int32_t ParseChangeCriteria(const std::string& letters, uint8_t* criteria) {
    for (char c : letters) {
        const LetterBit* found = nullptr;
        for (const LetterBit& entry : kChangeCriteria)
            if (entry.letter == Capital(c)) found = &entry;
        if (found == nullptr) return RC_BAD_CHANGE_CRITERIA;
        *criteria |= found->bit;
    }
    return 0;
}

// Each letter overwrites the one before, so "RW" ends as OPEN_FOR_WRITE; an empty word leaves the
// value as it was.
int32_t ParseAvailability(const std::string& letters, int16_t* availability) {
    for (char c : letters) {
        switch (Capital(c)) {
        case 'R': *availability = OPEN_FOR_READ; break;
        case 'W': *availability = OPEN_FOR_WRITE; break;
        case 'B': *availability = OPEN_FOR_BOTH; break;
        case 'N': *availability = OPEN_FOR_NONE; break;
        default: return RC_BAD_FILE_AVAILABILITY;
        }
    }
    return 0;
}

// strchr also finds the closing NUL of its string, so without the first test an empty unit word
// would pass as a unit.
bool IsPeriodUnit(char unit) { return unit != '\0' && std::strchr("SMHDW", unit) != nullptr; }

// Fills the event from the words of an add; word n is words[n - 1].
int32_t ParseAddEvent(const Words& words, EventData* event) {
    if (words.size() < 3) return RC_NOT_ENOUGH_PARAMETERS;
    const char type = qelcli::FirstChar(words[2]);
    const EventTypeWords* shape = nullptr;
    for (const EventTypeWords& entry : kEventTypes)
        if (entry.type == type) shape = &entry;
    if (shape == nullptr) return RC_INVALID_EVENT_TYPE;
    if (words.size() < shape->needed) return RC_NOT_ENOUGH_PARAMETERS;

    EventParameters& p = event->parameters;
    int32_t rc = 0;
    switch (type) {
    case EVENT_LETTER_JOB_TERMINATION:
        SetFieldText(p.job.taskName, words[4]);
        p.job.lowReturnCode = qelcli::ParseDecimal(words[5]);
        p.job.highReturnCode = qelcli::ParseDecimal(words[6]);
        break;
    case EVENT_LETTER_FILE_MODIFICATION:
        SetFieldText(p.file.fileSpec, qelcli::CallersPath(words[4]));
        rc = ParseChangeCriteria(words[5], &p.file.changeCriteria);
        if (rc == 0) rc = ParseAvailability(words[6], &p.file.availability);
        break;
    case EVENT_LETTER_FILE_MISSING:
        SetFieldText(p.file.fileSpec, qelcli::CallersPath(words[4]));
        break;
    case EVENT_LETTER_PERIODIC:
        SetFieldText(p.periodic.baseDate, words[4]);
        SetFieldText(p.periodic.baseTime, words[5]);
        p.periodic.periodCount = qelcli::ParseDecimal(words[6]);
        p.periodic.periodUnit = Capital(qelcli::FirstChar(words[7]));
        if (!IsPeriodUnit(p.periodic.periodUnit)) rc = RC_INVALID_INTERVAL_TYPE;
        break;
    default:
        break;
    }
    if (rc != 0) return rc;

    event->typeLetter = type;
    SetFieldText(event->name, words[1]);
    const std::string& reset = words[3];
    if (reset == "R" || reset == "r") event->resetOnRun = 1;
    else if (reset == "N" || reset == "n") event->resetOnRun = 0;
    else return RC_BAD_RESET_ON_RUN;
    SetFieldText(event->description, qelcli::JoinWords(words, shape->descriptionFrom - 1));
    return 0;
}

int32_t RunEventCommand(const Words& words) {
    if (words.empty()) return RC_NOT_ENOUGH_PARAMETERS;
    EventData event;
    std::memset(&event, 0, sizeof event);
    switch (qelcli::FirstChar(words[0])) {
    case 'A':
    case 'a': {
        const int32_t rc = ParseAddEvent(words, &event);
        return rc != 0 ? rc : QELAddEvent(&event, 0);
    }
    case 'D':
    case 'd': {
        if (words.size() < 2) return RC_NOT_ENOUGH_PARAMETERS;
        std::string name = words[1];
        return QELRemoveEvent(name.data(), 0);
    }
    default:
        return RC_INVALID_ACTION;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Words words = qelcli::WordsOf(argc, argv);
    const int32_t rc = RunEventCommand(words);
    if (rc != 0) {
        PrintQELAPIErrMsg(rc);
    } else {
        // A result of 0 means that words[0] exists, since an empty list returns
        // RC_NOT_ENOUGH_PARAMETERS, and that the action was A or D in either case.
        const char action = qelcli::FirstChar(words[0]);
        std::printf(action == 'A' || action == 'a' ? "Event added.\n" : "Event deleted.\n");
    }
    qelcli::PrintResultLine("QEL_EVNT", rc);
    return qelcli::ExitStatus(rc);
}
