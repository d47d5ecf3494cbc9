// What every front-end does the same way: it reads its command-line words, prints the
// library's message of a nonzero result, writes its result line and exits with the result.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelcli {

// The command-line words after the program name: word n of a front-end is Words[n - 1].
using Words = std::vector<std::string>;

Words WordsOf(int argc, char** argv);

// Words from index `first` (0-based) to the last, joined by single blanks; "" when none.
std::string JoinWords(const Words& words, std::size_t first);

// A copy of text that holds at most `capacity` characters.
std::string Cut(std::string_view text, std::size_t capacity);

// The first character of a word, or NUL for an empty word.
char FirstChar(std::string_view word);

// The character as a capital letter (characters that are no small letters stay as they are).
char Capital(char c);

// A decimal integer with an optional sign, read up to the first character that is no digit
// and held to the int32_t range; 0 when the text starts with no number.
int32_t ParseDecimal(std::string_view text);

// A whole decimal number with an optional sign and nothing else, inside [minimum, maximum];
// false for any other text.
bool ParseWholeNumber(std::string_view text, int32_t minimum, int32_t maximum, int32_t& value);

// A path as the caller meant it. The scheduler runs in a directory of its own and would read a
// relative path against that one, so a relative path is made absolute here against the
// caller's current directory ("." parts dropped: ./sub/x.sh gives CWD/sub/x.sh, "." gives
// CWD). An empty text and an absolute path stay as they are, and so does everything when the
// current directory cannot be read.
std::string CallersPath(std::string_view path);

// PrintQELAPIErrMsg for a nonzero result; nothing for 0.
void ReportResult(int32_t rc);

// "<name> RC: <rc>\n".
void PrintResultLine(const char* name, int32_t rc);

// "Invalid syntax, not enough parameters." directly followed by the result line with -75.
void PrintNotEnoughParameters(const char* name);

// The common end of a run: the message of a nonzero result, the result line, and the exit
// status to return from main.
int EndRun(const char* name, int32_t rc);

// The process exit status of a result: Linux keeps its low 8 bits, and a failure whose low
// 8 bits are 0 exits with 1 so that it never reads as success.
int ExitStatus(int32_t rc);

}  // namespace qelcli
