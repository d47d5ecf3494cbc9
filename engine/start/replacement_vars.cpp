// The expansion of replacement variables in a task's parameters.
#include "engine/start/replacement_vars.h"

#include <cstdio>
#include <cstring>

#include "engine/calendar/business_days.h"
#include "engine/calendar/date_text.h"
#include "include/fixed_text.h"
#include "platform/clock.h"

namespace {

// Rewrites a task's parameter text in a single pass from left to right. ExpandParameterVariables
// reads the clock and the holiday list once and hands both to ExpandParameterText, which copies
// plain characters and passes each selector to the Put function of its variable. What these write
// goes through one Output, which cuts silently at its limit, so no caller checks for space.
// Inserted text is not scanned again, so a "!" in a task name stays as it is.
constexpr const char* kWeekdayUpper[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr const char* kWeekdayMixed[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kWeekdayFullUpper[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                              "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr const char* kWeekdayFullMixed[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

// The output buffer: appends never pass its end.
class Output {
public:
    // One character is kept back for the terminator, so a size of 260 gives a limit of 259. With
    // size 0 the limit is 0 and the buffer is not touched at all, not even to terminate it.
    Output(char* out, size_t size) : out_(out), limit_(size == 0 ? 0 : size - 1) {
        if (limit_ > kExpandedParametersMax) {
            limit_ = kExpandedParametersMax;
        }
        if (size > 0) {
            out_[0] = '\0';
        }
    }
    void put(char c) {
        // Terminating after each character keeps the buffer a valid string wherever the expansion
        // stops. Once it is full, further characters are dropped without a report and used_ stays
        // at the limit.
        if (used_ < limit_) {
            out_[used_++] = c;
            out_[used_] = '\0';
        }
    }
    void put(std::string_view text) {
        for (char c : text) {
            put(c);
        }
    }
    size_t used() const { return used_; }

private:
    char* out_;
    size_t limit_;
    size_t used_ = 0;
};

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

char ToCapital(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The letter chooses the national style and its case the year: "I" gives an ISO date with the long
// year, "i" one with the short year. An unknown selector writes nothing.
void PutDate(Output& out, char selector, const DATETIME& now) {
    int32_t style = -1;
    switch (selector) {
    case 'U': case 'u': style = DATE_STYLE_USA; break;
    case 'I': case 'i': style = DATE_STYLE_ISO; break;
    case 'J': case 'j': style = DATE_STYLE_JIS; break;
    case 'E': case 'e': style = DATE_STYLE_EUR; break;
    default: return;
    }
    char text[kDateTextSize];
    const CalendarDate date{now.month, now.day, now.year};
    const int32_t mode = IsCapital(selector) ? DATE_MODE_LONG_YEAR : DATE_MODE_SHORT_YEAR;
    // The date is first made in the USA style and then converted in place. The two helpers report
    // success differently: 0 here, but 1 from ConvertDateFormat.
    if (FormatUsaDate(date, text, mode) != 0) {
        return;
    }
    if (style != DATE_STYLE_USA && ConvertDateFormat(text, DATE_STYLE_USA, style) != 1) {
        return;
    }
    out.put(FieldText(text));
}

void PutTime(Output& out, char selector, const DATETIME& now) {
    char text[kTimeTextSize];
    // The remainders hold each part to two digits, which keeps the colons at fixed places for the
    // cut below.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(now.hours % 100),
                  static_cast<unsigned>(now.minutes % 100), static_cast<unsigned>(now.seconds % 100));
    if (!IsCapital(selector)) {
        // A selector that is not a capital drops the seconds: "14:05:09" becomes "14:05".
        text[5] = '\0';
    }
    int32_t style = DATE_STYLE_JIS;
    switch (selector) {
    case 'I': case 'i': style = DATE_STYLE_ISO; break;
    case 'E': case 'e': style = DATE_STYLE_EUR; break;
    case 'U': case 'u': style = DATE_STYLE_USA; break;
    // Unlike PutDate, an unknown selector still yields the time, in the JIS form it already has.
    default: break;
    }
    if (style != DATE_STYLE_JIS && ConvertTimeFormat(text, DATE_STYLE_JIS, style) != 1) {
        return;
    }
    out.put(FieldText(text));
}

void PutWeekday(Output& out, char selector, const DATETIME& now) {
    // Day 0 is Sunday, as in the name tables, and the remainder keeps the index inside them. For a
    // Wednesday (3), "A" gives WED, "N" gives 3 and "1" gives 4, since "1" counts from Sunday as
    // 1.
    const int day = now.weekday % 7;
    switch (selector) {
    case 'A': out.put(kWeekdayUpper[day]); break;
    case 'a': out.put(kWeekdayMixed[day]); break;
    case 'F': out.put(kWeekdayFullUpper[day]); break;
    case 'f': out.put(kWeekdayFullMixed[day]); break;
    case 'N': case 'n': out.put(static_cast<char>('0' + day)); break;
    case '1': out.put(static_cast<char>('1' + day)); break;
    default: break;
    }
}

void PutHoliday(Output& out, char selector, bool holiday) {
    switch (selector) {
    case 'N': case 'n': out.put(holiday ? '1' : '0'); break;
    case 'A': out.put(holiday ? 'H' : 'N'); break;
    case 'a': out.put(holiday ? 'h' : 'n'); break;
    default: break;
    }
}

}  // namespace

size_t ExpandParameterText(std::string_view text, std::string_view taskName, const DATETIME& now, bool holiday,
                           char* out, size_t outSize) {
    Output output(out, outSize);
    const size_t end = text.size();
    size_t i = 0;
    while (i < end && text[i] != '\0') {
        const char c = text[i++];
        if (c != '!') {
            output.put(c);
            continue;
        }
        if (i >= end || text[i] == '\0') {
            break;  // a closing "!" is dropped
        }
        const char letter = text[i++];
        const char variable = ToCapital(letter);
        // The name takes no selector, so whatever follows the letter is ordinary text again. "N"
        // writes the name in capitals, "n" as it is stored.
        if (letter == 'N' || letter == 'n') {
            for (char n : taskName) {
                output.put(letter == 'N' ? ToCapital(n) : n);
            }
            continue;
        }
        // A letter that names no variable stands for itself, which is how "!!" produces a single
        // "!".
        if (variable != 'D' && variable != 'T' && variable != 'H' && variable != 'X') {
            output.put(letter);
            continue;
        }
        if (i >= end || text[i] == '\0') {
            break;  // a variable without its selector yields nothing
        }
        const char selector = text[i++];
        switch (variable) {
        case 'D': PutDate(output, selector, now); break;
        case 'T': PutTime(output, selector, now); break;
        case 'H': PutHoliday(output, selector, holiday); break;
        default: PutWeekday(output, selector, now); break;
        }
    }
    return output.used();
}

void ExpandParameterVariables(QueuedTaskNode* entry) {
    if (entry == nullptr) {
        return;
    }
    QueuedTaskRecord& rec = entry->rec;
    if (rec.parameters[0] == '\0') {
        return;
    }
    const DATETIME now = QueryDateTime();
    const bool holiday = IsHoliday(now) != 0;
    // A separate buffer is needed because the source is the field being replaced: a longer
    // expansion written in place would overwrite text not yet read. Its size is that of the field,
    // so the result fits when copied back. Expand an entry only once, as a "!" left by "!!" would
    // be taken for a variable in a second pass.
    char expanded[sizeof rec.parameters];
    ExpandParameterText(FieldText(rec.parameters), FieldText(rec.name), now, holiday, expanded, sizeof expanded);
    SetFieldText(rec.parameters, FieldText(expanded));
}
