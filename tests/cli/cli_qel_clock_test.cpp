// The real qel under faketime with a wall clock that the test moves while it runs: ticks fall
// on the multiples of the interval on the wall clock, also after the clock was stepped back or
// forward, and after the clock is set back across midnight the next tick starts only the task
// due at the new time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

bool Logged(const std::vector<std::string>& log, const std::string& prefix) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& text) { return text.starts_with(prefix); });
}

// qel under faketime with 30-second ticks, reading its wall clock from a file that the test
// rewrites: faketime's clock then goes on from the time written. The waits are for the log
// lines of the tick a step needs, which comes within two intervals of the step; their bounds
// only end a run that went wrong.
class MovedClockQel {
public:
    static constexpr auto kBound = 150s;

    explicit MovedClockQel(const std::string& start) {
        qelstart::WriteIni(ws_, {{"VERSION", "03.01", {}}, {"CLOCK CHECK", "", {0, 0, 0, 0}}});
        clockFile_ = ws_.File("clock.rc");
        SetClock(start);
        // The FAKETIME variable that the wrapper sets would take precedence over the file, so it
        // is taken away again.
        qeltest::Program program = qelstart::QelProgram();
        program.args.insert(program.args.begin(), {"-u", "FAKETIME", program.path});
        program.path = "env";
        program.fakeTime = "@" + start;
        program.env.push_back({"FAKETIME_TIMESTAMP_FILE", clockFile_});
        program.env.push_back({"FAKETIME_NO_CACHE", "1"});
        program.limit = 600s;
        qel_ = ws_.Start(program);
    }
    bool Serving() {
        if (!qel_.started()) {
            ADD_FAILURE() << qel_.startError();
            return false;
        }
        return qelstart::WaitUntilServing(ws_);
    }
    // The clock goes on from this date and time ("YYYY-MM-DD HH:MM:SS").
    void SetClock(const std::string& at) { ASSERT_TRUE(qeltest::WriteText(clockFile_, "@" + at + "\n")); }
    void Run(const std::string& program, std::vector<std::string> words) {
        const qeltest::RunResult run = ws_.Run({qeltest::BinPath(program), std::move(words)});
        EXPECT_EQ(run.exitCode, 0) << program << ": " << run.out;
    }
    // The stamps (MM/DD HH:MM:SS) of the log lines that begin with the text.
    std::vector<std::string> StampsOf(const std::string& prefix) const {
        const std::vector<std::string> texts = qelstart::LogTexts(Log());
        const std::vector<std::string> stamps = qelstart::LogStamps(Log());
        std::vector<std::string> found;
        for (size_t i = 0; i < texts.size() && i < stamps.size(); ++i) {
            if (texts[i].starts_with(prefix)) found.push_back(stamps[i]);
        }
        return found;
    }
    // Waits until `count` lines begin with the text.
    bool WaitForLines(const std::string& prefix, size_t count) const {
        return qeltest::WaitUntil([&] { return StampsOf(prefix).size() >= count; }, kBound);
    }
    std::string Log() const { return ws_.File("QEL.LOG"); }
    std::string LogText() const { return qeltest::ReadText(Log()); }
    void Stop() {
        EXPECT_EQ(qelstart::SendStopRequest(ws_), 0);
        const qeltest::RunResult end = qel_.Wait(30s);
        ASSERT_TRUE(end.exited) << end.err;
        EXPECT_EQ(end.exitCode, 0);
    }
    qeltest::Workspace ws_;

private:
    std::string clockFile_;
    qeltest::Process qel_;
};

// The seconds of a stamp's time of day past the latest multiple of 30 seconds.
int PastTheHalfMinute(const std::string& stamp) {
    return std::stoi(stamp.substr(stamp.size() - 2)) % 30;
}

