// Choosing the editor's command line. The editor's own words come from splitting $VISUAL or
// $EDITOR as a command line; the file is always one further argument.
#include "platform/pm/editor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// Tries the choices in a fixed order: the words of visual, then those of editor inside a terminal,
// then xdg-open. The file's path joins the arguments last and is never split, so blanks in it stay
// in one argument. The caller's command is written only once a choice succeeds, so a failure
// leaves it untouched.
std::vector<std::string> Words(const std::string& commandLine) {
    std::vector<std::string> words;
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(commandLine))) {
        words.push_back(word.toStdString());
    }
    return words;
}

}  // namespace

int BuildEditorCommand(const std::string& visual, const std::string& editor,
                       const std::function<bool(const std::string&)>& onPath,
                       const std::string& file, EditorCommand* command) {
    const std::string path =
        QFileInfo(QDir::current(), QString::fromStdString(file)).absoluteFilePath().toStdString();
    std::vector<std::string> words = Words(visual);
    // An empty or blank value gives no words and falls through to the next choice.
    if (!words.empty()) {
        command->program = words.front();
        command->arguments.assign(words.begin() + 1, words.end());
        command->arguments.push_back(path);
        return 0;
    }
    words = Words(editor);
    if (!words.empty()) {
        for (const char* terminal : {"x-terminal-emulator", "xterm"}) {
            if (onPath(terminal)) {
                command->program = terminal;
                // Whatever follows -e is the command the terminal runs, so the editor's words come
                // after it: "vi -R" becomes xterm -e vi -R and the path.
                command->arguments = {"-e"};
                command->arguments.insert(command->arguments.end(), words.begin(), words.end());
                command->arguments.push_back(path);
                return 0;
            }
        }
    }
    if (onPath("xdg-open")) {
        command->program = "xdg-open";
        command->arguments = {path};
        return 0;
    }
    return kEditorNoProgram;
}
