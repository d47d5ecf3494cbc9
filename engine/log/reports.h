// The four reports: the definitions of holidays, events, tasks and job queues as text files of
// 78-column lines in pages of 58 lines, for printing or reading. A report is built in memory
// from a copy of the lists taken under the engine lock, then written to its file in one write,
// and the file is opened in the editor. The file name is chosen beforehand, on the main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "include/datetime.h"

inline constexpr int REPORT_WIDTH = 78;
inline constexpr int REPORT_LINES_PER_PAGE = 58;
inline constexpr int REPORT_HEADER_LINES = 6;
inline constexpr char REPORT_FORM_FEED = '\f';

// Results of the report writers.
inline constexpr int REPORT_NOT_OPENED = -1;    // the file could not be created (reported)
inline constexpr int REPORT_NOT_WRITTEN = -2;   // a line could not be written (reported)
inline constexpr int REPORT_NOT_CLOSED = -3;    // the file could not be closed (reported)
inline constexpr int REPORT_UNKNOWN = -4;       // not a report message

// A report being built: the text of its file (lines ending in CR LF, a form feed before every
// page after the first), the line count of the current page and the page number.
struct ReportOutput {
    std::string text;
    int lineCount = 0;
    int page = 0;
    DATETIME now{};          // the clock reading printed in every page header
    bool international = false;
};

// The report of each UM_REPORT_* message: default file name, the title for the editor and the
// page header's texts.
struct ReportKind {
    uint32_t message;
    const char* defaultName;     // in the current directory
    const char* editorTitle;
    int pageTitleId;
    int columnHeaderId;
    int width;                   // of the column header and the dashes line
    const char* dashes;
};

// The kind of a UM_REPORT_* message, or nullptr for any other message.
const ReportKind* ReportKindOf(uint32_t reportMessage);

// Adds the page header to the report: from page 2 on the form feed, then the date with the
// version and the page number, the time, the centred page title, a blank line, the first width
// characters of the column header and of the dashes line, each line 78 characters. Returns 6,
// the line count of the page so far.
int WriteReportPageHeader(ReportOutput& out, const char* pageTitle, int page, const char* columnHeader,
                          const char* dashes, int width);

// Builds the report of the message as the lists stand (newest first), with the clock reading
// and the INTL option of now. The engine lock is taken only to copy what the report prints.
ReportOutput BuildReport(const ReportKind& kind);

// Creates (or replaces) path and writes the report's text in one write and one sync. A failure
// is shown in an error box; a failed write is also logged. 0, or REPORT_*.
[[nodiscard]] int WriteReportFile(const ReportKind& kind, const std::string& path, const ReportOutput& out);

// The reports, on the object window thread, to the file chosen for them: build, write, then
// open the file in the editor (also after a failed close; not after a failed open). 0, or
// REPORT_*.
[[nodiscard]] int WriteHolidayReport(const std::string& path);
[[nodiscard]] int WriteEventReport(const std::string& path);
[[nodiscard]] int WriteTaskReport(const std::string& path);
[[nodiscard]] int WriteJobQueueReport(const std::string& path);

// Starts the editor on the report file, detached; the file name is one argument and no shell
// sees it. The title ("QEL for OS/2 - Holiday Report") names the report; its result is not used.
void ShowReportFile(const std::string& fileName, const char* reportTitle);
