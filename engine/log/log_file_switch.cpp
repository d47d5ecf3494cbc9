// Switching the log file while the scheduler runs (menu File, Log File...), and the path test
// that tells a file from a directory for every dialog that takes a name.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/calendar/date_text.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "platform/file_error.h"
#include "platform/file_io.h"
#include "platform/path_kind.h"
#include "platform/pm/file_dialog.h"
#include "resources/string_table.h"

namespace {

constexpr const char* kModule = MODULE_QELUTIL1;

void LogLabelled(int label, const char* value) {
    WriteLogLine((QelString(label) + " " + value).c_str());
}

void LogAndBoxReport(int messageNumber, int code, int line) {
    ReportError(messageNumber, code, kModule, line, true, true);
}

// "Illegal File Name. QEL Log File Not Changed.", logged and shown.
void WarnIllegalName() {
    WriteLogLine(QelString(16012).c_str());
    ShowMessageBox(MSG_WARNING, QelString(16012).c_str(), MB_OK);
}

}  // namespace

int QueryPathKind(char* path, bool wantDirectory) {
    if (path == nullptr) {
        return PATH_CHECK_FAILED;
    }
    int code = 0;
    switch (QueryPathType(path, &code)) {
    case PathType::Directory:
        return wantDirectory ? PATH_IS_DIRECTORY : PATH_NOT_FOUND;
    case PathType::File:
        // A search for directories only does not match a file.
        return wantDirectory ? PATH_CHECK_FAILED : PATH_IS_FILE;
    case PathType::FileNotFound:
        return wantDirectory ? PATH_CHECK_FAILED : PATH_NOT_FOUND;
    case PathType::PathNotFound:
        return wantDirectory ? PATH_NOT_FOUND : PATH_CHECK_FAILED;
    case PathType::InvalidName:
    case PathType::CheckFailed:
        break;
    }
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "%s %.4d, %.80s (%s line: %d)", QelString(10020).c_str(), code, path, kModule,
                  __LINE__);
    WriteLogLine(line);
    return PATH_CHECK_FAILED;
}

void ChangeLogFile() {
    FileDialogRequest request;
    request.title = QelString(14017);
    request.okText = QelString(14018);
    request.initialName = "*.LOG";
    request.filter = "*.LOG";
    std::string chosen;
    if (ShowFileDialog(request, &chosen) != kDialogOk) {
        return;
    }
    // Every way the switch can end has been told to the user (a box, the log or both).
    (void)SwitchLogFile(chosen.c_str());
}

int SwitchLogFile(const char* newName) {
    char name[kFileNameSize];
    if (newName == nullptr || std::strlen(newName) >= sizeof name) {
        WarnIllegalName();
        return -ERROR_FILENAME_EXCED_RANGE;
    }
    std::strcpy(name, newName);

    if (QueryPathKind(name, true) == PATH_IS_DIRECTORY) {
        WriteLogLine(QelString(16004).c_str());
        ShowMessageBox(MSG_ERROR, QelString(16004).c_str(), MB_OK);
        return -ERROR_ACCESS_DENIED;
    }
    // The data file, the profile and the start-up copy are no log file, whatever the name: they
    // are refused before anything asks about truncating them.
    if (IsSchedulerFile(name)) {
        WarnIllegalName();
        return -ERROR_INVALID_NAME;
    }
    bool truncate = false;
    if (QueryPathKind(name, false) == PATH_IS_FILE) {
        // No (append) is the default answer: Enter never empties the old log.
        const int answer =
            ShowMessageBox(MSG_WARNING, QelString(14019).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer != MBID_YES && answer != MBID_NO) {
            return kLogSwitchCancelled;
        }
        truncate = answer == MBID_YES;
    }

    const int fd = OpenLogFile(name, truncate);
    if (fd < 0) {
        if (IsInvalidNameError(fd)) {
            WarnIllegalName();
        } else if (fd == -ERROR_SHARING_VIOLATION) {
            ShowMessageBox(MSG_WARNING, QelString(14227).c_str(), MB_OK);
        } else {
            LogAndBoxReport(10002, -fd, __LINE__);
        }
        return fd;
    }

    char oldName[kFileNameSize];
    std::strcpy(oldName, gLogFileName);
    LogLabelled(14020, oldName);
    LogLabelled(14021, name);
    WriteSettingString("LOG FILE", name);

    // The new file takes the old one's place under the log lock, so no line of another thread
    // meets a closed handle; the old one is closed afterwards.
    const int oldFd = SwapLogFile(fd);
    if (oldFd >= 0) {
        const int rc = CloseFile(oldFd);
        if (rc < 0 && rc != -ERROR_INVALID_HANDLE) {
            LogAndBoxReport(10018, -rc, __LINE__);
        }
    }
    const int64_t position = SeekFile(fd, 0, SEEK_END);
    if (position < 0) {
        LogAndBoxReport(10003, static_cast<int>(-position), __LINE__);
        return static_cast<int>(position);
    }

    LogLabelled(14022, name);
    LogLabelled(14023, oldName);
    WriteLogLine(std::string(114, '=').c_str());
    WriteLogLine("");
    char started[kStampBufferSize];
    if (FormatDateTime(gStartTime, started, sizeof started, DATE_MODE_LONG_YEAR, gIntlDates) != 0) {
        started[0] = '\0';
    }
    WriteLogLine((QelString(14006) + started).c_str());
    WriteLogLine("");
    std::strcpy(gLogFileName, name);
    return 0;
}
