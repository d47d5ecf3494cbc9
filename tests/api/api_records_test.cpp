// What the library does without a scheduler: its exported names, the default fillers against
// golden bytes, and the message of every result code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api_fixture.h"

namespace {

// The exports in the order of their ordinals.
const std::vector<std::string> kExports = {
    "QELRemoveTask",          "QELSignalEvent",      "QELInitTaskData",
    "QELIsDateBusinessDay",   "QELRemoveEvent",      "QELRemoveHoliday",
    "QELBlockJobQueue",       "QELModifyJobQueue",   "QELInitJobQueueData",
    "QELFlushQueue",          "QELQueryActiveTaskCount", "PrintQELAPIErrMsg",
    "QELAddTask",             "QELRemoveJobQueue",   "QELAddHoliday",
    "QELAddTaskEventLink",    "QELAddEvent",         "QELRemoveTaskEventLink",
    "QELFlushTask",           "QELAddJobQueue",      "QELStop",
    "QELAddToLog",            "QELModifyTask",       "QELResetEvent"};

// Compares the library's dynamic symbols with the list in both directions, so a lost export and an
// extra helper that became visible both fail. Order plays no part, since both sides are sets.
TEST(ApiExports, TheLibraryDefinesExactlyTheTwentyFourNames) {
    // LIBQEL_PATH has to be a string literal, because it is joined to the command at compile time.
    // The option --defined-only leaves out symbols the library merely imports.
    FILE* nm = popen("nm -D --defined-only " LIBQEL_PATH, "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> defined;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream words(line);
        std::string address, type, name;
        // A defined symbol prints as address, type and name; a line with fewer than three words is
        // skipped.
        if (words >> address >> type >> name) defined.insert(name);
    }
    // popen succeeds even when the shell cannot find nm, so a missing tool or an unreadable
    // library shows up here, as a non-zero exit status.
    ASSERT_EQ(pclose(nm), 0);
    EXPECT_EQ(defined, std::set<std::string>(kExports.begin(), kExports.end()));
    // The set above hides a name listed twice, so the length of the list is checked by itself.
    EXPECT_EQ(kExports.size(), 24u);
}

// A golden row: these bytes at this offset.
struct Golden {
    // Counted in bytes from the start of the record; the row covers bytes.size() bytes from here.
    size_t offset;
    std::string bytes;
};

// Built by count, because a literal of NULs converted to a string would end at the first one.
std::string Zeros(size_t n) {
    return std::string(n, '\0');
}
// The four bytes of a 32-bit number, lowest first: Long(99) is 63 00 00 00 in hex. They are
// compared with the record's memory, so the rows hold on a little-endian machine.
std::string Long(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}
// A text with its NUL.
std::string Text(const std::string& s) {
    // The NUL counts in size(), so the terminator is checked too: Text("ALL") covers four bytes.
    return s + '\0';
}

// One letter for each day of the longest month; with its NUL it fills 32 bytes, for example
// offsets 1013 to 1044 of the task record.
const std::string kMonthDays = std::string(31, 'R');

// Checks a record in two passes: the listed bytes must hold their golden values, and the remaining
// ones must still hold the fill byte `was`. Padding counts as well, so a filler that overwrote the
// whole record would fail.
template <class Record>
void ExpectGolden(const Record& filled, const std::vector<Golden>& golden, unsigned char was) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&filled);
    std::vector<bool> listed(sizeof(Record), false);
    for (const Golden& row : golden) {
        for (size_t i = 0; i < row.bytes.size(); ++i) {
            // Keeps a wrong row from reading past the record. A failed ASSERT leaves this helper
            // but not the test that called it.
            ASSERT_LT(row.offset + i, sizeof(Record));
            listed[row.offset + i] = true;
            // Both sides are unsigned, since a plain char may be signed and 0xA5 would then
            // compare as -91.
            EXPECT_EQ(bytes[row.offset + i], static_cast<unsigned char>(row.bytes[i]))
                << "offset " << row.offset + i;
        }
    }
    for (size_t i = 0; i < sizeof(Record); ++i) {
        if (!listed[i]) {
            EXPECT_EQ(bytes[i], was) << "unlisted offset " << i << " was written";
        }
    }
}

TEST(ApiDefaults, TaskDataGetsItsDefaultsAndNothingElseIsTouched) {
    // A row without Text covers no terminator: "R" at 940 is one byte, so 941 to 943 must stay
    // untouched before the number at 944.
    const std::vector<Golden> golden = {
        {0, Zeros(1)},           {13, Zeros(1)},           {116, Long(1)},
        {120, Text("01/01/1993")}, {131, Text("12/31/2037")}, {142, Text("00:00:00")},
        {151, Text("23:59:59")},  {160, Zeros(1)},          {420, Zeros(1)},
        {680, Zeros(1)},          {940, "R"},               {944, Long(0)},
        {948, "-"},               {949, Text("Default")},   {964, Long(0)},
        {968, Text("ALL")},       {1005, Text("RRRRRRR")},  {1013, Text(kMonthDays)},
        {1045, Text("DDDDD")},    {1052, Zeros(16)},        {1068, Zeros(1)},
        {1081, Zeros(1)},         {1094, Zeros(1)},         {1107, Zeros(1)},
        {1120, Zeros(1)},         {1136, Zeros(26 * 4)}};
    // Each fill shows what the other hides: over 0x00 a default of zero that was not written goes
    // unnoticed, over 0xA5 it does not.
    for (unsigned char was : {0x00, 0xA5}) {
        TaskData task = FilledWith<TaskData>(was);
        EXPECT_EQ(QELInitTaskData(&task), 0);
        ExpectGolden(task, golden, was);
    }
}

