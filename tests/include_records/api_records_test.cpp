// The request block and the records it carries, checked at the offsets of the request tables,
// both from C++ and from C.
#include "include/api_records.h"
#include "include/fixed_text.h"

#include <type_traits>

#include "golden.h"

extern "C" {
// These are defined in C, so they need C linkage for the linker to match their names. Both clear
// the whole block before filling it, so the caller may pass uninitialised memory.
void CBuildHolidayRequest(ApiRequest* request);
void CBuildSignalRequest(ApiRequest* request);
// Indexes 0 to 4 give the sizes of the request, task, job queue, event and calendar text as C sees
// them; another index gives 0.
size_t CRecordSize(int which);
}

// Every gap of the request records is a named pad field, so a zero-filled record leaks no
// stray bytes into a request. (EventData holds a union of parameter blocks of several sizes;
// each block is checked instead.)
static_assert(std::has_unique_object_representations_v<TaskData>);
// The trait is false when a type has compiler-inserted padding, so a new field that opens a gap
// stops the build until a named pad field fills it.
static_assert(std::has_unique_object_representations_v<JobQueueData>);
static_assert(std::has_unique_object_representations_v<HolidayData>);
static_assert(std::has_unique_object_representations_v<SignalData>);
static_assert(std::has_unique_object_representations_v<TaskEventLinkData>);
static_assert(std::has_unique_object_representations_v<FlushData>);
static_assert(std::has_unique_object_representations_v<BlockData>);
static_assert(std::has_unique_object_representations_v<JobTerminationParameters>);
static_assert(std::has_unique_object_representations_v<FileParameters>);
static_assert(std::has_unique_object_representations_v<PeriodicParameters>);

