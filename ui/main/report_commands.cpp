// Choosing the report file and handing the report to the object window.
#include "ui/main/report_commands.h"

#include <unistd.h>

#include <climits>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "engine/log/object_window.h"
#include "engine/log/reports.h"
#include "platform/pm/file_dialog.h"
#include "resources/string_table.h"

namespace {

// The default path: the current directory and the report's default name.
std::string DefaultReportPath(const char* name) {
    std::vector<char> dir(PATH_MAX);
    if (getcwd(dir.data(), dir.size()) == nullptr) return name;
    std::string path(dir.data());
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

int SelectReportFile(std::string* path) {
    FileDialogRequest request;
    request.title = QelString(14042);
    request.okText = QelString(14018);
    request.initialName = *path;
    for (;;) {
        std::string chosen;
        if (ShowFileDialog(request, &chosen) != kDialogOk) return 0;
        if (QueryPathKind(chosen.data(), true) == PATH_IS_DIRECTORY) {
            ShowMessageBox(MSG_ERROR, QelString(14043).c_str(), MB_OK);
            continue;
        }
        switch (QueryPathKind(chosen.data(), false)) {
        case PATH_IS_FILE:
            // No (another name) is the default answer: Enter never replaces a file.
            switch (ShowMessageBox(MSG_WARNING, QelString(14044).c_str(), MB_YESNOCANCEL | MB_DEFBUTTON2)) {
            case MBID_YES: *path = chosen; return 1;
            case MBID_NO: continue;
            default: return 0;
            }
        case PATH_NOT_FOUND: *path = chosen; return 1;
        default: continue;   // the check failed: ask again
        }
    }
}

void RequestReport(unsigned reportMessage) {
    const ReportKind* kind = ReportKindOf(reportMessage);
    if (kind == nullptr) return;
    std::string path = DefaultReportPath(kind->defaultName);
    if (SelectReportFile(&path) != 1) return;
    // The object window stops serving only while the scheduler stops; a report asked for then
    // is not written.
    (void)PostObjectWindowMessage(reportMessage, std::move(path));
}
