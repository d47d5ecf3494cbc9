// qelreorg run as a real program on version 3 files written by the tests' own writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/datatools/fixtures.h"
#include "tests/datatools/tool_runner.h"

namespace datatools_test {
namespace {

// Data bytes that differ from record to record, so that a misplaced byte shows.
Bytes Pattern(size_t length, uint8_t seed) {
    // The step of 7 is odd, so the values repeat only after 256 bytes. Seed 1 gives 1, 8, 15, and
    // the cast wraps the sum at 256. Giving the records of one file different seeds makes swapped
    // or shifted data fail the byte comparison.
    Bytes b(length);
    for (size_t i = 0; i < length; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Builds the closing report from the counts a test expects. The bytes saved are not passed in but
// computed as in - out, so the report must agree with itself as well as with the file sizes. The
// spacing is part of the comparison.
std::string Totals(int tasks, int events, int links, int holidays, int queues, int queued, int requeue,
                   long long in, long long out, int freeItems, long long freeBytes) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "\nTasks:              %d\nEvents:             %d\nTask/Event Links:   %d\n"
                  "Holidays:           %d\nJob Queues:         %d\n\nQueued Jobs:        %d\n\n"
                  "ReQueue Tasks:      %d\n\nTotal Bytes In:     %lld\nTotal Bytes Out:    %lld\n"
                  "Total Bytes Saved:  %lld\n\nFree Items:         %d\nFree Bytes Removed: %lld\n",
                  tasks, events, links, holidays, queues, queued, requeue, in, out, in - out, freeItems, freeBytes);
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The length is compared first because the subtraction is unsigned: with a tail longer than
    // the text it would wrap, and compare would throw for a start past the end.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// While the scheduler's journal holds a change cut short, the file may hold a half-written
// record: qelreorg leaves it alone and says what to do. A journal of another file (one that
// QEL.DAT has replaced) does not count.
TEST(Reorganisation, RefusesAFileWhoseJournalHoldsAnUnfinishedChange) {
    qeltest::Workspace ws;
    Bytes input = V3Header();
    Append(input, V3Record('H', Pattern(45, 1)));
    WriteFileBytes(ws.File("QEL.DAT"), input);
    // The data file is written before the journal, since the journal is made for the file at that
    // path.
    WriteFileBytes(ws.File("QEL.JNL"), UnfinishedJournal(ws.File("QEL.DAT"), 0));
    ToolRun run = RunTool(ws, qeltest::BinPath("qelreorg"));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("QEL.JNL holds a change to QEL.DAT that was cut short. Start qel once in this "
                              "directory"),
              std::string::npos)
        << run.output;
    // The refusal comes before the copy is created. The second run below relies on this too,
    // because qelreorg also refuses to start when QEL.DA2 exists.
    EXPECT_NE(access(ws.File("QEL.DA2").c_str(), F_OK), 0);

    // The same data file with the other kind of journal: now the run must succeed and, with no
    // free record to drop, copy the input byte for byte.
    WriteFileBytes(ws.File("QEL.JNL"), UnfinishedJournal(ws.File("QEL.DAT"), 1));
    run = RunTool(ws, qeltest::BinPath("qelreorg"));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.DA2")), input);
}

TEST(Reorganisation, DropsFreeRecordsAndKeepsEveryOtherByte) {
    qeltest::Workspace ws;
    // The list holds each kind that the totals count, with free records near the start, side by
    // side and at the end, so that dropping one is tested between kept records and at the end of
    // the file. One free record has no data at all, and the two links make their count differ from
    // the others.
    const Bytes records[] = {
        V3Record('H', Pattern(45, 1)),  V3Record('F', Bytes(100, ' ')), V3Record('E', Pattern(720, 2)),
        V3Record('F', Bytes{}),         V3Record('F', Bytes(13, ' ')),  V3Record('T', Pattern(984, 3)),
        V3Record('L', Pattern(12, 4)),  V3Record('Q', Pattern(200, 5)), V3Record('W', Pattern(836, 6)),
        V3Record('A', Pattern(24, 7)),  V3Record('L', Pattern(12, 8)),  V3Record('F', Bytes(984, ' ')),
    };
    Bytes input = V3Header();
    Bytes expected = V3Header();
    for (const Bytes& r : records) {
        Append(input, r);
        // Byte 0 of a record is its kind. The kept records go into the expected file in their
        // input order, prefix included.
        if (r[0] != 'F') Append(expected, r);
    }
    WriteFileBytes(ws.File("QEL.DAT"), input);

    ToolRun run = RunTool(ws, qeltest::BinPath("qelreorg"));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.DA2")), expected);
    // The reorganisation writes a new file and must leave its input as it was.
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.DAT")), input);
    // A dropped record also saves its 8-byte prefix, so the empty one still counts for 8. The sum
    // is 108 + 8 + 21 + 992 = 1129, which takes the file from 4050 bytes to 2921.
    const long long freeBytes = (100 + 8) + (0 + 8) + (13 + 8) + (984 + 8);
    EXPECT_TRUE(EndsWith(run.output, Totals(1, 1, 2, 1, 1, 1, 1, static_cast<long long>(input.size()),
                                            static_cast<long long>(expected.size()), 4, freeBytes)))
        << run.output;
    // Checks the test's own arithmetic: the two images built above must differ by exactly the
    // bytes claimed as freed.
    EXPECT_EQ(static_cast<long long>(input.size() - expected.size()), freeBytes);
    // The trace of the first record and of a free one.
    EXPECT_EQ(run.output.find("24 Header:   Holiday  Bytes: 45/45  Header Written\n32: Bytes Read: 45  Bytes Written: 45\n\n"
                              "77 Header:   Free     Bytes: 100/100\n\n"),
              0u)
        << run.output;
}

TEST(Reorganisation, CopiesAFileWithoutFreeRecordsUnchanged) {
    struct Case {
        const char* what;
        std::vector<Bytes> records;
    };
    // A stored length of 0 stands for the kind's length and is copied as it is.
    const Case cases[] = {
        {"header only", {}},
        {"records", {V3Record('Q', Pattern(200, 9)), V3Record('T', Pattern(984, 10)), V3Record('H', Pattern(45, 11), 0)}},
    };
    // Each case gets a workspace of its own, since a QEL.DA2 left by the case before would make
    // the next run fail.
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        Bytes input = V3Header();
        for (const Bytes& r : c.records) Append(input, r);
        WriteFileBytes(ws.File("QEL.DAT"), input);
        ToolRun run = RunTool(ws, qeltest::BinPath("qelreorg"));
        EXPECT_EQ(run.exitStatus, 0) << c.what << run.output;
        EXPECT_EQ(ReadFileBytes(ws.File("QEL.DA2")), input) << c.what;
        EXPECT_NE(run.output.find("Total Bytes Saved:  0\n"), std::string::npos) << run.output;
    }
}

// A migrated file has the frame of every data file: every record has its kind's length, so the
// reorganisation copies it whole.
TEST(Reorganisation, CopiesAMigratedFileWhole) {
    // The version 2 file is migrated by the real qelmig, so this also checks that the output of
    // one tool is accepted by the other.
    qeltest::Workspace ws;
    V2Task task;
    task.name = "NIGHTLY";
    Bytes v2 = V2Header();
    Append(v2, V2Record('H', Holiday("07/04/0000", "Independence Day", "SAT")));
    Append(v2, V2Record('E', V2Event(2, "DONE", 617, "", 1, 0, 0)));
    Append(v2, V2Record('T', V2TaskBytes(task)));
    Append(v2, V2Record('L', V2Link(1, 2)));
    WriteFileBytes(ws.File("QEL.DAT"), v2);
    ASSERT_EQ(RunTool(ws, qeltest::BinPath("qelmig")).exitStatus, 0);
    // The migrated file takes the place of the version 2 input, because qelreorg reads QEL.DAT and
    // not QEL.D3T.
    ASSERT_EQ(rename(ws.File("QEL.D3T").c_str(), ws.File("QEL.DAT").c_str()), 0);

    ToolRun run = RunTool(ws, qeltest::BinPath("qelreorg"));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.DA2")), ReadFileBytes(ws.File("QEL.DAT")));
    // The version 2 file above was given no job queue, yet one is counted: the migration adds it.
    EXPECT_NE(run.output.find("Tasks:              1\nEvents:             1\nTask/Event Links:   1\n"
                              "Holidays:           1\nJob Queues:         1\n"),
              std::string::npos)
        << run.output;
}

// Three refusals in one workspace, each with its exact output. None of them may print a trace or
// totals, and an existing copy must not be overwritten.
TEST(Reorganisation, RefusesAnExistingCopyAHeldFileAndOtherHeaderLengths) {
    qeltest::Workspace ws;
    Bytes input = V3Header();
    Append(input, V3Record('H', Pattern(45, 1)));
    WriteFileBytes(ws.File("QEL.DAT"), input);
    WriteFileBytes(ws.File("QEL.DA2"), Bytes(3, 'x'));
    ToolRun existing = RunTool(ws, qeltest::BinPath("qelreorg"));
    EXPECT_NE(existing.exitStatus, 0);
    EXPECT_EQ(existing.output, "Error opening output file QEL.DA2.\nDosOpen RC = 80\n");
    EXPECT_EQ(ReadFileBytes(ws.File("QEL.DA2")), Bytes(3, 'x'));
    // The old copy has to go before the next run, which must fail for the lock alone and is then
    // checked for leaving no QEL.DA2.
    unlink(ws.File("QEL.DA2").c_str());

    // The lock is held by this process while the tool runs as another one, and it lasts until the
    // descriptor is closed. The assertion stops the test if the lock was not obtained, as the run
    // would then prove nothing.
    const int fd = HoldWriteLock(ws.File("QEL.DAT"));
    ASSERT_GE(fd, 0);
    ToolRun held = RunTool(ws, qeltest::BinPath("qelreorg"));
    close(fd);
    EXPECT_NE(held.exitStatus, 0);
    EXPECT_EQ(held.output, "Error opening input file QEL.DAT.\nDosOpen RC = 32\n");
    EXPECT_FALSE(FileExists(ws.File("QEL.DA2")));

    Bytes wrong = V3Header();
    // The lengths are stored low byte first: 836 is 0x0344, so changing the low byte from 0x44 to
    // 0x45 gives 837. A difference of one byte is enough for a refusal.
    wrong[20] = 0x45;  // queued-task length 837
    WriteFileBytes(ws.File("QEL.DAT"), wrong);
    ToolRun refused = RunTool(ws, qeltest::BinPath("qelreorg"));
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_EQ(refused.output, "Error, Invalid record length in data file header record. Can't read data file.\n");
}

TEST(Reorganisation, AFailedWriteIsNoSuccess) {
    qeltest::Workspace ws;
    Bytes input = V3Header();
    Append(input, V3Record('H', Pattern(45, 1)));
    Append(input, V3Record('E', Pattern(720, 2)));
    WriteFileBytes(ws.File("QEL.DAT"), input);
    RunOptions limited;
    // The holiday ends at 24 + 8 + 45 = 77, while the event would end at 77 + 8 + 720 = 805. The
    // limit also covers the captured output, so the trace and the error message have to stay below
    // 500 bytes.
    limited.fileSizeLimit = 500;  // the holiday fits, the event does not
    ToolRun run = RunTool(ws, qeltest::BinPath("qelreorg"), limited);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("Error Writing To Output File. RC: "), std::string::npos) << run.output;
    // The totals would read as a finished run, so they must not follow a failed write.
    EXPECT_EQ(run.output.find("Total Bytes"), std::string::npos) << run.output;
}

