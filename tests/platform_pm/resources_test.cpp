// String tables and help panels: the text format, and the tables compiled into the program.
#include <gtest/gtest.h>

#include "platform/pm/help.h"
#include "platform/pm/help_viewer.h"
#include "resources/help_panels.h"
#include "resources/string_table.h"

TEST(StringTable, ReadsEntriesAndEscapes) {
    // One line of source and the entry it must give. Only the first tab separates, so later ones
    // belong to the text; a closing carriage return is dropped, but a trailing space is kept.
    struct Case {
        const char* line;
        int id;
        const char* text;
    };
    const Case cases[] = {
        {"10000\tQEL Already Active.", 10000, "QEL Already Active."},
        {"14062\tSchedule Task ", 14062, "Schedule Task "},
        {"1\ta\\nb\\tc\\\\d", 1, "a\nb\tc\\d"},
        {"2\t\\SEM32\\\\QEL", 2, "\\SEM32\\QEL"},    // a stray backslash stays, and is reported
        {"3\twith\ttab", 3, "with\ttab"},
        {"4\t", 4, ""},
        {"5\tline\r", 5, "line"},
    };
    for (const Case& c : cases) {
        // A fresh table for each case keeps an earlier entry from hiding a failure. The problems
        // are not compared, because the stray backslash reports one and still gives an entry.
        std::map<int, std::string> table;
        std::vector<std::string> problems;
        ParseStringTable(c.line, &table, &problems);
        // The count is asserted first because table[c.id] would itself insert an empty text for a
        // missing number.
        ASSERT_EQ(table.count(c.id), 1u) << c.line;
        EXPECT_EQ(table[c.id], c.text) << c.line;
    }
}

TEST(StringTable, ReportsBadLinesAndKeepsTheFirstOfTwins) {
    std::map<int, std::string> table;
    std::vector<std::string> problems;
    const char* source =
        "# comment\n"
        "\n"
        "100\tfirst\n"
        "100\tsecond\n"
        "no number\n"
        "12a\ttext\n"
        "\ttext\n"
        "7\tbad \\q escape\n";
    EXPECT_EQ(ParseStringTable(source, &table, &problems), -5);
    EXPECT_EQ(table.at(100), "first");
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_EQ(problems[0], "line 4: the number is given twice");
    EXPECT_EQ(problems[1], "line 5: no tab after the number");
    // A bad escape is reported but does not cost the entry: the text is kept as written.
    EXPECT_EQ(table.at(7), "bad \\q escape");
}

TEST(StringTable, CompiledInTableAnswersByNumber) {
    EXPECT_EQ(QelString(10000), "QEL Already Active.");
    // front() would be invalid on an empty list, but the message after << is evaluated only when
    // the check fails.
    EXPECT_TRUE(StringTableProblems().empty()) << StringTableProblems().front();
    // A missing number gives a readable text instead of an error, and the same object on each
    // call, so a caller may keep the reference.
    const std::string& missing = QelString(9);
    EXPECT_EQ(missing, "String 9 is missing.");
    EXPECT_EQ(&missing, &QelString(9));   // the reference stays valid

    const int required[] = {10000, 9, 14018, 8};
    std::vector<int> absent;
    // The result is minus the number of missing strings, and absent lists them in the order asked
    // for: 9 and 8. With a count of 1 only 10000 is looked up, and the list may then be null.
    EXPECT_EQ(CheckRequiredStrings(required, 4, &absent), -2);
    EXPECT_EQ(absent, (std::vector<int>{9, 8}));
    EXPECT_EQ(CheckRequiredStrings(required, 1, nullptr), 0);
}

TEST(HelpPanels, ReadsPanelsAndReportsProblems) {
    std::map<int, HelpPanel> panels;
    std::vector<std::string> problems;
    // A panel's text runs to the next "@@" line; blank lines inside it stay, and those at its end
    // go. A panel may have neither title nor text.
    const char* source =
        "# comment before the panels\n"
        "@@ 1103 Command-line options\n"
        "First line.\n"
        "\n"
        "Second paragraph.\n"
        "\n"
        "@@ 1110\n"
        "@@ 1103 Again\n"
        "skipped\n"
        "@@ x bad\n"
        "also skipped\n";
    // The lines under a refused heading are dropped with it. Were they added to the panel before,
    // 1110 would not have an empty text.
    EXPECT_EQ(ParseHelpPanels(source, &panels, &problems), -2);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1103].title, "Command-line options");
    EXPECT_EQ(panels[1103].text, "First line.\n\nSecond paragraph.");
    EXPECT_EQ(panels[1110].title, "");
    EXPECT_EQ(panels[1110].text, "");
    EXPECT_EQ(problems[0], "line 8: the panel number is given twice");
    EXPECT_EQ(problems[1], "line 10: a panel line without a number");

    panels.clear();
    problems.clear();
    // Text ahead of the first heading belongs to no panel, so it is reported, and reading goes on
    // with panel 1.
    EXPECT_EQ(ParseHelpPanels("stray text\n@@ 1 One\n", &panels, &problems), -1);
    EXPECT_EQ(panels.count(1), 1u);
}

TEST(HelpViewer, ShowsAPanelByNumberAndSaysWhenThereIsNone) {
    EXPECT_TRUE(HelpPanelProblems().empty());
    ASSERT_NE(FindHelpPanel(1103), nullptr);

    HelpViewer viewer;
    EXPECT_EQ(viewer.ShowPanel(1103), 0);
    EXPECT_EQ(viewer.Title().toStdString(), FindHelpPanel(1103)->title);
    EXPECT_EQ(viewer.Text().toStdString(), FindHelpPanel(1103)->text);
    // A missing panel gives both an error code for the caller and a page for the user, so the old
    // panel does not stay on view as if it were the answer.
    EXPECT_EQ(viewer.ShowPanel(999999), kHelpPanelMissing);
    EXPECT_EQ(viewer.Title(), "No help");
    EXPECT_TRUE(viewer.Text().contains("No help is available")) << viewer.Text().toStdString();

    EXPECT_EQ(DisplayHelpPanel(1103), 0);
    EXPECT_EQ(DisplayHelpPanel(999999), kHelpPanelMissing);
    // The number asked for is kept even though no such panel exists; -1 is left to mean that no
    // viewer is open.
    EXPECT_EQ(DisplayedHelpPanel(), 999999);
    CloseHelpViewer();
    EXPECT_EQ(DisplayedHelpPanel(), -1);
}
