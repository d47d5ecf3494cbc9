// The report files: golden files of a fixture with every kind of definition, the column rules
// of the page header and of the entries, the reports without entries, and the page breaks at
// their edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/reports.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/user_messages.h"
#include "platform/pm/scripted_pm_services.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using rpttest::ReadFileBytes;
using rpttest::SplitLines;

class ReportLayout : public testing::Test {
protected:
    // Writes the report of the message as the object window does and returns its bytes.
    std::string Write(uint32_t message, const std::string& name = "REPORT.RPT") {
        const std::string path = ws_.File(name);
        const ReportKind* kind = ReportKindOf(message);
        EXPECT_NE(kind, nullptr);
        EXPECT_EQ(WriteReportFile(*kind, path, BuildReport(*kind)), 0);
        return ReadFileBytes(path);
    }

    // The number of pages: one more than the form feeds.
    static int Pages(const std::string& bytes) {
        int pages = 1;
        for (char c : bytes) pages += c == '\f' ? 1 : 0;
        return pages;
    }

    // The lines of each page, without the form feed.
    static std::vector<std::vector<std::string>> PageLines(const std::string& bytes) {
        std::vector<std::vector<std::string>> pages(1);
        for (std::string line : SplitLines(bytes)) {
            if (!line.empty() && line[0] == '\f') {
                pages.emplace_back();
                line.erase(0, 1);
            }
            pages.back().push_back(line);
        }
        return pages;
    }

    rpttest::ReportFixture fixture_;
    ScriptedPmServices services_;
    qeltest::Workspace ws_;
};

TEST_F(ReportLayout, GoldenReportsOfEveryKindOfDefinition) {
    rpttest::FillGoldenDefinitions();
    const struct {
        uint32_t message;
        const char* golden;
    } kCases[] = {{UM_REPORT_HOLIDAYS, "HOLIDAY.RPT"},
                  {UM_REPORT_EVENTS, "EVENT.RPT"},
                  {UM_REPORT_TASKS, "TASK.RPT"},
                  {UM_REPORT_JOB_QUEUES, "JOBQ.RPT"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.golden);
        const std::string bytes = Write(c.message, c.golden);
        const std::string golden = std::string(QEL_REPORT_GOLDEN_DIR) + "/" + c.golden;
        if (std::getenv("QEL_WRITE_GOLDEN") != nullptr) {
            FILE* f = std::fopen(golden.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        EXPECT_EQ(bytes, ReadFileBytes(golden));
        // Every line keeps to the width.
        for (const std::string& line : SplitLines(bytes)) EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST_F(ReportLayout, PageHeaderColumns) {
    std::string bytes = Write(UM_REPORT_HOLIDAYS);
    std::vector<std::string> lines = SplitLines(bytes);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "12/27/2026               QEL for OS/2 - Version  03.01               Page    1");
    EXPECT_EQ(lines[1], "09:05:07" + std::string(70, ' '));
    // "Defined Holidays" (16 characters) starts at (78 - 16) / 2 = 31.
    EXPECT_EQ(lines[2], std::string(31, ' ') + "Defined Holidays" + std::string(31, ' '));
    EXPECT_EQ(lines[3], std::string(78, ' '));
    EXPECT_EQ(lines[4], "   Date      Holiday Name                      " + std::string(31, ' '));
    EXPECT_EQ(lines[5], "---------- -------------------------------- ---" + std::string(31, ' '));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i].size(), 78u) << i;

    gIntlDates = true;
    lines = SplitLines(Write(UM_REPORT_HOLIDAYS));
    EXPECT_EQ(lines[0].substr(0, 10), "27.12.2026");
    EXPECT_EQ(lines[1].substr(0, 8), "09.05.07");
}

TEST_F(ReportLayout, ReportsWithoutEntries) {
    const struct {
        uint32_t message;
        std::string gap;
        const char* text;
    } kCases[] = {{UM_REPORT_HOLIDAYS, std::string(78, ' '), "There are No Holidays Currently Defined."},
                  {UM_REPORT_EVENTS, "", "There are No Events Currently Defined."},
                  {UM_REPORT_TASKS, "", "There are No Tasks Currently Defined."},
                  {UM_REPORT_JOB_QUEUES, "", "There are No Job Queues Currently Defined."}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> lines = SplitLines(Write(c.message));
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[6], c.gap);
        EXPECT_EQ(lines[7], c.gap);
        EXPECT_EQ(lines[8].substr(0, std::string(c.text).size()), c.text);
    }
}