// Each case puts one bad record straight after the 24-byte header, which is why the messages name
// offset 24. The last argument of V3Record, where given, is the stored length, which may then
// disagree with the data that follows. A free length of -8 would cancel the 8-byte prefix and lead
// a reader back to offset 24, so the time limit matters here as well.
TEST(Reorganisation, CorruptInputsEndWithAnErrorUnderAddressSanitizer) {
    struct Case {
        const char* what;
        Bytes records;
        const char* message;
    };
    Bytes truncated = V3Record('T', Pattern(984, 1));
    // Keeps the 8-byte prefix, which still announces 984 bytes, and only 500 bytes of the data.
    truncated.resize(8 + 500);
    const Case cases[] = {
        {"task of 5000 bytes", V3Record('T', Pattern(5000, 1)), "Error, Invalid record length 5000 at offset 24."},
        {"negative length", V3Record('E', Pattern(720, 1), -720), "Error, Invalid record length -720 at offset 24."},
        {"free length past the end", V3Record('F', Bytes(16, ' '), 5000), "Error, Invalid free record length 5000 at offset 24."},
        {"negative free length", V3Record('F', Bytes(16, ' '), -8), "Error, Invalid free record length -8 at offset 24."},
        {"truncated tail", truncated, "Error, Input file ends inside the record at offset 24."},
        {"truncated prefix", Bytes{'H', 0, 0}, "Error, Input file ends inside the record header at offset 24."},
        {"unknown kind", V3Record('Z', Pattern(40, 1)), "Error, Unknown record kind 0x5A at offset 24."},
    };
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        Bytes input = V3Header();
        Append(input, c.records);
        WriteFileBytes(ws.File("QEL.DAT"), input);
        ToolRun run = RunTool(ws, std::string(QELREORG_ASAN), AsanRun());
        EXPECT_FALSE(run.timedOut) << c.what;
        // A sanitizer report exits with 86, so status 1 shows that the tool itself found the error
        // and stopped.
        EXPECT_EQ(run.exitStatus, 1) << c.what << "\n" << run.output;
        EXPECT_EQ(run.errors.find("AddressSanitizer"), std::string::npos) << run.errors;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("Total Bytes"), std::string::npos) << c.what;
        // The header is copied before the first record is read. The failed run leaves that header
        // in QEL.DA2 and no byte of the bad record.
        EXPECT_EQ(ReadFileBytes(ws.File("QEL.DA2")), V3Header()) << c.what;
    }
}

}  // namespace
}  // namespace datatools_test
