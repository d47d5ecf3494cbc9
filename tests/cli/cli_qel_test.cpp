// The front-ends against the real qel, started headless in a workspace of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/main_road.h"
#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

// Waits for the program's end before returning, so the calls of one test follow each other
// strictly and each sees what the one before it changed in the scheduler.
qeltest::RunResult RunIn(qeltest::Workspace& ws, const std::string& program,
                         const std::vector<std::string>& words = {}) {
    return ws.Run({qeltest::BinPath(program), words});
}

// Checks both sides of a stop: the scheduler ends with 0 and logs the shutdown last, and a
// front-end run afterwards in the same workspace reports that none is active.
TEST(FrontEndsWithQel, QelstopStopsTheSchedulerAndTheFrontEndsThenFindNone) {
    qeltest::Workspace ws;
    qeltest::Process qel = ws.Start(qelstart::QelProgram());
    ASSERT_TRUE(qel.started()) << qel.startError();
    // A front-end that finds no scheduler gives -53, as the end of this test shows, so no request
    // may go out before qel is serving.
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();

    const qeltest::RunResult stop = RunIn(ws, "qelstop", {"words", "are", "ignored"});
    EXPECT_EQ(stop.out, "QELStop RC: 0\n");
    EXPECT_EQ(stop.exitCode, 0);
    // The answer to qelstop and the end of the process are separate events. The log's last line
    // and the "Not Active" answer are checked only once the process is gone.
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0);
    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Shutdown Initiated.");

    const qeltest::RunResult count = RunIn(ws, "qel_tcnt");
    EXPECT_EQ(count.out, "\nQEL Not Active.\nQELQueryActiveTaskCount RC: -53\n");
    // A process exit status keeps only the low eight bits, so -53 arrives as 203 while the printed
    // RC still shows the full number.
    EXPECT_EQ(count.exitCode, -53 & 0xFF);
}

// Sends control characters in by two roads, a log comment and a task name, then checks the raw
// bytes of the log as well as its split lines.
TEST(FrontEndsWithQel, LineBreaksInTextsFromOutsideNeverMakeALogLineOfTheirOwn) {
    qeltest::Workspace ws;
    qeltest::Process qel = ws.Start(qelstart::QelProgram());
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();
    // A comment that would forge a line of its own, and a task whose name carries a line feed.
    const qeltest::RunResult comment = RunIn(ws, "qeltolog", {"done\r\n12/27 10:00:00 Task deleted: X", "\tend\x1b"});
    EXPECT_EQ(comment.out, "QELAddToLog RC: 0\n");
    // The task below names this queue with /Q:, so it is defined first.
    EXPECT_EQ(RunIn(ws, "qel_jobq", {"A", "Q1"}).exitCode, 0);
    const qeltest::RunResult task = RunIn(ws, "qel_task", {"A", "T\nX", "/PN:/bin/true", "/Q:Q1"});
    EXPECT_EQ(task.exitCode, 0) << task.out;
    EXPECT_EQ(RunIn(ws, "qelstop").out, "QELStop RC: 0\n");
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited) << end.err;

    // Every CR and LF of the file is a line end.
    std::string raw = qeltest::ReadText(ws.File("QEL.LOG"));
    size_t lineEnds = 0;
    // Takes out each CR LF pair and counts it. The search goes on at the place of the removal,
    // where the rest of the text has moved up. A pair that only forms through a removal is not
    // taken: "\r\r\n\n" leaves "\r\n" behind, which the next check then reports.
    for (size_t at = raw.find("\r\n"); at != std::string::npos; at = raw.find("\r\n", at)) {
        raw.erase(at, 2);
        ++lineEnds;
    }
    // With the real line ends gone, any CR, LF, escape or tab still here came from the texts sent
    // in.
    EXPECT_EQ(raw.find_first_of("\r\n\x1b\t"), std::string::npos);
    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    // Ties the split lines to the raw count, so no text was broken into more entries than the file
    // has line ends.
    EXPECT_EQ(log.size(), lineEnds);
    // The words themselves may stay in the log, but just once and inside the comment's entry; the
    // checks below look for that entry and for the absence of one made of these words alone.
    const std::string forged = "Task deleted: X";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.find(forged) != std::string::npos; }),
              1);
    // One space stands for each control character: CR and LF give the two after "done", the space
    // joining the words and the tab give the two before "end", and the escape gives the last one.
    EXPECT_NE(std::find(log.begin(), log.end(), "** done  12/27 10:00:00 Task deleted: X  end "), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), forged), log.end());
    // The line feed in the name "T\nX" likewise shows as a single space.
    EXPECT_NE(std::find(log.begin(), log.end(), "Task added: T X"), log.end());
}

