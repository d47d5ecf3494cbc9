// The data-file writer: header and record bytes against hand-made fixtures, appends, updates in
// place, free space, refused input, and failures that leave the file and the nodes as they were.
#include <signal.h>
#include <sys/resource.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/file_io.h"
#include "resources/string_table.h"
#include "tests/engine_datafile/engine_fixture.h"
#include "tests/include_records/golden.h"

namespace datafile_test {
namespace {

// The data offset a write gave the node, or the write's failure.
template <typename Node>
int32_t OffsetWritten(Node& node) {
    // The write stores the new offset in the node only on success, so the node is read only when
    // the result is 0.
    const int32_t rc = WriteNodeRecord(node);
    // One number can carry both results: the first possible data offset is 32, after 24 header
    // bytes and 8 prefix bytes, while failures are negative.
    return rc == 0 ? node.dataOffset : rc;
}

using WriteRecordTest = EngineTest;

// A prefix is eight bytes: the kind, three zero bytes and the data length, lowest byte first. For
// 'T' and 984 (0x03D8) that gives 54 00 00 00 D8 03 00 00.
Bytes PrefixBytes(char kind, int32_t length) {
    Bytes b = {uint8_t(kind), 0, 0, 0};
    const Bytes len = Le32(static_cast<uint32_t>(length));
    b.insert(b.end(), len.begin(), len.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// After the tag and the version come eight 16-bit numbers, lowest byte first: the prefix length,
// then the data lengths of event, task, link, holiday, job queue and queued task, and a zero. For
// example D0 02 is 0x02D0, or 720.
const Bytes kHeaderGolden = {'Q', 'E', 'L', 0, 0x00, 0x00, 0x40, 0x40,   // tag, 3.0f
                             8, 0, 0xD0, 0x02, 0xD8, 0x03, 12, 0,        // 8, 720, 984, 12
                             45, 0, 200, 0, 0x44, 0x03, 0, 0};           // 45, 200, 836

TEST_F(WriteRecordTest, NewFileGetsTheHeaderGolden) {
    OpenData();
    ASSERT_EQ(WriteDataFileHeader(), 0);
    ExpectBytes(FileBytes(), kHeaderGolden);
}

// Checks the layout of every record kind at once. The fields get differing values where possible,
// so that two swapped fields show up in the byte comparison.
TEST_F(WriteRecordTest, OneRecordOfEveryKindEqualsTheHandMadeFixture) {
    OpenData();
    ASSERT_EQ(WriteDataFileHeader(), 0);

    HolidayNode holiday{};
    holiday.rec = Holiday("12/25/0000", "Christmas", "FRI");
    EventNode event{};
    event.rec = Event(2, "Nightly", EVENT_JOB_TERMINATION, 1);
    event.rec.taskId = 3;
    event.rec.highReturnCode = 4;
    TaskNode task{};
    task.rec = Task(3, "Backup", 5);
    LinkNode link{};
    link.rec = Link(3, 2, 1, 0);
    JobQueueNode queue{};
    queue.rec = JobQueue(5, "Batch");
    // A negative value shows that the sign survives: -31 must be stored as 0xFFFFFFE1.
    queue.rec.priorityDelta = -31;
    QueuedTaskNode waiting{};
    waiting.rec = Queued(5, 3, "Backup");
    InterruptedTaskNode interrupted{};
    interrupted.rec = Interrupted(3, "12/27/26 10:11:12");

    EXPECT_EQ(OffsetWritten(holiday), 32);
    // The next data offset is the previous one plus the previous data length plus the new prefix:
    // 32 + 45 + 8 = 85.
    EXPECT_EQ(OffsetWritten(event), 32 + 45 + 8);
    EXPECT_GT(OffsetWritten(task), 0);
    EXPECT_GT(OffsetWritten(link), 0);
    EXPECT_GT(OffsetWritten(queue), 0);
    EXPECT_GT(OffsetWritten(waiting), 0);
    // The sum repeats the header and the six records before this one, each with its 8-byte prefix,
    // then adds this record's own prefix, giving 2877. It also proves the offsets in between,
    // which are only checked to be positive.
    EXPECT_EQ(OffsetWritten(interrupted), 24 + 53 + 728 + 992 + 20 + 208 + 844 + 8);

    // The expected bytes are spelled out by offset rather than taken from the structures, so a
    // moved field or changed padding cannot alter both sides alike. The holiday has no
    // terminators: 10 + 32 + 3 characters make its 45 bytes.
    const Bytes want = Cat({
        kHeaderGolden,
        PrefixBytes('H', 45), Txt("12/25/0000"), Txt("Christmas                       "), Txt("FRI"),
        PrefixBytes('E', 720),
        Image(720, {{0, Le32(2)}, {4, Txt("Nightly")}, {18, Le16(603)}, {672, Le32(3)}, {680, Le32(4)},
                    {716, Le32(1)}}),
        PrefixBytes('T', 984),
        Image(984, {{0, Le32(3)}, {4, Txt("Backup")}, {117, Txt("/bin/true")}, {897, Txt("R")}, {900, Le32(1)},
                    {972, Txt("-")}, {974, Le16(7)}, {976, Le32(5)}}),
        PrefixBytes('L', 12), Raw({3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}),
        PrefixBytes('Q', 200),
        Image(200, {{0, Le32(5)}, {4, Txt("Batch")}, {124, Le32(1)}, {192, Txt("R")}, {196, Le32(0xFFFFFFE1)}}),
        PrefixBytes('W', 836), Image(836, {{0, Le32(5)}, {4, Le32(3)}, {20, Txt("Backup")}}),
        PrefixBytes('A', 24), Image(24, {{0, Le32(3)}, {4, Txt("12/27/26 10:11:12")}}),
    });
    ExpectBytes(FileBytes(), want);
}

TEST_F(WriteRecordTest, AppendUpdateAndFreeWriteWhereTheyShould) {
    OpenData();
    ASSERT_EQ(WriteDataFileHeader(), 0);
    TaskNode task{};
    task.rec = Task(1, "First");
    LinkNode link{};
    link.rec = Link(1, 1);

    // Append: the end offset plus the prefix.
    ASSERT_EQ(OffsetWritten(task), 24 + 8);
    // The link's prefix follows the task's data, so its own data starts at 1024.
    ASSERT_EQ(OffsetWritten(link), 24 + 8 + 984 + 8);
    const size_t size = FileBytes().size();
    ASSERT_EQ(size, 24u + 992 + 20);

    // Update in place: the data changes, the prefix and the size stay.
    SetFieldText(task.rec.name, "Renamed");
    // The node now holds offset 32, and a nonzero offset makes the writer overwrite that record
    // instead of appending.
    EXPECT_EQ(OffsetWritten(task), 32);
    Bytes file = FileBytes();
    ASSERT_EQ(file.size(), size);
    ExpectBytes(Bytes(file.begin() + 24, file.begin() + 32), PrefixBytes('T', 984));
    // The name starts four bytes into the task data, behind the task id, hence at 32 + 4 in the
    // file.
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 43), "Renamed");

    // Free at a known offset: 'F' with the old length, the data blanks; nothing else moves.
    EXPECT_EQ(FreeNodeRecord(task), 0);
    // Freeing clears the offset, so a later write of this node appends instead of overwriting an
    // area that may have been given to others.
    EXPECT_EQ(task.dataOffset, 0);
    file = FileBytes();
    ASSERT_EQ(file.size(), size);
    // The freed area runs from the prefix at 24 to the end of the data at 1016, where the link's
    // prefix begins.
    ExpectBytes(Bytes(file.begin() + 24, file.begin() + 32 + 984), Cat({PrefixBytes('F', 984), Bytes(984, ' ')}));
    ExpectBytes(Bytes(file.begin() + 1016, file.end()), Cat({PrefixBytes('L', 12), Bytes(StoredBytes(link.rec).begin(), StoredBytes(link.rec).end())}));

    // Free of a record that was never written appends a blank area of that length.
    DataRecordPrefix free{};
    free.kind = RECORD_FREE;
    free.length = 12;
    int32_t writtenAt = 0;
    // A free record needs no data pointer, since the writer fills the area with blanks itself;
    // offset 0 asks for an append.
    EXPECT_EQ(WriteDataRecord(free, nullptr, 0, &writtenAt), 0);
    EXPECT_EQ(writtenAt, static_cast<int32_t>(size + 8));
    file = FileBytes();
    ExpectBytes(Bytes(file.begin() + static_cast<long>(size), file.end()), Cat({PrefixBytes('F', 12), Bytes(12, ' ')}));
}

// The file holds a single task with its data from 32 to 1016, and the cases are built around these
// bounds: 40 + 984 is 1024 and 32 + 2000 is 2032, both past the end.
TEST_F(WriteRecordTest, RefusedInputChangesNothingAndIsReported) {
    OpenData();
    ASSERT_EQ(WriteDataFileHeader(), 0);
    TaskNode task{};
    task.rec = Task(1, "First");
    ASSERT_EQ(OffsetWritten(task), 32);
    const Bytes before = FileBytes();

    struct Case {
        const char* what;
        char kind;
        int32_t length;
        int32_t offset;
    };
    const Case cases[] = {
        {"a task with a link's length", RECORD_TASK, 12, 0},
        {"a kind that is none", 'Z', 12, 0},
        {"a free record of negative length", RECORD_FREE, -1, 32},
        {"an offset inside the header", RECORD_TASK, 984, 10},
        {"a negative offset", RECORD_TASK, 984, -32},
        {"an update that would reach past the end", RECORD_TASK, 984, 40},
        {"a free area that would reach past the end", RECORD_FREE, 2000, 32},
    };
    for (const Case& c : cases) {
        DataRecordPrefix prefix{};
        prefix.kind = c.kind;
        prefix.length = c.length;
        // Starts at a value no successful write could give, so the check below shows that a
        // refused write leaves the caller's variable alone.
        int32_t writtenAt = -1;
        EXPECT_LT(WriteDataRecord(prefix, &task.rec, c.offset, &writtenAt), 0) << c.what;
        EXPECT_EQ(writtenAt, -1) << c.what;
        EXPECT_EQ(FileBytes(), before) << c.what;
    }
    // Exactly one report for each refused write; this also means that the successful writes before
    // them logged nothing.
    EXPECT_EQ(LogTexts().size(), std::size(cases));
}

TEST_F(WriteRecordTest, AFailedWriteKeepsTheOldOffsetAndIsReported) {
    OpenData();
    ASSERT_EQ(WriteDataFileHeader(), 0);
    TaskNode stored{};
    stored.rec = Task(1, "Stored");
    ASSERT_EQ(OffsetWritten(stored), 32);
    TaskNode unsaved{};
    unsaved.rec = Task(2, "Unsaved");
    const Bytes before = FileBytes();

    // The same file, open for reading only: every write fails.
    CloseData();
    FileOpenMode readOnly;
    gDataFile = OpenFile(DataPath(), readOnly);
    ASSERT_GE(gDataFile, 0);

    EXPECT_LT(OffsetWritten(stored), 0);
    // The stored record still exists at 32, so losing the offset would make the next write append
    // a second copy of the task.
    EXPECT_EQ(stored.dataOffset, 32);
    EXPECT_LT(FreeNodeRecord(stored), 0);
    // The same holds for a failed free: clearing the offset now would leave a live record in the
    // file that no node refers to.
    EXPECT_EQ(stored.dataOffset, 32);
    EXPECT_LT(OffsetWritten(unsaved), 0);
    // Offset 0 keeps the node marked as not yet stored, so a later attempt appends it.
    EXPECT_EQ(unsaved.dataOffset, 0);
    EXPECT_EQ(FileBytes(), before);

    const std::string report = QelString(10028) + " ";
    int reports = 0;
    for (const std::string& t : LogTexts())
        if (t.rfind(report, 0) == 0 && t.find("(QELIO line: ") != std::string::npos) ++reports;
    // One report each for the update, the free and the append.
    EXPECT_EQ(reports, 3);
}

TEST_F(WriteRecordTest, AnAppendCutShortLeavesNoPartialRecord) {
    OpenData();
    ASSERT_EQ(WriteDataFileHeader(), 0);
    TaskNode task{};
    task.rec = Task(1, "Big");

    // The file may grow by only 500 bytes: the write of 992 stops half-way.
    struct sigaction ignore {}, old {};
    // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit return an
    // error that the writer can handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 24 + 500;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t rc = OffsetWritten(task);
    // The limit is lifted before anything is checked, because it applies to every file this
    // process writes, test output included.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_LT(rc, 0);
    EXPECT_EQ(task.dataOffset, 0);
    // The bytes that did get written must be cut off again, which leaves the 24 header bytes
    // alone.
    ExpectBytes(FileBytes(), kHeaderGolden);
    // The next append lands where the file ended, not behind a broken record.
    EXPECT_EQ(OffsetWritten(task), 32);
}

TEST_F(WriteRecordTest, WritersOnSeveralThreadsNeverInterleave) {
    OpenData();
    ASSERT_EQ(WriteDataFileHeader(), 0);
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    // All inner lists exist before the first thread starts, and each thread touches only its own,
    // so the test itself needs no lock.
    std::vector<std::vector<int32_t>> offsets(kThreads);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t, &offsets] {
            HolidayNode h{};
            h.rec = Holiday("01/01/0000", "Writer " + std::to_string(t), "MON");
            for (int i = 0; i < kEach; ++i) {
                // Clearing the offset turns the same node into a new record, so each round
                // appends.
                h.dataOffset = 0;
                offsets[t].push_back(OffsetWritten(h));
                // Every other record is rewritten in place at once, racing the appends.
                if (i % 2) offsets[t].back() = OffsetWritten(h);
            }
        });
    }
    for (std::thread& w : writers) w.join();

    std::set<int32_t> distinct;
    for (const auto& list : offsets) distinct.insert(list.begin(), list.end());
    // A rewrite must return the offset of its append, so 4 * 150 writes leave 600 different
    // values. Two appends given the same place would reduce the number.
    EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
    // The set is sorted, so a positive first element means that no write failed.
    EXPECT_GT(*distinct.begin(), 0);
    // Each record takes 8 + 45 bytes, which makes 24 + 600 * 53 = 31824; rewrites must add
    // nothing.
    EXPECT_EQ(FileBytes().size(), 24u + kThreads * kEach * (8 + 45));
    // Loading walks from prefix to prefix, so a record torn by another thread would break the walk
    // or change the count.
    ASSERT_EQ(LoadDataFile(), 0);
    EXPECT_EQ(gHolidayCount, kThreads * kEach);
}

}  // namespace
}  // namespace datafile_test
