// The real qel, headless, in a directory of its own: the first start, the start-up copy, a
// second instance, a killed start, the options, failing log and data files, and the stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "include/data_file_layout.h"
#include "platform/named_sem.h"
#include "platform/profile.h"
#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/data_file_fault.h"
#include "tests/support/test_kit.h"

using namespace std::chrono_literals;
using qelstart::IniValue;
using qelstart::LogTexts;
using qelstart::QelProgram;
using qelstart::SendStopRequest;
using qelstart::WaitUntilServing;

namespace {

// Parentheses choose the constructor with a count and a character; braces would make a string of
// two characters.
const std::string kBanner(114, '=');

// Stops a running qel by the stop request and returns how it ended.
qeltest::RunResult StopQel(const qeltest::Workspace& ws, qeltest::Process& qel) {
    // EXPECT is needed because ASSERT cannot be used in a function that returns a value. The wait
    // follows even when the request failed, so the caller still gets a result to report.
    EXPECT_EQ(SendStopRequest(ws), 0);
    return qel.Wait(30s);
}

// Each call opens the file afresh, so it sees what the scheduler has written by then. A missing
// key gives a marker text, which makes a failed comparison easy to read.
std::string ProfileString(const std::string& path, const char* key) {
    Profile profile;
    EXPECT_EQ(profile.Open(path), 0);
    char buffer[300];
    return profile.QueryString("QEL", key, buffer, sizeof buffer) >= 0 ? std::string(buffer) : "<missing>";
}

// The size is asked for first so that the buffer fits exactly. A missing key gives an empty
// vector, which differs from every value the tests expect.
std::vector<uint8_t> ProfileData(const std::string& path, const char* key) {
    Profile profile;
    EXPECT_EQ(profile.Open(path), 0);
    size_t size = 0;
    if (profile.QueryDataSize("QEL", key, &size) != 0) {
        return {};
    }
    std::vector<uint8_t> data(size);
    EXPECT_EQ(profile.QueryData("QEL", key, data.data(), size), 0);
    return data;
}

// A valid data file: the header and one free record of the given size, so that two files can
// be told apart by their bytes.
std::string DataFileBytes(int32_t freeBytes) {
    // The free record has an 8-byte prefix: one byte of kind, three zero bytes and a 4-byte
    // length. DataFileBytes(4) is thus the header plus 12 bytes, and DataFileBytes(8) is the
    // header plus 16.
    const DataFileHeader header = CurrentDataFileHeader();
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += RECORD_FREE;
    bytes += std::string(3, '\0');
    bytes.append(reinterpret_cast<const char*>(&freeBytes), sizeof freeBytes);
    bytes += std::string(static_cast<size_t>(freeBytes), ' ');
    return bytes;
}

// The search moves on by one character after a hit, so overlapping occurrences would be counted
// too.
size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// stat follows symbolic links and accepts any kind of file, so a directory counts as existing and
// a link without its target does not.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The low byte comes first: Le32(3) gives 03 00 00 00, the form in which the profile stores its
// numbers.
std::vector<uint8_t> Le32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

}  // namespace