// The examples of the front-ends that need a scheduler's answers, in one real qel, in order:
// each row sees what the rows before it defined.
struct Step {
    std::string program;
    std::vector<std::string> words;
    // The whole standard output, compared exactly, with its leading blank lines and the final RC
    // line.
    std::string out;
    // The signed result as printed; the test reduces it to eight bits before comparing, so -58 is
    // expected as 198.
    int32_t exitCode;
};

// The order of the rows carries the test. NIGHT cannot be deleted (-70) while a task is defined to
// it, and the task cannot be deleted (-87) while BACKUPDONE refers to it, so the event goes first,
// then the task, then the queue. Task names count up to twelve characters: ABCDEFGHIJKLMNO is
// answered as ABCDEFGHIJKL, and both forms reach the same task. For qel_idbd the result is the
// answer itself, 1 for a business day and 0 for none, so 0 there is not a plain success code.
const std::vector<Step> kSteps = {
    {"qel_jobq", {"A", "NIGHT", "/MC:2", "/PC:I", "/PD:-5"}, "JobQ added.\nQEL_JOBQ RC: 0\n", 0},
    {"qel_jobq", {"M", "NIGHT", "/B"}, "JobQ modified.\nQEL_JOBQ RC: 0\n", 0},
    {"qel_jobq", {"M", "NIGHT", "/pc:C"}, "JobQ modified.\nQEL_JOBQ RC: 0\n", 0},
    {"qel_evnt", {"A", "EV1", "S", "N"}, "Event added.\nQEL_EVNT RC: 0\n", 0},
    // The second link of the same event is refused; the task stays.
    {"qel_task", {"A", "ABCDEFGHIJKLMNO", "/PN:/bin/true", "/Q:NIGHT", "/E1:EV1", "/E2:EV1"},
     "Task added.\nEvent EV1 added as a dependency for Task ABCDEFGHIJKL\n"
     "Error adding Event EV1 as a dependency for Task ABCDEFGHIJKL, RC: -58\nQEL_TASK RC: -58\n",
     -58},
    {"qel_jobq", {"D", "NIGHT"},
     "\nThe Job Queue has tasks that are defined to it.\nQEL_JOBQ RC: -70\n", -70},
    {"qel_task", {"M", "ABCDEFGHIJKL", "/pn:/bin/false"}, "Task modified.\nQEL_TASK RC: 0\n", 0},
    {"qel_sgnl", {"t", "ABCDEFGHIJKL"}, "QELSignalEvent RC: 0\n", 0},
    {"qel_blkq", {"u", "NIGHT"}, "QELBlockJobQueue RC: 0\n", 0},
    {"qel_flsh", {"NIGHT"}, "QELFlushQueue RC: 0\n", 0},
    {"qel_flsh", {"NIGHT", "ABCDEFGHIJKL"}, "\nTask does not exist.\nQELFlushTask RC: -84\n", -84},
    {"qel_evnt", {"A", "BACKUPDONE", "J", "R", "ABCDEFGHIJKL", "0", "0", "Backup", "ended", "well"},
     "Event added.\nQEL_EVNT RC: 0\n", 0},
    {"qel_evnt", {"A", "HOURLY", "P", "R", "01/01/1996", "08:00:00", "1", "h"},
     "Event added.\nQEL_EVNT RC: 0\n", 0},
    {"qel_link", {"D", "ABCDEFGHIJKL", "EV1"}, "QELRemoveTaskEventLink RC: 0\n", 0},
    {"qel_link", {"D", "ABCDEFGHIJKL", "EV1"}, "\nLink not defined.\nQELRemoveTaskEventLink RC: -57\n", -57},
    {"qel_task", {"D", "ABCDEFGHIJKLMNO"}, "\nTask is a dependency of another task.\nQEL_TASK RC: -87\n", -87},
    {"qel_evnt", {"D", "BACKUPDONE"}, "Event deleted.\nQEL_EVNT RC: 0\n", 0},
    {"qel_task", {"D", "ABCDEFGHIJKLMNO"}, "Task deleted.\nQEL_TASK RC: 0\n", 0},
    {"qel_jobq", {"D", "NIGHT"}, "JobQ deleted.\nQEL_JOBQ RC: 0\n", 0},
    {"qel_hldy", {"A", "12/25/1996", "Christmas"}, "Holiday added.\nQEL_HLDY RC: 0\n", 0},
    {"qel_hldy", {"A", "12/25/1996", "Again"}, "\nDuplicate Date.\nQEL_HLDY RC: -77\n", -77},
    {"qel_idbd", {"12/25/1996extra"}, "12/25/1996 is NOT a business day.\nQEL_IDBD RC: 0\n", 0},
    {"qel_hldy", {"D", "12/25/1996"}, "Holiday deleted.\nQEL_HLDY RC: 0\n", 0},
    {"qel_hldy", {"D", "12/25/1996"}, "\nHoliday not defined.\nQEL_HLDY RC: -78\n", -78},
    {"qel_idbd", {"12/25/1996"}, "12/25/1996 is a business day.\nQEL_IDBD RC: 1\n", 1},
    {"qeltolog", {"Nightly", "work", "defined."}, "QELAddToLog RC: 0\n", 0},
    {"qel_tcnt", {}, "QEL Active Tasks: 0\n", 0},
};

