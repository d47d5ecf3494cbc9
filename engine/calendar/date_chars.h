// Character-level helpers shared by the date and time text functions: bounded lengths of texts
// in fixed fields and the digit pairs of the layouts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace date_chars {

// The length of a text in a field of fieldSize bytes, counting no further than limit: a field
// without its terminator reads as fieldSize characters.
inline size_t BoundedLength(const char* text, size_t fieldSize, size_t limit) {
    if (text == nullptr) return 0;
    return strnlen(text, fieldSize < limit ? fieldSize : limit);
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at text[0] and text[1], which the caller has checked.
inline int32_t TwoDigits(const char* text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// Four decimal digits at text[0..3], which the caller has checked.
inline int32_t FourDigits(const char* text) { return TwoDigits(text) * 100 + TwoDigits(text + 2); }

// Writes a number 0-99 as two digits.
inline void PutTwoDigits(char* text, int32_t value) {
    text[0] = static_cast<char>('0' + value / 10);
    text[1] = static_cast<char>('0' + value % 10);
}

}  // namespace date_chars
