// Deciding what a session start runs: program mapping, argument words, terminal and paths.
#include "platform/session_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_error.h"

namespace {

// Turns a start request into a SessionPlan without making a process. PlanSession splits the inputs
// into words, and MapProgram picks the program and may rewrite those words. The result is either a
// direct argument vector with its exec candidates, or a terminal's command line with the program
// and its words inside it. The helpers share no state; everything passes through arguments and
// return values, so the order of steps within PlanSession is the only order to keep.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The first candidate that is an executable regular file wins; empty when there is none. The
// S_ISREG test matters because access() also grants X_OK on a directory that may be searched.
std::string FindOnPath(const std::string& name, const std::string& pathList) {
    for (const std::string& path : ProgramCandidatePaths(name, pathList)) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// A terminal emulator for a windowed session: x-terminal-emulator, else xterm.
std::string FindTerminal(const std::string& pathList) {
    std::string terminal = FindOnPath("x-terminal-emulator", pathList);
    return terminal.empty() ? FindOnPath("xterm", pathList) : terminal;
}

// Only the xterm family is known to take -iconic and -maximized.
bool IsXtermFamily(const std::string& terminal) {
    // The terminal may be a link with a generic name, so the file name of its target decides. If
    // it cannot be resolved, the name as given is tested. The substring match also accepts names
    // such as uxterm.
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(terminal, error);
    std::string name = (error ? std::filesystem::path(terminal) : real).filename().string();
    return name.find("xterm") != std::string::npos;
}

// Chooses what runs: the system's command processors and session kinds map onto /bin/sh,
// dosbox and wine; everything else runs as it is.
std::string MapProgram(const SessionStartData& data, std::vector<std::string>& words) {
    // Only the comparison ignores case and it needs the bare name: "cmd.exe" matches, a name with
    // a directory does not. These names are tested before the session type, so COMMAND.COM in a
    // 'D' session is not also passed to dosbox as a word.
    const std::string name = Upper(data.program);
    // Removes a leading /C only, so "/C FILE ARGS" leaves FILE as the first argument; any other
    // first word stays.
    auto dropSlashC = [&] {
        if (!words.empty() && Upper(words.front()) == "/C") words.erase(words.begin());
    };
    if (name == "CMD.EXE") {
        dropSlashC();
        return "/bin/sh";
    }
    if (name == "COMMAND.COM") {
        dropSlashC();
        return "dosbox";
    }
    if (name == "WIN.COM") return "wine";
    if (data.sessionType == 'D' || data.sessionType == 'd') {
        // The program becomes the first argument of the emulator: GAME.EXE with inputs "A B" runs
        // dosbox GAME.EXE A B.
        words.insert(words.begin(), data.program);
        return "dosbox";
    }
    if (data.sessionType == 'X' || data.sessionType == 'x') {
        words.insert(words.begin(), data.program);
        return "wine";
    }
    return data.program;
}

}  // namespace

std::vector<std::string> SplitParameters(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() so that "" still counts as a word. For example, a "b c"d ""
    // gives three words: a, b cd and an empty one. An unclosed quote takes the rest of the text,
    // blanks included, into the last word.
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::optional<int> NiceForPriority(char priorityClass, int priorityDelta) {
    const int delta = std::clamp(priorityDelta, -31, 31);
    switch (priorityClass) {
        // Maps -31..31 onto nice 19..10: delta 0 gives 19 - 279 / 62 = 15. The clamp above keeps
        // larger deltas from leaving that range.
        case 'I': return 19 - (delta + 31) * 9 / 62;
        // Only negative deltas matter here: -31 gives 9, -10 gives 90 / 31 = 2, and zero or more
        // gives 0.
        case 'R': return delta < 0 ? -delta * 9 / 31 : 0;
        case 'S': return -5;
        case 'C': return -10;
        default: return std::nullopt;
    }
}

std::vector<std::string> ProgramCandidatePaths(const std::string& program, const std::string& pathList) {
    if (program.find('/') != std::string::npos) return {program};
    const std::string dirs = pathList.empty() ? "/usr/local/bin:/usr/bin:/bin" : pathList;
    std::vector<std::string> paths;
    size_t start = 0;
    // The directory is added before the end test, so the last one needs no colon after it. For
    // program x, "/a::/b" gives /a/x, ./x and /b/x. Nothing is checked for existence here.
    for (;;) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        paths.push_back((dir.empty() ? std::string(".") : dir) + "/" + program);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return paths;
}

int PlanSession(const SessionStartData& data, const SessionEnvironment& environment, SessionPlan& plan,
                std::string* why) {
    std::vector<std::string> words = SplitParameters(data.inputs);
    const std::string program = MapProgram(data, words);
    if (program.empty()) {
        if (why != nullptr) *why = "no program to start";
        return -ERROR_INVALID_PARAMETER;
    }
    // Built aside and moved into plan at the end, so that a refusal leaves the caller's plan as it
    // was.
    SessionPlan made;
    made.shownProgram = program;
    made.workingDirectory = data.workingDirectory;
    made.nice = NiceForPriority(data.priorityClass, data.priorityDelta);
    made.niceMayFallBack = data.priorityClass == 'S' || data.priorityClass == 'C';
    made.independent = !data.related;

    // A windowed text session in the foreground gets a terminal when there is a screen to show it on.
    const bool wantsWindow = !data.background && data.sessionType == 'W';
    // The file system is searched only when a window is wanted and a display exists.
    made.terminal = wantsWindow && environment.display ? FindTerminal(environment.path) : std::string();
    made.shownNowhere = wantsWindow && made.terminal.empty();
    if (made.terminal.empty()) {
        made.words = {program};
        made.execPaths = ProgramCandidatePaths(program, environment.path);
    } else {
        made.words = {made.terminal};
        if (!data.title.empty()) made.words.insert(made.words.end(), {"-T", data.title});
        if (IsXtermFamily(made.terminal)) {
            // Minimized wins when both flags are set.
            if (data.startMinimized) {
                made.words.push_back("-iconic");
            } else if (data.startMaximized) {
                made.words.push_back("-maximized");
            }
        }
        // For sh -c, the word after the script is $0, so qel-session fills that place and the
        // status file becomes $1. After the wrapper's shift, "$@" starts at the program; the order
        // of these words must match the wrapper.
        made.words.insert(made.words.end(), {"-e", "/bin/sh", "-c", kSessionTerminalWrapper, "qel-session"});
        // An independent session sends no notice, so nobody reads its status.
        if (data.related) made.statusSlot = static_cast<int>(made.words.size());
        made.words.push_back(data.related ? std::string() : std::string("/dev/null"));
        // The size before the push is the index of the word about to be added. With no title or
        // window option the status word is 6 and the program 7; a title moves them to 8 and 9.
        made.programSlot = static_cast<int>(made.words.size());
        made.words.push_back(program);
        made.programPaths = ProgramCandidatePaths(program, environment.path);
        made.execPaths = {made.terminal};
    }
    // Added last in both branches, so the slots recorded above stay valid.
    made.words.insert(made.words.end(), words.begin(), words.end());
    plan = std::move(made);
    return 0;
}