// The workspace starts empty, so everything found in the profile, the log and the data file was
// put there by this one start and stop.
TEST(QelStart, FirstStartInAnEmptyDirectoryWritesTheDefaultsAndTheBannerAndStopsCleanly) {
    qeltest::Workspace ws;
    qeltest::Process qel = ws.Start(QelProgram());
    ASSERT_TRUE(qel.started()) << qel.startError();
    // An answered query shows that the start has got as far as serving, so the files can be read
    // without a race against their creation.
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    // There was no data file to copy when the scheduler started; the one checked next was made by
    // the start itself.
    EXPECT_FALSE(Exists(ws.File("$0001QEL.BAK")));
    EXPECT_TRUE(Exists(ws.File("QEL.DAT")));

    const std::string ini = ws.File("QEL.INI");
    EXPECT_EQ(ProfileString(ini, "VERSION"), "03.01");
    EXPECT_EQ(ProfileString(ini, "LOG FILE"), "QEL.LOG");
    EXPECT_EQ(ProfileString(ini, "SNAPSHOT FILE - LOG"), "QELLOG.SNP");
    EXPECT_EQ(ProfileString(ini, "SNAPSHOT FILE - STATUS"), "QELSTA.SNP");
    EXPECT_EQ(ProfileData(ini, "IND SESS CHECK"), Le32(1));
    EXPECT_EQ(ProfileData(ini, "FILE CHECK"), Le32(1));
    EXPECT_EQ(ProfileData(ini, "CLOCK CHECK"), Le32(1));
    EXPECT_EQ(ProfileData(ini, "LOG SIZE"), Le32(3));
    EXPECT_EQ(ProfileData(ini, "PARMS"), std::vector<uint8_t>{0x07});
    EXPECT_EQ(ProfileData(ini, "PARMS 2"), std::vector<uint8_t>{0x00}) << "NOSX is not written";
    EXPECT_EQ(ProfileData(ini, "RESTART"), std::vector<uint8_t>{0xD4});
    EXPECT_EQ(ProfileData(ini, "BUS DAYS"), std::vector<uint8_t>{0x3E});
    EXPECT_EQ(ProfileData(ini, "FONTDLG"), std::vector<uint8_t>(168, 0));
    const std::vector<uint8_t> coordinates = ProfileData(ini, "CONSOLE COORDINATES");
    // The copy below takes 16 values of 4 bytes, so a size other than 64 has to stop the test
    // first.
    ASSERT_EQ(coordinates.size(), 64u);
    int32_t values[16];
    std::memcpy(values, coordinates.data(), sizeof values);
    // Only the size of the main window is checked among the first four values. The twelve after
    // them belong to the consoles, and -1 marks a console without a stored place.
    EXPECT_EQ(values[2], 650);
    EXPECT_EQ(values[3], 450);
    for (int i = 4; i < 16; ++i) {
        EXPECT_EQ(values[i], -1) << i;
    }

    const qeltest::RunResult end = StopQel(ws, qel);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0);
    const std::vector<std::string> banner = {
        kBanner, "", "QEL for OS/2 Initiated.", "", "Log File Is: QEL.LOG", "", "",
    };
    const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
    // The comparison below takes as many lines as the banner has, so the log must hold at least
    // that many; at least one more is needed for the lines after it.
    ASSERT_GT(texts.size(), banner.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + banner.size()), banner);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sentrex Not Active"), texts.end());
    EXPECT_EQ(texts.back(), "Shutdown Initiated.");
    // NOSX suppresses the box and not the log line, which was found above.
    EXPECT_EQ(end.err.find("Sentrex Not Active"), std::string::npos) << "NOSX: no warning box";

    // The socket goes, the lock file stays, and nobody holds the semaphore any more.
    EXPECT_FALSE(Exists(ws.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT"));
    EXPECT_TRUE(Exists(ws.runtimeDir() + "/SEM32.QEL.MAIN"));
    // The semaphore is looked up from the test process, which must use the runtime directory of
    // the workspace to find the same one.
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    EXPECT_EQ(QueryNamedEventSem(kMainSemName), 0);
}

TEST(QelStart, StartupCopyIsTakenAtStartAndDeletedAtANormalStop) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), DataFileBytes(4)));
    qeltest::Process qel = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    // The copy has to be read while the scheduler runs, because the normal stop deletes it.
    EXPECT_EQ(qeltest::ReadText(ws.File("$0001QEL.BAK")), DataFileBytes(4));
    const qeltest::RunResult end = StopQel(ws, qel);
    EXPECT_TRUE(end.exited && end.exitCode == 0) << end.err;
    EXPECT_FALSE(Exists(ws.File("$0001QEL.BAK")));
}

// The end of the user's session arrives as SIGTERM or SIGHUP: the scheduler stops as the stop
// request stops it, with no question, and leaves what a normal stop leaves.
class QelSessionEnd : public ::testing::TestWithParam<int> {};

