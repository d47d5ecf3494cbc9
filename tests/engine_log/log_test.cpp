// The log file and the on-line log, the error-report forms, the boxes of failed writes, the
// path test and the switch to another log file, in this process with scripted boxes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/file_io.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/profile.h"
#include "tests/support/test_kit.h"

namespace {

// Stands in for the system clock, so that a stamp is the same in each run and whole lines can be
// compared as text. The reading gives "03/07 09:05:02"; 7 March 2026 is a Saturday, hence weekday
// 6 when Sunday counts as 0.
DATETIME FixedReading() {
    DATETIME reading{};
    reading.year = 2026;
    reading.month = 3;
    reading.day = 7;
    reading.hours = 9;
    reading.minutes = 5;
    reading.seconds = 2;
    reading.weekday = 6;
    return reading;
}

// Gives each test a reset engine state, a workspace as the current directory and QEL.LOG as the
// active log. The tests set the engine's globals directly, so a setting changed by one of them has
// to be undone before the next starts.
class LogTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes before the steps below, so that the clock, the log descriptor and the log name
        // they set are not exposed to the reset.
        ResetEngineState();
        SetClockForTesting(FixedReading);
        // Relative names in the tests, such as "dir/" or "./QEL.INI", then lead into the
        // workspace. The current directory belongs to the whole process, so tests of this fixture
        // cannot run side by side in its threads.
        ASSERT_EQ(chdir(ws_.dir().c_str()), 0);
        OpenLog("QEL.LOG");
    }

    void TearDown() override {
        // A test may have swapped in another descriptor; whichever is active by now is closed
        // here, and has to close without an error.
        EXPECT_EQ(CloseLogFile(), 0);
        ReleaseOnlineLog();
        SetClockForTesting({});
        // LogSwitch points this at its own profile_ member, which is destroyed after TearDown;
        // left set, it would dangle into the next test.
        gHini = nullptr;
    }

    // Puts a file in place as the active log without the questions and log lines of SwitchLogFile.
    // A failed ASSERT leaves just this helper, but gtest still skips the test body, since the
    // fatal failure happened during SetUp.
    void OpenLog(const char* name) {
        const int fd = OpenLogFile(name, false);
        ASSERT_GE(fd, 0);
        const int old = SwapLogFile(fd);
        // The swap hands back the descriptor it replaced, and the caller has to close it. A
        // negative value means that no log was active.
        if (old >= 0) {
            close(old);
        }
        // The swap takes a descriptor and no name, so the name is set apart from it. The copy is
        // unbounded: a name given here must fit the array with its NUL.
        std::strcpy(gLogFileName, name);
    }

    // Reads through the path and not through the log's descriptor, so the log's own file position
    // is left alone.
    std::string LogText(const char* name = "QEL.LOG") { return qeltest::ReadText(ws_.File(name)); }

    qeltest::Workspace ws_;
    ScriptedPmServices boxes_;
};

}  // namespace

TEST_F(LogTest, LineIsStampBlankTextAndCrLfInBothForms) {
    WriteLogLine("Task T1 added to the Q1 queue.");
    // Turns the stamp to day first, with dots: 03/07 09:05:02 becomes 07.03 09.05.02. The form is
    // chosen when a line is written, so the first line keeps the one it had.
    gIntlDates = true;
    WriteLogLine("International");
    EXPECT_EQ(LogText(), "03/07 09:05:02 Task T1 added to the Q1 queue.\r\n07.03 09.05.02 International\r\n");
    const std::vector<std::string> online = OnlineLogLines();
    ASSERT_EQ(online.size(), 2u);
    // The entry in memory ends with the text; the CR LF belongs to the file alone.
    EXPECT_EQ(online[0], "03/07 09:05:02 Task T1 added to the Q1 queue.");
}

TEST_F(LogTest, TextTooLongForTheLineIsCutToFit) {
    const std::string text(400, 'x');
    WriteLogLine(text.c_str());
    // The stamp takes 14 characters and its blank one, so a full line is 15 + kLogTextMax
    // characters. The check below ties the constants together: kLogLineSize is that length plus
    // one byte for the NUL, with the CR LF not counted.
    const std::string expected = "03/07 09:05:02 " + std::string(kLogTextMax, 'x');
    ASSERT_EQ(expected.size(), static_cast<size_t>(kLogLineSize - 1));
    EXPECT_EQ(LogText(), expected + "\r\n");
    EXPECT_EQ(OnlineLogLines(), std::vector<std::string>{expected});
}

