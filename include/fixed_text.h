// Reading and writing the fixed-size text fields of the records without ever passing their
// ends: terminated fields (at most size-1 characters and a NUL) and the unterminated,
// blank-padded fields of holiday records; and the one rule for control characters in a text
// that is printed on a line.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

// The text of a terminated field; a field whose terminator is missing yields all its bytes.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Stores at most N-1 characters and zero-fills the rest of the field. Returns false when the
// text had to be cut.
template <std::size_t N>
bool SetFieldText(char (&field)[N], std::string_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    if (n > 0) std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
    return n == text.size();
}

// Stores up to N characters with no terminator and fills the rest with `pad`. Returns false
// when the text had to be cut.
template <std::size_t N>
bool SetPaddedText(char (&field)[N], std::string_view text, char pad = ' ') {
    const std::size_t n = text.size() < N ? text.size() : N;
    if (n > 0) std::memcpy(field, text.data(), n);
    std::memset(field + n, pad, N - n);
    return n == text.size();
}

// The text of an unterminated field without the pad characters at its end.
template <std::size_t N>
std::string_view PaddedText(const char (&field)[N], char pad = ' ') {
    std::size_t n = N;
    while (n > 0 && (field[n - 1] == pad || field[n - 1] == '\0')) --n;
    return std::string_view(field, n);
}

// A control character (a line break, a tab, an escape) of a text that came from a record or a
// request, printed as a blank, so that the text keeps to its one line in a log or a report.
inline char BlankIfControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}
