// Golden bytes of every stored record: each record is filled through its struct and compared
// with an image written from the record tables (offset, bytes), all other bytes zero.
#include "include/data_file_layout.h"
#include "include/fixed_text.h"
#include "include/record_nodes.h"
#include "include/stored_records.h"

#include "golden.h"

namespace {

// Changes the defaults just enough to make the option, window and time fields visible in the
// images of the task and queued task records.
EligibilityBlock SampleRules() {
    EligibilityBlock b = DefaultEligibilityBlock();
    // Byte 12 also holds the months September to December, so the options are ORed in: 0x0F
    // becomes 0x5F.
    b.calendar.bytes[12] |= TASK_BACKGROUND | TASK_WINDOW_SPANS_MIDNIGHT;
    b.window = TASK_START_MINIMIZED;
    // The window runs from 22:00:00 to 02:30:15 on the next day, which goes with the
    // spans-midnight option set above.
    b.earliestTime = {22, 0, 0};
    b.latestTime = {2, 30, 15};
    return b;
}


TEST(StoredRecords, TaskRecordGolden) {
    TaskRecord t{};
    // Four different bytes make the byte order visible: the lowest, 0x04, is stored first.
    t.id = 0x01020304;
    SetFieldText(t.name, "NightlyBackup");   // 13 characters: cut to 12
    SetFieldText(t.description, "Backs up");
    SetFieldText(t.program, "/usr/bin/tar");
    SetFieldText(t.parameters, "-czf %D.tgz");
    SetFieldText(t.workingDirectory, "/srv");
    t.runOption = RUN_DELETE_WHEN_RUN;
    t.maxConcurrentRuns = 99;
    t.oqValue = 1;
    // The 64-byte block fills 908 to 971, so the session type follows directly at 972.
    t.rules = SampleRules();
    t.sessionType = SESSION_DOS_WINDOW;
    t.linkCount = 3;
    t.jobQueueId = 5;
    t.priority = 15;

    const Bytes want = Image(984, {
        {0, Raw({0x04, 0x03, 0x02, 0x01})},
        {4, Txt("NightlyBacku")},   // byte 16 stays the terminator
        {17, Txt("Backs up")},
        {117, Txt("/usr/bin/tar")},
        {377, Txt("-czf %D.tgz")},
        {637, Txt("/srv")},
        {897, Txt("S")},
        {900, Le32(99)},
        {904, Le32(1)},
        {908, Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0xFF, 0x5F, 0x01})},
        {908 + 16, Le32(1)}, {908 + 20, Le32(1)}, {908 + 24, Le32(1993)},
        {908 + 28, Le32(12)}, {908 + 32, Le32(31)}, {908 + 36, Le32(2037)},
        {908 + 40, Le32(22)},
        {908 + 52, Le32(2)}, {908 + 56, Le32(30)}, {908 + 60, Le32(15)},
        {972, Txt("d")},
        {974, Le16(3)},
        {976, Le32(5)},
        {980, Le32(15)},
    });
    ExpectBytes(StoredBytes(t), want);
}

