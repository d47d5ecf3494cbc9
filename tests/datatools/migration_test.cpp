// qelmig run as a real program on version 2 files written by the tests' own writers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>

#include "datatools/common/dir_snapshot.h"
#include "resources/string_table.h"
#include "tests/datatools/fixtures.h"
#include "tests/datatools/tool_runner.h"
#include "tests/support/test_kit.h"

namespace datatools_test {
namespace {

// Version 2 records have no description, so the same text is expected in migrated tasks and
// events. Its 29 characters leave the rest of the 100-byte field 0.
const char* const kDescription = "Migrated from QEL Version 2.0";

// The expected version 3 records, put together from the record tables.
Bytes ExpectedTask(const V2Task& t, const Bytes& v2) {
    // Text fields are copied as byte ranges from the version 2 image, so bytes after a terminator
    // count in the comparison too. Numbers are written afresh from t, at their version 3 offsets.
    Image i(984);
    i.raw(0, Bytes(v2.begin(), v2.begin() + 4));            // id
    i.raw(4, Bytes(v2.begin() + 4, v2.begin() + 17));       // name, 13 bytes as stored
    i.text(17, kDescription);
    // Three fields of 260 bytes each, 780 in all, move as one block. They shift by 100, from 17 to
    // 117, because the description now stands between the name and the program.
    i.raw(117, Bytes(v2.begin() + 17, v2.begin() + 797));   // program, parameters, directory
    i.u8(897, static_cast<uint8_t>(t.runOption)).i32(900, t.maxConcurrent).i32(904, 1);
    i.raw(908, t.calendar);
    for (int k = 0; k < 3; ++k) i.i32(924 + 4 * k, t.earliest[k]);
    for (int k = 0; k < 3; ++k) i.i32(936 + 4 * k, t.latest[k]);
    // Version 2 stores an hour and a minute; version 3 has a third value after each pair, at 956
    // and 968, which must be 0.
    i.i32(948, t.earliestHour).i32(952, t.earliestMinute).i32(956, 0);
    i.i32(960, t.latestHour).i32(964, t.latestMinute).i32(968, 0);
    i.u8(972, static_cast<uint8_t>(t.sessionType)).i16(974, t.links).i32(976, 1).i32(980, 8);
    return i.bytes;
}

// The queue has no version 2 source, so all its bytes are constants. With the month, day, year
// order of the task dates, it spans 1/1/1993 to 12/31/2037, and 0:00:00 to 23:59:59. Bytes not set
// here must be 0.
Bytes ExpectedDefaultQueue() {
    Image i(200);
    i.i32(0, 1).text(4, "Default").text(17, "Created During QEL 2.0 -> 3.0 Migration").i32(120, 0).i32(124, 1);
    i.raw(128, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0xFF, 0x0F});
    i.i32(144, 1).i32(148, 1).i32(152, 1993).i32(156, 12).i32(160, 31).i32(164, 2037);
    i.i32(168, 0).i32(172, 0).i32(176, 0).i32(180, 23).i32(184, 59).i32(188, 59);
    i.u8(192, 'R').i32(196, 0);
    return i.bytes;
}

// The type is the version 3 one, which the caller gives: the tests expect 616 to become 602, 617
// to become 603, and the unknown 999 to become 606. The default snapshot of 286 zero bytes stands
// for a watched file that does not exist.
Bytes ExpectedEvent(const Bytes& v2, int16_t type, const Bytes& snapshot = Bytes(286, 0)) {
    Image i(720);
    i.raw(0, Bytes(v2.begin(), v2.begin() + 17));            // id, name
    i.i16(18, type).text(20, kDescription);
    i.raw(120, Bytes(v2.begin() + 20, v2.begin() + 280));    // file name
    // The snapshot fills 380 to 665, so the byte at 666 follows it directly. Both values after it
    // are expected even when the file is missing and the snapshot is all zeros.
    if (type == 602) i.raw(380, snapshot).u8(666, 0x07).i16(668, 620);
    // Task id, low and high are carried over as 12 raw bytes for this type alone. For type 606
    // they must stay 0 even if the version 2 record holds something there.
    if (type == 603) i.raw(672, Bytes(v2.begin() + 280, v2.begin() + 292));
    i.i32(716, 1);
    return i.bytes;
}

// The two ids keep their places; the record grows from 8 to 12 bytes, with 0 and 1 at offsets 8
// and 9 and zeros after them.
Bytes ExpectedLink(int32_t task, int32_t event) { return Image(12).i32(0, task).i32(4, event).u8(8, 0).u8(9, 1).bytes; }

// The messages of QELMIG.LOG without their time stamps and trailing blanks; every line must be
// exactly 132 bytes with its stamp and CR LF.
std::vector<std::string> LogMessages(const std::string& path) {
    Bytes log = ReadFileBytes(path);
    std::string text(log.begin(), log.end());
    std::vector<std::string> messages;
    const std::regex stamp(R"(^\d\d/\d\d \d\d:\d\d:\d\d $)");
    // Lines are cut by length and not at line ends: 15 bytes of stamp, 115 of message and 2 of CR
    // LF make 132. One line of a wrong length therefore shifts all later ones and fails their
    // checks as well.
    for (size_t at = 0; at < text.size(); at += 132) {
        std::string line = text.substr(at, 132);
        EXPECT_EQ(line.size(), 132u) << "line " << messages.size();
        EXPECT_EQ(line.substr(130), "\r\n");
        EXPECT_TRUE(std::regex_match(line.substr(0, 15), stamp)) << line;
        std::string message = line.substr(15, 115);
        // For a message of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // the whole text is erased. That is how the empty strings in the expected lists come
        // about.
        message.erase(message.find_last_not_of(' ') + 1);
        messages.push_back(message);
    }
    return messages;
}

TEST(Migration, ConvertsEveryKindToExactVersion3Bytes) {
    qeltest::Workspace ws;
    // Must exist before the tool runs, because the migrated event holds a snapshot of it. Its 11
    // bytes are checked again below as the size in that snapshot.
    WriteFileBytes(ws.File("watched.txt"), Bytes(11, 'x'));

    // The name fills its 32 bytes exactly, so there is no blank to mark its end and the log must
    // still show it whole.
    const Bytes holiday = Holiday("01/01/0000", "A holiday name of 32 characters!", "MON");
    const Bytes missingFile = V2Event(1, "NOFILE", 616, "no-such-file.txt");
    const Bytes watched = V2Event(2, "WATCHED", 616, "watched.txt");
    // The low bound is negative to show that the sign survives the move.
    const Bytes ended = V2Event(3, "ENDED", 617, "", 7, -2, 4);
    // An event of an unknown type with leftovers in all its fields: the file name is expected in
    // the output, while the three nines are dropped.
    const Bytes other = V2Event(4, "OTHER", 999, "leftover.txt", 9, 9, 9);
    V2Task first;
    first.id = 7;
    first.name = "ABCDEFGHIJKLM";  // 13 characters, no terminator in the field
    first.program = "/usr/bin/backup";
    first.parameters = "--all \"two words\"";
    first.workingDirectory = "/var/tmp";
    first.runOption = 'S';
    first.maxConcurrent = 3;
    first.calendar = {0xFF, 0x3F, 0xAA, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0xF0, 0x4F, 0x01, 0, 0};
    // 22:30 to 02:15 crosses midnight, so the latest hour is smaller than the earliest. The values
    // must come through unchanged, neither swapped nor refused.
    first.earliestHour = 22;
    first.earliestMinute = 30;
    first.latestHour = 2;
    first.latestMinute = 15;
    first.sessionType = 'W';
    first.links = 1;
    V2Task second;
    second.id = 8;
    second.name = "SECOND";
    const Bytes firstBytes = V2TaskBytes(first);
    const Bytes secondBytes = V2TaskBytes(second);

    Bytes v2 = V2Header();
    Append(v2, V2Record('H', holiday));
    // Free records, here of 10 bytes and later of 0, must be stepped over by their own length.
    // They leave no trace in the output or in the log.
    Append(v2, V2Free(10, 10));
    for (const Bytes* e : {&missingFile, &watched, &ended, &other}) Append(v2, V2Record('E', *e));
    Append(v2, V2Record('T', firstBytes));
    Append(v2, V2Record('L', V2Link(7, 3)));
    Append(v2, V2Free(0, 0));
    Append(v2, V2Record('T', secondBytes));
    WriteFileBytes(ws.File("QEL.DAT"), v2);

    ToolRun run = RunTool(ws, qeltest::BinPath("qelmig"));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.output;

    // Taken after the run with the tools' own function, so watched.txt must not be touched in
    // between. The size check below ties the snapshot to a known number instead of resting on that
    // function alone.
    const FILEFINDBUF3 snapshot = qeltools::SnapshotOfFile(ws.dir(), "watched.txt", 12);
    const Bytes snapshotBytes(snapshot.bytes, snapshot.bytes + FILEFINDBUF3::kSize);
    EXPECT_EQ(snapshot.u32(FILEFINDBUF3::kFileSize), 11u);

    Bytes expected = V3Header();
    Append(expected, V3Record('H', holiday));
    Append(expected, V3Record('E', ExpectedEvent(missingFile, 602)));
    Append(expected, V3Record('E', ExpectedEvent(watched, 602, snapshotBytes)));
    Append(expected, V3Record('E', ExpectedEvent(ended, 603)));
    Append(expected, V3Record('E', ExpectedEvent(other, 606)));
    // The default queue comes right before the first task, not after the header, and the second
    // task brings no other. Otherwise the records keep their version 2 order.
    Append(expected, V3Record('Q', ExpectedDefaultQueue()));
    Append(expected, V3Record('T', ExpectedTask(first, firstBytes)));
    Append(expected, V3Record('L', ExpectedLink(7, 3)));
    Append(expected, V3Record('T', ExpectedTask(second, secondBytes)));
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.D3T")), expected);
    // That the result loads in the scheduler is checked once the scheduler loads data files.

    const std::vector<std::string> want = {
        "QEL Data File Migration Begining.",
        "QEL Version 2.0 Data File Opened.",
        "QEL Version 3.0 Data File Opened.",
        "QEL Version 3.0 Data File Header Record Written.",
        "Found Holiday: A holiday name of 32 characters!, Date: 01/01/0000",
        "     Migrated!",
        "Found Event: NOFILE, ID: 1",
        "     Migrated!",
        "Found Event: WATCHED, ID: 2",
        "     Migrated!",
        "Found Event: ENDED, ID: 3",
        "     Migrated!",
        "Found Event: OTHER, ID: 4",
        "     Migrated!",
        "     Default Job Queue Created.",
        "Found Task: ABCDEFGHIJKLM, ID: 7",
        "     Migrated!",
        "Found Task/Event Link: Task: 7, Event: 3",
        "     Migrated!",
        "Found Task: SECOND, ID: 8",
        "     Migrated!",
        "",
        "2 Tasks Migrated.",
        "4 Events Migrated.",
        "1 Task/Event Links Migrated.",
        "1 Holidays Migrated.",
        "",
        "QEL Data File Migration Completed",
        "",
    };
    // The whole log is compared, so order and blank lines count. The default job queue has a line
    // of its own but no total at the end, as it was not found in the old file.
    EXPECT_EQ(LogMessages(ws.File("QELMIG.LOG")), want);
}

// The link names a task and an event that the file does not hold. It is copied all the same, so
// the migration does not check links against other records.
TEST(Migration, FileWithoutTasksGetsNoDefaultJobQueue) {
    qeltest::Workspace ws;
    const Bytes holiday = Holiday("12/25/0000", "Christmas", "FRI");
    Bytes v2 = V2Header();
    Append(v2, V2Record('H', holiday));
    Append(v2, V2Record('L', V2Link(5, 6)));
    WriteFileBytes(ws.File("QEL.DAT"), v2);

    ToolRun run = RunTool(ws, qeltest::BinPath("qelmig"));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    Bytes expected = V3Header();
    Append(expected, V3Record('H', holiday));
    Append(expected, V3Record('L', ExpectedLink(5, 6)));
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.D3T")), expected);
}

// A QEL.DAT whose journal holds a change the scheduler has not put back is left alone.
TEST(Migration, RefusesAFileWhoseJournalHoldsAnUnfinishedChange) {
    qeltest::Workspace ws;
    Bytes v2 = V2Header();
    Append(v2, V2Record('H', Holiday("12/25/0000", "Christmas", "FRI")));
    WriteFileBytes(ws.File("QEL.DAT"), v2);
    // Written after QEL.DAT because the journal names that file by its inode; a delta of 0 makes
    // it match.
    WriteFileBytes(ws.File("QEL.JNL"), UnfinishedJournal(ws.File("QEL.DAT"), 0));
    ToolRun run = RunTool(ws, qeltest::BinPath("qelmig"));
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    bool said = false;
    // rfind with position 0 tests for a prefix, so the text after the first sentence is left open.
    for (const std::string& line : LogMessages(ws.File("QELMIG.LOG")))
        said = said || line.rfind("QEL.JNL holds a change to QEL.DAT that was cut short.", 0) == 0;
    EXPECT_TRUE(said);
    // The refusal has to come before the output is created, or a later run would stop at an
    // existing QEL.D3T.
    EXPECT_NE(access(ws.File("QEL.D3T").c_str(), F_OK), 0);
}

// Exit codes as Linux delivers them: the low 8 bits.
constexpr int kExitMinus7 = 249;
// 256 - 10 = 246, as -7 gives 249.
constexpr int kExitMinus10 = 246;

TEST(Migration, RefusesHeadersWithOtherLengths) {
    struct Case {
        const char* what;
        Bytes header;
    };
    const Bytes good = V2Header();
    // The first six cases change one length each and leave the others good, so a check that skips
    // one field fails under that field's name. The short header ends after 12 of its 20 bytes.
    const Case cases[] = {
        {"prefix", V2Header(8)},
        {"event", V2Header(4, 720)},
        {"task", V2Header(4, 292, 984)},
        {"link", V2Header(4, 292, 864, 12)},
        {"holiday", V2Header(4, 292, 864, 8, 44)},
        {"negative", V2Header(4, -292)},
        {"version 3 file", V3Header()},
        {"short header", Bytes(good.begin(), good.begin() + 12)},
        {"empty file", Bytes{}},
    };
    // A new workspace for each case, so that nothing one run leaves can change the next: an
    // existing QEL.D3T alone would end it with -7 instead of -10.
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        WriteFileBytes(ws.File("QEL.DAT"), c.header);
        ToolRun run = RunTool(ws, qeltest::BinPath("qelmig"));
        EXPECT_EQ(run.exitStatus, kExitMinus10) << c.what;
        const std::vector<std::string> log = LogMessages(ws.File("QELMIG.LOG"));
        // back() on an empty vector is undefined, so the test must stop here if there is no log
        // line.
        ASSERT_FALSE(log.empty()) << c.what;
        EXPECT_NE(log.back().find("Can't read data file."), std::string::npos) << c.what << ": " << log.back();
    }
}