// The same traces are checked as after a stop request: exit code 0, no start-up copy, no socket,
// and the shutdown line last in the log.
TEST_P(QelSessionEnd, StopsLikeTheStopRequest) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), DataFileBytes(4)));
    qeltest::Process qel = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    // The copy must be there before the signal, or its absence at the end would prove nothing.
    ASSERT_TRUE(Exists(ws.File("$0001QEL.BAK")));

    qel.Signal(GetParam());
    const qeltest::RunResult end = qel.Wait(30s);
    // A process that does not handle these signals is ended by them, so a true `exited` shows that
    // the scheduler caught the signal and left by its own path.
    ASSERT_TRUE(end.exited) << "signal " << end.signal << " " << end.err;
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_FALSE(Exists(ws.File("$0001QEL.BAK")));
    const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Shutdown Initiated.");
    EXPECT_EQ(end.err.find("QEL Warning"), std::string::npos) << "no Exit question: " << end.err;
    EXPECT_FALSE(Exists(ws.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT"));
}

// The generator names the cases after their signals, so a failing case can be recognised without
// looking up an index.
INSTANTIATE_TEST_SUITE_P(Signals, QelSessionEnd, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

// Both instances share one workspace and so one runtime directory, which is what lets the second
// find the first.
TEST(QelStart, SecondInstanceEndsWithAlreadyActiveAndLeavesTheFirstAlone) {
    qeltest::Workspace ws;
    qeltest::Process first = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << first.Stderr();
    // The first start found no data file, so it has no start-up copy.
    const std::string logBefore = qeltest::ReadText(ws.File("QEL.LOG"));
    const std::string iniBefore = qeltest::ReadText(ws.File("QEL.INI"));

    const qeltest::RunResult second = ws.Run(QelProgram());
    ASSERT_TRUE(second.exited) << second.err;
    // An exit status keeps only the low 8 bits, so -1 arrives as 255.
    EXPECT_EQ(second.exitCode, 255);
    EXPECT_NE(second.err.find("QEL Error: QEL Already Active."), std::string::npos) << second.err;
    EXPECT_EQ(qeltest::ReadText(ws.File("QEL.LOG")), logBefore);
    EXPECT_EQ(qeltest::ReadText(ws.File("QEL.INI")), iniBefore);
    // QEL.DAT exists by now, made by the first start, so a second start that got as far as the
    // copy would have left one.
    EXPECT_FALSE(Exists(ws.File("$0001QEL.BAK")));
    // The second instance must not remove the socket on its way out, since the first is still
    // serving on it.
    EXPECT_TRUE(Exists(ws.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT"));

    const qeltest::RunResult end = StopQel(ws, first);
    EXPECT_TRUE(end.exited && end.exitCode == 0) << end.err;
}

TEST(QelStart, KilledStartLeavesItsCopyAndTheNextStartKeepsIt) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), DataFileBytes(4)));
    {
        qeltest::Process qel = ws.Start(QelProgram());
        ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
        // A killed process runs no clean-up, so both its start-up copy and its socket file stay
        // behind.
        const qeltest::RunResult killed = qel.Kill();
        EXPECT_TRUE(killed.signaled);
    }
    EXPECT_EQ(qeltest::ReadText(ws.File("$0001QEL.BAK")), DataFileBytes(4));
    // The new data file is 4 bytes longer than the copy, so a start that overwrote the copy would
    // be noticed.
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), DataFileBytes(8)));

    qeltest::Process next = ws.Start(QelProgram());
    // The killed start left its socket file; wait for the second banner's last line instead.
    ASSERT_TRUE(qeltest::WaitUntil([&] { return CountOf(qeltest::ReadText(ws.File("QEL.LOG")), "Sentrex Not Active") == 2; },
                                   30s))
        << next.Stderr();
    // The bytes are still those from before the kill, which keeps the last state known from before
    // the broken run.
    EXPECT_EQ(qeltest::ReadText(ws.File("$0001QEL.BAK")), DataFileBytes(4));
    const qeltest::RunResult end = StopQel(ws, next);
    EXPECT_TRUE(end.exited && end.exitCode == 0) << end.err;
}

// One row of the option table: the words given to the scheduler and the three effects that can be
// observed from outside.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    bool help;            // help panel 1103 shown
    bool sentrexWarning;  // the "Sentrex Not Active" warning box shown
    bool intl;            // log stamps in the international form
};

// GoogleTest finds this overload by its argument type and prints the case name instead of the raw
// bytes of the structure.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class QelOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(QelOptions, AreWholeWordsInAnyCase) {
    const OptionCase& c = GetParam();
    qeltest::Workspace ws;
    qeltest::Process qel = ws.Start(QelProgram(c.args));
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    // Standard error is examined after the end of the process, when whatever was shown during the
    // start is in it.
    const qeltest::RunResult end = StopQel(ws, qel);
    ASSERT_TRUE(end.exited && end.exitCode == 0) << end.err;
    // Comparing with the flag checks both directions: the panel must appear when it is expected
    // and must be absent otherwise.
    EXPECT_EQ(end.err.find("QEL Help: panel 1103") != std::string::npos, c.help) << end.err;
    EXPECT_EQ(end.err.find("QEL Warning: Sentrex Not Active") != std::string::npos, c.sentrexWarning) << end.err;
    const std::vector<std::string> stamps = qelstart::LogStamps(ws.File("QEL.LOG"));
    ASSERT_FALSE(stamps.empty());
    // MM/DD HH:MM:SS or DD.MM HH.MM.SS
    EXPECT_EQ(stamps[0][2], c.intl ? '.' : '/') << stamps[0];
    EXPECT_EQ(stamps[0][8], c.intl ? '.' : ':') << stamps[0];
    // The options hold for one run: none of them may leave a trace in the stored flags.
    EXPECT_EQ(ProfileData(ws.File("QEL.INI"), "PARMS 2"), std::vector<uint8_t>{0x00});
}

