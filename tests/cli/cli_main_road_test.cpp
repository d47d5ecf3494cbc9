// The main road of a user, as one test: the scheduler runs in this process on Qt's offscreen
// platform with its real start, data file, threads, request server and sessions, at a chosen
// wall-clock time that runs 300 times as fast as the steady clock once the definitions are in
// (at the real pace before), with check intervals of
// 200 ms (a minute of the scheduler's time). Everything reaches it through the real
// front-ends in processes of their own: a command file defines a job queue, two tasks linked
// by a job-termination event with a return-code range, a holiday and a file event; the first
// task runs at its time and writes a file, the second runs after it, qel_tcnt counts them
// while they run, qel_idbd calls the holiday no business day, and qelstop stops the scheduler.
// The data file and the log then hold what was defined.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/checks/check_timer.h"
#include "engine/qel.h"
#include "engine/state/engine_state.h"
#include "include/user_messages.h"
#include "platform/clock.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/pm/user_message.h"
#include "tests/cli/main_road.h"
#include "tests/support/fast_clock_test.h"
#include "tests/support/test_kit.h"
#include "ui/main/main_window_port.h"

namespace {

using namespace std::chrono_literals;

// Wednesday, 12/23/2026, 11:55:00 local time: FIRST's window opens five minutes (a second
// here) later.
time_t ChosenStart() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 23;
    local.tm_hour = 11;
    local.tm_min = 55;
    local.tm_isdst = -1;
    return mktime(&local);
}

class MainRoad : public qeltest::FastClockTest {
protected:
    void SetUp() override { StartFastClock(ChosenStart(), false); }

    // A front-end, found on PATH as a command file finds it.
    qeltest::RunResult FrontEnd(const std::string& program, const std::vector<std::string>& words = {}) {
        return ws_.Run({qeltest::BinPath(program), words});
    }

    // Asks qel_tcnt until it reports `count` running tasks: true when it did within the bound.
    bool CountReaches(int count, qeltest::Millis bound) {
        const std::string text = "QEL Active Tasks: " + std::to_string(count) + "\n";
        return qeltest::WaitUntil([&] {
            const qeltest::RunResult run = FrontEnd("qel_tcnt");
            return run.out == text && run.exitCode == count;
        }, bound);
    }

    ScriptedPmServices boxes_;
};

TEST_F(MainRoad, ACommandFileOfFrontEndsDefinesWhatRunsAndQelstopEndsIt) {
    const std::string dir = ws_.dir();
    // FIRST writes its file and runs until the test has counted it; SECOND notes whether
    // FIRST's file was there and runs until counted too.
    ASSERT_TRUE(qeltest::WriteText(dir + "/first.sh", "echo first > \"$1\"\nwhile [ ! -f \"$1.go\" ]; do sleep 0.02; done\nexit 3\n"));
    ASSERT_TRUE(qeltest::WriteText(dir + "/second.sh", "if [ -f \"$1\" ]; then echo after > \"$2\"; fi\n"
                                                       "while [ ! -f \"$2.go\" ]; do sleep 0.02; done\n"));
    ASSERT_TRUE(qeltest::WriteText(dir + "/road.sh", mainroad::CommandFile(dir)));

    struct Seen {
        qeltest::RunResult commands, businessDay, stop;
        bool firstCounted = false, secondCounted = false, firstWrote = false, secondWrote = false,
             noneRunning = false;
    } seen;
    std::thread user([&] {
        if (qeltest::WaitForFile(ws_.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT", 60s)) {
            const char* path = getenv("PATH");
            qeltest::Program sh{"/bin/sh", {dir + "/road.sh"}};
            sh.env = {{"PATH", qeltest::BinPath("") + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
            sh.limit = 60s;
            seen.commands = ws_.Run(sh);
            // FIRST's window opens five minutes of the scheduler's time from now.
            RunClockFast();
            seen.firstWrote = qeltest::WaitForFile(dir + "/first.txt", 60s);
            seen.firstCounted = CountReaches(1, 60s);
            // FIRST ends once no check window can hold its time window again (it would run
            // again there): when the tick before the latest is past 12:00:30.
            qeltest::WaitUntil(
                [] {
                    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                    const DATETIME& t = gPreviousClockReading;
                    return t.day == 23 && t.hours * 3600 + t.minutes * 60 + t.seconds > 12 * 3600 + 30;
                },
                60s);
            qeltest::WriteText(dir + "/first.txt.go", "");
            seen.secondWrote = qeltest::WaitForFile(dir + "/second.txt", 60s);
            seen.secondCounted = CountReaches(1, 60s);
            qeltest::WriteText(dir + "/second.txt.go", "");
            seen.noneRunning = CountReaches(0, 60s);
            seen.businessDay = FrontEnd("qel_idbd", {"12/25/2026"});
        }
        seen.stop = FrontEnd("qelstop");
        if (seen.stop.exitCode != 0) {
            UserMessage stop;
            stop.msg = UM_STOP;
            PostUserMessage(MainWindowHandle(), std::move(stop));
        }
    });
    std::unique_ptr<MainWindowPort> port = MakeQtMainWindowPort();
    std::string program = "qel", option = "NOSX";
    std::vector<char*> argv = {program.data(), option.data(), nullptr};
    const int rc = QelMain(2, argv.data(), *port);
    user.join();
    EXPECT_EQ(rc, 0);

    std::string log = qeltest::ReadText(ws_.File("QEL.LOG"));
    EXPECT_EQ(seen.commands.exitCode, 0) << seen.commands.out << seen.commands.err << log;
    EXPECT_EQ(seen.commands.out, mainroad::kCommandFileOutput);
    EXPECT_TRUE(seen.firstWrote) << log;
    EXPECT_TRUE(seen.firstCounted) << log;
    EXPECT_TRUE(seen.secondWrote) << "SECOND ran after FIRST ended\n" << log;
    EXPECT_TRUE(seen.secondCounted) << log;
    EXPECT_TRUE(seen.noneRunning) << log;
    EXPECT_EQ(seen.businessDay.out, "12/25/2026 is NOT a business day.\nQEL_IDBD RC: 0\n");
    EXPECT_EQ(seen.businessDay.exitCode, 0);
    EXPECT_EQ(seen.stop.out, "QELStop RC: 0\n");
    EXPECT_EQ(seen.stop.exitCode, 0);

    std::vector<std::string> lines = mainroad::kDefinitionLogLines;
    lines.insert(lines.end(), {"Task FIRST (Session 1) started.", "Task FIRST (Session 1) terminated. RC: 3",
                               "Task SECOND (Session 2) started.", "Task SECOND (Session 2) terminated. RC: 0",
                               "Shutdown Initiated."});
    for (const std::string& line : lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    mainroad::ExpectDefinedRecords(qeltest::ReadText(ws_.File("QEL.DAT")));
}

}  // namespace
