// The Users Guide against the real system. Every command file the guide shows (a fenced sh
// block after a "<!-- command-file: NAME -->" line) runs with /bin/sh against the real qel,
// headless in a workspace of its own and under faketime where the time of day matters, and
// what the guide says then happens is checked. The guide also has to name every option of the
// front-ends' syntax texts, every event type's words and every program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

std::string Guide() { return qeltest::ReadText(QEL_USERS_GUIDE); }

// The command files of the guide by name, in the order they stand.
std::vector<std::pair<std::string, std::string>> CommandFiles(const std::string& guide) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::string marker = "<!-- command-file: ";
    for (size_t at = guide.find(marker); at != std::string::npos; at = guide.find(marker, at + 1)) {
        const size_t nameEnd = guide.find(" -->", at);
        const size_t open = guide.find("```sh\n", nameEnd);
        const size_t close = guide.find("\n```", open);
        if (nameEnd == std::string::npos || open == std::string::npos || close == std::string::npos) {
            ADD_FAILURE() << "a command-file marker without its sh block at " << at;
            break;
        }
        files.emplace_back(guide.substr(at + marker.size(), nameEnd - at - marker.size()),
                           guide.substr(open + 6, close + 1 - open - 6));
    }
    return files;
}

// The text of one numbered section of the guide ("## 5." up to the next "## ").
std::string Section(const std::string& guide, int number) {
    const std::string head = "\n## " + std::to_string(number) + ". ";
    const size_t start = guide.find(head);
    if (start == std::string::npos) return "";
    const size_t end = guide.find("\n## ", start + 1);
    return guide.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(prefix, 0) == 0;
    }));
}

// The RESTART byte of the line "    RESTART=binary:1:HH" of section 3: the value it shows that
// keeps everything at a stop (0 when the guide shows none).
uint8_t GuideKeepEverythingRestart(const std::string& guide) {
    const std::string line = "\n    RESTART=binary:1:";
    const std::string section = Section(guide, 3);
    const size_t at = section.find(line);
    if (at == std::string::npos) return 0;
    return static_cast<uint8_t>(std::stoul(section.substr(at + line.size(), 2), nullptr, 16));
}

// The qel of one command file: CLOCK CHECK and FILE CHECK 0 (every 30 seconds), at the given
// wall-clock time, with the front-ends on PATH for the command file and what follows it; a
// RESTART byte of its own when one is given.
class GuideRun {
public:
    GuideRun(const std::string& fakeTime, std::chrono::seconds limit, int restart = -1) {
        std::vector<qelstart::IniValue> ini = {{"VERSION", "03.01", {}},
                                               {"CLOCK CHECK", "", {0, 0, 0, 0}},
                                               {"FILE CHECK", "", {0, 0, 0, 0}}};
        if (restart >= 0) ini.push_back({"RESTART", "", {static_cast<uint8_t>(restart)}});
        qelstart::WriteIni(ws_, ini);
        program_ = qelstart::QelProgram();
        program_.fakeTime = fakeTime;
        program_.limit = limit;
        qel_ = ws_.Start(program_);
    }

    // Starts qel again in the same directory, after Stop, and waits until it serves.
    bool Restart() {
        qel_ = ws_.Start(program_);
        return Serving();
    }

    bool Serving() {
        if (!qel_.started()) return false;
        return qelstart::WaitUntilServing(ws_);
    }