// MINIMUM begins with the valid word MIN and must still be taken as unknown, and an unknown word
// must not keep the INTL after it from working.
INSTANTIATE_TEST_SUITE_P(
    Table, QelOptions,
    testing::Values(OptionCase{"Nosx", {"NOSX"}, false, false, false},
                    OptionCase{"LowerCaseIntl", {"nosx", "intl"}, false, false, true},
                    OptionCase{"MixedCase", {"NoSx", "min", "norestart", "NOREQUEUE"}, false, false, false},
                    OptionCase{"NoOptions", {}, false, true, false},
                    OptionCase{"LongerWordIsUnknown", {"NOSX", "MINIMUM"}, true, false, false},
                    OptionCase{"UnknownWordDoesNotStopTheStart", {"NOSX", "unknown", "INTL"}, true, false, true}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// A log file that cannot be opened ends the start with -3 and its report: a directory of that
// name (RC 5), a file in a directory that does not exist (RC 3).
TEST(QelStart, LogFileThatCannotBeOpenedEndsTheStartWithItsReport) {
    struct Case {
        const char* logFile;
        bool directory;
        const char* report;
    };
    // The expected text stops before the line number, which changes whenever the source does.
    const Case cases[] = {
        {"logs", true, "QEL Error: Error Opening Log File. RC: 5 (QEL line: "},
        {"missing/QEL.LOG", false, "QEL Error: Error Opening Log File. RC: 3 (QEL line: "},
    };
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        if (c.directory) {
            ASSERT_EQ(mkdir(ws.File(c.logFile).c_str(), 0700), 0);
        }
        qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}, {"LOG FILE", c.logFile, {}}});
        // The program is expected to end by itself, so it is run to its end without a stop
        // request.
        const qeltest::RunResult end = ws.Run(QelProgram());
        ASSERT_TRUE(end.exited) << c.logFile << end.err;
        // Only the low 8 bits of the exit code survive, so -3 arrives as 256 - 3 = 253.
        EXPECT_EQ(end.exitCode, 253) << c.logFile;
        EXPECT_NE(end.err.find(c.report), std::string::npos) << end.err;
        // A valid name that cannot be opened ends the start; the fallback to QEL.LOG is for
        // refused names.
        EXPECT_FALSE(Exists(ws.File("QEL.LOG"))) << c.logFile;
        EXPECT_FALSE(Exists(ws.File("missing"))) << "the start makes no directory";
    }
}

// LOG FILE naming no valid file name, or one of the scheduler's own files by name or through
// another path to it: the start refuses it, logs into QEL.LOG and warns, the profile keeps the
// name, and the data file and the start-up copy keep their bytes (the log is set to be
// truncated at start, which would empty them).
struct RefusedLogFileCase {
    // The placeholders in angle brackets are replaced inside the test, because the absolute path
    // is known only once the workspace exists.
    const char* name;
    const char* logFile;     // "<abs>": the absolute path of QEL.DAT; "<long>": 258 characters
    const char* link;        // when set, a symbolic link of this name to QEL.DAT is made first
    bool dataFileThere;      // QEL.DAT exists before the start (a valid file with one record)
};

void PrintTo(const RefusedLogFileCase& c, std::ostream* os) { *os << c.name; }

class QelRefusedLogFile : public testing::TestWithParam<RefusedLogFileCase> {};

