// QELMIG.LOG: every line exactly 132 bytes: "MM/DD HH:MM:SS", a blank, the message padded with
// blanks or cut to 115 characters, CR LF.
#pragma once
#include <cstdint>
#include <string>

#include "datatools/common/tool_file.h"

namespace qelmig {

constexpr int kLogLineLength = 132;
constexpr int kLogMessageWidth = 115;

class MigrationLog {
public:
    // Opens the log, replacing an old one; 0 or a negative system error.
    int32_t Open(const std::string& path);
    // Writes one time-stamped line. A failed write is told on standard output and the
    // migration goes on.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t Close() { return file_.Close(); }

private:
    qeltools::ToolFile file_;
};

// The 132 bytes of one log line for a message and a clock reading (hours .. day, month).
std::string FormatLogLine(const std::string& message, int month, int day, int hours, int minutes,
                          int seconds);

}  // namespace qelmig
