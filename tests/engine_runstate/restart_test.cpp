// The run state survives a stop by qelstop and a restart of the real scheduler:
// tasks waiting in a blocked job queue come back in their order, a task that was running is
// queued again (its first run ended with the scheduler), nothing is queued twice; NOREQUEUE
// and NORESTART free the records instead; and RESTART 0 leaves QEL.INI and QEL.DAT alone.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/state/settings.h"
#include "include/fixed_text.h"
#include "platform/profile.h"
#include "include/run_calendar.h"
#include "resources/string_table.h"
#include "tests/engine_datafile/engine_fixture.h"
#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;
using datafile_test::Append;
using datafile_test::Bytes;
using datafile_test::Record;

constexpr uint8_t kSaveEverything = BLOCKED_QUEUE_ADD | RESTART_SAVE_JOB_QUEUES | RESTART_REQUEUE_INTERRUPTED |
                                  RESTART_SAVE_DEPENDENCY_STATE | RESTART_SAVE_FILE_STATISTICS;   // all but the windows

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Queue HELD (blocked) for W1 and W2, queue RUN (free, one at a time) for LONG, which writes
// its process id to LONG.runs and sleeps. Every task hangs on E1 through a link that is set
// and reset when the task is queued, so each becomes eligible once.
Bytes Definitions(const std::string& dir) {
    Bytes file = datafile_test::Header();
    Append(file, Record(RECORD_EVENT, datafile_test::Event(1, "E1")));
    JobQueueRecord held = datafile_test::JobQueue(1, "HELD");
    held.blocked = 1;
    JobQueueRecord run = datafile_test::JobQueue(2, "RUN");
    for (JobQueueRecord* q : {&held, &run}) {
        q->rules = DefaultEligibilityBlock();
        Append(file, Record(RECORD_JOB_QUEUE, *q));
    }
    TaskRecord tasks[] = {datafile_test::Task(1, "W1", 1), datafile_test::Task(2, "W2", 1),
                          datafile_test::Task(3, "LONG", 2)};
    SetFieldText(tasks[2].program, "/bin/sh");
    SetFieldText(tasks[2].parameters, "-c \"echo $$ >> LONG.runs; exec sleep 30\"");
    SetFieldText(tasks[2].workingDirectory, dir);
    for (TaskRecord& t : tasks) {
        t.rules = DefaultEligibilityBlock();
        Append(file, Record(RECORD_TASK, t));
        Append(file, Record(RECORD_LINK, datafile_test::Link(t.id, 1, 1, 1)));
    }
    return file;
}

void WriteSettings(const qeltest::Workspace& ws, uint8_t restart) {
    const uint32_t everyStep = 0;   // one step between clock ticks and between file checks
    const auto* index = reinterpret_cast<const uint8_t*>(&everyStep);
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}},
                            {"RESTART", "", {restart}},
                            {"CLOCK CHECK", "", {index, index + 4}},
                            {"FILE CHECK", "", {index, index + 4}}});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// One life of the scheduler, from its start to its stop by qelstop; the texts of the
// log lines it wrote.
class Life {
public:
    Life(qeltest::Workspace& ws, qeltest::Program program) : ws_(ws), logStart_(Log().size()) {
        process_ = ws_.Start(program);
    }
    bool Started() {
        if (!process_.started()) return false;
        return WaitForLogged(QelString(14133));   // the load's last count
    }
    bool WaitForLogged(const std::string& text, int times = 1) {
        return qeltest::WaitUntil([&] { return Count(text) >= times; }, 30s);
    }
    // Waits until n more clock ticks have passed: each tick of the quick checks but the first
    // warns that its interval is longer than the one it expects, before it looks at the tasks.
    bool WaitForTicks(int n) {
        const std::string warning = "Warning: Time Check Difference.";
        return WaitForLogged(warning, Count(warning) + n);
    }
    int Count(const std::string& text) {
        int n = 0;
        for (const std::string& t : Texts()) n += t.find(text) != std::string::npos;
        return n;
    }
    // Stops it with qelstop once it serves its input queue; false when qelstop or the
    // scheduler did not end with 0.
    bool Stop() {
        if (!qelstart::WaitUntilServing(ws_)) return false;
        const qeltest::RunResult stop = ws_.Run({qeltest::BinPath("qelstop"), {}});
        const qeltest::RunResult end = process_.Wait(30s);
        return stop.exited && stop.exitCode == 0 && end.exited && end.exitCode == 0;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (std::string line : Lines(Log().substr(logStart_))) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            texts.push_back(line.size() >= 15 ? line.substr(15) : line);
        }
        return texts;
    }
    // The names after a prefix, in the order of the lines.
    std::vector<std::string> NamesAfter(const std::string& prefix) {
        std::vector<std::string> names;
        for (const std::string& t : Texts())
            if (t.rfind(prefix, 0) == 0) names.push_back(t.substr(prefix.size()));
        return names;
    }
    // The placements, "<task> added to the <queue> queue.", in their order.
    std::vector<std::string> Placed() {
        std::vector<std::string> placed;
        for (const std::string& t : Texts())
            if (t.rfind("Task ", 0) == 0 && t.find(" added to the ") != std::string::npos) placed.push_back(t.substr(5));
        return placed;
    }
    std::string Stderr() const { return process_.Stderr(); }
    // Ends it at once with SIGKILL, as a crash would.
    void Kill() { process_.Kill(); }