TEST(ApiDefaults, JobQueueDataGetsItsDefaultsAndNothingElseIsTouched) {
    // The rows follow the layout closely: the date at 124 takes ten characters and a NUL, so the
    // next one starts at 135.
    const std::vector<Golden> golden = {
        {0, Text("Default")},     {13, Zeros(1)},           {116, Long(0)},
        {120, Long(99)},          {124, Text("01/01/1993")}, {135, Text("12/31/2037")},
        {146, Text("00:00:00")},  {155, Text("23:59:59")},  {164, "R"},
        {168, Long(0)},           {172, Text("ALL")},       {209, Text("RRRRRRR")},
        {217, Text(kMonthDays)},  {249, Text("DDDDD")},     {256, Zeros(14 * 4)}};
    for (unsigned char was : {0x00, 0xA5}) {
        JobQueueData jobQueue = FilledWith<JobQueueData>(was);
        EXPECT_EQ(QELInitJobQueueData(&jobQueue), 0);
        ExpectGolden(jobQueue, golden, was);
    }
}

// A null pointer must come back as a result code, not end in a crash.
TEST(ApiDefaults, ANullRecordIsRefused) {
    EXPECT_EQ(QELInitTaskData(nullptr), RC_INVALID_PARAMETER_VALUE);
    EXPECT_EQ(QELInitJobQueueData(nullptr), RC_INVALID_PARAMETER_VALUE);
}

// Returns what the call wrote to standard output and stores its return value in *count. Each
// capture has to be closed by GetCapturedStdout before the next begins, so the two stay paired
// here.
std::string Printed(int32_t code, int32_t* count) {
    ::testing::internal::CaptureStdout();
    *count = PrintQELAPIErrMsg(code);
    return ::testing::internal::GetCapturedStdout();
}

TEST(ApiMessages, EveryCodeWithATextPrintsItBetweenNewlines) {
    const std::vector<std::pair<int32_t, std::string>> table = {
        {-99, "Invalid parameter string length."},
        {-98, "Job Queue does not exist."},
        {-97, "Job Queue name is missing."},
        {-96, "Invalid session type."},
        {-95, "Invalid parameter value."},
        {-94, "Working directory does not exist."},
        {-93, "Program does not exist."},
        {-92, "Program name required."},
        {-91, "Parameter out of range."},
        {-90, "An unknown parameter was found."},
        {-89, "Duplicate Task Name."},
        {-88, "Task not defined."},
        {-87, "Task is a dependency of another task."},
        {-86, "Event does not exist."},
        {-85, "Invalid Time."},
        {-84, "Task does not exist."},
        {-83, "Duplicate Event Name."},
        {-82, "Invalid value found in the Reset On Run parameter."},
        {-81, "Invalid value found in the File Availability parameter."},
        {-80, "Invalid value found in the Change Criteria parameter."},
        {-79, "Invalid Event type."},
        {-78, "Holiday not defined."},
        {-77, "Duplicate Date."},
        {-76, "Invalid Date."},
        {-75, "Invalid syntax, not enough parameters."},
        {-71, "Invalid Interval type."},
        {-70, "The Job Queue has tasks that are defined to it."},
        {-69, "JobQ does not exist."},
        {-68, "JobQ not defined."},
        {-67, "Invalid Job Queue Priority Class specified."},
        {-66, "Duplicate JobQ Name."},
        {-65, "JobQ name is required."},
        {-64, "Invalid value in string parameter."},
        {-63, "An invalid action code was found. No action taken."},
        {-62, "Job Queue name must be less than 13 characters."},
        {-61, "Action code is required."},
        {-60, "Task name must be less than 13 characters."},
        {-59, "Task name is required."},
        {-58, "Link is already defined."},
        {-57, "Link not defined."},
        {-56, "The supplied text was longer than 112 characters."},
        {-55, "No text was found to be added to the log."},
        {-54, "Error Testing for QEL."},
        {-53, "QEL Not Active."},
        {-52, "Event name must be less than 13 characters."},
        {-51, "Event name is required."},
        {-46, "Error Writing To Data File."},
        {-47, "Error Writing To Log File."}};
    // Catches a row dropped or added by accident, which the loop below would not notice.
    EXPECT_EQ(table.size(), 48u);
    for (const auto& [code, text] : table) {
        int32_t count = 0;
        std::string out = Printed(code, &count);
        EXPECT_EQ(out, "\n" + text + "\n") << code;
        // The return value counts the printed bytes with both newlines: code -53 gives 15
        // characters of text and returns 17.
        EXPECT_EQ(count, static_cast<int32_t>(out.size())) << code;
    }
}

TEST(ApiMessages, CodesWithoutATextPrintUnexpectedError) {
    // Success, positive numbers, the gaps between the table's codes (-72 to -74, for instance) and
    // the value just below its lowest one, -99.
    for (int32_t code : {0, 1, 99, -40, -41, -42, -43, -44, -45, -48, -50, -72, -73, -74, -100,
                         RC_PENDING}) {
        int32_t count = 0;
        EXPECT_EQ(Printed(code, &count), "\nUnexpected Error.\n") << code;
        // 17 characters of text and two newlines.
        EXPECT_EQ(count, 19) << code;
    }
}

}  // namespace