// One scheduler serves the whole table, since later rows need the state that earlier ones left; a
// fresh one for each row would change most answers.
TEST(FrontEndsWithQel, ThePartsExamplesInOrderAgainstTheRealScheduler) {
    qeltest::Workspace ws;
    qeltest::Process qel = ws.Start(qelstart::QelProgram());
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();
    // A row that fails does not end the loop, so one wrong answer can bring failures in the rows
    // that build on it; the first one reported is the one to look at.
    for (const Step& step : kSteps) {
        const qeltest::RunResult run = RunIn(ws, step.program, step.words);
        // Rebuilds the command as typed, to name the row in a failure message.
        std::string line = step.program;
        for (const std::string& word : step.words) line += " " + word;
        EXPECT_EQ(run.out, step.out) << line;
        EXPECT_EQ(run.exitCode, step.exitCode & 0xFF) << line;
    }
    EXPECT_EQ(RunIn(ws, "qelstop").out, "QELStop RC: 0\n");
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited) << end.err;

    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    // Each text must equal a whole log entry, but the order of the entries is not checked. The
    // task appears under its shortened name here too.
    for (const char* line : {"Task added: ABCDEFGHIJKL", "Event EV1 added for Task ABCDEFGHIJKL",
                             "Task Signal Received. Task Name: ABCDEFGHIJKL",
                             "Event EV1 Removed from Task ABCDEFGHIJKL", "Task deleted: ABCDEFGHIJKL",
                             "** Nightly work defined."})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

// The real qel at a chosen wall-clock time under faketime, defined by the main road's command
// file: every definition is answered, logged with the chosen date and kept in the data file.
// (Its tasks run in the main road test, whose check intervals are short; the real program's
// shortest interval is 30 seconds.)
TEST(FrontEndsWithQel, TheCommandFileDefinesEverythingInTheRealSchedulerAtAChosenTime) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    qeltest::Workspace ws;
    qeltest::Program program = qelstart::QelProgram();
    // The leading @ makes the clock start at this time and run on from there. That leaves five
    // minutes until 12:00, so the definitions are made and the count of 0 is taken before FIRST is
    // due.
    program.fakeTime = "@2026-12-23 11:55:00";
    qeltest::Process qel = ws.Start(program);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();

    ASSERT_TRUE(qeltest::WriteText(ws.File("road.sh"), mainroad::CommandFile(ws.dir())));
    // The command file calls the front-ends by bare name, so the build's directory goes in front
    // of PATH. getenv gives null when PATH is unset, and a null pointer must not be added to a
    // string, hence the fallback.
    const char* path = getenv("PATH");
    qeltest::Program sh{"/bin/sh", {ws.File("road.sh")}};
    sh.env = {{"PATH", qeltest::BinPath("") + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
    const qeltest::RunResult commands = ws.Run(sh);
    EXPECT_EQ(commands.out, mainroad::kCommandFileOutput) << commands.err;
    EXPECT_EQ(commands.exitCode, 0);

    const qeltest::RunResult day = RunIn(ws, "qel_idbd", {"12/25/2026"});
    EXPECT_EQ(day.out, "12/25/2026 is NOT a business day.\nQEL_IDBD RC: 0\n");
    const qeltest::RunResult count = RunIn(ws, "qel_tcnt");
    EXPECT_EQ(count.out, "QEL Active Tasks: 0\n");
    EXPECT_EQ(count.exitCode, 0);
    EXPECT_EQ(RunIn(ws, "qelstop").out, "QELStop RC: 0\n");
    // The log and the data file are read only after qel has ended, when it can write no more to
    // them.
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0);

    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    for (const std::string& line : mainroad::kDefinitionLogLines) {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the entry begins with the text; whatever follows it is ignored.
        const auto starts = [&](const std::string& text) { return text.rfind(line, 0) == 0; };
        EXPECT_NE(std::find_if(log.begin(), log.end(), starts), log.end()) << line;
    }
    // Accepts 11:50 to 11:59 on the chosen date. A stamp of the machine's own clock would fail
    // here, and so would a run that takes over five minutes from 11:55:00.
    for (const std::string& stamp : qelstart::LogStamps(ws.File("QEL.LOG")))
        EXPECT_EQ(stamp.rfind("12/23 11:5", 0), 0u) << stamp;

    mainroad::ExpectDefinedRecords(qeltest::ReadText(ws.File("QEL.DAT")));
}