TEST(StoredRecords, EventRecordGolden) {
    EventRecord e{};
    e.id = 42;
    SetFieldText(e.name, "FileArrived");
    e.type = EVENT_FILE_MODIFICATION;
    SetFieldText(e.description, "d");
    SetFieldText(e.fileSpec, "/in/*.csv");
    // The snapshot is addressed by offset constants instead of struct members. It starts at 380,
    // which puts the date at 392 and the size at 396.
    e.snapshot.setU16(FILEFINDBUF3::kLastWriteDate, 0x5A21);
    e.snapshot.setU32(FILEFINDBUF3::kFileSize, 123456);
    // The three bits combine to 0x45 in the single byte at 666.
    e.changeCriteria = CHANGE_DATE | CHANGE_SIZE | CHANGE_ARCHIVED;
    e.availability = OPEN_FOR_BOTH;
    // The fields of the other types are set too, to pin their offsets.
    e.taskId = 9;
    // A negative code shows that the field is a full signed 32-bit value: four 0xFF bytes.
    e.lowReturnCode = -1;
    e.highReturnCode = 255;
    e.baseDate = {12, 24, 2026};
    e.baseTime = {23, 59, 58};
    e.periodCount = 90;
    e.periodUnit = PERIOD_WEEKS;
    e.resetOnRun = 1;

    const Bytes want = Image(720, {
        {0, Le32(42)},
        {4, Txt("FileArrived")},
        {18, Raw({0x5A, 0x02})},   // 602
        {20, Txt("d")},
        {120, Txt("/in/*.csv")},
        {380 + 12, Le16(0x5A21)},
        {380 + 16, Le32(123456)},
        {666, Raw({0x45})},
        {668, Raw({0x6C, 0x02})},  // 620
        {672, Le32(9)},
        {676, Raw({0xFF, 0xFF, 0xFF, 0xFF})},
        {680, Le32(255)},
        {684, Le32(12)}, {688, Le32(24)}, {692, Le32(2026)},
        {696, Le32(23)}, {700, Le32(59)}, {704, Le32(58)},
        {708, Le32(90)},
        {712, Txt("W")},
        {716, Le32(1)},
    });
    ExpectBytes(StoredBytes(e), want);
}

TEST(StoredRecords, JobQueueRecordGolden) {
    JobQueueRecord q{};
    q.id = 1;
    SetFieldText(q.name, "Default");
    // The text ends at 116; bytes 117 to 119 stay zero before the blocked flag at 120.
    SetFieldText(q.description, std::string(100, 'x'));   // 100 characters fit the 103 bytes
    q.blocked = 1;
    q.maxRunningTasks = 4;
    q.rules = DefaultEligibilityBlock();
    q.priorityClass = PRIORITY_TIME_CRITICAL;
    // Two's complement in four bytes: 31 is 0x1F, so -31 is 0xFFFFFFE1, stored with 0xE1 first.
    q.priorityDelta = -31;

    const Bytes want = Image(200, {
        {0, Le32(1)},
        {4, Txt("Default")},
        {17, Bytes(100, 'x')},
        {120, Le32(1)},
        {124, Le32(4)},
        {128, Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0xFF, 0x0F, 0x00})},
        {128 + 16, Le32(1)}, {128 + 20, Le32(1)}, {128 + 24, Le32(1993)},
        {128 + 28, Le32(12)}, {128 + 32, Le32(31)}, {128 + 36, Le32(2037)},
        {128 + 52, Le32(23)}, {128 + 56, Le32(59)}, {128 + 60, Le32(59)},
        {192, Txt("C")},
        {196, Raw({0xE1, 0xFF, 0xFF, 0xFF})},   // -31
    });
    ExpectBytes(StoredBytes(q), want);
}

// Holiday fields have fixed widths of 10, 32 and 3 characters, 45 bytes in all, with no
// terminators between them. A reader must therefore go by the width and not look for a zero byte.
TEST(StoredRecords, HolidayNameOfExactly32CharactersHasNoBlankNorTerminator) {
    struct Case {
        const char* date;
        std::string name;
        const char* weekday;
        std::string storedName;
    };
    // "Christmas" has 9 characters and gets 23 blanks; the 32-character name fills its field and
    // gets none.
    const Case cases[] = {
        {"12/25/0000", "Christmas", "FRI", "Christmas" + std::string(23, ' ')},
        {"07/04/2026", std::string(32, 'N'), "SAT", std::string(32, 'N')},
    };
    for (const Case& c : cases) {
        HolidayRecord h{};
        SetPaddedText(h.date, c.date);
        EXPECT_TRUE(SetPaddedText(h.name, c.name));
        SetPaddedText(h.weekday, c.weekday);
        ExpectBytes(StoredBytes(h), Image(45, {{0, Txt(c.date)}, {10, Txt(c.storedName)}, {42, Txt(c.weekday)}}));
        // Reading back drops the padding blanks, and must stop at the field's width for the full
        // name, where the weekday follows at once.
        EXPECT_EQ(PaddedText(h.name), c.name);
    }
}

