// The file dialog without Qt: an open or save dialog with a title, an OK text, a starting
// name and a filter, answered with the chosen path. Without a display nobody can choose: the
// dialog then counts as cancelled (and says so on standard error).
#pragma once
#include <string>

constexpr int kDialogOk = 1;       // a file was chosen
constexpr int kDialogCancel = 2;   // cancelled, or no user to ask
constexpr int kDialogNotShown = -1;

struct FileDialogRequest {
    bool save = false;          // a save dialog; otherwise an open dialog
    std::string title;
    std::string okText;         // the text of the OK button; empty: the toolkit's own
    std::string initialName;    // the starting file name or path (may be a pattern: "*.LOG")
    std::string filter;         // a pattern such as "*.LOG"; empty: all files
};

// Returns kDialogOk with the absolute path in *chosen, kDialogCancel, or kDialogNotShown
// from a thread that cannot show windows.
[[nodiscard]] int ShowFileDialog(const FileDialogRequest& request, std::string* chosen);