// The main road in the real qel under faketime, with its real clock check (CLOCK CHECK 0: a
// tick every 30 seconds of steady time): the tick after 12:00 starts FIRST, which writes its
// file and runs until qel_tcnt has counted it (or its workspace is gone), then ends with 3; the
// next tick starts SECOND, which depends on FIRST's end with 0 to 4. This test takes about a
// minute.
TEST(FrontEndsWithQel, TheMainRoadRunsInTheRealSchedulerAtItsTime) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    qeltest::Workspace ws;
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}, {"CLOCK CHECK", "", {0, 0, 0, 0}}});
    ASSERT_TRUE(qeltest::WriteText(ws.File("first.sh"), "echo first > \"$1\"\nwhile [ -f \"$1\" ] && [ ! -f \"$1.go\" ]; do sleep 0.02; done\nexit 3\n"));
    // SECOND writes its file only if FIRST's is already there, so waiting for second.txt also
    // proves the order of the two.
    ASSERT_TRUE(qeltest::WriteText(ws.File("second.sh"), "if [ -f \"$1\" ]; then echo after > \"$2\"; fi\n"));
    qeltest::Program program = qelstart::QelProgram();
    // Ten seconds before FIRST is due. The definitions must be in before the tick that covers
    // 12:00:00, and with ticks 30 seconds apart that one comes at most about 40 seconds after this
    // time.
    program.fakeTime = "@2026-12-23 11:59:50";
    program.limit = 120s;
    qeltest::Process qel = ws.Start(program);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();

    // FIRST's window is the one second 12:00:00, so exactly one tick starts it.
    std::string road = mainroad::CommandFile(ws.dir());
    // The text is looked up and asserted because replace throws when given npos. The 12 below is
    // the length of "/T2:12:00:30", four characters of option and eight of time.
    const size_t latest = road.find("/T2:12:00:30");
    ASSERT_NE(latest, std::string::npos);
    road.replace(latest, 12, "/T2:12:00:00");
    ASSERT_TRUE(qeltest::WriteText(ws.File("road.sh"), road));
    const char* path = getenv("PATH");
    qeltest::Program sh{"/bin/sh", {ws.File("road.sh")}};
    sh.env = {{"PATH", qeltest::BinPath("") + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
    const qeltest::RunResult commands = ws.Run(sh);
    // Ends the test at once on a mismatch, since without the definitions the waits below would
    // only run out.
    ASSERT_EQ(commands.out, mainroad::kCommandFileOutput) << commands.err;

    // The bound is one 30-second tick interval with some room for the start of the task.
    EXPECT_TRUE(qeltest::WaitForFile(ws.File("first.txt"), 45s)) << qeltest::ReadText(ws.File("QEL.LOG"));
    // Each try runs a new qel_tcnt and compares its full output, so any other answer simply counts
    // as not yet, until the 30 seconds are over.
    const auto countIs = [&](int n) {
        return qeltest::WaitUntil([&] { return RunIn(ws, "qel_tcnt").out == "QEL Active Tasks: " + std::to_string(n) + "\n"; }, 30s);
    };
    // This is no race with a short task: FIRST keeps running until the .go file exists, and that
    // is written only after the count.
    EXPECT_TRUE(countIs(1));
    // Lets FIRST go on to exit with 3, which lies within the 0 to 4 that SECOND's event accepts.
    ASSERT_TRUE(qeltest::WriteText(ws.File("first.txt.go"), ""));
    EXPECT_TRUE(qeltest::WaitForFile(ws.File("second.txt"), 45s)) << qeltest::ReadText(ws.File("QEL.LOG"));
    // SECOND writes its file before it ends, so the file alone does not show that it is over;
    // waiting for 0 lets it finish before the scheduler is stopped.
    EXPECT_TRUE(countIs(0)) << qeltest::ReadText(ws.File("QEL.LOG"));
    EXPECT_EQ(RunIn(ws, "qel_idbd", {"12/25/2026"}).out, "12/25/2026 is NOT a business day.\nQEL_IDBD RC: 0\n");
    EXPECT_EQ(RunIn(ws, "qelstop").out, "QELStop RC: 0\n");
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0);

    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    // The session numbers are part of the check: FIRST must have taken 1 and SECOND 2. Entries are
    // matched by their beginning, in whatever order they stand.
    for (const char* line : {"Task FIRST (Session 1) started.", "Task FIRST (Session 1) terminated. RC: 3",
                             "Task SECOND (Session 2) started.", "Task SECOND (Session 2) terminated. RC: 0",
                             "Shutdown Initiated."}) {
        const auto starts = [&](const std::string& text) { return text.rfind(line, 0) == 0; };
        EXPECT_NE(std::find_if(log.begin(), log.end(), starts), log.end()) << line;
    }
    mainroad::ExpectDefinedRecords(qeltest::ReadText(ws.File("QEL.DAT")));
}

}  // namespace