    // Runs shell text in the workspace: its standard output, failing the test when it exits
    // nonzero or a front-end in it reports a failure.
    std::string Shell(const std::string& name, const std::string& text) {
        EXPECT_TRUE(qeltest::WriteText(ws_.File(name), text));
        const char* path = std::getenv("PATH");
        qeltest::Program sh{"/bin/sh", {"-e", ws_.File(name)}};
        sh.env = {{"PATH", qeltest::BinPath("") + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
        const qeltest::RunResult run = ws_.Run(sh);
        EXPECT_TRUE(run.exited && run.exitCode == 0) << name << ":\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("RC: -"), std::string::npos) << name << ":\n" << run.out;
        return run.out;
    }

    bool WaitForLines(const std::string& file, size_t count, std::chrono::seconds bound) {
        return qeltest::WaitUntil([&] { return Lines(Read(file)).size() >= count; }, bound);
    }

    std::string Read(const std::string& file) { return qeltest::ReadText(ws_.File(file)); }
    std::vector<std::string> Log() { return qelstart::LogTexts(ws_.File("QEL.LOG")); }
    bool Exists(const std::string& file) { return !Read(file).empty(); }
    qeltest::Workspace& ws() { return ws_; }

    void Stop() {
        EXPECT_EQ(ws_.Run({qeltest::BinPath("qelstop"), {}}).out, "QELStop RC: 0\n");
        const qeltest::RunResult end = qel_.Wait(30s);
        EXPECT_TRUE(end.exited) << end.err;
    }

private:
    qeltest::Workspace ws_;
    qeltest::Program program_;
    qeltest::Process qel_;
};

// What one command file of the guide is run for and how it is checked.
struct Job {
    const char* label;
    const char* commandFile;        // its name in the guide
    const char* fakeTime;           // "" for the real clock
    std::chrono::seconds limit;     // of the qel run
    std::string after;              // shell text run after the command file ("" for none)
    std::function<void(GuideRun&)> check;
    bool keepEverything = false;    // RESTART as the guide shows it for keeping everything
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.label; }

// The log stamps of the task's "Task NAME (Session n) started." lines.
std::vector<std::string> StartStamps(GuideRun& run, const std::string& task) {
    const std::string path = run.ws().File("QEL.LOG");
    const std::vector<std::string> texts = qelstart::LogTexts(path);
    const std::vector<std::string> stamps = qelstart::LogStamps(path);
    std::vector<std::string> starts;
    for (size_t i = 0; i < texts.size() && i < stamps.size(); ++i)
        if (texts[i].rfind("Task " + task + " (Session", 0) == 0 && texts[i].find(") started.") != std::string::npos)
            starts.push_back(stamps[i]);
    return starts;
}

// A task that runs at the given time too: once it has run, that tick has passed.
std::string WitnessAt(const std::string& time) {
    return "printf 'echo ran >> witness.ran\\n' > \"$PWD/witness.sh\"\n"
           "qel_task A WITNESS /PN:\"$PWD/witness.sh\" /C /T1:" + time + " /T2:" + time + "\n";
}
const std::string kWitnessAt0200 = WitnessAt("02:00:00");
// A task that runs once, on the next tick.
const std::string kWitnessNextTick =
    "printf 'echo ran >> witness.ran\\n' > \"$PWD/witness.sh\"\n"
    "qel_task A WITNESS /PN:\"$PWD/witness.sh\" /C /SR:S\n";

// The mid-month tasks on the witness's tick at 09:00: which of BEFORE15 (15B) and AFTER15 (15A)
// were queued, and that what was queued ran.
std::function<void(GuideRun&)> MidMonth(bool before, bool after) {
    return [before, after](GuideRun& run) {
        ASSERT_TRUE(run.WaitForLines("witness.ran", 1, 90s)) << run.Read("QEL.LOG");
        EXPECT_EQ(CountOf(run.Log(), "Task BEFORE15 added to the Default queue."), before ? 1u : 0u) << run.Read("QEL.LOG");
        EXPECT_EQ(CountOf(run.Log(), "Task AFTER15 added to the Default queue."), after ? 1u : 0u) << run.Read("QEL.LOG");
        const size_t ran = (before ? 1 : 0) + (after ? 1 : 0);
        ASSERT_TRUE(run.WaitForLines("midmonth.ran", ran, 30s)) << run.Read("QEL.LOG");
        std::vector<std::string> lines = Lines(run.Read("midmonth.ran"));
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected;
        if (before) expected.push_back("15B");
        if (after) expected.push_back("15A");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    };
}

// The long job that started first once the stop-keeps command file signalled its event
// ("LONG1" or "LONG2"), after its start is logged: the other one then waits in the queue.
std::string FirstLongJob(GuideRun& run) {
    EXPECT_TRUE(run.WaitForLines("long.ran", 1, 90s)) << run.Read("QEL.LOG");
    const std::string first = run.Read("long.ran").substr(0, 5);
    EXPECT_TRUE(qeltest::WaitUntil([&] { return CountOf(run.Log(), "Task " + first + " (Session 1) started.") == 1; }, 30s))
        << run.Read("QEL.LOG");
    return first;
}

std::string OtherLongJob(const std::string& first) { return first == "LONG1" ? "LONG2" : "LONG1"; }

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

// The task was not eligible on the witness's tick: it was never queued and its file is missing.
std::function<void(GuideRun&)> DoesNotRun(const std::string& task, const std::string& file) {
    return [task, file](GuideRun& run) {
        ASSERT_TRUE(run.WaitForLines("witness.ran", 1, 90s)) << run.Read("QEL.LOG");
        EXPECT_EQ(CountOf(run.Log(), "Task WITNESS added to the Default queue."), 1u);
        EXPECT_EQ(CountOf(run.Log(), "Task " + task + " added"), 0u);
        EXPECT_FALSE(run.Exists(file));
    };
}

// The log holds each of these lines.
std::function<void(GuideRun&)> LogHolds(std::vector<std::string> lines) {
    return [lines](GuideRun& run) {
        for (const std::string& line : lines) EXPECT_EQ(CountOf(run.Log(), line), 1u) << line << "\n" << run.Read("QEL.LOG");
    };
}

const std::vector<Job> kJobs = {
    // The examples of the option sections: every line is answered 0 and logged.
    {"TaskExamples", "task-examples", "", 30s, "",
     LogHolds({"Task added: BACKUP", "JobQ added: NIGHT", "Task modified: BACKUP", "Task deleted: BACKUP",
               "JobQ deleted: NIGHT"})},
    {"QueueExamples", "queue-examples", "", 30s, "", LogHolds({"JobQ added: NIGHT", "JobQ modified: NIGHT", "JobQ deleted: NIGHT"})},
    {"EventExamples", "event-examples", "", 30s, "",
     LogHolds({"Task added: BACKUP", "Event added: BACKUPOK", "Event added: INFILE", "Event added: NOLOCK",
               "Event added: HOURLY", "Event added: GO"})},
    // Monday 4 January 2027: NIGHTLY runs on the tick that holds 02:00:00, once.
    {"BusinessDayRunsOnceAt0200", "business-days-0200", "@2027-01-04 01:59:40", 150s, kWitnessAt0200,
     [](GuideRun& run) {
         ASSERT_TRUE(run.WaitForLines("nightly.ran", 1, 90s)) << run.Read("QEL.LOG");
         ASSERT_TRUE(run.WaitForLines("witness.ran", 1, 30s));
         EXPECT_EQ(CountOf(run.Log(), "Task NIGHTLY added to the Default queue."), 1u);
         EXPECT_EQ(Lines(run.Read("nightly.ran")).size(), 1u);
     }},
    // Saturday 9 January 2027: the weekday code D refuses it.
    {"NotOnSaturday", "business-days-0200", "@2027-01-09 01:59:40", 150s, kWitnessAt0200,
     DoesNotRun("NIGHTLY", "nightly.ran")},
    // Friday 24 December 2027 made a holiday as the guide shows: the weekday code N refuses it.
    {"NotOnAHoliday", "business-days-0200", "@2027-12-24 01:59:40", 150s,
     "qel_hldy A 12/24/2027 Christmas Eve\n" + kWitnessAt0200, DoesNotRun("NIGHTLY", "nightly.ran")},
    // Friday 29 January 2027 is the month's last business day; Thursday the 28th is not.
    {"LastBusinessDay", "last-business-day", "@2027-01-29 17:59:40", 150s, "",
     [](GuideRun& run) {
         EXPECT_TRUE(run.WaitForLines("books.ran", 1, 90s)) << run.Read("QEL.LOG");
     }},
    {"NotTheDayBefore", "last-business-day", "@2027-01-28 17:59:40", 150s, WitnessAt("18:00:00"),
     DoesNotRun("MONTHEND", "books.ran")},
    // June 2027: the 14th, 15th and 16th are business days, so 15B is set on the 14th and the
    // 15th and 15A on the 15th and the 16th.
    {"FifteenthRuleOnThe14th", "mid-month", "@2027-06-14 08:59:40", 150s, WitnessAt("09:00:00"), MidMonth(true, false)},
    {"FifteenthRuleOnThe15th", "mid-month", "@2027-06-15 08:59:40", 150s, WitnessAt("09:00:00"), MidMonth(true, true)},
    {"FifteenthRuleOnThe16th", "mid-month", "@2027-06-16 08:59:40", 150s, WitnessAt("09:00:00"), MidMonth(false, true)},
    // From a directory below qel's: the relative program and working directory are the caller's.
    {"RelativePathsFromAnotherDirectory", "relative-paths", "", 150s, "",
     [](GuideRun& run) {
         ASSERT_TRUE(run.WaitForLines("jobs/where.ran", 1, 90s)) << run.Read("QEL.LOG");
         EXPECT_EQ(run.Read("jobs/where.ran"), RealPath(run.ws().File("jobs")) + "\n");
         EXPECT_FALSE(run.Exists("where.ran"));
     }},
    // What the task prints, errors too, is in its own file.
    {"TaskOutputRedirectedInTheCommandFile", "task-output", "", 150s, "",
     [](GuideRun& run) {
         ASSERT_TRUE(run.WaitForLines("tidy.out", 2, 90s)) << run.Read("QEL.LOG");
         const std::vector<std::string> lines = Lines(run.Read("tidy.out"));
         EXPECT_EQ(lines[0].rfind("tidy run at ", 0), 0u) << lines[0];
         EXPECT_NE(lines[1].find("no-such-file"), std::string::npos) << lines[1];
         EXPECT_EQ(run.Read("QEL.LOG").find("no-such-file"), std::string::npos);
     }},
    // A stop with the default RESTART: neither the running job nor the waiting one is saved,
    // and the next start runs neither.
    {"StopWithTheDefaultRestartKeepsNoTask", "stop-keeps", "", 240s, "",
     [](GuideRun& run) {
         const std::string first = FirstLongJob(run);
         const std::string other = OtherLongJob(first);
         run.Stop();
         EXPECT_EQ(CountOf(run.Log(), "Queued item saved."), 0u) << run.Read("QEL.LOG");
         EXPECT_EQ(CountOf(run.Log(), "Active Task saved."), 0u) << run.Read("QEL.LOG");
         ASSERT_TRUE(run.Restart());
         run.Shell("witness.sh", kWitnessNextTick);
         ASSERT_TRUE(run.WaitForLines("witness.ran", 1, 90s)) << run.Read("QEL.LOG");
         EXPECT_EQ(Lines(run.Read("long.ran")).size(), 1u) << run.Read("long.ran");
         EXPECT_EQ(CountOf(run.Log(), "Attempting to re-queue interrupted task"), 0u) << run.Read("QEL.LOG");
         EXPECT_EQ(CountOf(run.Log(), "Task " + other + " added to the ONEATATIME queue."), 1u) << run.Read("QEL.LOG");
     }},
    // The same with the RESTART value the guide gives for keeping everything: the stop saves
    // both; the next start puts the waiting job back with its old place and queues the
    // interrupted one anew behind it, so the one that waited starts first.
    {"StopWithTheKeepEverythingRestartRequeuesBoth", "stop-keeps", "", 240s, "",
     [](GuideRun& run) {
         const std::string first = FirstLongJob(run);
         const std::string other = OtherLongJob(first);
         run.Stop();
         EXPECT_EQ(CountOf(run.Log(), "Queued item saved. Task name: " + other), 1u) << run.Read("QEL.LOG");
         EXPECT_EQ(CountOf(run.Log(), "Active Task saved. Task name: " + first), 1u) << run.Read("QEL.LOG");
         ASSERT_TRUE(run.Restart());
         ASSERT_TRUE(run.WaitForLines("long.ran", 2, 90s)) << run.Read("QEL.LOG");
         EXPECT_EQ(CountOf(run.Log(), "Attempting to re-queue interrupted task " + first + "."), 1u) << run.Read("QEL.LOG");
         // Each queued on the tick before the stop, and again at the start.
         EXPECT_EQ(CountOf(run.Log(), "Task " + other + " added to the ONEATATIME queue."), 2u) << run.Read("QEL.LOG");
         EXPECT_EQ(CountOf(run.Log(), "Task " + first + " added to the ONEATATIME queue."), 2u) << run.Read("QEL.LOG");
         EXPECT_EQ(Lines(run.Read("long.ran"))[1], other + " start") << run.Read("long.ran") << run.Read("QEL.LOG");
     },
     true},
    // Five tasks at 03:00 in a queue of two: the highest priorities first, never three at once.
    {"TwoAtOnceByPriority", "two-at-once", "@2027-01-04 02:59:40", 200s, "",
     [](GuideRun& run) {
         ASSERT_TRUE(run.WaitForLines("jobs.ran", 10, 180s)) << run.Read("jobs.ran") << run.Read("QEL.LOG");
         std::vector<std::string> starts;
         int running = 0;
         int most = 0;
         for (const std::string& line : Lines(run.Read("jobs.ran"))) {
             if (line.size() > 6 && line.compare(line.size() - 6, 6, " start") == 0) {
                 starts.push_back(line.substr(0, line.size() - 6));
                 most = std::max(most, ++running);
             } else {
                 --running;
             }
         }
         ASSERT_EQ(starts.size(), 5u);
         EXPECT_EQ(most, 2);
         // The order of the starts is the scheduler's, as its log has them: two programs started
         // in one pass may write their lines of jobs.ran in either order.
         std::vector<std::string> started;
         for (const std::string& line : Lines(run.Read("QEL.LOG"))) {
             const size_t at = line.find("Task JOB");
             if (at != std::string::npos && line.find(") started.", at) != std::string::npos)
                 started.push_back(line.substr(at + 8, 1));
         }
         ASSERT_EQ(started.size(), 5u) << run.Read("QEL.LOG");
         EXPECT_EQ(std::set<std::string>(started.begin(), started.begin() + 2), (std::set<std::string>{"B", "D"}));
         EXPECT_EQ(std::vector<std::string>(started.begin() + 2, started.end()),
                   (std::vector<std::string>{"C", "E", "A"}))
             << run.Read("QEL.LOG");
     }},
    // A file that appears starts IMPORT; the next file that appears starts it again.
    {"FileAppears", "file-appears", "", 200s, "",
     [](GuideRun& run) {
         ASSERT_TRUE(qeltest::WriteText(run.ws().File("incoming.csv"), "first\n"));
         ASSERT_TRUE(qeltest::WaitUntil([&] { return run.Read("imported.csv") == "first\n"; }, 90s))
             << run.Read("QEL.LOG");
         ASSERT_TRUE(qeltest::WriteText(run.ws().File("incoming.csv"), "second\n"));
         ASSERT_TRUE(qeltest::WaitUntil([&] { return run.Read("imported.csv") == "second\n"; }, 90s))
             << run.Read("QEL.LOG");
         EXPECT_FALSE(run.Exists("incoming.csv"));
     }},
    // FIRST ends with 3 at 12:00; SECOND follows on a later tick.
    {"AfterAnotherEndedWithinItsCodes", "after-another", "@2027-01-04 11:59:40", 150s, "",
     [](GuideRun& run) {
         ASSERT_TRUE(run.WaitForLines("after.ran", 2, 120s)) << run.Read("QEL.LOG");
         EXPECT_EQ(run.Read("after.ran"), "first\nsecond\n");
         // The task's own line may reach its file before the start reaches the log.
         EXPECT_TRUE(qeltest::WaitUntil([&] { return CountOf(run.Log(), "Task SECOND (Session 2) started.") == 1; }, 30s))
             << run.Read("QEL.LOG");
         EXPECT_EQ(CountOf(run.Log(), "Task FIRST (Session 1) terminated. RC: 3"), 1u);
     }},
    // The task starts on the tick after 12:00:00 and again on the tick after 12:02:00.
    {"EveryTwoMinutes", "every-2-minutes", "@2027-01-04 11:59:50", 240s, "",
     [](GuideRun& run) {
         ASSERT_TRUE(run.WaitForLines("every2.ran", 2, 200s)) << run.Read("QEL.LOG");
         std::vector<std::string> stamps;
         ASSERT_TRUE(qeltest::WaitUntil([&] {
             stamps = StartStamps(run, "EVERY2");
             return stamps.size() >= 2;
         }, 30s)) << run.Read("QEL.LOG");
         ASSERT_EQ(stamps.size(), 2u);
         EXPECT_EQ(stamps[0].rfind("01/04 12:00:", 0), 0u) << stamps[0];
         EXPECT_EQ(stamps[1].rfind("01/04 12:02:", 0), 0u) << stamps[1];
     }},
};

class GuideCommandFile : public ::testing::TestWithParam<Job> {};

TEST_P(GuideCommandFile, RunsAndDoesWhatTheGuideSays) {
    const Job& job = GetParam();
    if (job.fakeTime[0] != '\0' && !qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    // The queue Default, made as the guide says after the first start.
    std::string firstStart, text;
    for (const auto& [name, body] : CommandFiles(Guide())) {
        if (name == "first-start") firstStart = body;
        if (name == job.commandFile) text = body;
    }
    ASSERT_FALSE(firstStart.empty()) << "the guide has no command file first-start";
    ASSERT_FALSE(text.empty()) << "the guide has no command file " << job.commandFile;

    int restart = -1;
    if (job.keepEverything) {
        restart = GuideKeepEverythingRestart(Guide());
        ASSERT_NE(restart, 0) << "section 3 shows no RESTART=binary:1: line";
    }
    GuideRun run(job.fakeTime, job.limit, restart);
    ASSERT_TRUE(run.Serving());
    run.Shell("first.sh", firstStart);
    run.Shell("guide.sh", text);
    if (!job.after.empty()) run.Shell("after.sh", job.after);
    job.check(run);
    run.Stop();
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideCommandFile, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<Job>& info) { return std::string(info.param.label); });

TEST(Guide, EveryCommandFileIsRunByTheTest) {
    const std::vector<std::pair<std::string, std::string>> files = CommandFiles(Guide());
    EXPECT_GE(files.size(), 5u);
    for (const auto& [name, body] : files) {
        const bool run = name == "first-start" ||
                         std::any_of(kJobs.begin(), kJobs.end(), [&](const Job& job) { return name == job.commandFile; });
        EXPECT_TRUE(run) << "no test runs the command file " << name;
        EXPECT_EQ(body.rfind("#!/bin/sh\n", 0), 0u) << name;
    }
}

// The guide's command files one after the other against one qel in one directory, as a reader
// runs them: each one works after the ones before it (none defines again what an earlier one
// left defined).
TEST(Guide, EveryCommandFileRunsAfterTheOnesBeforeItInOneDirectory) {
    GuideRun run("", 120s);
    ASSERT_TRUE(run.Serving());
    int n = 0;
    for (const auto& [name, body] : CommandFiles(Guide())) run.Shell("guide-" + std::to_string(++n) + "-" + name + ".sh", body);
    EXPECT_GE(n, 10);
    run.Stop();
}

// The guide's way of keeping qel through the end of its terminal: under nohup it ignores
// SIGHUP, so a hang-up leaves it serving, and qelstop ends it.
TEST(Guide, UnderNohupQelIgnoresTheHangUp) {
    ASSERT_NE(Section(Guide(), 3).find("nohup qel NOSX"), std::string::npos);
    qeltest::Workspace ws;
    qeltest::Program nohup = qelstart::QelProgram();
    nohup.args.insert(nohup.args.begin(), nohup.path);
    nohup.path = "nohup";
    qeltest::Process qel = ws.Start(nohup);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws));
    // nohup runs qel in its own place: the process is qel, and its SIGHUP is ignored.
    const std::string status = qeltest::ReadText("/proc/" + std::to_string(qel.pid()) + "/status");
    const size_t at = status.find("\nSigIgn:\t");
    ASSERT_NE(at, std::string::npos);
    const unsigned long long ignored = std::stoull(status.substr(at + 9, 16), nullptr, 16);
    EXPECT_NE(ignored & (1ull << (SIGHUP - 1)), 0u) << status;
    ASSERT_EQ(::kill(qel.pid(), SIGHUP), 0);
    EXPECT_EQ(ws.Run({qeltest::BinPath("qeltolog"), {"after", "the", "hang-up"}}).out, "QELAddToLog RC: 0\n");
    EXPECT_EQ(ws.Run({qeltest::BinPath("qelstop"), {}}).out, "QELStop RC: 0\n");
    const qeltest::RunResult end = qel.Wait(30s);
    EXPECT_TRUE(end.exited && end.exitCode == 0) << end.err;
    EXPECT_EQ(CountOf(qelstart::LogTexts(ws.File("QEL.LOG")), "** after the hang-up"), 1u);
}