// The order of the checks matters: the data file and its copy are looked at while the scheduler
// runs, the warning and the log after the stop, and the data file once more at the end.
TEST_P(QelRefusedLogFile, FallsBackToQelLogAndLeavesTheFilesAlone) {
    const RefusedLogFileCase& c = GetParam();
    qeltest::Workspace ws;
    const std::string data = DataFileBytes(100);
    if (c.dataFileThere) {
        ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), data));
    }
    if (c.link != nullptr) {
        // The relative target is resolved from the directory of the link, so it names the QEL.DAT
        // of the same workspace.
        ASSERT_EQ(symlink("QEL.DAT", ws.File(c.link).c_str()), 0);
    }
    std::string logFile = c.logFile;
    if (logFile == "<abs>") logFile = ws.File("QEL.DAT");
    if (logFile == "<long>") logFile = std::string(258, 'L');
    // 0x0F has the bit 0x08 on top of the default 0x07, which makes the start truncate its log. A
    // name that slipped through would therefore empty the file it points to.
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}, {"LOG FILE", logFile, {}}, {"PARMS", "", {0x0F}}});
    qeltest::Process qel = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    // Without a data file beforehand there are no known bytes, so the file the start has made is
    // read now and compared again after the stop.
    const std::string expectedData = c.dataFileThere ? data : qeltest::ReadText(ws.File("QEL.DAT"));
    if (c.dataFileThere) {
        EXPECT_EQ(qeltest::ReadText(ws.File("$0001QEL.BAK")), data);
    } else {
        EXPECT_EQ(expectedData.size(), sizeof(DataFileHeader)) << "a new data file holds its header only";
    }
    const qeltest::RunResult end = StopQel(ws, qel);
    ASSERT_TRUE(end.exited && end.exitCode == 0) << end.err;
    const std::string warning = "Illegal File Name found in QEL.INI. QEL.LOG opened for Log File.";
    EXPECT_NE(end.err.find("QEL Warning: " + warning), std::string::npos) << end.err;
    const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
    // Index 5 is read below, so at least six lines are needed.
    ASSERT_GE(texts.size(), 6u);
    // The warning is written before the banner and moves it down by one: the log file line, at
    // index 4 in a plain start, is at index 5 here.
    EXPECT_EQ(texts[0], warning);
    EXPECT_EQ(texts[1], kBanner);
    EXPECT_EQ(texts[5], "Log File Is: QEL.LOG");
    EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), expectedData);
    EXPECT_EQ(ProfileString(ws.File("QEL.INI"), "LOG FILE"), logFile) << "the profile keeps the name";
    // When the refused name is QEL.INI itself, a banner inside the profile would show that it had
    // been used as the log.
    EXPECT_EQ(qeltest::ReadText(ws.File("QEL.INI")).find(kBanner), std::string::npos);
}

// The same data file is reached by its plain name, by ./, by its absolute path and through a link,
// so a comparison of the names alone would not pass these cases.
INSTANTIATE_TEST_SUITE_P(
    Table, QelRefusedLogFile,
    testing::Values(RefusedLogFileCase{"NoValidName", "<long>", nullptr, false},
                    RefusedLogFileCase{"DataFile", "QEL.DAT", nullptr, true},
                    RefusedLogFileCase{"DataFileNotMadeYet", "QEL.DAT", nullptr, false},
                    RefusedLogFileCase{"DataFileByAnotherPath", "./QEL.DAT", nullptr, true},
                    RefusedLogFileCase{"DataFileByItsAbsolutePath", "<abs>", nullptr, true},
                    RefusedLogFileCase{"DataFileThroughALink", "data.log", "data.log", true},
                    RefusedLogFileCase{"Profile", "QEL.INI", nullptr, true},
                    RefusedLogFileCase{"StartupCopy", "$0001QEL.BAK", nullptr, true}),
    [](const testing::TestParamInfo<RefusedLogFileCase>& info) { return std::string(info.param.name); });

// The removal goes by the exact form of the name, so files that match it are set beside near
// misses that must survive.
TEST(QelStart, TemporaryProfileFilesACrashLeftAreRemovedAtTheNextStart) {
    qeltest::Workspace ws;
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}});
    // Left a minute ago by a writer that died between making its temporary file and renaming it;
    // the other names are no temporary file of QEL.INI.
    for (const char* name : {".QEL.INI.a1B2c3", ".QEL.INI.Zz9Yy8"}) {
        ASSERT_TRUE(qeltest::WriteText(ws.File(name), "[QEL]\nVERSION=string:03"));
        // Both the access and the modification time go back by 60 seconds. This has to follow the
        // write, which would set the modification time to now again.
        const timespec then[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, ws.File(name).c_str(), then, 0), 0);
    }
    // Each name misses the form in one way: a suffix of three characters, one of seven, no leading
    // dot, and the temporary form of another file.
    const std::vector<std::string> others = {".QEL.INI.old", ".QEL.INI.a1B2c3d", "QEL.INI.a1B2c3", ".QEL.DAT.a1B2c3"};
    for (const std::string& name : others) {
        ASSERT_TRUE(qeltest::WriteText(ws.File(name), "other"));
    }
    qeltest::Process qel = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    EXPECT_FALSE(Exists(ws.File(".QEL.INI.a1B2c3")));
    EXPECT_FALSE(Exists(ws.File(".QEL.INI.Zz9Yy8")));
    for (const std::string& name : others) {
        EXPECT_EQ(qeltest::ReadText(ws.File(name)), "other") << name;
    }
    const qeltest::RunResult end = StopQel(ws, qel);
    ASSERT_TRUE(end.exited && end.exitCode == 0) << end.err;
    // The leftovers carry the version 03, so reading 03.01 shows that the profile kept its own
    // contents.
    EXPECT_EQ(ProfileString(ws.File("QEL.INI"), "VERSION"), "03.01");
}