private:
    std::string Log() const { return qeltest::ReadText(ws_.File("QEL.LOG")); }
    qeltest::Workspace& ws_;
    size_t logStart_;
    qeltest::Process process_;
};

qeltest::Program QuickChecks(std::vector<std::string> args = {"NOSX"}) {
    qeltest::Program program = qelstart::QelProgram(std::move(args));
    program.path = QEL_QUICK_CHECKS;
    program.env.push_back({"QEL_CHECK_STEP_MS", "200"});
    return program;
}

// The kinds of the records of a data file, in file order.
std::string Kinds(const std::string& file) {
    std::string kinds;
    for (size_t at = 24; at + 8 <= file.size();) {
        int32_t length = 0;
        std::memcpy(&length, file.data() + at + 4, 4);
        kinds += file[at];
        at += 8 + static_cast<size_t>(length);
    }
    return kinds;
}

size_t CountOf(const std::string& s, char c) { return static_cast<size_t>(std::count(s.begin(), s.end(), c)); }

// A process that has ended is gone or a zombie waiting for its parent.
bool Ended(pid_t pid) {
    const std::string stat = qeltest::ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

const std::string kQueuedSaved = "Queued item saved. Task name: ";
const std::string kActiveSaved = "Active Task saved. Task name: ";

// An acknowledged signal is in QEL.DAT before its answer: a scheduler killed right after it
// comes back with the link set, and the task that waits on it is queued at the first tick.
// Without "save link states" the start resets the link as before, and the task waits.
TEST(Restart, AnAcknowledgedSignalSurvivesAKill) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "link states saved" : "link states not saved");
        qeltest::Workspace ws;
        Bytes file = datafile_test::Header();
        Append(file, Record(RECORD_EVENT, datafile_test::Event(1, "E1")));
        JobQueueRecord held = datafile_test::JobQueue(1, "HELD");
        held.blocked = 1;
        held.rules = DefaultEligibilityBlock();
        Append(file, Record(RECORD_JOB_QUEUE, held));
        TaskRecord task = datafile_test::Task(1, "W1", 1);
        task.rules = DefaultEligibilityBlock();
        Append(file, Record(RECORD_TASK, task));
        Append(file, Record(RECORD_LINK, datafile_test::Link(1, 1, 0, 0)));   // reset; kept when queued
        ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), AsText(file)));
        WriteSettings(ws, BLOCKED_QUEUE_ADD | (keep ? RESTART_SAVE_DEPENDENCY_STATE : 0));
        const std::string queued = "Task W1 added to the HELD queue.";
        {
            Life life(ws, QuickChecks());
            ASSERT_TRUE(life.Started()) << life.Stderr();
            ASSERT_TRUE(qelstart::WaitUntilServing(ws));
            const qeltest::RunResult signal = ws.Run({qeltest::BinPath("qel_sgnl"), {"B", "W1", "E1"}});
            ASSERT_EQ(signal.exitCode, 0) << signal.out;
            life.Kill();
        }
        Life life(ws, QuickChecks());
        ASSERT_TRUE(life.Started()) << life.Stderr();
        if (keep) {
            EXPECT_TRUE(life.WaitForLogged(queued)) << life.Stderr();
        } else {
            ASSERT_TRUE(life.WaitForTicks(2)) << life.Stderr();
            EXPECT_EQ(life.Count(queued), 0);
        }
        EXPECT_TRUE(life.Stop());
    }
}