TEST(Migration, RefusesAnExistingOutputAndReplacesItsLog) {
    qeltest::Workspace ws;
    WriteFileBytes(ws.File("QEL.DAT"), V2Header());
    ASSERT_EQ(RunTool(ws, qeltest::BinPath("qelmig")).exitStatus, 0);
    const Bytes firstOutput = ReadFileBytes(ws.File("QEL.D3T"));
    // A header without records is a valid file and gives just the version 3 header.
    EXPECT_EQ(firstOutput, V3Header());

    ToolRun second = RunTool(ws, qeltest::BinPath("qelmig"));
    EXPECT_EQ(second.exitStatus, kExitMinus7);
    // The refused run must not have truncated or rewritten the output of the first.
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.D3T")), firstOutput);
    const std::vector<std::string> want = {
        "QEL Data File Migration Begining.",
        "QEL Version 2.0 Data File Opened.",
        "Error QEL Version 3.0 Opening Data File. RC: 80",
    };
    // Three lines and no more: had the second run appended to the log, the lines of the first
    // would stand before them.
    EXPECT_EQ(LogMessages(ws.File("QELMIG.LOG")), want);
}

TEST(Migration, RefusesAMissingOrHeldDataFile) {
    qeltest::Workspace ws;
    ToolRun missing = RunTool(ws, qeltest::BinPath("qelmig"));
    EXPECT_EQ(missing.exitStatus, kExitMinus7);
    EXPECT_EQ(LogMessages(ws.File("QELMIG.LOG")).back(), "Error QEL Version 2.0 Opening Data File. RC: 2");

    // A running scheduler keeps a write lock on QEL.DAT.
    WriteFileBytes(ws.File("QEL.DAT"), V2Header());
    // The descriptor must stay open until the tool has ended, since closing it gives up the lock.
    // That is why close comes after RunTool.
    const int fd = HoldWriteLock(ws.File("QEL.DAT"));
    ASSERT_GE(fd, 0);
    ToolRun held = RunTool(ws, qeltest::BinPath("qelmig"));
    close(fd);
    EXPECT_EQ(held.exitStatus, kExitMinus7);
    EXPECT_EQ(LogMessages(ws.File("QELMIG.LOG")).back(), "Error QEL Version 2.0 Opening Data File. RC: 32");
    // Neither of the two runs may leave an output file behind.
    EXPECT_FALSE(FileExists(ws.File("QEL.D3T")));
}