// An all-day task is queued on every tick, so the stamps of its log lines are the ticks'. The
// first tick comes at 03:00:00, the first multiple after the start; after the clock is set
// back 74 seconds the next tick falls on the new clock's half minute (02:59:30), and after it
// is moved ten minutes on the ticks come on the half minute again. A step is found at the wake-
// up that was planned on the old clock; after a step forward that wake-up ticks at once.
TEST(QelClock, TicksComeAtTheWallClockMultiplesAlsoAfterTheClockIsStepped) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    MovedClockQel qel("2026-12-24 02:59:50");
    ASSERT_TRUE(qel.Serving());
    qel.Run("qel_jobq", {"A", "ANYQ", "/MC:9"});
    qel.Run("qel_task", {"A", "EVERY", "/PN:/bin/true", "/Q:ANYQ", "/MC:9"});
    const std::string every = "Task EVERY added to the ANYQ queue.";

    ASSERT_TRUE(qel.WaitForLines(every, 1)) << qel.LogText();
    // A tick's line is written within a moment of its instant: two seconds allow for a machine
    // that is very busy; a tick counted from the start would come 20 seconds off.
    const auto atTheHalfMinute = [](const std::string& stamp) { return PastTheHalfMinute(stamp) <= 2; };
    EXPECT_EQ(qel.StampsOf(every)[0].substr(0, 11), "12/24 03:00") << qel.LogText();
    EXPECT_TRUE(atTheHalfMinute(qel.StampsOf(every)[0])) << qel.LogText();

    qel.SetClock("2026-12-24 02:58:47");
    ASSERT_TRUE(qel.WaitForLines(every, 2)) << qel.LogText();
    const std::string afterBack = qel.StampsOf(every)[1];
    EXPECT_EQ(afterBack.substr(0, 11), "12/24 02:59") << qel.LogText();
    EXPECT_TRUE(atTheHalfMinute(afterBack)) << qel.LogText();

    qel.SetClock("2026-12-24 03:10:07");
    // The wake-up planned on the old clock finds the instant passed and ticks at once; the tick
    // after it is on the half minute.
    ASSERT_TRUE(qel.WaitForLines(every, 4)) << qel.LogText();
    const std::vector<std::string> stamps = qel.StampsOf(every);
    EXPECT_EQ(stamps[2].substr(0, 10), "12/24 03:1") << qel.LogText();
    EXPECT_TRUE(atTheHalfMinute(stamps[3])) << qel.LogText();
    EXPECT_EQ(stamps[3].substr(0, 10), "12/24 03:1") << qel.LogText();
    qel.Stop();
}

// A once-a-day task due at 03:00:00, 30-second ticks from a start at 02:59:40: it starts at the
// 03:00:00 tick; then the clock is set back across that time, by 34 and by 50 seconds (more
// than a tick, less than two, as a step of NTP might) and by 70 (then a tick at 02:59:30 comes
// before the one at 03:00:00 again). The ticks until the clock passes 03:00:00 again, and the
// ticks after, do not start it a second time.
class QelSetBack : public ::testing::TestWithParam<int> {};

TEST_P(QelSetBack, RunsTheOnceADayTaskOnce) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    MovedClockQel qel("2026-12-24 02:59:40");
    ASSERT_TRUE(qel.Serving());
    qel.Run("qel_jobq", {"A", "ANYQ", "/MC:9"});
    qel.Run("qel_task", {"A", "ONCE", "/PN:/bin/true", "/Q:ANYQ", "/T1:03:00:00", "/T2:03:00:00"});
    qel.Run("qel_task", {"A", "EVERY", "/PN:/bin/true", "/Q:ANYQ", "/MC:9"});
    const std::string every = "Task EVERY added to the ANYQ queue.";
    ASSERT_TRUE(qel.WaitForLines("Task ONCE (Session ", 1)) << qel.LogText();
    const size_t ticksBefore = qel.StampsOf(every).size();
    // The tick at 03:00:00 has just passed: a second after it, less the set back.
    const int back = GetParam();
    const int second = 3 * 3600 + 1 - back;
    char at[32];
    std::snprintf(at, sizeof at, "2026-12-24 %02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    qel.SetClock(at);
    // The tick that finds the clock behind, the one at 03:00:00 again, and two past it.
    ASSERT_TRUE(qel.WaitForLines(every, ticksBefore + 4)) << qel.LogText();
    EXPECT_EQ(qel.StampsOf("Task ONCE added to the ANYQ queue.").size(), 1u) << qel.LogText();
    EXPECT_EQ(qel.StampsOf("Task ONCE (Session ").size(), 2u) << "started and ended once\n" << qel.LogText();
    qel.Stop();
}