TEST(Restart, WaitingAndInterruptedTasksSurviveAStopAndARestart) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), AsText(Definitions(ws.dir()))));
    WriteSettings(ws, kSaveEverything);
    const std::string runs = ws.File("LONG.runs");

    // The first life: W1 and W2 wait in the blocked queue, LONG runs.
    std::vector<std::string> order;
    pid_t firstRun = 0;
    {
        Life life(ws, QuickChecks());
        ASSERT_TRUE(life.Started()) << life.Stderr();
        ASSERT_TRUE(life.WaitForLogged("Task W1 added to the HELD queue."));
        ASSERT_TRUE(life.WaitForLogged("Task W2 added to the HELD queue."));
        ASSERT_TRUE(qeltest::WaitUntil([&] { return Lines(qeltest::ReadText(runs)).size() == 1; }, 30s));
        firstRun = std::stoi(Lines(qeltest::ReadText(runs))[0]);
        ASSERT_TRUE(life.Stop()) << life.Stderr();
        order = life.NamesAfter(kQueuedSaved);
        ASSERT_EQ(order.size(), 2u) << ::testing::PrintToString(life.Texts());
        EXPECT_NE(order[0], order[1]);
        EXPECT_EQ(life.NamesAfter(kActiveSaved), std::vector<std::string>{"LONG"});
    }
    // Its child session ended with it.
    EXPECT_TRUE(qeltest::WaitUntil([&] { return Ended(firstRun); }, 30s));
    std::string file = qeltest::ReadText(ws.File("QEL.DAT"));
    EXPECT_EQ(Kinds(file).substr(Kinds(file).size() - 3), "WWA");

    // The second life: the same two wait in the same order, LONG is queued again and runs once
    // more; the ticks of the life queue nothing twice.
    {
        Life life(ws, QuickChecks());
        ASSERT_TRUE(life.Started()) << life.Stderr();
        ASSERT_TRUE(qeltest::WaitUntil([&] { return Lines(qeltest::ReadText(runs)).size() == 2; }, 30s));
        ASSERT_TRUE(life.WaitForTicks(3)) << life.Stderr();
        ASSERT_TRUE(life.Stop()) << life.Stderr();
        const std::vector<std::string> texts = life.Texts();
        // The restored waiting tasks, last saved first, then nothing for them at the ticks.
        EXPECT_EQ(life.Placed(),
                  (std::vector<std::string>{"LONG added to the RUN queue.", order[1] + " added to the HELD queue.",
                                            order[0] + " added to the HELD queue."}));
        EXPECT_EQ(life.Count("Attempting to re-queue interrupted task LONG."), 1);
        const auto requeued = std::find(texts.begin(), texts.end(), "Attempting to re-queue interrupted task LONG.");
        const auto restored = std::find(texts.begin(), texts.end(), "Task " + order[1] + " added to the HELD queue.");
        EXPECT_LT(requeued, restored);
        EXPECT_EQ(life.NamesAfter(kQueuedSaved), order);
        EXPECT_EQ(life.NamesAfter(kActiveSaved), std::vector<std::string>{"LONG"});
    }
    const std::vector<std::string> pids = Lines(qeltest::ReadText(runs));
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_NE(std::stoi(pids[1]), firstRun);
    EXPECT_TRUE(qeltest::WaitUntil([&] { return Ended(std::stoi(pids[1])); }, 30s));
    file = qeltest::ReadText(ws.File("QEL.DAT"));
    const std::string kinds = Kinds(file);
    EXPECT_EQ(CountOf(kinds, 'W'), 2u) << kinds;
    EXPECT_EQ(CountOf(kinds, 'A'), 1u) << kinds;

    // NOREQUEUE and NORESTART: nothing comes back, every saved record is free space, and the
    // stop finds nothing to save.
    {
        Life life(ws, QuickChecks({"NOSX", "NOREQUEUE", "NORESTART"}));
        ASSERT_TRUE(life.Started()) << life.Stderr();
        ASSERT_TRUE(life.WaitForTicks(3)) << life.Stderr();
        ASSERT_TRUE(life.Stop()) << life.Stderr();
        EXPECT_EQ(life.Placed(), std::vector<std::string>{});
        EXPECT_EQ(life.Count("Attempting to re-queue"), 0);
        EXPECT_EQ(life.NamesAfter(kQueuedSaved), std::vector<std::string>{});
        EXPECT_EQ(life.NamesAfter(kActiveSaved), std::vector<std::string>{});
    }
    EXPECT_EQ(Lines(qeltest::ReadText(runs)).size(), 2u);
    const std::string freed = qeltest::ReadText(ws.File("QEL.DAT"));
    EXPECT_EQ(freed.size(), file.size());
    EXPECT_EQ(CountOf(Kinds(freed), 'W') + CountOf(Kinds(freed), 'A'), 0u) << Kinds(freed);

    // With nothing waiting or running, another stop and start keeps the file's length.
    {
        Life life(ws, QuickChecks());
        ASSERT_TRUE(life.Started()) << life.Stderr();
        ASSERT_TRUE(life.Stop()) << life.Stderr();
    }
    EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")).size(), freed.size());
}