TEST(StoredRecords, LinkRecordGolden) {
    LinkRecord l{};
    l.taskId = 300;
    // 70000 does not fit in 16 bits, so a narrower id field would fail here.
    l.eventId = 70000;
    l.state = 1;
    l.resetOnRun = 1;
    ExpectBytes(StoredBytes(l), Image(12, {{0, Le32(300)}, {4, Le32(70000)}, {8, Raw({1, 1})}}));
}

TEST(StoredRecords, QueuedTaskRecordGolden) {
    QueuedTaskRecord w{};
    w.jobQueueId = 2;
    w.taskId = 17;
    // The year takes two bytes at 14 and the signed -60 two more at 16, where it reads C4 FF. The
    // 4 at 18 is the weekday counted from Sunday as 0: 31 December 2026 is a Thursday.
    w.queuedAt = DATETIME{13, 45, 30, 99, 31, 12, 2026, -60, 4, 0};
    SetFieldText(w.name, "Report");
    SetFieldText(w.program, "/bin/report");
    SetFieldText(w.parameters, "--all");
    SetFieldText(w.workingDirectory, "/tmp");
    const EligibilityBlock rules = SampleRules();
    // Only the front of the block is copied: the 13 calendar bytes and the window byte, 813 to
    // 826. The date and time limits are not part of this record. The named copy is needed because
    // the address of a returned temporary cannot be taken.
    std::memcpy(&w.calendar, &rules, ELIGIBILITY_COPY_SIZE);
    // The run option at 827 and the session type at 828 are adjacent, so the one patch "RP" covers
    // both.
    w.runOption = RUN_RECURRING;
    w.sessionType = SESSION_PM;
    w.priority = 8;

    const Bytes want = Image(836, {
        {0, Le32(2)},
        {4, Le32(17)},
        {8, Raw({13, 45, 30, 99, 31, 12})}, {14, Le16(2026)}, {16, Raw({0xC4, 0xFF})}, {18, Raw({4})},
        {20, Txt("Report")},
        {33, Txt("/bin/report")},
        {293, Txt("--all")},
        {553, Txt("/tmp")},
        {813, Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0xFF, 0x5F, 0x01})},
        {827, Txt("RP")},
        {832, Le32(8)},
    });
    ExpectBytes(StoredBytes(w), want);
}

TEST(StoredRecords, InterruptedTaskRecordGolden) {
    InterruptedTaskRecord a{};
    a.taskId = 12;
    // The stamp has 17 characters, so bytes 21 to 23 stay zero.
    SetFieldText(a.startStamp, "12/31/26 23:59:30");
    ExpectBytes(StoredBytes(a), Image(24, {{0, Le32(12)}, {4, Txt("12/31/26 23:59:30")}}));
}

TEST(DataFileLayout, HeaderGolden) {
    // The header carries the length of the prefix and of six record kinds, so a file written with
    // another layout can be recognised before its records are read.
    const DataFileHeader h = CurrentDataFileHeader();
    const Bytes want = Image(24, {
        {0, Txt("QEL")},
        {4, Raw({0x00, 0x00, 0x40, 0x40})},   // 3.0f
        {8, Le16(8)}, {10, Le16(720)}, {12, Le16(984)}, {14, Le16(12)},
        {16, Le16(45)}, {18, Le16(200)}, {20, Le16(836)},
    });
    ExpectBytes(BytesOf(h), want);
    EXPECT_TRUE(DataFileLengthsMatch(h));
}