// A line break inside a text would otherwise start a second line that reads like a genuine entry.
// The exchange is one for one: CR LF gives two blanks, and of an escape sequence just the escape
// byte goes, so "[2J" stays. The last case guards bytes from 0x80 up, which a signed comparison
// with the blank would take for control characters.
TEST_F(LogTest, ControlCharactersOfATextAreWrittenAsBlanks) {
    const struct {
        const char* text;
        const char* written;
    } kCases[] = {
        {"one\r\n03/07 09:05:02 forged", "one  03/07 09:05:02 forged"},
        {"lf\nonly", "lf only"},
        {"cr\ronly", "cr only"},
        {"\ttab, escape \x1b[2J, bell\a", " tab, escape  [2J, bell "},
        {"kept: \xc3\xa9 ~", "kept: \xc3\xa9 ~"},
    };
    std::string expected;
    for (const auto& c : kCases) {
        WriteLogLine(c.text);
        expected += std::string("03/07 09:05:02 ") + c.written + "\r\n";
    }
    EXPECT_EQ(LogText(), expected);
    const std::vector<std::string> online = OnlineLogLines();
    ASSERT_EQ(online.size(), std::size(kCases));
    EXPECT_EQ(online[0], "03/07 09:05:02 one  03/07 09:05:02 forged");
}

struct SuppressCase {
    const char* name;
    uint8_t parms2;
    bool inFile;
    bool online;
};

// gtest finds this overload by argument lookup and prints the case's name in its reports; without
// it the struct would be shown as raw bytes.
void PrintTo(const SuppressCase& c, std::ostream* os) { *os << c.name; }

class LogSuppression : public LogTest, public testing::WithParamInterface<SuppressCase> {};

TEST_P(LogSuppression, BitsKeepLinesFromTheFileOrTheOnlineLog) {
    gParms2 = GetParam().parms2;
    WriteLogLine("a line");
    EXPECT_EQ(!LogText().empty(), GetParam().inFile);
    EXPECT_EQ(OnlineLogLines().size(), GetParam().online ? 1u : 0u);
    // The block is made by the first line that goes into it, so with the on-line log suppressed
    // the pointer is still null after a write.
    EXPECT_EQ(gOnlineLog != nullptr, GetParam().online);
}

// PARMS2_NO_LOGGING alone keeps a line out of both logs, while PARMS2_NO_ONLINE_LOG leaves the
// file as it is. The lambda turns each case's name into a part of the test's name, so the names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, LogSuppression,
    testing::Values(SuppressCase{"Both", 0, true, true},
                    SuppressCase{"NoOnlineLog", PARMS2_NO_ONLINE_LOG, true, false},
                    SuppressCase{"NoLogging", PARMS2_NO_LOGGING, false, false},
                    SuppressCase{"NoLoggingAndNoOnlineLog", PARMS2_NO_LOGGING | PARMS2_NO_ONLINE_LOG, false, false}),
    [](const testing::TestParamInfo<SuppressCase>& info) { return std::string(info.param.name); });

// LOG SIZE 0: a 1024-byte block. Lines of 124 characters make entries of 128 bytes, so eight
// fill it exactly and the ninth empties it first.
struct OnlineCase {
    const char* name;
    int lines;
    // Entries in the block after the last write, not lines written: the two part company once the
    // block has been emptied.
    uint32_t entries;
    uint32_t used;
};

void PrintTo(const OnlineCase& c, std::ostream* os) { *os << c.name; }

class OnlineLogEdge : public LogTest, public testing::WithParamInterface<OnlineCase> {};