// The options of a syntax text as the program writes it: "/PN:", "/I", ...
std::vector<std::string> SyntaxOptions(const std::string& program) {
    qeltest::Workspace ws;
    const qeltest::RunResult run = ws.Run({qeltest::BinPath(program), {}});
    std::vector<std::string> options;
    std::istringstream words(run.out);
    for (std::string word; words >> word;) {
        word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }), word.end());
        if (word.size() >= 2 && word[0] == '/') options.push_back(word);
    }
    EXPECT_GT(options.size(), 10u) << run.out;
    return options;
}

TEST(Guide, NamesEveryOptionOfTheSyntaxTextsInTheProgramsSection) {
    const std::string guide = Guide();
    EXPECT_EQ(guide.rfind("# QEL Version 3.0 Users Guide\n", 0), 0u);
    const std::map<std::string, int> sections = {{"qel_task", 5}, {"qel_jobq", 6}};
    for (const auto& [program, number] : sections) {
        const std::string section = Section(guide, number);
        ASSERT_NE(section.find(program), std::string::npos) << program;
        for (const std::string& option : SyntaxOptions(program)) {
            // In the options table: "| /MC:number", "/D1:date, /D2:date" or "/MO:, /DW:".
            const std::string bare = option.back() == ':' ? option : option + " ";
            const bool named = section.find("| " + option) != std::string::npos ||
                               section.find(", " + option) != std::string::npos ||
                               section.find("| " + bare) != std::string::npos;
            EXPECT_TRUE(named) << program << " " << option;
        }
    }
}