TEST(Migration, ALogThatCannotBeOpenedEndsTheRun) {
    qeltest::Workspace ws;
    WriteFileBytes(ws.File("QEL.DAT"), V2Header());
    // A directory under the log's name cannot be opened for writing. The error must then appear on
    // the tool's output, as there is no log to take it.
    ASSERT_EQ(mkdir(ws.File("QELMIG.LOG").c_str(), 0755), 0);
    ToolRun run = RunTool(ws, qeltest::BinPath("qelmig"));
    EXPECT_EQ(run.exitStatus, 253);  // -3
    EXPECT_EQ(run.output, "Error Opening Log File. RC: 5\n");
    EXPECT_FALSE(FileExists(ws.File("QEL.D3T")));
}

TEST(Migration, AFailedWriteIsNoSuccess) {
    qeltest::Workspace ws;
    Bytes v2 = V2Header();
    Append(v2, V2Record('T', V2TaskBytes(V2Task{})));
    WriteFileBytes(ws.File("QEL.DAT"), v2);
    // Room for the header, the default job queue and seven log lines, not for the task.
    RunOptions limited;
    // The limit holds for each file by itself. The output has 24 bytes of header and 8 + 200 of
    // queue, 232 in all; the task would add 8 + 984 and reach 1224. Seven log lines take 7 * 132 =
    // 924 bytes, while an eighth would reach 1056.
    limited.fileSizeLimit = 1000;
    ToolRun run = RunTool(ws, qeltest::BinPath("qelmig"), limited);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    const std::vector<std::string> log = LogMessages(ws.File("QELMIG.LOG"));
    // Exactly seven: an eighth line would not fit, so the error has to be the last thing logged.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log.back().rfind("Error Writing To Data File. RC: ", 0), 0u) << log.back();
}