TEST_P(OnlineLogEdge, EmptiesOnlyWhenTheNextEntryExceedsTheBlock) {
    // Has to be set before the first line, which makes the block in the size that holds at that
    // time.
    gLogSize = 0;
    // The 15 are the stamp and its blank: 109 characters of text make the line of 124.
    const std::string text(124 - 15, 'e');
    for (int i = 0; i < GetParam().lines; ++i) {
        WriteLogLine(text.c_str());
    }
    // The fields are read together under the log's lock, since they describe one block. It is a
    // plain mutex, so nothing that takes it may be called from here to the end of the test.
    std::lock_guard<std::mutex> hold(gLogLock);
    EXPECT_EQ(gOnlineLogSize, 1024u);
    EXPECT_EQ(gOnlineLogLines, GetParam().entries);
    EXPECT_EQ(gOnlineLogUsed, GetParam().used);
    // With the block exactly full this is the address one past its end, which may be compared but
    // not written to.
    EXPECT_EQ(gOnlineLogNext, gOnlineLog + GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(Table, OnlineLogEdge,
                         testing::Values(OnlineCase{"One", 1, 1, 128}, OnlineCase{"FillsExactly", 8, 8, 1024},
                                         OnlineCase{"NextEmptiesFirst", 9, 1, 128},
                                         OnlineCase{"AndFillsAgain", 16, 8, 1024}),
                         [](const testing::TestParamInfo<OnlineCase>& info) { return std::string(info.param.name); });

// The block is (LOG SIZE + 1) * 1024 bytes: 0 gives 1024, and the largest setting gives 64 KB. A
// setting beyond the largest falls back to the default size and is not clamped to the largest.
TEST_F(LogTest, OnlineLogSizeFollowsLogSizeUpToItsLargest) {
    gLogSize = kMaxLogSize;
    WriteLogLine("x");
    EXPECT_EQ(gOnlineLogSize, 64u * 1024u);
    // Drops the block, so that the next line makes a new one from the changed setting.
    ReleaseOnlineLog();
    gLogSize = kMaxLogSize + 1;   // never allowed to size the block
    WriteLogLine("x");
    EXPECT_EQ(gOnlineLogSize, (kDefaultLogSize + 1) * 1024u);
}

TEST_F(LogTest, FailedLogWriteIsShownNotLoggedAgainAndStaysOnline) {
    // A descriptor without write access makes each write fail at once, with no need for a full
    // disk.
    const int readOnly = open(ws_.File("QEL.LOG").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    // The swap returns the writable descriptor from SetUp, which is closed here. The read-only one
    // is now the log's and is closed by TearDown.
    close(SwapLogFile(readOnly));
    WriteLogLine("a line the file refuses");
    const std::vector<BoxRequest> asked = boxes_.Boxes();
    // Exactly one box: a report that went to the log would meet the same failing file and raise
    // the next report.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "QEL Error");
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix. The code after it is left open here.
    EXPECT_EQ(asked[0].text.rfind("Error Writing To Log File. RC: ", 0), 0u) << asked[0].text;
    EXPECT_NE(asked[0].text.find(" (QELOBJ line: "), std::string::npos) << asked[0].text;
    EXPECT_EQ(OnlineLogLines(), std::vector<std::string>{"03/07 09:05:02 a line the file refuses"});
}

// A write that stops part-way (here at the file size limit, as on a full disk or a quota) is
// cut back to the line's start: the file keeps only whole lines, the caller learns of it, the
// box says so, and the next line that fits is written whole.
TEST_F(LogTest, WriteCutShortLeavesNoPartOfItsLine) {
    WriteLogLine("first");
    const std::string before = LogText();
    struct sigaction ignore {};
    struct sigaction previous {};
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write past the limit
    // come back short or with an error, which is the case under test.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    rlimit limit = saved;
    // Lets ten bytes of the next line in, so the write starts and then stops part-way instead of
    // failing from the outset.
    limit.rlim_cur = before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int refused = WriteLogLineChecked("a line of which only ten bytes fit");
    // The limit and the signal action hold for the whole process. They are put back before any
    // result is checked, and with EXPECT, so that one failure does not keep the second from being
    // restored.
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(sigaction(SIGXFSZ, &previous, nullptr), 0);

    // The caller gets the code negated, here -112, while the box shows it as 112.
    EXPECT_EQ(refused, -ERROR_DISK_FULL);
    EXPECT_EQ(LogText(), before);
    const std::vector<BoxRequest> asked = boxes_.Boxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text.rfind("Error Writing To Log File. RC: 112 ", 0), 0u) << asked[0].text;
    // Shows that the file position went back too: a position left ten bytes further on would leave
    // a gap before this line.
    WriteLogLine("after");
    EXPECT_EQ(LogText(), before + "03/07 09:05:02 after\r\n");
}

// The lines of a burst are made durable by the log's own thread, with nobody asking for it.
TEST_F(LogTest, BurstIsMadeDurableWithoutAnotherCall) {
    for (int i = 0; i < 3; ++i) WriteLogLine("burst");
    // Thirty seconds is the limit of the wait, not its usual length: it ends once the durable
    // count has caught up with the written one.
    EXPECT_TRUE(qeltest::WaitUntil(
        [] {
            const LogDurability now = QueryLogDurability();
            return now.durable == now.written;
        },
        std::chrono::seconds(30)));
}

TEST_F(LogTest, FailedWriteToAnotherFileIsLoggedAndShown) {
    // A second descriptor on the log's own file. The log keeps its writable one, so this write
    // fails while the report about it can still be logged.
    const int readOnly = open(ws_.File("QEL.LOG").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_NE(WriteTextLine(readOnly, "snapshot line", true, 10009), 0);
    close(readOnly);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    const std::string report = boxes_.Boxes()[0].text;
    EXPECT_EQ(report.rfind("Error Writing To File. RC: ", 0), 0u) << report;
    // The box and the log carry the same report, and nothing of "snapshot line" has reached the
    // file.
    EXPECT_EQ(LogText(), "03/07 09:05:02 " + report + "\r\n");
}

TEST_F(LogTest, ReportFromAWorkerThreadIsPostedNotShown) {
    std::thread worker([] { ReportError(10028, 112, "QELIO", 77); });
    // The join makes sure that the report has run to its end, so an empty list of boxes does not
    // merely mean that it came too early.
    worker.join();
    EXPECT_TRUE(boxes_.Boxes().empty()) << "a worker thread shows no box itself";
    EXPECT_EQ(LogText(), "03/07 09:05:02 Error Writing To Data File. RC: 112 (QELIO line: 77)\r\n");
}

// Plain TEST without the fixture: the formatters are given their buffer and its size and need no
// open log. Each form keeps its own layout: a negative code shows its sign, the form without a
// code leaves out the RC part, and the one with a name puts it before the module and line.
TEST(ErrorReport, FormsAreFixedAndNeverOverrunTheirBuffer) {
    char out[kLogLineSize];
    FormatErrorReport(out, sizeof out, 10002, 32, "QEL", 412);
    EXPECT_STREQ(out, "Error Opening Log File. RC: 32 (QEL line: 412)");
    FormatErrorReport(out, sizeof out, 10003, -1, "QEL", 7);
    EXPECT_STREQ(out, "Error Positioning In Log File. RC: -1 (QEL line: 7)");
    FormatErrorReportNoCode(out, sizeof out, 10007, "QEL", 9);
    EXPECT_STREQ(out, "Error creating Job Q Event Semaphore (QEL line: 9)");
    FormatErrorReportName(out, sizeof out, 10055, "PERIOD1", "QELTHRD", 120);
    EXPECT_STREQ(out, "Unable to start Periodic Event timer thread. Event:  PERIOD1 (QELTHRD line: 120)");
    char small[12];
    // Filled with a visible character, so that a missing NUL would show in the comparison. Twelve
    // bytes hold 11 characters and the NUL, which gives "Error Openi".
    std::memset(small, 'z', sizeof small);
    FormatErrorReport(small, sizeof small, 10002, 32, "QEL", 412);
    EXPECT_STREQ(small, "Error Openi");
}

struct PathCase {
    const char* name;
    const char* path;
    bool wantDirectory;
    int kind;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathKind : public LogTest, public testing::WithParamInterface<PathCase> {};

TEST_P(PathKind, FollowsTheSearchTable) {
    ASSERT_EQ(mkdir(ws_.File("dir").c_str(), 0700), 0);
    ASSERT_TRUE(qeltest::WriteText(ws_.File("file.txt"), "x"));
    std::string path = GetParam().path;
    // QueryPathKind takes a writable buffer, so it gets a copy to work in. The last check compares
    // that copy with the path, trailing slash included.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    EXPECT_EQ(QueryPathKind(buffer.data(), GetParam().wantDirectory), GetParam().kind);
    EXPECT_EQ(std::string(buffer.data()), path) << "the caller gets its path back";
}

// For a missing path the answer turns on what is wanted. As a file, "missing.txt" is
// PATH_NOT_FOUND, and with its directory missing as well PATH_CHECK_FAILED; as a directory it is
// the other way round, "missing" failing the check and "missing/dir" not being found.
INSTANTIATE_TEST_SUITE_P(
    Table, PathKind,
    testing::Values(PathCase{"DirectoryWanted", "dir", true, PATH_IS_DIRECTORY},
                    PathCase{"DirectoryWithTrailingSlash", "dir/", true, PATH_IS_DIRECTORY},
                    PathCase{"FileWanted", "file.txt", false, PATH_IS_FILE},
                    PathCase{"DirectoryWhenAFileIsWanted", "dir", false, PATH_NOT_FOUND},
                    PathCase{"FileWhenADirectoryIsWanted", "file.txt", true, PATH_CHECK_FAILED},
                    PathCase{"MissingFile", "missing.txt", false, PATH_NOT_FOUND},
                    PathCase{"MissingDirectory", "missing", true, PATH_CHECK_FAILED},
                    PathCase{"MissingPathForAFile", "missing/file.txt", false, PATH_CHECK_FAILED},
                    PathCase{"MissingPathForADirectory", "missing/dir", true, PATH_NOT_FOUND}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(LogTest, PathThatIsNoValidNameIsLoggedAsACheckFailure) {
    // Longer than the 255 bytes that common file systems allow for one name, so the search itself
    // fails. The log pads the code to four digits, 0206, and cuts the path to its first 80
    // characters.
    std::string path(300, 'p');
    EXPECT_EQ(QueryPathKind(path.data(), false), PATH_CHECK_FAILED);
    const std::string text = LogText();
    EXPECT_EQ(text.rfind("03/07 09:05:02 DosFindFirst Error. RC: 0206, " + std::string(80, 'p') + " (QELUTIL1 line: ", 0),
              0u)
        << text;
}

// Adds a profile to the fixture, since a successful switch also stores the new log's name under
// LOG FILE. The base SetUp runs first because the profile and the first line need its workspace
// and open log.
class LogSwitch : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        ASSERT_EQ(profile_.Open(ws_.File("QEL.INI")), 0);
        gHini = &profile_;
        WriteLogLine("first line");
    }

    std::string ProfileLogFile() {
        char buffer[kFileNameSize];
        // A negative result means that there is no such entry. The marker lets a test tell a name
        // that was never stored from an empty one.
        return profile_.QueryString("QEL", "LOG FILE", buffer, sizeof buffer) >= 0 ? buffer : "<missing>";
    }

    Profile profile_;
};

TEST_F(LogSwitch, NewFileIsAppendedToAtItsEndAndBothLogsSaySo) {
    ASSERT_TRUE(qeltest::WriteText(ws_.File("NEW.LOG"), "old content\r\n"));
    boxes_.AnswerBox(MBID_NO);   // append
    EXPECT_EQ(SwitchLogFile("NEW.LOG"), 0);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].buttons, BoxButtons::YesNoCancel);
    // The old log gets its two closing lines before it is left, so a reader of either file can
    // find the other.
    EXPECT_EQ(LogText(), "03/07 09:05:02 first line\r\n03/07 09:05:02 Closing Log File: QEL.LOG\r\n"
                         "03/07 09:05:02 New Log File: NEW.LOG\r\n");
    EXPECT_EQ(ProfileLogFile(), "NEW.LOG");
    EXPECT_STREQ(gLogFileName, "NEW.LOG");

    // Another writer adds to the file: the next log line still lands at its end.
    const int other = open(ws_.File("NEW.LOG").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // Moves the end of the file behind the log's back. A log that wrote at an offset it remembered
    // would overwrite these nine bytes.
    ASSERT_EQ(write(other, "outside\r\n", 9), 9);
    close(other);
    WriteLogLine("after");
    const std::string text = LogText("NEW.LOG");
    EXPECT_EQ(text.rfind("old content\r\n03/07 09:05:02 New QEL Log File Opened: NEW.LOG\r\n"
                         "03/07 09:05:02 Previous Log File: QEL.LOG\r\n",
                         0),
              0u)
        << text;
    // Just looked for, as its place and the time after it are not fixed by this test.
    EXPECT_NE(text.find("QEL Initiated At "), std::string::npos);
    const std::string tail = "outside\r\n03/07 09:05:02 after\r\n";
    // Guards the subtraction below: with a shorter text it would wrap round, and substr would
    // throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(LogSwitch, ExistingFileAnsweredYesIsTruncated) {
    ASSERT_TRUE(qeltest::WriteText(ws_.File("NEW.LOG"), "old content\r\n"));
    boxes_.AnswerBox(MBID_YES);
    EXPECT_EQ(SwitchLogFile("NEW.LOG"), 0);
    // The match at position 0 shows that the old content is gone and not just followed by new
    // lines.
    EXPECT_EQ(LogText("NEW.LOG").rfind("03/07 09:05:02 New QEL Log File Opened: NEW.LOG\r\n", 0), 0u);
    // The question is a warning box with Yes, No and Cancel and the question icon.
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].title, "QEL Warning");
    EXPECT_EQ(boxes_.Boxes()[0].buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(boxes_.Boxes()[0].icon, BoxIcon::Question);
}

struct RefusedSwitch {
    const char* name;
    const char* target;   // "dir" is a directory, "QEL.LOG" the active log, "NEW.LOG" exists
    int answer;           // to the truncate question, when one is asked
    std::string box;      // the box shown last
    bool logged;          // that text logged into the old log
    size_t boxes = 1;     // boxes shown in all (the truncate question is one)
};

void PrintTo(const RefusedSwitch& c, std::ostream* os) { *os << c.name; }

class LogSwitchRefused : public LogSwitch, public testing::WithParamInterface<RefusedSwitch> {};

// Each case must leave everything as it was: the active log and its name, the profile without an
// entry, and the contents of the files that were named.
TEST_P(LogSwitchRefused, LeavesTheOldLogAndTheProfileAlone) {
    const RefusedSwitch& c = GetParam();
    ASSERT_EQ(mkdir(ws_.File("dir").c_str(), 0700), 0);
    ASSERT_TRUE(qeltest::WriteText(ws_.File("NEW.LOG"), "kept\r\n"));
    // The scheduler's own files, QEL.DAT open and locked as a running scheduler holds it.
    ASSERT_TRUE(qeltest::WriteText(ws_.File("$0001QEL.BAK"), "copy"));
    // The link is relative and made before its target exists; it leads to the data file once that
    // is written below.
    ASSERT_EQ(symlink("QEL.DAT", ws_.File("data.log").c_str()), 0);
    ASSERT_TRUE(qeltest::WriteText(ws_.File("QEL.DAT"), "data"));
    FileOpenMode dataMode;
    dataMode.access = FileAccess::ReadWrite;
    dataMode.share = FileShare::DenyWrite;
    const int data = OpenFile("QEL.DAT", dataMode);
    ASSERT_GE(data, 0);
    // Scripted for each case, even where no question should come up. The count of boxes below
    // shows whether one did.
    boxes_.AnswerBox(c.answer);
    // "long" in the table stands for a name of 300 characters.
    const std::string target = std::string(c.target) == "long" ? std::string(300, 'n') : c.target;
    EXPECT_NE(SwitchLogFile(target.c_str()), 0);
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_EQ(boxes_.Boxes().back().text, c.box);
    EXPECT_EQ(boxes_.Boxes().size(), c.boxes);
    EXPECT_STREQ(gLogFileName, "QEL.LOG");
    EXPECT_EQ(ProfileLogFile(), "<missing>");
    EXPECT_EQ(qeltest::ReadText(ws_.File("NEW.LOG")), "kept\r\n");
    // The box text must be in the old log exactly when the case says so; a cancelled question and
    // the sharing violation leave no trace there.
    EXPECT_EQ(LogText().find(c.box) != std::string::npos, c.logged) << LogText();
    WriteLogLine("still here");
    EXPECT_NE(LogText().find("still here"), std::string::npos);
    EXPECT_EQ(qeltest::ReadText(ws_.File("QEL.DAT")), "data");
    EXPECT_EQ(qeltest::ReadText(ws_.File("$0001QEL.BAK")), "copy");
    close(data);
}

// The active log exists, so it meets the truncate question first and the sharing violation second,
// hence two boxes. For Cancelled the question itself is the last box. The path through "dir/.."
// resolves because the test has made that directory.
INSTANTIATE_TEST_SUITE_P(
    Table, LogSwitchRefused,
    testing::Values(
        RefusedSwitch{"Directory", "dir", MBID_NO, "Log File Selected is a Directory. Log File was Not Changed.", true},
        RefusedSwitch{"ActiveLogFile", "QEL.LOG", MBID_NO,
                      "Sharing violation on selected log file. Likely cause: selected file is already the active log "
                      "file, file not changed.",
                      false, 2},
        RefusedSwitch{"Cancelled", "NEW.LOG", MBID_CANCEL,
                      "Log file already exists. Truncate file? Yes = Truncate, No = Append, Cancel = Don't change log "
                      "file.",
                      false},
        RefusedSwitch{"InvalidName", "long", MBID_NO, "Illegal File Name. QEL Log File Not Changed.", true},
        // The scheduler's own files are no log file, by any name: refused before the truncate
        // question, which would empty them.
        RefusedSwitch{"DataFile", "QEL.DAT", MBID_YES, "Illegal File Name. QEL Log File Not Changed.", true},
        RefusedSwitch{"DataFileThroughALink", "data.log", MBID_YES, "Illegal File Name. QEL Log File Not Changed.",
                      true},
        RefusedSwitch{"Profile", "./QEL.INI", MBID_YES, "Illegal File Name. QEL Log File Not Changed.", true},
        RefusedSwitch{"StartupCopy", "dir/../$0001QEL.BAK", MBID_YES, "Illegal File Name. QEL Log File Not Changed.",
                      true}),
    [](const testing::TestParamInfo<RefusedSwitch>& info) { return std::string(info.param.name); });

struct AlarmCase {
    const char* name;
    uint8_t parms;
    int kind;
    std::vector<AlarmKind> alarms;
    std::string title;
};

void PrintTo(const AlarmCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxAlarm : public LogTest, public testing::WithParamInterface<AlarmCase> {};

TEST_P(MessageBoxAlarm, SoundsOnlyWhenTheAlarmBitIsSet) {
    const AlarmCase& c = GetParam();
    gParms = c.parms;
    boxes_.AnswerBox(MBID_NO);
    // The scripted answer has to come back unchanged, although the flags make the second button
    // the default.
    EXPECT_EQ(ShowMessageBox(c.kind, "text", MB_YESNO | MB_DEFBUTTON2), MBID_NO);
    EXPECT_EQ(boxes_.Alarms(), c.alarms);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].title, c.title);
    EXPECT_EQ(boxes_.Boxes()[0].icon, c.kind == MSG_WARNING ? BoxIcon::Warning : BoxIcon::Error);
}

// The alarm hangs on bit 0x01: 0x06 has other bits set and stays silent, 0x07 sounds. A kind that
// is not known, here 5, gets the title, icon and alarm of an error.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxAlarm,
    testing::Values(AlarmCase{"WarningSilent", 0x06, MSG_WARNING, {}, "QEL Warning"},
                    AlarmCase{"WarningWithAlarm", 0x07, MSG_WARNING, {AlarmKind::Warning}, "QEL Warning"},
                    AlarmCase{"ErrorWithAlarm", 0x01, MSG_ERROR, {AlarmKind::Error}, "QEL Error"},
                    AlarmCase{"OtherKindIsAnError", 0x01, 5, {AlarmKind::Error}, "QEL Error"}),
    [](const testing::TestParamInfo<AlarmCase>& info) { return std::string(info.param.name); });
