// The date and time styles of the replacement variables (ISO, USA, EUR, JIS) and the
// international date and time texts that requests may carry under the INTL option.
#include <cstring>
#include <utility>

#include "engine/calendar/date_chars.h"
#include "engine/calendar/date_text.h"

using date_chars::BoundedLength;
using date_chars::IsDigit;
using date_chars::PutTwoDigits;
using date_chars::TwoDigits;

namespace {

// Both converters rely on the style numbers running without a gap from ISO to JIS; a style
// numbered outside that span would be refused.
bool IsStyle(int32_t style) { return style >= DATE_STYLE_ISO && style <= DATE_STYLE_JIS; }

// Where a style puts the fields of a date of 8 or 10 characters.
struct DateLayout {
    char separator;
    size_t month;
    size_t day;
    size_t year;
};

// The length must already be 8 or 10, since the unsigned subtraction would wrap for anything under
// 6. For ISO and JIS the month and day move with the year's width: at 5 and 8 in YYYY-MM-DD, at 3
// and 6 in YY-MM-DD.
DateLayout DateLayoutOf(int32_t style, size_t length) {
    const size_t yearDigits = length - 6;
    switch (style) {
        case DATE_STYLE_USA: return {'/', 0, 3, 6};
        case DATE_STYLE_EUR: return {'.', 3, 0, 6};
        default: return {'-', yearDigits + 1, yearDigits + 4, 0};  // ISO and JIS
    }
}

// Checks shape only, so month 13 passes; every position outside the three fields must hold the
// separator.
bool HasDateLayout(const char* text, size_t length, const DateLayout& layout) {
    const size_t yearDigits = length - 6;
    for (size_t i = 0; i < length; ++i) {
        const bool inYear = i >= layout.year && i < layout.year + yearDigits;
        const bool inMonth = i >= layout.month && i < layout.month + 2;
        const bool inDay = i >= layout.day && i < layout.day + 2;
        const bool digit = inYear || inMonth || inDay;
        if (digit ? !IsDigit(text[i]) : text[i] != layout.separator) return false;
    }
    return true;
}

char TimeSeparatorOf(int32_t style) { return style == DATE_STYLE_JIS || style == DATE_STYLE_USA ? ':' : '.'; }

}  // namespace

int32_t ConvertDateFormat(char* text, size_t fieldSize, int32_t fromStyle, int32_t toStyle) {
    if (text == nullptr || !IsStyle(fromStyle) || !IsStyle(toStyle)) return DATE_BAD_ARGUMENT;
    // Counting up to 11 lets a longer text be refused instead of being read as its first ten
    // characters.
    const size_t length = BoundedLength(text, fieldSize, 11);
    if (length != 8 && length != 10) return DATE_BAD_LENGTH;
    const DateLayout from = DateLayoutOf(fromStyle, length);
    if (!HasDateLayout(text, length, from)) return DATE_BAD_LAYOUT;

    const DateLayout to = DateLayoutOf(toStyle, length);
    const size_t yearDigits = length - 6;
    // Built apart from the text because the fields overlap: from USA to ISO the year lands on the
    // month that is still to be copied.
    char converted[kDateTextSize];
    // Fills the two separator positions in advance; the three copies overwrite the rest.
    memset(converted, to.separator, sizeof converted);
    memcpy(converted + to.year, text + from.year, yearDigits);
    memcpy(converted + to.month, text + from.month, 2);
    memcpy(converted + to.day, text + from.day, 2);
    memcpy(text, converted, length);
    return 1;
}

// USA can only be the target, because the layout loop takes nothing but digits and separators and
// so could not read an AM or PM marker.
int32_t ConvertTimeFormat(char* text, size_t fieldSize, int32_t fromStyle, int32_t toStyle) {
    if (text == nullptr || !IsStyle(fromStyle) || !IsStyle(toStyle) || fromStyle == DATE_STYLE_USA) {
        return DATE_BAD_ARGUMENT;
    }
    const size_t length = BoundedLength(text, fieldSize, 9);
    if (length != 5 && length != 8) return DATE_BAD_LENGTH;
    const char fromSeparator = TimeSeparatorOf(fromStyle);
    for (size_t i = 0; i < length; ++i) {
        const bool separator = i == 2 || i == 5;
        if (separator ? text[i] != fromSeparator : !IsDigit(text[i])) return DATE_BAD_LAYOUT;
    }

    if (toStyle != DATE_STYLE_USA) {
        text[2] = TimeSeparatorOf(toStyle);
        if (length == 8) text[5] = text[2];
        return 1;
    }
    // A 12-hour clock: 13-23 become 01-11, 00 stays 00; the seconds give way to the marker.
    const int32_t hours = TwoDigits(text);
    // The layout check lets hours up to 99 through. Refusing them before the first write leaves
    // the text unchanged.
    if (hours > 23) return DATE_BAD_LAYOUT;
    PutTwoDigits(text, hours > 12 ? hours - 12 : hours);
    text[2] = ':';
    // Noon stays 12 and gets PM, so 14:30:15 becomes "02:30 PM" in the same eight characters. A
    // five-character text gets no marker.
    if (length == 8) memcpy(text + 5, hours >= 12 ? " PM" : " AM", 3);
    return 1;
}

// Running it twice does no harm, because the '/' written at the third character stops a second
// exchange. 31.12.2024 becomes 12/31/2024; digits are not checked.
int32_t ConvertInternationalDate(char* text, size_t fieldSize) {
    const size_t length = BoundedLength(text, fieldSize, fieldSize);
    // DD.MM needs its five characters to be exchanged into MM/DD.
    if (length < 5 || text[2] != '.') return 0;
    std::swap(text[0], text[3]);
    std::swap(text[1], text[4]);
    text[2] = '/';
    if (length > 5) text[5] = '/';
    return 1;
}

int32_t ConvertInternationalTime(char* text, size_t fieldSize) {
    const size_t length = BoundedLength(text, fieldSize, fieldSize);
    if (length < 3 || text[2] != '.') return 0;
    text[2] = ':';
    if (length > 5) text[5] = ':';
    return 1;
}