// A data file that cannot be opened ends the start with -7 and its report, shown and logged:
// a directory of that name (RC 5), a file another process holds open denying writes (RC 32).
TEST(QelStart, DataFileThatCannotBeOpenedEndsTheStartWithMinus7) {
    struct Case {
        const char* name;
        bool heldByAnother;
        const char* report;
    };
    const Case cases[] = {
        {"directory", false, "Error Opening Data File. RC: 5 (QEL line: "},
        {"held by another process", true, "Error Opening Data File. RC: 32 (QEL line: "},
    };
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        // The holder is declared outside the branch so that it keeps the file open for the whole
        // case, not just until the branch ends.
        qeltest::Process holder;
        if (c.heldByAnother) {
            ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), DataFileBytes(16)));
            holder = ws.Start({LOCK_HOLDER_PATH, {ws.File("QEL.DAT"), ws.File("held"), "deny-write"}});
            // The holder makes the file `held` as its signal; starting the scheduler sooner could
            // let it open the data file first.
            ASSERT_TRUE(qeltest::WaitForFile(ws.File("held"), 20s)) << holder.Stdout();
        } else {
            ASSERT_EQ(mkdir(ws.File("QEL.DAT").c_str(), 0700), 0);
        }
        const qeltest::RunResult end = ws.Run(QelProgram());
        ASSERT_TRUE(end.exited) << c.name << end.err;
        // -7 arrives as 256 - 7 = 249.
        EXPECT_EQ(end.exitCode, 249) << c.name;
        EXPECT_NE(end.err.find(std::string("QEL Error: ") + c.report), std::string::npos) << end.err;
        const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
        ASSERT_FALSE(texts.empty()) << c.name;
        // rfind with position 0 can match only at the beginning, so this tests that the last log
        // line starts with the report. The log is open before the data file is, which is why the
        // report can be found there.
        EXPECT_EQ(texts.back().rfind(c.report, 0), 0u) << texts.back();
        if (c.heldByAnother) {
            EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), DataFileBytes(16)) << "the held file is left as it was";
        }
    }
}

// The flags byte for the profile and whether a line already in the log must survive the start.
struct TruncateCase {
    const char* name;
    uint8_t parms;
    bool oldLinesKept;
};

void PrintTo(const TruncateCase& c, std::ostream* os) { *os << c.name; }

class QelTruncateLog : public testing::TestWithParam<TruncateCase> {};

TEST_P(QelTruncateLog, ReplacesOrAppendsTheLogAtStart) {
    const TruncateCase& c = GetParam();
    qeltest::Workspace ws;
    // The stamp and its blank take 15 characters, which LogTexts cuts off, leaving exactly "an
    // older line".
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.LOG"), "12/01 10:00:00 an older line\r\n"));
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}, {"PARMS", "", {c.parms}}});
    qeltest::Process qel = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    const qeltest::RunResult end = StopQel(ws, qel);
    ASSERT_TRUE(end.exited && end.exitCode == 0) << end.err;
    const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0] == "an older line", c.oldLinesKept) << texts[0];
    // The banner follows the kept line when the log is appended to and is the first line when it
    // is replaced.
    EXPECT_EQ(texts[c.oldLinesKept ? 1 : 0], kBanner);
}

// The two values differ in the bit 0x08 alone, so the different outcome can be put down to that
// bit.
INSTANTIATE_TEST_SUITE_P(Table, QelTruncateLog,
                         testing::Values(TruncateCase{"Append", 0x07, true}, TruncateCase{"Truncate", 0x0F, false}),
                         [](const testing::TestParamInfo<TruncateCase>& info) { return std::string(info.param.name); });

TEST(QelStart, RuntimeDirectoryOpenToOthersEndsTheStartWithMinus2) {
    qeltest::Workspace ws;
    // Mode 0755 lets the group and others into the directory; the start insists on a private one
    // and gives up at its semaphore.
    ASSERT_EQ(chmod(ws.runtimeDir().c_str(), 0755), 0);
    const qeltest::RunResult end = ws.Run(QelProgram());
    ASSERT_TRUE(end.exited) << end.err;
    // -2 arrives as 256 - 2 = 254.
    EXPECT_EQ(end.exitCode, 254);
    EXPECT_NE(end.err.find("QEL Error: Error Creating Semaphore. RC: "), std::string::npos) << end.err;
    // The semaphore comes before the log file, so this failure is reported on standard error and
    // leaves no log.
    EXPECT_FALSE(Exists(ws.File("QEL.LOG")));
}