TEST(Restart, RestartZeroLeavesQelIniAndQelDatAsTheyWereAndLogsNothingAtTheStop) {
    qeltest::Workspace ws;
    // Waiting and interrupted tasks from an earlier stop, so that something waits at this one.
    Bytes file = Definitions(ws.dir());
    Append(file, Record(RECORD_QUEUED_TASK, datafile_test::Queued(1, 1, "W1")));
    Append(file, Record(RECORD_INTERRUPTED_TASK, datafile_test::Interrupted(2, "12/27/26 10:00:00")));
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), AsText(file)));
    WriteSettings(ws, 0);

    Life life(ws, qelstart::QelProgram());
    ASSERT_TRUE(life.Started()) << life.Stderr();
    ASSERT_TRUE(life.WaitForLogged("Task W1 added to the HELD queue.", 1));
    // The start logs its Sentrex line after the load; the stop's lines are the ones after it.
    ASSERT_TRUE(life.WaitForLogged(QelString(16002), 1));
    const std::string data = qeltest::ReadText(ws.File("QEL.DAT"));
    const std::string ini = qeltest::ReadText(ws.File("QEL.INI"));
    const size_t before = life.Texts().size();
    ASSERT_TRUE(life.Stop()) << life.Stderr();
    EXPECT_TRUE(qeltest::ReadText(ws.File("QEL.DAT")) == data);
    EXPECT_EQ(qeltest::ReadText(ws.File("QEL.INI")), ini);
    std::vector<std::string> atStop = life.Texts();
    atStop.erase(atStop.begin(), atStop.begin() + static_cast<long>(before));
    EXPECT_EQ(atStop, std::vector<std::string>{QelString(14015)});   // only "Shutdown Initiated."
}

// The main window's place goes to CONSOLE COORDINATES at the stop, unless the window is
// minimised: then QEL.INI keeps what it holds, here a place written while the scheduler ran.
TEST(Restart, TheMainWindowPlaceIsSavedFromARestoredWindowOnly) {
    struct Case {
        std::vector<std::string> args;
        bool saved;
    };
    const Case cases[] = {{{"NOSX"}, true}, {{"NOSX", "MIN"}, false}};
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        const auto rects = [](int32_t x, int32_t y, int32_t cx, int32_t cy) {
            std::vector<int32_t> r(16, -1);
            r[0] = x, r[1] = y, r[2] = cx, r[3] = cy;
            return r;
        };
        const auto bytes = [](const std::vector<int32_t>& r) {
            const auto* b = reinterpret_cast<const uint8_t*>(r.data());
            return std::vector<uint8_t>(b, b + r.size() * sizeof(int32_t));
        };
        const std::vector<int32_t> place = rects(40, 30, 500, 340);
        qelstart::WriteIni(ws, {{"VERSION", "03.01", {}},
                                {"RESTART", "", {RESTART_SAVE_ENVIRONMENT | BLOCKED_QUEUE_ADD}},
                                {"CONSOLE COORDINATES", "", bytes(place)}});
        Life life(ws, qelstart::QelProgram(c.args));
        ASSERT_TRUE(life.Started()) << life.Stderr();
        ASSERT_TRUE(qelstart::WaitUntilServing(ws));
        const std::vector<int32_t> other = rects(1, 2, 3, 4);
        qelstart::WriteIni(ws, {{"CONSOLE COORDINATES", "", bytes(other)}});
        const std::string ini = qeltest::ReadText(ws.File("QEL.INI"));
        ASSERT_TRUE(life.Stop()) << life.Stderr();

        Profile written;
        ASSERT_EQ(written.Open(ws.File("QEL.INI")), 0);
        std::vector<int32_t> stored(16, 0);
        ASSERT_EQ(written.QueryData("QEL", "CONSOLE COORDINATES", stored.data(), 64), 0);
        EXPECT_EQ(stored, c.saved ? place : other);
        size_t fontSize = 0;
        EXPECT_EQ(written.QueryDataSize("QEL", "FONTDLG", &fontSize), 0);
        EXPECT_EQ(fontSize, static_cast<size_t>(kFontDlgSize));
        if (!c.saved) {
            EXPECT_EQ(qeltest::ReadText(ws.File("QEL.INI")), ini);
        }
    }
}

}  // namespace
