// The lines of the Status and Running Tasks consoles for a fixture of every kind of
// definition, and their status snapshot, which leaves out a waiting task whose task is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/console_lines.h"
#include "engine/store/lists.h"
#include "tests/ui_main/definitions_fixture.h"

namespace {

// Compares the text lines built for the consoles and the snapshot with literal lists, over the
// global state that the definitions fixture fills before a test and resets after it. One shared
// list serves both forms of the status lines: the snapshot's expectation is that list less one
// entry. The last test uses no fixture class, so it counts on the lists and counters being empty
// when it starts.
class ConsoleLines : public testing::Test {
protected:
    void SetUp() override { uitest::FillDefinitions(); }
    void TearDown() override { uitest::ClearDefinitions(); }
};

// Definitions show newest first, because the fixture adds at the head of its lists: DAY is added
// before NIGHT and so comes after it. The 29 entries are compared by position, so a new definition
// in the fixture needs its line here too.
const std::vector<std::string> kStatusLines = {
    "Status line 0",
    "Status line 1",
    "Status line 2",
    "Status line 3",
    "Status line 4",
    "Status line 5",
    "Status line 6",
    "Status line 7",
    "Holidays(1):",
    "   12/25/0000 Christmas                           ",
    "Job Queues(2):",
    "   NIGHT (Qd: 2)(Active: 1/3)(Open) (Not Blocked) Priority = Regular -5",
    "      BACKUP        12/27/2026 01:02:03/usr/bin/backup",
    "",   // the waiting task whose task is gone
    "   DAY (Qd: 0)(Active: 1/1)(Closed) (Blocked) Priority = Task Priority +0",
    "Events(6):",
    "         JOBEND (Task)       BACKUP",
    "      FILEWATCH (File Modification) /tmp/x.dat",
    "         PERIOD (Periodic)",
    "           GONE (File Missing) /tmp/gone",
    "            SIG (Signal)",
    "         ORPHAN (Task)             ",
    "Tasks(2):",
    "   BACKUP (Q: NIGHT) /usr/bin/backup",
    "      Task/Event Links: (2):",
    "         JOBEND Status: RESET",
    "         SIG Status: SET",
    "   REPORT (Q: ) /opt/reports/bin/monthly-report-generator-with-a-rather-long-name",
    "      Task/Event Links: (0):",
};

}  // namespace

TEST_F(ConsoleLines, StatusConsoleShowsEveryDefinitionInItsForm) {
    const std::vector<std::string> lines = BuildStatusLines(StatusLinesFor::Console);
    EXPECT_EQ(lines, kStatusLines);
    // The 12 are the eight status lines and the four headings; a task counts twice, for its own
    // line and its links heading. For the fixture that is 2 queues + 2 links + 6 events + 2
    // waiting + 4 + 1 holiday + 12 = 29.
    const int32_t expectedCount =
        gJobQueueCount + gLinkCount + gEventCount + gQueuedTaskCount + 2 * gTaskCount + gHolidayCount + 12;
    EXPECT_EQ(static_cast<int32_t>(lines.size()), expectedCount);
}

TEST_F(ConsoleLines, StatusSnapshotWritesNoLineForAWaitingTaskThatIsGone) {
    std::vector<std::string> expected = kStatusLines;
    // Index 13 is the empty string under NIGHT. An entry added above it in the list moves this
    // index.
    expected.erase(expected.begin() + 13);
    EXPECT_EQ(BuildStatusLines(StatusLinesFor::Snapshot), expected);
}

TEST_F(ConsoleLines, RunningTasksAreListedOldestFirst) {
    // The task in NIGHT is added first and must come first, although the fixture puts running
    // tasks in at the head. Process id 42 is padded to 0042, while 12345 keeps its five digits.
    const std::vector<std::string> expected = {
        "BACKUP       (NIGHT)  12/27/26 01:02:03 0042 /usr/bin/backup",
        "BACKUP       (DAY)  12/27/26 04:05:06 12345 /usr/bin/backup",
    };
    EXPECT_EQ(BuildRunningTaskLines(), expected);
}

TEST(ConsoleLinesEmpty, StatusOfNoDefinitionsIsTwelveLines) {
    const std::vector<std::string> lines = BuildStatusLines(StatusLinesFor::Snapshot);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[8], "Holidays(0):");
    EXPECT_EQ(lines[9], "Job Queues(0):");
    EXPECT_EQ(lines[10], "Events(0):");
    EXPECT_EQ(lines[11], "Tasks(0):");
    EXPECT_TRUE(BuildRunningTaskLines().empty());
}
