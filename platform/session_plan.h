// What a session start runs, decided before any process is made: the program the system's
// own program names and session kinds map onto, its argument words, the terminal emulator that
// wraps a windowed session, and the paths an exec tries. The process side (session.cpp) reads
// the environment, passes it in, and carries the plan out.
//
// Every function here may run on any thread and takes no lock. None writes anything: they read
// the file system only to find a terminal emulator on the given PATH.
#pragma once
#include <optional>
#include <string>
#include <vector>

// Everything a start needs, as the scheduler's start table fills it. program and inputs are
// the table's program name and inputs: "CMD.EXE" with "/C FILE ARGS" runs /bin/sh FILE ARGS,
// "COMMAND.COM" and DOS sessions ('D', 'd') run dosbox, "WIN.COM" (and 'X', 'x') runs wine,
// anything else runs as it is. A program that names no directory is looked up on PATH.
// A foreground 'W' session opens in a terminal emulator when a display is there; without one
// it runs without a window and the start returns ERROR_SMG_START_IN_BACKGROUND.
struct SessionStartData {
    std::string title;             // the task name: the terminal's title
    std::string program;           // a program, or "CMD.EXE", "COMMAND.COM", "WIN.COM"
    std::string inputs;            // the parameters text (for CMD.EXE "/C FILE ARGS")
    std::string workingDirectory;  // empty: the scheduler's current directory
    char sessionType = '-';        // 'F', 'W', 'P', 'D', 'd', 'X', 'x' or '-' (a command file's '-' is 'W')
    bool related = true;           // child session (sends a notice) or independent
    bool background = false;
    bool startMinimized = false;
    bool startMaximized = false;
    char priorityClass = 'T';      // the job queue's class: 'T', 'I', 'R', 'S', 'C'
    int priorityDelta = 0;         // -31..31
};

// What the plan takes from the scheduler's environment.
struct SessionEnvironment {
    std::string path;      // $PATH; empty (or unset): /usr/local/bin:/usr/bin:/bin
    bool display = false;  // a screen to open a terminal on ($DISPLAY or $WAYLAND_DISPLAY set)
};

// The shell text a terminal runs the task under: it leaves the task's exit status (or 128 +
// signal) in the file named by $1, since a terminal emulator's own status says nothing about
// the task. The task's words reach it as "$@": the shell runs them without reading them.
inline constexpr const char* kSessionTerminalWrapper =
    "f=$1; shift; \"$@\"; s=$?; printf '%s\\n' \"$s\" > \"$f\"; exit \"$s\"";

struct SessionPlan {
    std::string shownProgram;               // for messages: what was to be started
    std::string terminal;                   // the terminal emulator that wraps it, or empty
    std::vector<std::string> words;         // the argument vector, the program's name first
    int programSlot = -1;                   // in a terminal: the word the resolved program fills
    std::vector<std::string> programPaths;  // in a terminal: the candidates for the task's program
    int statusSlot = -1;                    // the word the status file fills (a child session in a terminal)
    std::vector<std::string> execPaths;     // the candidates for what is executed, in order
    bool shownNowhere = false;              // a foreground windowed session without a terminal
    std::string workingDirectory;           // empty: the scheduler's current directory
    std::optional<int> nice;                // nothing: the scheduler's own
    bool niceMayFallBack = false;           // a refused raise runs the session at nice 0
    bool independent = false;               // a session of its own, reaped without a notice
};

// Splits a parameters text into argument words: blanks and tabs separate words, double quotes
// group blanks into a word and are removed ("" is an empty word). Nothing else is special.
std::vector<std::string> SplitParameters(const std::string& text);

// The nice value a job queue's priority class and delta give its sessions; nothing for 'T'
// (and unknown classes): the session keeps the scheduler's own.
std::optional<int> NiceForPriority(char priorityClass, int priorityDelta);

// The paths an exec of program tries: the program itself when it names a path (relative to
// the working directory), else every directory of pathList in order ("" in it: the current
// directory); an empty pathList stands for /usr/local/bin:/usr/bin:/bin.
std::vector<std::string> ProgramCandidatePaths(const std::string& program, const std::string& pathList);

// The plan for data in environment. 0 with the plan filled in; -ERROR_INVALID_PARAMETER when
// there is no program to start, with a sentence in *why (when given) and plan untouched.
// The word at statusSlot is left empty: the process side makes the status file and puts its
// name there (an independent session's terminal writes its status to /dev/null instead).
[[nodiscard]] int PlanSession(const SessionStartData& data, const SessionEnvironment& environment,
                              SessionPlan& plan, std::string* why = nullptr);