TEST(QelStart, InputQueueThatCannotBeCreatedEndsTheStartWithMinus8) {
    qeltest::Workspace ws;
    // A socket path longer than the kernel allows cannot be bound; lock files have no such limit.
    const std::string longRuntime = ws.root() + "/" + std::string(100, 'r');
    // The mode has to be 0700, or the start would end earlier, at the semaphore, with -2.
    ASSERT_EQ(mkdir(longRuntime.c_str(), 0700), 0);
    qeltest::Program program = QelProgram();
    // The variable points the start at the long directory in place of the runtime directory of the
    // workspace.
    program.env.push_back({"QEL_RUNTIME_DIR", longRuntime});
    const qeltest::RunResult end = ws.Run(program);
    ASSERT_TRUE(end.exited) << end.err;
    // -8 arrives as 256 - 8 = 248.
    EXPECT_EQ(end.exitCode, 248);
    const std::string report = "Error creating QEL input queue. RC: ";
    EXPECT_NE(end.err.find("QEL Error: " + report), std::string::npos) << end.err;
    // The log is open by the time the queue is created, so the report must be its last line as
    // well as being shown.
    const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind(report, 0), 0u) << texts.back();
}

namespace {

// qel whose writes to QEL.DAT fail as on a full disk, by the preloaded data-file fault.
qeltest::Program QelOnAFullDisk(const qeltest::Workspace& ws) {
    EXPECT_TRUE(qeltest::WriteText(ws.File("fault"), "fail"));
    qeltest::Program program = QelProgram();
    program.env.push_back({"LD_PRELOAD", qeltest::kDataFileFaultLibrary});
    program.env.push_back({qeltest::kDataFileFaultVariable, ws.File("fault")});
    // The preloaded library comes before a sanitizer's runtime, which must then not insist on
    // being first.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    const std::string before = sanitizer != nullptr && *sanitizer != '\0' ? std::string(sanitizer) + ":" : "";
    program.env.push_back({"ASAN_OPTIONS", before + "verify_asan_link_order=0"});
    return program;
}

}  // namespace

// A data file whose header cannot be written ends the start with -7 and says why, and leaves
// nothing a later start would refuse: a file it made is gone, an empty one stays empty. The
// next start, with room on the disk, makes a new data file.
TEST(QelStart, DataFileWhoseHeaderCannotBeWrittenIsNotLeftBehind) {
    for (const bool emptyFileThere : {false, true}) {
        SCOPED_TRACE(emptyFileThere ? "an empty QEL.DAT" : "no QEL.DAT");
        qeltest::Workspace ws;
        if (emptyFileThere) {
            ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), ""));
        }
        const qeltest::RunResult failed = ws.Run(QelOnAFullDisk(ws));
        ASSERT_TRUE(failed.exited) << failed.err;
        EXPECT_EQ(failed.exitCode, 249);
        const std::string why = std::string("Data file QEL.DAT could not be written (RC: 112, disk full): ") +
                                (emptyFileThere ? "it is left empty" : "the new file was removed") +
                                ", and the start ends.";
        EXPECT_NE(failed.err.find("QEL Error: " + why), std::string::npos) << failed.err;
        const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), why);
        EXPECT_EQ(Exists(ws.File("QEL.DAT")), emptyFileThere);
        EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), "");

        qeltest::Process next = ws.Start(QelProgram());
        ASSERT_TRUE(WaitUntilServing(ws)) << next.Stderr();
        EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), qelstart::CurrentHeaderBytes());
        const qeltest::RunResult end = StopQel(ws, next);
        EXPECT_TRUE(end.exited && end.exitCode == 0) << end.err;
    }
}