TEST(Guide, NamesEveryEventTypeWithItsWordsAndEveryProgram) {
    const std::string guide = Guide();
    const std::string events = Section(guide, 7);
    // In the table of types, whose cells write the bar as "\\|".
    for (const char* type : {"J R\\|N task lowest highest", "F R\\|N file criteria availability", "M R\\|N file",
                             "P R\\|N date time count unit", "S R\\|N"})
        EXPECT_NE(events.find(std::string("`qel_evnt A name ") + type), std::string::npos) << type;
    for (const char* program : {"qel_link", "qel_sgnl", "qel_hldy", "qel_flsh", "qel_blkq", "qel_idbd",
                                "qel_tcnt", "qeltolog", "qelstop"})
        EXPECT_NE(Section(guide, 8).find(std::string("### ") + program + ":"), std::string::npos) << program;
    for (const char* tool : {"**qelmig**", "**qelreorg**"})
        EXPECT_NE(Section(guide, 14).find(tool), std::string::npos) << tool;
    for (const char* title : {"A weekday job at 02:00 on business days only",
                              "A queue running two tasks at once, three waiting by priority",
                              "A task when a file appears", "A task after another ended with a return code of 0 to 4",
                              "A task every 2 minutes"})
        EXPECT_NE(Section(guide, 15).find(std::string("### ") + title), std::string::npos) << title;
}