TEST(DataFileLayout, AnyWrongLengthIsRefused) {
    // Pointers to members let one loop reach the seven length fields; a length field added to the
    // header must be added here too.
    uint16_t DataFileHeader::*const fields[] = {
        &DataFileHeader::prefixLength, &DataFileHeader::eventLength,    &DataFileHeader::taskLength,
        &DataFileHeader::linkLength,   &DataFileHeader::holidayLength,  &DataFileHeader::jobQueueLength,
        &DataFileHeader::queuedTaskLength,
    };
    for (auto field : fields) {
        // A fresh header each time leaves exactly one length wrong, so a check that skips a field
        // cannot hide behind another.
        DataFileHeader h = CurrentDataFileHeader();
        h.*field = static_cast<uint16_t>(h.*field + 1);
        EXPECT_FALSE(DataFileLengthsMatch(h));
    }
}

TEST(DataFileLayout, PrefixGoldenAndKindLengths) {
    DataRecordPrefix p{};
    // A free record has no length of its own kind, hence the -1 for 'F' below; its size is given
    // by the prefix, here 836.
    p.kind = RECORD_FREE;
    p.length = 836;
    ExpectBytes(BytesOf(p), Image(8, {{0, Txt("F")}, {4, Le32(836)}}));

    const std::pair<char, int32_t> kinds[] = {
        {'H', 45}, {'E', 720}, {'T', 984}, {'L', 12}, {'Q', 200}, {'W', 836}, {'A', 24}, {'F', -1}, {'X', -1}, {'\0', -1},
    };
    for (auto [kind, length] : kinds) EXPECT_EQ(StoredLengthOfKind(kind), length) << kind;
}

// A node is the stored record followed by a tail used only in memory. The event node's timer
// thread starts at its own marker value, while the other tail fields checked here start at zero or
// null.
TEST(RecordNodes, NewNodesStartWithZeroTailsExceptTheTimerThread) {
    TaskNode t{};
    EXPECT_EQ(t.busy, 0);
    EXPECT_EQ(t.runningInstances, 0);
    EXPECT_EQ(t.dataOffset, 0);
    EXPECT_EQ(t.firstLink, nullptr);
    ExpectBytes(StoredBytes(t.rec), Bytes(984, 0));

    EventNode e{};
    EXPECT_EQ(e.timerThreadId, NO_TIMER_THREAD);
    EXPECT_EQ(e.busy, 0);
    ExpectBytes(StoredBytes(e.rec), Bytes(720, 0));

    // The stored part of a node is exactly the record: the tail never reaches the bytes written.
    JobQueueNode q{};
    // The tail gets nonzero values so that any of them reaching the stored bytes would break the
    // all-zero image.
    q.busy = 1;
    q.runningTasks = 2;
    q.open = 1;
    q.dataOffset = 1234;
    ExpectBytes(StoredBytes(q.rec), Bytes(200, 0));
}

TEST(FixedText, NamesAreCutToTheirFieldAndAlwaysTerminated) {
    char name[NAME_FIELD_SIZE];
    // Filling the field with 'z' first makes a missing terminator or a byte left uncleared
    // visible.
    std::memset(name, 'z', sizeof name);
    EXPECT_TRUE(SetFieldText(name, "TwelveChars!"));
    EXPECT_EQ(FieldText(name), "TwelveChars!");
    EXPECT_EQ(name[12], '\0');
    // Text that is too long is still stored, cut to 12 characters; the false result is the only
    // sign of the loss.
    EXPECT_FALSE(SetFieldText(name, "ThirteenChars"));
    EXPECT_EQ(FieldText(name), "ThirteenChar");
    // Empty text must clear all 13 bytes, not just the first, or remains of the former name would
    // go out with the record.
    EXPECT_TRUE(SetFieldText(name, ""));
    EXPECT_EQ(FieldText(name), "");
    ExpectBytes(BytesOf(name), Bytes(13, 0));

    // A field from another process may lack its terminator: reading stops at its end.
    char unterminated[NAME_FIELD_SIZE];
    // With no zero byte in the field, a plain C string read would run past the array; FieldText
    // returns the 13 characters instead.
    std::memset(unterminated, 'A', sizeof unterminated);
    EXPECT_EQ(FieldText(unterminated).size(), 13u);
}

}  // namespace
