// What a session start runs, decided without a process: the mapped programs and their words,
// the paths an exec tries, the terminal a foreground windowed session opens in (found on a
// PATH of fake programs), and a start with no program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/session_plan.h"
#include "tests/platform_sess/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// Checks the plan that PlanSession makes from a start request and an environment, without starting
// anything. Start fills in a request, and Plan turns it into a plan and reports a refusal as a
// test failure. A plan takes one of two shapes: the program runs directly, with its candidate
// paths in execPaths, or a terminal runs it through a shell wrapper, with those candidates moved
// to programPaths. FakeBin supplies a real directory for the terminal search, since that search
// depends on files and their modes.
SessionStartData Start(const std::string& program, const std::string& inputs, char type) {
    SessionStartData data;
    data.title = "NIGHTLY";
    data.program = program;
    data.inputs = inputs;
    data.sessionType = type;
    return data;
}

// A refusal is recorded as a failure but the plan is still returned, so tests that expect a
// refusal call PlanSession themselves.
SessionPlan Plan(const SessionStartData& data, const SessionEnvironment& environment) {
    SessionPlan plan;
    std::string why;
    EXPECT_EQ(PlanSession(data, environment, plan, &why), 0) << why;
    return plan;
}

// A directory of fake programs that stands for PATH.
class FakeBin : public TempDir {
public:
    // The stream is a temporary, closed before chmod runs. The mode has to be set explicitly
    // because a newly written file is not executable; passing 0644 gives a program that is found
    // but cannot be run.
    void Program(const std::string& name, mode_t mode = 0755) const {
        std::ofstream(*this / name) << "#!/bin/sh\n";
        chmod((*this / name).c_str(), mode);
    }
    void Link(const std::string& name, const std::string& target) const { fs::create_symlink(*this / target, *this / name); }
};

}  // namespace