// Corrupt inputs run under AddressSanitizer: each ends with a clear error and a nonzero exit,
// within the time limit, without an access out of bounds.
TEST(Migration, CorruptInputsEndWithAnErrorUnderAddressSanitizer) {
    const Bytes task = V2TaskBytes(V2Task{});
    struct Case {
        const char* what;
        Bytes records;
        int exitStatus;
        const char* message;
    };
    // Cut after 488 of the task's 864 bytes. The number of bytes read would be 512, whose low 8
    // bits are 0 and would look like success, so 1 is expected instead.
    Bytes truncated = V2Record('T', task);
    truncated.resize(4 + 488);  // 20 + 4 + 488 = 512 bytes read: a code that is 0 in 8 bits
    // The whole holiday record takes 4 + 45 = 49 bytes after the 20-byte header, so the lone H
    // stands at offset 69. It is the 70th byte, and 70 is the expected exit status.
    Bytes truncatedPrefix = V2Record('H', Holiday("01/01/0000", "x", "SUN"));
    truncatedPrefix.push_back('H');
    // The unknown kind has a correct length and all its data, so it is the kind alone that must be
    // refused. The two free records have lengths that would lead past the end or backwards if they
    // were followed.
    const Case cases[] = {
        {"free length past the end", V2Free(5000, 16), 1, "Error, Invalid free record length 5000 at offset 20."},
        {"negative free length", V2Free(-4, 16), 1, "Error, Invalid free record length -4 at offset 20."},
        {"truncated record", truncated, 1, "Error, Data file ends inside the record at offset 20."},
        {"truncated prefix", truncatedPrefix, (20 + 49 + 1) & 0xFF, "Error, Data file ends inside the record at offset 69."},
        {"unknown kind", V2Record('Z', Bytes(40, 0), 40), 1, "Error, Unknown record kind 0x5A at offset 20."},
    };
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        Bytes v2 = V2Header();
        Append(v2, c.records);
        WriteFileBytes(ws.File("QEL.DAT"), v2);
        ToolRun run = RunTool(ws, std::string(QELMIG_ASAN), AsanRun());
        EXPECT_FALSE(run.timedOut) << c.what;
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.what << "\n" << run.output;
        // Checked apart from the exit status, because a sanitizer report also ends the program
        // with a nonzero one.
        EXPECT_EQ(run.errors.find("AddressSanitizer"), std::string::npos) << run.errors;
        const std::vector<std::string> log = LogMessages(ws.File("QELMIG.LOG"));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), std::string(c.message) + " Can't read data file.") << c.what;
    }
}

}  // namespace
}  // namespace datatools_test

