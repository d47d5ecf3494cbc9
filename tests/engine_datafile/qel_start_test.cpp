// The real scheduler loads its data file at start: a new one in an empty directory, a fixture
// with records of every kind, and files it must refuse.
#include <chrono>
#include <string>

#include "resources/string_table.h"
#include "tests/engine_datafile/engine_fixture.h"
#include "tests/support/test_kit.h"

namespace datafile_test {
namespace {

using namespace std::chrono_literals;

// Built from the range, not from a C string, so zero bytes are kept and a comparison covers the
// whole file including its length.
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

qeltest::Program Qel() {
    qeltest::Program qel{qeltest::BinPath("qel"), {"NOSX"}};
    // Qt's offscreen platform lets the program run without a display.
    qel.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    return qel;
}

// Starts qel in the workspace and waits until the load has logged its last count.
void StartAndWaitForCounts(qeltest::Workspace& ws, qeltest::Process* p) {
    *p = ws.Start(Qel());
    // An ASSERT returns from the function it stands in, which must therefore return void; this is
    // why the process is handed back through a pointer.
    ASSERT_TRUE(p->started()) << p->startError();
    const std::string path = ws.File("QEL.LOG");
    const std::string label = QelString(14133) + " ";
    const auto lastCountEnded = [&] {
        const std::string log = qeltest::ReadText(path);
        const size_t at = log.find(label);
        // The label alone is not enough: the log is read while qel is writing it, and the digits
        // may still be missing. The line end after the label shows that the line is complete.
        return at != std::string::npos && log.find("\r\n", at) != std::string::npos;
    };
    ASSERT_TRUE(qeltest::WaitUntil(lastCountEnded, 30s)) << qeltest::ReadText(path) << p->Stderr();
}

TEST(QelLoad, AnEmptyDirectoryGetsA24ByteDataFileAndZeroCounts) {
    qeltest::Workspace ws;
    qeltest::Process p;
    StartAndWaitForCounts(ws, &p);
    EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), AsText(Header()));
    const std::string log = qeltest::ReadText(ws.File("QEL.LOG"));
    for (int n : {14045, 14046, 14047, 14048, 14133})
        EXPECT_NE(log.find(QelString(n) + " 0000\r\n"), std::string::npos) << n << "\n" << log;
}

TEST(QelLoad, AFixtureWithRecordsOfEveryKindLogsItsCounts) {
    qeltest::Workspace ws;
    Bytes file = Header();
    Append(file, Record(RECORD_HOLIDAY, Holiday("12/25/0000", "Christmas", "FRI")));
    Append(file, Record(RECORD_HOLIDAY, Holiday("01/01/2027", "New Year", "FRI")));
    Append(file, Record(RECORD_JOB_QUEUE, JobQueue(1, "Q1")));
    Append(file, Record(RECORD_EVENT, Event(1, "E1")));
    Append(file, FreeRecord(100));
    Append(file, Record(RECORD_TASK, Task(1, "T1")));
    Append(file, Record(RECORD_TASK, Task(2, "T2")));
    Append(file, Record(RECORD_LINK, Link(1, 1)));
    Append(file, Record(RECORD_LINK, Link(2, 1)));
    Append(file, Record(RECORD_LINK, Link(3, 1)));   // its task is gone
    Append(file, Record(RECORD_QUEUED_TASK, Queued(1, 2, "T2")));
    Append(file, Record(RECORD_INTERRUPTED_TASK, Interrupted(1, "12/27/26 10:00:00")));
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), AsText(file)));

    qeltest::Process p;
    StartAndWaitForCounts(ws, &p);
    const std::string log = qeltest::ReadText(ws.File("QEL.LOG"));
    // Two of the three links count, as the third names task 3, which does not exist. Each text is
    // searched with its line end, so the digits must close the line; the order of the lines is not
    // checked here.
    for (const std::string& line :
         {QelString(14045) + " 0002", QelString(14046) + " 0001", QelString(14047) + " 0002",
          QelString(14048) + " 0002", QelString(14133) + " 0001", std::string("Task T2 added to the Q1 queue."),
          std::string("Attempting to re-queue interrupted task T1.")})
        EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\n" << log;
    // The saved run state and the dropped link are free space now; nothing else moved.
    const std::string after = qeltest::ReadText(ws.File("QEL.DAT"));
    EXPECT_EQ(after.size(), file.size());
    // The search starts at the prefix of the waiting task, 876 bytes before the end: 8 + 836 for
    // it and 8 + 24 for the interrupted one. Starting there leaves out the record of task T2
    // itself, which still holds the name.
    EXPECT_EQ(after.find("T2", file.size() - 24 - 8 - 836 - 8), std::string::npos);
}

TEST(QelLoad, AFileItCannotLoadEndsTheStartWithItsCode) {
    Bytes version2 = Header();
    version2[6] = 0x00;
    Bytes corrupt = Header();
    // This link has neither its task nor its event, so a load that reached its end would free it.
    // The load fails at the next record, and the file must stay as it was.
    Append(corrupt, Record(RECORD_LINK, Link(1, 1)));
    Append(corrupt, Record('Z', "0123", 4, 4));
    struct Case {
        const char* what;
        Bytes file;
        int exitCode;
    };
    // The first code is the low byte of -10, which is 246. The second is the offset reached: 24
    // for the header, 8 + 12 for the link and 8 for the bad prefix make 52.
    const Case cases[] = {
        {"a version 2 header", version2, -10 & 0xFF},
        {"a record of no kind at data offset 52", corrupt, 52},
    };
    for (const Case& c : cases) {
        qeltest::Workspace ws;
        ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), AsText(c.file)));
        qeltest::Program qel = Qel();
        qel.limit = 8s;
        const qeltest::RunResult r = ws.Run(qel);
        EXPECT_TRUE(r.exited) << c.what << r.err;
        // An exit status carries 8 bits, so both sides are compared as a single byte.
        EXPECT_EQ(r.exitCode & 0xFF, c.exitCode) << c.what << r.err;
        EXPECT_EQ(qeltest::ReadText(ws.File("QEL.DAT")), AsText(c.file)) << c.what;
    }
}

}  // namespace
}  // namespace datafile_test
