// The main road of a user, end to end: the whole scheduler runs in this process with the real
// main window on Qt's offscreen platform, a clock set to a chosen morning that runs 300 times
// as fast as the steady clock once the tasks are defined, and check intervals of 100 ms. A command file made only of the
// front-ends defines a job queue, two tasks linked by a job-termination event with a
// return-code range, a holiday and a file event; the first task runs at its time and writes a
// file, the second runs after it, qel_tcnt counts the running task, qel_idbd answers the
// holiday as no business day, qelstop stops the scheduler, and QEL.DAT and QEL.LOG hold what
// was defined.
#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "engine/qel.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/user_messages.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/pm/user_message.h"
#include "tests/engine_requests/requests_fixture.h"
#include "tests/support/fast_clock_test.h"
#include "tests/support/test_kit.h"
#include "ui/main/main_window_port.h"

namespace {

using namespace std::chrono_literals;

// Monday 06/15/2026 at 09:58:00 local time.
time_t ChosenMorning() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 9;
    local.tm_min = 58;
    local.tm_isdst = -1;
    return mktime(&local);
}

class MainRoad : public qeltest::FastClockTest {};

TEST_F(MainRoad, ACommandFileOfFrontEndsDefinesTasksThatRunInTheirOrder) {
    qeltest::Workspace& ws = ws_;
    StartFastClock(ChosenMorning(), false);
    ScriptedPmServices boxes;

    ASSERT_TRUE(qeltest::WriteText(ws.File("first.sh"), "echo first >first.out\nwhile [ ! -f first.go ]; do sleep 0.02; done\nexit 3\n"));
    ASSERT_TRUE(qeltest::WriteText(ws.File("second.sh"), "echo second >second.out\n"));
    ASSERT_TRUE(qeltest::WriteText(ws.File("define.sh"),
        "set -e\n"
        "qel_jobq A MAIN /MC:2 /D2:12/31/2030 /D:main road\n"
        "qel_task A FIRST /PN:/bin/sh /P:first.sh /W:" + ws.dir() + " /Q:MAIN /D2:12/31/2030 /T1:10:00:00 /T2:10:20:00\n"
        "qel_evnt A FIRSTOK J R FIRST 0 4 first ended well\n"
        "qel_task A SECOND /PN:/bin/sh /P:second.sh /W:" + ws.dir() + " /Q:MAIN /D2:12/31/2030 /E1:FIRSTOK\n"
        "qel_hldy A 06/16/2026 Road Day\n"
        "qel_evnt A INBOX F N " + ws.File("inbox.txt") + " DTS R\n"));

    const std::string path = qeltest::BinPath("") + ":" + std::getenv("PATH");
    auto frontEnd = [&](const std::string& name, std::vector<std::string> args) {
        qeltest::Program program{qeltest::BinPath(name), std::move(args)};
        program.limit = 30s;
        return ws.Run(program);
    };
    qeltest::RunResult defined, count, holiday, monday, stop;
    std::atomic<bool> firstRan{false};
    // The user's side, on a thread of its own while the scheduler's loop runs on this one.
    std::thread user([&] {
        qeltest::WaitUntil([&] { return frontEnd("qel_tcnt", {}).exitCode == 0; }, 60s);
        qeltest::Program script{"/bin/sh", {"define.sh"}};
        script.env = {{"PATH", path}};
        defined = ws.Run(script);
        RunClockFast();   // FIRST's window opens two minutes of the scheduler's time from now
        // FIRST runs until it has been counted.
        firstRan = qeltest::WaitForFile(ws.File("first.out"), 60s);
        if (firstRan) count = frontEnd("qel_tcnt", {});
        qeltest::WriteText(ws.File("first.go"), "");
        qeltest::WaitForFile(ws.File("second.out"), 60s);
        holiday = frontEnd("qel_idbd", {"06/16/2026"});
        monday = frontEnd("qel_idbd", {"06/15/2026"});
        stop = frontEnd("qelstop", {});
        if (stop.exitCode != 0) {
            UserMessage message;
            message.msg = UM_STOP;
            PostUserMessage(MainWindowHandle(), std::move(message));
        }
    });
    std::unique_ptr<MainWindowPort> port = MakeQtMainWindowPort();
    std::string program = "qel";
    std::string option = "NOSX";
    std::vector<char*> argv = {program.data(), option.data(), nullptr};
    const int rc = QelMain(2, argv.data(), *port);
    user.join();
    EXPECT_EQ(rc, 0);

    EXPECT_EQ(defined.exitCode, 0) << defined.out << defined.err;
    EXPECT_TRUE(firstRan);
    EXPECT_EQ(count.exitCode, 1) << count.out;
    EXPECT_EQ(qeltest::ReadText(ws.File("second.out")), "second\n");
    EXPECT_EQ(holiday.exitCode, 0) << holiday.out;
    EXPECT_EQ(monday.exitCode, 1) << monday.out;
    EXPECT_EQ(stop.exitCode, 0) << stop.out;

    const std::string log = qeltest::ReadText(ws.File("QEL.LOG"));
    for (const char* line : {"JobQ added: MAIN", "Task added: FIRST", "Event added: FIRSTOK", "Task added: SECOND",
                             "Event FIRSTOK added for Task SECOND", "Holiday added: Road Day", "Event added: INBOX"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_LT(log.find("FIRST"), log.rfind("SECOND"));
    ASSERT_EQ(requests_test::LoadDataFileForTest(ws.File("QEL.DAT")), 0);
    EXPECT_EQ(gJobQueueCount, 1);
    EXPECT_EQ(gTaskCount, 2);
    EXPECT_EQ(gEventCount, 2);
    EXPECT_EQ(gLinkCount, 1);
    EXPECT_EQ(gHolidayCount, 1);
    ASSERT_NE(FindEventByName("FIRSTOK"), nullptr);
    EXPECT_EQ(FindEventByName("FIRSTOK")->rec.highReturnCode, 4);
    FreeAllLists();
}

}  // namespace
