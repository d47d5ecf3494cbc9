// The migration's log file with its fixed 132-byte lines.
#include "datatools/qelmig/migration_log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/clock.h"

namespace qelmig {

// Formats and writes the log. Line expands its arguments into a buffer, adds the current clock
// reading and passes both to the formatter, whose result goes to the file in one write. A message
// beyond the width is cut, so no line ever wraps.
std::string FormatLogLine(const std::string& message, int month, int day, int hours, int minutes,
                          int seconds) {
    char stamp[32];
    // The remainders hold each number to two digits, keeping the stamp at 15 characters: 15 + 115
    // + 2 gives 132.
    std::snprintf(stamp, sizeof stamp, "%02d/%02d %02d:%02d:%02d ", month % 100, day % 100,
                  hours % 100, minutes % 100, seconds % 100);
    std::string line(stamp);
    std::string text = message.substr(0, kLogMessageWidth);
    text.resize(kLogMessageWidth, ' ');
    line += text;
    line += "\r\n";
    return line;
}

int32_t MigrationLog::Open(const std::string& path) { return file_.Replace(path); }

void MigrationLog::Line(const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    DATETIME now = QueryDateTime();
    std::string line = FormatLogLine(message, now.month, now.day, now.hours, now.minutes, now.seconds);
    int32_t rc = file_.Write(line.data(), line.size());
    if (rc != 0) {
        std::printf("Error Writing To Log File. RC: %d\n", qeltools::SystemCode(rc));
        std::fflush(stdout);
    }
}

}  // namespace qelmig