// The text of a section with every run of blanks and line breaks made one blank.
std::string Flowed(const std::string& text) {
    std::string flowed;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (blank && (flowed.empty() || flowed.back() == ' ')) continue;
        flowed += blank ? ' ' : c;
    }
    return flowed;
}

// The paragraph of section 11 that starts with its bold title.
std::string WindowParagraph(const std::string& windows, const std::string& title) {
    const size_t start = windows.find("**" + title);
    if (start == std::string::npos) return "";
    const size_t end = windows.find(" **", start + 2 + title.size() + 2);
    return windows.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The windows as qel builds them: the menu bar with every item in order (File holds no Exit),
// the Job Queue Names & Settings page without the blocked state (that is Queue Control's), the
// System Configuration pages in tab order with the logging switches on Preferences I, and
// what Default does.
TEST(Guide, TheWindowsSectionNamesTheMenusAndPagesAsTheyStand) {
    const std::string windows = Flowed(Section(Guide(), 11));
    ASSERT_FALSE(windows.empty());
    EXPECT_NE(windows.find("The menu bar: File (Log File..., Log Comment...), Edit (Holidays..., Events..., Tasks..., "
                           "Job Queues..., Queue Control..., System Configuration...), Reports (Holidays, Events, "
                           "Tasks, Job Queues), Console (Tile, Log, Status, Running Tasks, Set Console Font...), "
                           "Signal Events (Signal Event..., Reset Event..., Signal Task..., Reset Task..., Signal "
                           "Event for Task..., Reset Event for Task...) and Help (Help for help..., Extended "
                           "help..., Keys help..., Help index..., About...)."),
              std::string::npos);
    EXPECT_NE(windows.find("The File menu has no Exit: qel ends with F3, Alt+F4 or Esc in the main window, or when "
                           "you close the main window"),
              std::string::npos);

    const std::string queues = WindowParagraph(windows, "Job Queue Configuration notebook");
    const size_t names = queues.find("Names & Settings (");
    ASSERT_NE(names, std::string::npos) << queues;
    const std::string namesPage = queues.substr(names, queues.find(')', names) - names);
    EXPECT_EQ(namesPage, "Names & Settings (name, description, limit of running tasks, priority class and delta");
    EXPECT_NE(queues.find("A queue is blocked and unblocked in the Queue Control dialog, not here."), std::string::npos);

    const std::string system = WindowParagraph(windows, "System Configuration notebook");
    size_t at = 0;
    for (const char* page : {"Timers (", "Preferences I (", "Preferences II (", "Restart (", "Business Days (",
                             "Snapshot ("}) {
        const size_t found = system.find(page, at);
        ASSERT_NE(found, std::string::npos) << page << " after " << at;
        at = found;
    }
    EXPECT_NE(system.find("Preferences I (suppress the Sentrex warning, suppress on-line logging, suppress all "
                          "logging, warn on edit, warn on delete, sound, truncate the log at start)"),
              std::string::npos);
    EXPECT_NE(system.find("Default asks first, then shows the default settings on the page, which are saved like "
                          "any change."),
              std::string::npos);
}

// The README's first try, as its indented block after "## A first try" stands, run twice from
// a folder whose build/bin holds the programs: each run makes its own directory (here inside
// the workspace), starts and stops its own qel and ends well.
TEST(Readme, TheFirstTryRunsTwiceAsWritten) {
    const std::string readme = qeltest::ReadText(QEL_README);
    const size_t section = readme.find("## A first try");
    ASSERT_NE(section, std::string::npos);
    const size_t start = readme.find("    #!/bin/sh\n", section);
    ASSERT_NE(start, std::string::npos);
    std::string script;
    for (const std::string& line : Lines(readme.substr(start, readme.find("\n\n", start) - start)))
        script += (line.size() >= 4 ? line.substr(4) : line) + "\n";

    qeltest::Workspace ws;
    const std::string bin = qeltest::BinPath("");
    ASSERT_EQ(::mkdir(ws.File("build").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(bin.c_str(), ws.File("build/bin").c_str()), 0);
    ASSERT_TRUE(qeltest::WriteText(ws.File("first-try.sh"), script));
    for (int run = 1; run <= 2; ++run) {
        qeltest::Program sh{"/bin/sh", {ws.File("first-try.sh")}};
        sh.env = {{"TMPDIR", ws.dir()}, {"PATH", "/usr/bin:/bin"}};
        sh.limit = 30s;
        const qeltest::RunResult result = ws.Run(sh);
        EXPECT_TRUE(result.exited && result.exitCode == 0) << run << ":\n" << result.out << result.err;
        EXPECT_EQ(result.out.find("RC: -"), std::string::npos) << result.out;
        for (const char* line : {"JobQ added: NIGHT", "Event Signal Received. Event Name: BACKUPOK",
                                 "** Nightly work defined.", "Shutdown Initiated."})
            EXPECT_NE(result.out.find(line), std::string::npos) << run << ": " << line << "\n" << result.out;
    }
}

// The README's fake clock, its command line exactly as printed, run by the shell in a directory
// of its own: qel starts at the printed time, gets its ticks, and qelstop ends it.
TEST(Readme, TheFakeClockCommandRunsAsPrintedAndTicks) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    const std::string readme = qeltest::ReadText(QEL_README);
    const size_t section = readme.find("## A fake clock");
    ASSERT_NE(section, std::string::npos);
    const std::string marker = "\n    FAKETIME_DONT_FAKE_MONOTONIC=1 faketime ";
    const size_t start = readme.find(marker, section);
    ASSERT_NE(start, std::string::npos);
    const std::string line = readme.substr(start + 5, readme.find('\n', start + 1) - start - 5);
    // The date of '@YYYY-MM-DD HH:MM:SS': the task may run on that day only, which the real
    // clock is not at.
    const size_t at = line.find("'@");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string date = line.substr(at + 7, 2) + "/" + line.substr(at + 10, 2) + "/" + line.substr(at + 2, 4);

    qeltest::Workspace ws;
    // Ticks every 30 seconds: the command line is the README's, the settings the test's.
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}, {"CLOCK CHECK", "", {0, 0, 0, 0}}});
    const char* path = std::getenv("PATH");
    qeltest::Program sh{"/bin/sh", {"-c", line}};
    // faketime preloads its library ahead of a sanitized qel's runtime, which AddressSanitizer
    // would otherwise refuse (as the test kit says for the programs it runs under faketime).
    const char* asan = std::getenv("ASAN_OPTIONS");
    sh.env = {{"PATH", qeltest::BinPath("") + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
              {"QT_QPA_PLATFORM", "offscreen"},
              {"ASAN_OPTIONS", std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                                   "verify_asan_link_order=0"}};
    sh.limit = 150s;
    qeltest::Process qel = ws.Start(sh);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws));
    ASSERT_TRUE(qeltest::WriteText(ws.File("tick.sh"), "echo tick >> tick.ran\n"));
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"qel_jobq", "A", "Default"},
          std::vector<std::string>{"qel_task", "A", "TICK", "/PN:tick.sh", "/C", "/SR:S", "/D1:" + date, "/D2:" + date}}) {
        const qeltest::RunResult run = ws.Run({qeltest::BinPath(words[0]), {words.begin() + 1, words.end()}});
        EXPECT_EQ(run.out.find("RC: -"), std::string::npos) << run.out;
    }
    EXPECT_TRUE(qeltest::WaitForFileText(ws.File("tick.ran"), "tick", 90s)) << qeltest::ReadText(ws.File("QEL.LOG"));
    EXPECT_EQ(ws.Run({qeltest::BinPath("qelstop"), {}}).out, "QELStop RC: 0\n");
    const qeltest::RunResult end = qel.Wait(30s);
    EXPECT_TRUE(end.exited && end.exitCode == 0) << end.out << end.err;
}

}  // namespace
