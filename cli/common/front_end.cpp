// The words, result lines and exit status shared by every front-end.
#include "cli/common/front_end.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include <unistd.h>

#include "include/qel_api.h"

namespace qelcli {

// Leaves out argv[0], so index 0 is the first real argument. Without arguments the list is empty.
Words WordsOf(int argc, char** argv) {
    Words words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
}

// The blank depends on position, not on content, so an empty word still leaves its separator. A
// start index past the end gives an empty text.
std::string JoinWords(const Words& words, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first) text += ' ';
        text += words[i];
    }
    return text;
}

std::string Cut(std::string_view text, std::size_t capacity) {
    return std::string(text.substr(0, capacity));
}

std::string CallersPath(std::string_view path) {
    if (path.empty() || path[0] == '/') return std::string(path);
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return std::string(path);
    std::string absolute = here;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (!part.empty() && part != ".") {
            if (absolute.back() != '/') absolute += '/';
            absolute += part;
        }
        at = end + 1;
    }
    // A path that ends in "/" names a directory; it keeps its last "/".
    if (path.back() == '/' && absolute.back() != '/') absolute += '/';
    return absolute;
}

char FirstChar(std::string_view word) { return word.empty() ? '\0' : word[0]; }

// The cast is needed because toupper is undefined for negative values, which a plain char above
// 127 can have.
char Capital(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Reads an optional sign and the leading digits, then stops: "12x" gives 12, and a text without
// digits gives 0. Values outside int32_t are held to its nearest limit.
int32_t ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps value far from int64_t overflow however long the text is. The + 1
        // lets 2147483648 through, so that "-2147483648" is read exactly.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Stricter than ParseDecimal: every character after the optional sign must be a digit. On failure,
// value keeps what it had.
bool ParseWholeNumber(std::string_view text, int32_t minimum, int32_t maximum, int32_t& value) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Refuses an empty text and a lone sign, which ParseDecimal would turn into 0.
    if (i == text.size()) return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    const int32_t number = ParseDecimal(text);  // held to int32_t, so far out stays out
    if (number < minimum || number > maximum) return false;
    value = number;
    return true;
}

void ReportResult(int32_t rc) {
    if (rc != 0) PrintQELAPIErrMsg(rc);
}

void PrintResultLine(const char* name, int32_t rc) {
    std::printf("%s RC: %" PRId32 "\n", name, rc);
    std::fflush(stdout);
}

void PrintNotEnoughParameters(const char* name) {
    std::printf("Invalid syntax, not enough parameters.");
    PrintResultLine(name, RC_NOT_ENOUGH_PARAMETERS);
}

int EndRun(const char* name, int32_t rc) {
    ReportResult(rc);
    PrintResultLine(name, rc);
    return ExitStatus(rc);
}

int ExitStatus(int32_t rc) {
    // An exit status carries only the low 8 bits, so -256 would come out as 0 and look like
    // success; it becomes 1 instead. Other negative codes keep their low byte: -1 gives 255.
    if (rc < 0 && (rc & 0xFF) == 0) return 1;
    return rc & 0xFF;
}

}  // namespace qelcli