INSTANTIATE_TEST_SUITE_P(Seconds, QelSetBack, ::testing::Values(34, 50, 70));

// A periodic event every 15 minutes from 08:00; the clock jumps from 07:49 to 08:29. The tick
// planned on the old clock finds the jump and the event's timer looks again: it signals once
// for the instants passed (08:00 to 08:15), and its next signal comes at 08:30:00, on the
// quarter hour by the new clock.
TEST(QelClock, AQuarterHourEventSignalsOnceAfterAJumpAndThenOnTheQuarter) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    MovedClockQel qel("2026-12-24 07:49:45");
    ASSERT_TRUE(qel.Serving());
    qel.Run("qel_evnt", {"A", "QUARTER", "P", "R", "12/24/2026", "08:00:00", "15", "M"});
    qel.SetClock("2026-12-24 08:29:00");
    const std::string signal = "Event Signal Received. Event Name: QUARTER";
    ASSERT_TRUE(qel.WaitForLines(signal, 2)) << qel.LogText();
    const std::vector<std::string> stamps = qel.StampsOf(signal);
    EXPECT_EQ(stamps[0].substr(0, 11), "12/24 08:29") << qel.LogText();
    // The request server logs the signal a moment after its instant.
    EXPECT_TRUE(stamps[1] == "12/24 08:30:00" || stamps[1] == "12/24 08:30:01") << qel.LogText();
    qel.Stop();
}

// The scheduler starts at 00:00:10 with a tick every 30 seconds; the clock is then set back to
// 23:00:00 of the day before. The tick that finds it set back starts NOW (due 22:59 to 23:10);
// NOON (12:00 to 13:00) and the all-day task of a queue open only from 12:00 to 13:00 stay
// where they are, though a check window from 00:00:10 forward to 23:00 would hold their times.
TEST(QelClock, AfterTheClockIsSetBackOnlyTheTaskDueNowStarts) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    MovedClockQel qel("2026-12-24 00:00:10");
    ASSERT_TRUE(qel.Serving());
    qeltest::Workspace& ws = qel.ws_;
    ASSERT_TRUE(qeltest::WriteText(ws.File("mark.sh"), "echo started > \"$1\"\n"));
    qel.Run("qel_jobq", {"A", "ANYQ", "/MC:9"});
    qel.Run("qel_jobq", {"A", "NOONQ", "/MC:9", "/T1:12:00:00", "/T2:13:00:00"});
    const auto task = [&](const std::string& name, const std::string& queue, const std::string& from,
                          const std::string& to) {
        qel.Run("qel_task", {"A", name, "/PN:/bin/sh", "/P:" + ws.File("mark.sh") + " " + ws.File(name + ".txt"),
                             "/Q:" + queue, "/T1:" + from, "/T2:" + to});
    };
    task("NOON", "ANYQ", "12:00:00", "13:00:00");
    task("NOW", "ANYQ", "22:59:00", "23:10:00");
    task("ALLDAY", "NOONQ", "00:00:00", "23:59:59");
    qel.SetClock("2026-12-23 23:00:00");

    ASSERT_TRUE(qel.WaitForLines("Warning: The computers internal clock was probably reset.", 1)) << qel.LogText();
    // The task may write its file before the scheduler logs its start.
    ASSERT_TRUE(qel.WaitForLines("Task NOW (Session ", 1)) << qel.LogText();
    ASSERT_TRUE(qeltest::WaitForFile(ws.File("NOW.txt"), MovedClockQel::kBound)) << qel.LogText();
    // Every task that tick queued was placed before NOW started, and the pass that started NOW
    // went through NOONQ (the newer queue) first.
    const std::vector<std::string> log = qelstart::LogTexts(qel.Log());
    EXPECT_TRUE(Logged(log, "Current clock reading is  : 12/23/2026 ")) << qel.LogText();
    EXPECT_FALSE(Logged(log, "Task NOON added")) << qel.LogText();
    EXPECT_FALSE(Logged(log, "Task ALLDAY (Session ")) << qel.LogText();
    EXPECT_EQ(qeltest::ReadText(ws.File("NOON.txt")), "");
    qel.Stop();
}

}  // namespace