namespace {

// The calendar is 83 bytes of terminated text: months at 0 (twelve three-letter names and a
// terminator make 37), weekdays at 37, month days at 45 and special days at 77.
void FillDefaultCalendar(RunCalendarText& c) {
    SetFieldText(c.months, "ALL");
    SetFieldText(c.weekdayCodes, "RRRRRRR");
    SetFieldText(c.monthDayCodes, std::string(31, 'R'));
    SetFieldText(c.specialDayCodes, "DDDDD");
}

TEST(ApiRecords, TaskRequestGolden) {
    ApiRequest r{};
    r.requestCode = REQ_ADD_TASK;
    // Only the record's 1240 bytes are counted, although the data area runs from byte 4 to the
    // result at 2052.
    r.dataLength = sizeof(TaskData);
    TaskData& t = r.data.task;
    SetFieldText(t.name, "Backup");
    SetFieldText(t.description, "nightly");
    t.maxConcurrentRuns = 1;
    SetFieldText(t.earliestDate, "01/01/1993");
    SetFieldText(t.latestDate, "12/31/2025");
    SetFieldText(t.earliestTime, "00:00:00");
    SetFieldText(t.latestTime, "23:59:59");
    SetFieldText(t.program, "/bin/true");
    SetFieldText(t.parameters, "a b");
    SetFieldText(t.workingDirectory, "/");
    t.runOption = RUN_RECURRING;
    t.oqValue = 7;
    // One character at 948, directly before the queue name at 949, so the single patch "-Default"
    // pins both fields.
    t.sessionType = SESSION_DEFAULT;
    SetFieldText(t.jobQueueName, "Default");
    t.priority = 15;
    FillDefaultCalendar(t.calendar);
    t.independentSession = 1;
    t.commandFile = 1;
    t.background = 1;
    SetFieldText(t.eventNames[0], "E1");
    // Filling the first and last of the five slots pins the 13-byte stride: the last starts at
    // 1068 + 4 * 13 = 1120. The slots between must stay zero.
    SetFieldText(t.eventNames[4], "E5");
    // Flags are four bytes wide. The last one set here lies at 1136 + 25 * 4 = 1236 and ends
    // exactly at the record size, 1240.
    t.changeFlags.program = 1;
    t.changeFlags.specialDayCodes = 1;
    t.changeFlags.eventNames[4] = 1;
    r.result = RC_PENDING;

    constexpr size_t d = 4;   // the record starts at the first data byte
    const Bytes want = Image(2056, {
        {0, Le16(4115)},
        {2, Le16(1240)},
        {d + 0, Txt("Backup")},
        {d + 13, Txt("nightly")},
        {d + 116, Le32(1)},
        {d + 120, Txt("01/01/1993")},
        {d + 131, Txt("12/31/2025")},
        {d + 142, Txt("00:00:00")},
        {d + 151, Txt("23:59:59")},
        {d + 160, Txt("/bin/true")},
        {d + 420, Txt("a b")},
        {d + 680, Txt("/")},
        {d + 940, Txt("R")},
        {d + 944, Le32(7)},
        {d + 948, Txt("-Default")},
        {d + 964, Le32(15)},
        {d + 968, Txt("ALL")},
        {d + 968 + 37, Txt("RRRRRRR")},
        {d + 968 + 45, Bytes(31, 'R')},
        {d + 968 + 77, Txt("DDDDD")},
        {d + 1056, Le32(1)}, {d + 1060, Le32(1)}, {d + 1064, Le32(1)},
        {d + 1068, Txt("E1")},
        {d + 1068 + 4 * 13, Txt("E5")},
        {d + 1136, Le32(1)},
        {d + 1136 + 17 * 4, Le32(1)},
        {d + 1136 + 25 * 4, Le32(1)},
        {2052, Raw({0x61, 0x79, 0xFE, 0xFF})},   // -99999
    });
    // The whole block is compared, so a byte written outside the patches fails too. At most eight
    // differing bytes are reported.
    ExpectBytes(BytesOf(r), want);
}

TEST(ApiRecords, JobQueueDataGolden) {
    JobQueueData q{};
    SetFieldText(q.name, "Nightly");
    q.blocked = 1;
    q.maxRunningTasks = 99;
    // Date and time fields hold text exactly as given; the dotted forms are copied without being
    // parsed or normalised.
    SetFieldText(q.earliestDate, "25.12.2024");
    SetFieldText(q.latestTime, "06.30.00");
    q.priorityClass = PRIORITY_IDLE_TIME;
    q.priorityDelta = 31;
    SetFieldText(q.calendar.months, "JANDEC");
    q.changeFlags.priorityClass = 1;
    // This is the last flag, at 256 + 13 * 4 = 308. The flags start at 256 because the 83-byte
    // calendar at 172 ends at 255 and one pad byte follows.
    q.changeFlags.specialDayCodes = 1;
    const Bytes want = Image(312, {
        {0, Txt("Nightly")},
        {116, Le32(1)},
        {120, Le32(99)},
        {124, Txt("25.12.2024")},
        {155, Txt("06.30.00")},
        {164, Txt("I")},
        {168, Le32(31)},
        {172, Txt("JANDEC")},
        {256 + 4, Le32(1)},
        {256 + 13 * 4, Le32(1)},
    });
    ExpectBytes(BytesOf(q), want);
}

// The parameter blocks share a union at offset 120, and the letter at 113 tells which one applies.
// A fresh record for each type keeps one block's bytes from showing up in the next.
TEST(ApiRecords, EventParametersByType) {
    EventData j{};
    SetFieldText(j.name, "Ended");
    j.typeLetter = EVENT_LETTER_JOB_TERMINATION;
    j.resetOnRun = 1;
    SetFieldText(j.parameters.job.taskName, "Backup");
    j.parameters.job.lowReturnCode = 0;
    j.parameters.job.highReturnCode = 4;
    ExpectBytes(BytesOf(j), Image(384, {{0, Txt("Ended")}, {113, Txt("J")}, {116, Le32(1)},
                                        {120, Txt("Backup")}, {140, Le32(4)}}));

    EventData f{};
    f.typeLetter = EVENT_LETTER_FILE_MODIFICATION;
    // The longest text that fits: 259 characters leave byte 379 as the terminator, just before the
    // criteria byte at 380.
    SetFieldText(f.parameters.file.fileSpec, std::string(259, 'p'));
    f.parameters.file.changeCriteria = CHANGE_TIME | CHANGE_HIDDEN;
    f.parameters.file.availability = OPEN_FOR_NONE;
    ExpectBytes(BytesOf(f), Image(384, {{113, Txt("F")}, {120, Bytes(259, 'p')}, {380, Raw({0x12})},
                                        {382, Le16(621)}}));

    EventData p{};
    p.typeLetter = EVENT_LETTER_PERIODIC;
    SetFieldText(p.parameters.periodic.baseDate, "12/24/2026");
    SetFieldText(p.parameters.periodic.baseTime, "18:00:00");
    // The count lands on 140, the same bytes that hold the high return code in a job event.
    p.parameters.periodic.periodCount = 15;
    p.parameters.periodic.periodUnit = 'M';
    ExpectBytes(BytesOf(p), Image(384, {{113, Txt("P")}, {120, Txt("12/24/2026")}, {131, Txt("18:00:00")},
                                        {140, Le32(15)}, {144, Txt("M")}}));
}

TEST(ApiRecords, SmallRecordsGolden) {
    TaskEventLinkData l{};
    SetFieldText(l.taskName, "T");
    SetFieldText(l.eventName, "E");
    ExpectBytes(BytesOf(l), Image(26, {{0, Txt("T")}, {13, Txt("E")}}));

    FlushData f{};
    SetFieldText(f.jobQueueName, "Q");
    SetFieldText(f.taskName, "T");
    ExpectBytes(BytesOf(f), Image(26, {{0, Txt("Q")}, {13, Txt("T")}}));

    BlockData b{};
    // Twelve characters fill the name completely; byte 12 stays the terminator and the action
    // follows at 13.
    SetFieldText(b.jobQueueName, "123456789012");
    b.action = 'u';
    ExpectBytes(BytesOf(b), Image(14, {{0, Txt("123456789012")}, {13, Txt("u")}}));
}

// The C compiler lays the records out as the C++ compiler does.
TEST(ApiRecords, CBuildsTheSameBlocks) {
    // The order must match the cases of CRecordSize.
    const size_t sizes[] = {2056, 1240, 312, 384, 83};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CRecordSize(i), sizes[i]) << i;

    // Left uninitialised on purpose: the image matches only if the C builder clears the block
    // itself.
    ApiRequest c;
    CBuildHolidayRequest(&c);
    ExpectBytes(BytesOf(c), Image(2056, {{0, Le16(4113)}, {2, Le16(44)}, {4, Txt("12/25/2026")},
                                         {4 + 12, Txt("Christmas")}, {2052, Le32(uint32_t(-99999))}}));

    // The block is reused, so leftovers of the longer holiday record would show up as differing
    // bytes. The 28 data bytes are a two-byte kind and two 13-byte names.
    CBuildSignalRequest(&c);
    ExpectBytes(BytesOf(c), Image(2056, {{0, Le16(4110)}, {2, Le16(28)}, {4, Le16(9)}, {4 + 2, Txt("Task1")},
                                         {4 + 15, Txt("Event1")}, {2052, Le32(uint32_t(-99999))}}));
}

}  // namespace