// A data file shorter than its header: empty, it holds nothing and starts as a new one; with
// bytes in it, it is damaged and refused with its size (and left as it is), unless it is a
// version 2 file, whose 20-byte header says so.
TEST(QelStart, DataFileShorterThanItsHeaderIsNewWhenEmptyElseRefused) {
    const std::string v3 = qelstart::CurrentHeaderBytes();
    const std::string v2 = qelstart::Version2HeaderBytes();
    struct Case {
        const char* name;
        std::string bytes;
        const char* box;   // nullptr: it starts
    };
    const Case cases[] = {
        {"empty", "", nullptr},
        {"5 bytes", std::string("QEL\0\0", 5),
         "QEL Error: Data file QEL.DAT is damaged: it holds 5 bytes, fewer than its 24-byte header. Put back a copy "
         "you trust, or move it away to start with a new data file; qelreorg rebuilds only a file whose header "
         "is whole."},
        {"a header cut at 23 bytes", v3.substr(0, 23), "QEL Error: Data file QEL.DAT is damaged: it holds 23 bytes,"},
        {"20 bytes, not version 2's", v3.substr(0, 20), "QEL Error: Data file QEL.DAT is damaged: it holds 20 bytes,"},
        {"version 2's header", v2, "QEL Warning: This is an QEL for OS/2 Version 2 data file. Please migrate it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qeltest::Workspace ws;
        ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), c.bytes));
        if (c.box == nullptr) {
            qeltest::Process qel = ws.Start(QelProgram());
            ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
            EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), v3);
            const qeltest::RunResult end = StopQel(ws, qel);
            EXPECT_TRUE(end.exited && end.exitCode == 0) << end.err;
            const std::vector<std::string> texts = LogTexts(ws.File("QEL.LOG"));
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Data file QEL.DAT is empty: it becomes a new data file."),
                      texts.end());
            continue;
        }
        const qeltest::RunResult end = ws.Run(QelProgram());
        ASSERT_TRUE(end.exited) << end.err;
        EXPECT_EQ(end.exitCode, 246);
        EXPECT_NE(end.err.find(c.box), std::string::npos) << end.err;
        EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), c.bytes);
    }
}

// Without a display (no X, no Wayland) and no platform asked for, qel runs on the offscreen
// platform and says so once; a platform asked for is taken as it is, without the line.
TEST(QelStart, WithoutADisplayStartsOffscreenAndSaysSo) {
    const std::string line = "No display found: starting qel on Qt's offscreen platform (no windows are shown).";
    for (const bool platformGiven : {false, true}) {
        SCOPED_TRACE(platformGiven ? "QT_QPA_PLATFORM=offscreen" : "nothing set");
        qeltest::Workspace ws;
        qeltest::Program program = QelProgram();
        program.env.clear();
        if (platformGiven) {
            program.env.push_back({"QT_QPA_PLATFORM", "offscreen"});
        }
        program.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        if (!platformGiven) {
            program.unset.push_back("QT_QPA_PLATFORM");
        }
        qeltest::Process qel = ws.Start(program);
        ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
        const qeltest::RunResult end = StopQel(ws, qel);
        ASSERT_TRUE(end.exited) << end.err;
        EXPECT_EQ(end.exitCode, 0) << end.err;
        EXPECT_EQ(CountOf(end.err, line + "\n"), platformGiven ? 0u : 1u) << end.err;
    }
}

// A second qel in the same directory, though with a runtime directory of its own (so the
// single-instance semaphore does not meet the first), is refused before it touches anything:
// the first one's data file, start-up copy, profile and log keep their bytes, no file is added,
// and the first serves on and stops normally.
TEST(QelStart, SecondSchedulerInTheSameDirectoryIsRefusedAndLeavesTheFirstAlone) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), DataFileBytes(4)));
    qeltest::Process first = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << first.Stderr();
    const auto contents = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& item : std::filesystem::directory_iterator(ws.dir())) {
            files.emplace_back(item.path().filename().string(), qeltest::ReadText(item.path().string()));
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = contents();
    ASSERT_TRUE(Exists(ws.File("$0001QEL.BAK")));

    const std::string otherRuntime = ws.root() + "/other-run";
    ASSERT_EQ(mkdir(otherRuntime.c_str(), 0700), 0);
    qeltest::Program second = QelProgram();
    second.env.push_back({"QEL_RUNTIME_DIR", otherRuntime});
    const qeltest::RunResult refused = ws.Run(second);
    ASSERT_TRUE(refused.exited) << refused.err;
    EXPECT_EQ(refused.exitCode, 255);
    char cwd[4096];
    ASSERT_NE(realpath(ws.dir().c_str(), cwd), nullptr);
    EXPECT_NE(refused.err.find(std::string("QEL Error: Another scheduler uses this directory (") + cwd +
                               "): only one qel can run in a directory."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Error Opening Log File"), std::string::npos) << refused.err;
    EXPECT_EQ(contents(), before);

    const qeltest::RunResult end = StopQel(ws, first);
    EXPECT_TRUE(end.exited && end.exitCode == 0) << end.err;
    EXPECT_FALSE(Exists(ws.File("$0001QEL.BAK")));
    EXPECT_EQ(LogTexts(ws.File("QEL.LOG")).back(), "Shutdown Initiated.");
}