namespace datatools_test {
namespace {

// A migrated file is a data file like any other: the scheduler loads every record of it.
TEST(Migration, TheMigratedFileLoadsInTheScheduler) {
    qeltest::Workspace ws;
    V2Task task;
    task.id = 3;
    task.name = "NIGHTLY";
    // Agrees with the single link record written for this task below.
    task.links = 1;
    Bytes v2 = V2Header();
    Append(v2, V2Record('H', Holiday("07/04/0000", "Independence Day", "SAT")));
    Append(v2, V2Record('E', V2Event(2, "DONE", 617, "", 1, 0, 0)));
    Append(v2, V2Record('T', V2TaskBytes(task)));
    Append(v2, V2Record('L', V2Link(3, 2)));
    WriteFileBytes(ws.File("QEL.DAT"), v2);
    ASSERT_EQ(RunTool(ws, qeltest::BinPath("qelmig")).exitStatus, 0);
    // rename replaces the version 2 file, so the scheduler finds the migrated one under the name
    // QEL.DAT.
    ASSERT_EQ(rename(ws.File("QEL.D3T").c_str(), ws.File("QEL.DAT").c_str()), 0);

    qeltest::Program qel{qeltest::BinPath("qel"), {"NOSX"}};
    // Lets the Qt program start on a machine without a display.
    qel.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    qeltest::Process p = ws.Start(qel);
    ASSERT_TRUE(p.started()) << p.startError();
    // The line end is part of the text, so the wait below ends only once the line is complete.
    const std::string lastCount = QelString(14133) + " 0001\r\n";
    const auto loaded = [&] { return qeltest::ReadText(ws.File("QEL.LOG")).find(lastCount) != std::string::npos; };
    ASSERT_TRUE(qeltest::WaitUntil(loaded, std::chrono::seconds(30))) << qeltest::ReadText(ws.File("QEL.LOG"));
    const std::string log = qeltest::ReadText(ws.File("QEL.LOG"));
    // The file holds one record of each of five kinds, counting the default job queue the
    // migration adds, so the four counts here and the one waited for are all 0001.
    for (int label : {14045, 14046, 14047, 14048})
        EXPECT_NE(log.find(QelString(label) + " 0001\r\n"), std::string::npos) << label << "\n" << log;
    p.Kill();
}

}  // namespace
}  // namespace datatools_test
