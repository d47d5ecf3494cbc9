// The system editor for reports and other text files, started detached with the file as one
// argument: $VISUAL as it is; else $EDITOR inside a terminal emulator (x-terminal-emulator,
// else xterm); else xdg-open. Never through a shell.
#pragma once
#include <functional>
#include <string>
#include <vector>

constexpr int kEditorNotStarted = -1;    // the program could not be started
constexpr int kEditorNoProgram = -2;     // nothing to start the file with
constexpr int kEditorNoDisplay = -3;     // no display: nobody could see an editor

struct EditorCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// Chooses the command for the file. visual and editor are the values of $VISUAL and $EDITOR
// (split into words as a command line, without a shell); onPath tells whether a program can
// be found on PATH. The file is made absolute, so a name cannot read as an option. Returns
// 0, or kEditorNoProgram.
int BuildEditorCommand(const std::string& visual, const std::string& editor,
                       const std::function<bool(const std::string&)>& onPath,
                       const std::string& file, EditorCommand* command);

// Starts the editor on the file, detached (its end is nobody's concern). Returns 0 or one of
// the codes above.
[[nodiscard]] int LaunchEditor(const std::string& file);