TEST_F(ReportLayout, EntryColumnsOfTheEdgeCases) {
    rpttest::FillGoldenDefinitions();
    std::vector<std::string> lines = SplitLines(Write(UM_REPORT_HOLIDAYS));
    // Newest first: the holiday of every year was added last.
    EXPECT_EQ(lines[6].substr(0, 25), "01/01/0000 New Year's Day");
    EXPECT_EQ(lines[6].size(), 78u);

    lines = SplitLines(Write(UM_REPORT_EVENTS));
    auto find = [&](const std::string& head) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(head, 0) == 0) return i;
        }
        ADD_FAILURE() << head;
        return size_t{0};
    };
    // An empty description: the line ends with the blanks before column 32.
    EXPECT_EQ(lines[find("Manual")], "Manual        Signal" + std::string(12, ' '));
    // All seven change criteria: Archived in columns 70-77.
    const std::string criteria = lines[find("WatchFile") + 2];
    EXPECT_EQ(criteria.size(), 78u);
    EXPECT_EQ(criteria.substr(0, 25), "     Change Criteria:    ");
    EXPECT_EQ(criteria.substr(70), "Archived");

    lines = SplitLines(Write(UM_REPORT_JOB_QUEUES));
    const std::string regular = lines[find("Default")];
    EXPECT_EQ(regular.substr(14, 4), "Regu");
    EXPECT_EQ(regular.substr(23, 3), "-03");
    // Seven tasks: the heading, a blank line, five names, two names, an empty line.
    size_t at = find("Batch");
    while (at + 1 < lines.size() && lines[at].rfind("Assigned Tasks:", 0) != 0) ++at;
    ASSERT_LT(at + 4, lines.size());
    EXPECT_EQ(lines[at + 1], std::string(78, ' '));
    EXPECT_EQ(lines[at + 2], "   Report6        Report5        Report4        Report3        Report2        ");
    EXPECT_EQ(lines[at + 3], "   Report1        NightlyBuild" + std::string(48, ' '));
    EXPECT_EQ(lines[at + 4], "");
}

// Holidays: a page takes 53; the 54th starts page 2 with a form feed and no line end after it.
TEST_F(ReportLayout, HolidayPagesBreakAfter53) {
    for (const int count : {53, 54}) {
        SCOPED_TRACE(count);
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            FreeAllLists();
            for (int i = 0; i < count; ++i) {
                char date[24];
                std::snprintf(date, sizeof date, "%02d/%02d/2027", 1 + i / 28, 1 + i % 28);
                rpttest::AddHoliday(date, "Day", "MON");
            }
        }
        const std::string bytes = Write(UM_REPORT_HOLIDAYS);
        const auto pages = PageLines(bytes);
        ASSERT_EQ(pages.size(), count == 53 ? 1u : 2u);
        EXPECT_EQ(pages[0].size(), 6u + 53u);
        if (count == 54) {
            EXPECT_EQ(pages[1].size(), 6u + 1u);
            EXPECT_NE(bytes.find("\r\n\f12/27/2026 "), std::string::npos);
            EXPECT_EQ(pages[1][0].substr(69), "Page    2");
        }
    }
}

// Tasks: a task needs 12 lines and one per link; one that would end past line 58 starts a new
// page. After four tasks without links the count is 54.
TEST_F(ReportLayout, TaskCrossingLine58StartsANewPage) {
    const struct {
        int links;
        size_t pages;
    } kCases[] = {{3, 1}, {4, 1}, {5, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.links);
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            FreeAllLists();
            TaskNode* last = rpttest::AddTask("Last", SESSION_DEFAULT, 1);
            for (int i = 0; i < c.links; ++i) rpttest::Link(last, rpttest::AddEvent("E", EVENT_SIGNAL, ""));
            for (int i = 0; i < 3; ++i) rpttest::AddTask("First", SESSION_DEFAULT, 1);
            // 6 + 3 * 12 = 42; the last task needs 12 + links.
        }
        const auto pages = PageLines(Write(UM_REPORT_TASKS));
        ASSERT_EQ(pages.size(), c.pages);
        for (const auto& page : pages) EXPECT_LE(page.size(), 58u);
        EXPECT_EQ(pages.back()[pages.size() == 1 ? 42 : 6].substr(0, 4), "Last");
    }
}

// Job queues: every line written is counted, the empty line after the names too. One queue of
// seven tasks (13 lines) and three without tasks (10 each) bring the count to 49, so a fifth
// queue (10 more) starts page 2 and no page holds more than 58 lines.
TEST_F(ReportLayout, JobQueuePagesCountEveryLine) {
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        rpttest::AddQueue(5, "Fifth", PRIORITY_REGULAR, 0);
        for (int id = 4; id >= 2; --id) rpttest::AddQueue(id, "Empty", PRIORITY_REGULAR, 0);
        rpttest::AddQueue(1, "Seven", PRIORITY_REGULAR, 0);
        for (int i = 0; i < 7; ++i) rpttest::AddTask("T", SESSION_DEFAULT, 1);
    }
    const auto pages = PageLines(Write(UM_REPORT_JOB_QUEUES));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 49u);
    EXPECT_EQ(pages[1][6].substr(0, 5), "Fifth");
}

}  // namespace