TEST(SessionPlan, ProgramsMapOntoWhatRuns) {
    // The empty entry between the two colons stands for the current directory, so prog is tried as
    // /p1/prog, ./prog and /p2/prog, in that order.
    const SessionEnvironment environment{"/p1::/p2", true};
    const Words onPath = {"/p1/", "./", "/p2/"};
    auto everywhere = [&](const std::string& name) {
        Words paths;
        for (const std::string& dir : onPath) paths.push_back(dir + name);
        return paths;
    };
    // Command interpreters are mapped by name in either case: CMD.EXE becomes /bin/sh and
    // COMMAND.COM becomes dosbox even with type F. Types D and X put dosbox or wine in front of
    // the program, except that WIN.COM is itself replaced by wine and keeps its /C. Only double
    // quotes group words in the inputs; single quotes, dollar signs, backslashes and semicolons
    // pass through as they are, because no shell reads them.
    struct Case {
        const char* program;
        const char* inputs;
        char type;
        Words words;
        Words execPaths;
    } cases[] = {
        {"/opt/x/prog", "a \"b c\"", 'F', {"/opt/x/prog", "a", "b c"}, {"/opt/x/prog"}},
        {"sub/prog", "", 'F', {"sub/prog"}, {"sub/prog"}},  // relative to the working directory
        {"prog", "x", 'F', {"prog", "x"}, everywhere("prog")},
        {"prog", "$HOME 'q r' back\\slash ;", 'F', {"prog", "$HOME", "'q", "r'", "back\\slash", ";"}, everywhere("prog")},
        {"CMD.EXE", "/C job.cmd a \"b c\"", '-', {"/bin/sh", "job.cmd", "a", "b c"}, {"/bin/sh"}},
        {"cmd.exe", "/c job.cmd", 'F', {"/bin/sh", "job.cmd"}, {"/bin/sh"}},
        {"CMD.EXE", "job.cmd /C", 'F', {"/bin/sh", "job.cmd", "/C"}, {"/bin/sh"}},  // only a leading /C goes
        {"COMMAND.COM", "/C GAME.BAT /x", 'd', {"dosbox", "GAME.BAT", "/x"}, everywhere("dosbox")},
        {"command.com", "GAME.BAT", 'F', {"dosbox", "GAME.BAT"}, everywhere("dosbox")},
        {"GAME.EXE", "/x", 'D', {"dosbox", "GAME.EXE", "/x"}, everywhere("dosbox")},
        {"game.exe", "", 'd', {"dosbox", "game.exe"}, everywhere("dosbox")},
        {"WIN.COM", "/C CALC.EXE", 'X', {"wine", "/C", "CALC.EXE"}, everywhere("wine")},
        {"CALC.EXE", "/x", 'x', {"wine", "CALC.EXE", "/x"}, everywhere("wine")},
        {"viewer", "f.png", 'P', {"viewer", "f.png"}, everywhere("viewer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.inputs);
        SessionStartData data = Start(c.program, c.inputs, c.type);
        data.background = true;  // a 'W' session would look for a terminal
        const SessionPlan plan = Plan(data, environment);
        EXPECT_EQ(plan.words, c.words);
        EXPECT_EQ(plan.execPaths, c.execPaths);
        // The name shown is the program after mapping, so a CMD.EXE session shows /bin/sh.
        EXPECT_EQ(plan.shownProgram, c.words.front());
        EXPECT_TRUE(plan.terminal.empty());
        // A slot is an index into words, and -1 means there is nothing to fill in later.
        EXPECT_EQ(plan.programSlot, -1);
        EXPECT_EQ(plan.statusSlot, -1);
        EXPECT_FALSE(plan.shownNowhere);
    }
}

TEST(SessionPlan, CandidatePathsFollowThePathList) {
    // An entirely empty list falls back to three standard directories, whereas an empty entry in a
    // list means the current directory: "/a:" gives /a/prog and then ./prog. A program name
    // containing a slash ignores the list.
    struct Case {
        const char* program;
        const char* pathList;
        Words paths;
    } cases[] = {
        {"prog", "", {"/usr/local/bin/prog", "/usr/bin/prog", "/bin/prog"}},
        {"prog", "/a", {"/a/prog"}},
        {"prog", "/a:", {"/a/prog", "./prog"}},
        {"prog", ":/b", {"./prog", "/b/prog"}},
        {"./prog", "/a", {"./prog"}},
        {"/abs/prog", "", {"/abs/prog"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramCandidatePaths(c.program, c.pathList), c.paths) << c.program << " on " << c.pathList;
    }
}

TEST(SessionPlan, NoProgramIsRefusedAndLeavesThePlanAlone) {
    for (char type : {'F', 'W', 'P'}) {
        SCOPED_TRACE(type);
        SessionPlan plan;
        // A marker that must survive, showing that a refused start does not overwrite the caller's
        // plan.
        plan.shownProgram = "kept";
        std::string why;
        EXPECT_EQ(PlanSession(Start("", "a b", type), SessionEnvironment{"/bin", true}, plan, &why),
                  -ERROR_INVALID_PARAMETER);
        EXPECT_EQ(why, "no program to start");
        EXPECT_EQ(plan.shownProgram, "kept");
        EXPECT_TRUE(plan.words.empty());
        // The reason argument may be left out, and the refusal does not depend on the environment
        // having anything in it.
        SessionPlan unasked;
        EXPECT_EQ(PlanSession(Start("", "", type), SessionEnvironment{}, unasked), -ERROR_INVALID_PARAMETER);
    }
}

TEST(SessionPlan, ForegroundWindowedSessionGetsATerminalWhenOneCanShowIt) {
    // The two emulator cases differ in what x-terminal-emulator leads to. Only the one linked to
    // xterm gets -iconic, because an unknown terminal might not understand that option; -T goes to
    // both.
    enum Fakes { None, Xterm, XtermUnusable, EmulatorLinkedToXterm, OtherEmulator };
    struct Case {
        const char* name;
        Fakes fakes;
        bool display;
        char type;
        bool background;
        const char* title;
        bool minimized;
        bool maximized;
        const char* terminal;  // in the fake directory; nullptr: none
        Words options;         // the terminal's words before -e
        // True when a session wanted a terminal and could not have one, for lack of a display or
        // of a runnable terminal. A background session has no terminal either, but it never asked
        // for one, so this stays false.
        bool shownNowhere;
    } cases[] = {
        {"iconic xterm", Xterm, true, 'W', false, "NIGHTLY", true, false, "xterm", {"-T", "NIGHTLY", "-iconic"}, false},
        {"maximized", Xterm, true, 'W', false, "NIGHTLY", false, true, "xterm", {"-T", "NIGHTLY", "-maximized"}, false},
        {"minimized wins", Xterm, true, 'W', false, "NIGHTLY", true, true, "xterm", {"-T", "NIGHTLY", "-iconic"}, false},
        {"no title", Xterm, true, 'W', false, "", false, false, "xterm", {}, false},
        {"emulator first", EmulatorLinkedToXterm, true, 'W', false, "N", true, false, "x-terminal-emulator",
         {"-T", "N", "-iconic"}, false},
        {"no hint to others", OtherEmulator, true, 'W', false, "N", true, false, "x-terminal-emulator", {"-T", "N"}, false},
        {"no display", Xterm, false, 'W', false, "N", false, false, nullptr, {}, true},
        {"no terminal", None, true, 'W', false, "N", false, false, nullptr, {}, true},
        {"terminal not runnable", XtermUnusable, true, 'W', false, "N", false, false, nullptr, {}, true},
        {"background", Xterm, true, 'W', true, "N", false, false, nullptr, {}, false},
        {"full screen", Xterm, true, 'F', false, "N", false, false, nullptr, {}, false},
        {"graphical", Xterm, true, 'P', false, "N", false, false, nullptr, {}, false},
        {"no session type", Xterm, true, '-', false, "N", false, false, nullptr, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBin bin;
        if (c.fakes == Xterm || c.fakes == EmulatorLinkedToXterm) bin.Program("xterm");
        if (c.fakes == XtermUnusable) bin.Program("xterm", 0644);
        if (c.fakes == EmulatorLinkedToXterm) bin.Link("x-terminal-emulator", "xterm");
        if (c.fakes == OtherEmulator) bin.Program("x-terminal-emulator");
        SessionStartData data = Start("prog", "a \"b c\"", c.type);
        data.title = c.title;
        data.background = c.background;
        data.startMinimized = c.minimized;
        data.startMaximized = c.maximized;
        // No fake prog is ever created, yet its candidates appear in the plan: the terminal is
        // looked up while planning, but the program itself is not.
        const SessionPlan plan = Plan(data, SessionEnvironment{bin.path() + ":/p2", c.display});
        EXPECT_EQ(plan.shownNowhere, c.shownNowhere);
        const Words paths = {bin / "prog", "/p2/prog"};
        if (c.terminal == nullptr) {
            EXPECT_TRUE(plan.terminal.empty()) << plan.terminal;
            EXPECT_EQ(plan.words, (Words{"prog", "a", "b c"}));
            EXPECT_EQ(plan.execPaths, paths);
            EXPECT_EQ(plan.programSlot, -1);
            EXPECT_EQ(plan.statusSlot, -1);
            continue;
        }
        const std::string terminal = bin / c.terminal;
        EXPECT_EQ(plan.terminal, terminal);
        // The terminal has already been resolved to a full path, so it is the only candidate to
        // execute.
        EXPECT_EQ(plan.execPaths, Words{terminal});
        Words expected = {terminal};
        expected.insert(expected.end(), c.options.begin(), c.options.end());
        // With sh -c, the word after the script becomes $0 and the next ones $1 onwards. So
        // qel-session is the script's name, the empty word is $1, the place for the status file,
        // and prog is $2, followed by its arguments.
        expected.insert(expected.end(), {"-e", "/bin/sh", "-c", kSessionTerminalWrapper, "qel-session", "", "prog", "a", "b c"});
        EXPECT_EQ(plan.words, expected);
        // The status file's name and the resolved program are the process side's to fill in.
        EXPECT_EQ(plan.statusSlot, static_cast<int>(expected.size()) - 4);
        // Counted from the end because the number of terminal options varies. Without a title
        // there are 10 words, so the status slot is 6 and the program slot 7; three options such
        // as -T, NIGHTLY and -iconic move them to 9 and 10.
        EXPECT_EQ(plan.programSlot, static_cast<int>(expected.size()) - 3);
        EXPECT_EQ(plan.programPaths, paths);
    }
}

TEST(SessionPlan, IndependentSessionInATerminalLeavesNoStatus) {
    FakeBin bin;
    bin.Program("xterm");
    SessionStartData data = Start("CMD.EXE", "/C job.cmd x", 'W');
    data.title = "";
    // An unrelated session has nobody waiting for its status, so /dev/null takes the status file's
    // place and no status slot is left to fill.
    data.related = false;
    const SessionPlan plan = Plan(data, SessionEnvironment{bin.path(), true});
    EXPECT_EQ(plan.words, (Words{bin / "xterm", "-e", "/bin/sh", "-c", kSessionTerminalWrapper, "qel-session",
                                 "/dev/null", "/bin/sh", "job.cmd", "x"}));
    EXPECT_EQ(plan.statusSlot, -1);
    // The words before it are xterm, -e, /bin/sh, -c, the wrapper, qel-session and /dev/null,
    // which makes the program word number 7 from zero. It is already /bin/sh, as CMD.EXE is mapped
    // before the terminal is put around it.
    EXPECT_EQ(plan.programSlot, 7);
    EXPECT_EQ(plan.programPaths, Words{"/bin/sh"});
    EXPECT_TRUE(plan.independent);
}

TEST(SessionPlan, StartSettingsReachThePlan) {
    struct Case {
        char cls;
        int delta;
        bool related;
        const char* workingDirectory;
        // No value means the nice value is left as it is, which differs from setting it to 0.
        // Class T gives none even with a delta of 5.
        std::optional<int> nice;
        // Set in just the rows with a negative nice value, which an ordinary user is often not
        // permitted to set, so failing to get it need not stop the start.
        bool niceMayFallBack;
    } cases[] = {
        {'T', 5, true, "", std::nullopt, false},
        {'I', -31, false, "/srv/job", 19, false},
        {'R', -31, true, "rel/dir", 9, false},
        {'S', 0, true, "", -5, true},
        {'C', 0, false, "", -10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        SessionStartData data = Start("prog", "", 'F');
        data.priorityClass = c.cls;
        data.priorityDelta = c.delta;
        data.related = c.related;
        data.workingDirectory = c.workingDirectory;
        const SessionPlan plan = Plan(data, SessionEnvironment{});
        EXPECT_EQ(plan.nice, c.nice);
        EXPECT_EQ(plan.niceMayFallBack, c.niceMayFallBack);
        EXPECT_EQ(plan.independent, !c.related);
        // A relative directory such as rel/dir is handed on unchanged, not resolved while
        // planning.
        EXPECT_EQ(plan.workingDirectory, c.workingDirectory);
    }
}
