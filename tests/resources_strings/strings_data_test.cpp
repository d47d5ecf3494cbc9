// Checks the string-table and help-panel data files as they stand in the source tree: every
// line must read, numbers must be unique and in their ranges, and known texts must be exact.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The lines of a data file under resources/; a missing or empty file is a problem.
std::vector<std::string> ReadLines(const std::string& name, std::vector<std::string>* problems) {
    // Lines are split at LF alone and the file is read as binary, so a carriage return stays in
    // the line for the checks below to find.
    std::ifstream in(std::string(QEL_RESOURCES_DIR) + "/" + name, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    // A file that did not open yields no lines either, so one test covers both cases.
    if (lines.empty()) {
        problems->push_back(name + " is missing or empty");
    }
    return lines;
}

// Six digits at most, so std::stoi on an accepted text can neither throw nor overflow. Signs and
// blanks are refused, an empty text too; leading zeros pass.
bool IsWholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 6) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Undoes \n, \t and \\; false for any other backslash or a raw tab or carriage return.
bool Unescape(const std::string& raw, std::string* text) {
    // On false the text keeps what was decoded before the bad character.
    text->clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\t' || c == '\r') {
            return false;
        }
        if (c != '\\') {
            text->push_back(c);
            continue;
        }
        // A backslash at the very end has nothing to escape, and this must be known before the
        // next character is read.
        if (i + 1 == raw.size()) {
            return false;
        }
        // Stepping over the escaped character keeps it from being read again: two backslashes and
        // an n give one backslash and an n, not a line feed.
        const char next = raw[++i];
        if (next == 'n') {
            text->push_back('\n');
        } else if (next == 't') {
            text->push_back('\t');
        } else if (next == '\\') {
            text->push_back('\\');
        } else {
            return false;
        }
    }
    return true;
}

// The map sorts its keys and drops repeats, so the order in the file is kept beside it for the
// sorting check.
struct StringTable {
    std::map<int, std::string> texts;
    std::vector<int> order;               // numbers in file order
    std::vector<std::string> problems;
};

// The file is read once, on the first call, and shared by the tests. Problems are collected rather
// than asserted here, so one test can report them all while the others look at the texts.
const StringTable& Strings() {
    static const StringTable table = [] {
        StringTable result;
        int lineNumber = 0;
        for (const std::string& line : ReadLines("strings/strings.txt", &result.problems)) {
            // Counted before comments and empty lines are skipped, so the number in a message is
            // the line's place in the file.
            ++lineNumber;
            const std::string where = "strings.txt line " + std::to_string(lineNumber);
            if (line.empty() || line[0] == '#') {
                continue;
            }
            // The first tab ends the number. A second one falls into the text, where Unescape
            // refuses it. The text itself may be empty.
            const size_t tab = line.find('\t');
            if (tab == std::string::npos || !IsWholeNumber(line.substr(0, tab))) {
                result.problems.push_back(where + ": not <number><TAB><text>");
                continue;
            }
            const int number = std::stoi(line.substr(0, tab));
            std::string text;
            // There is no skip here: the number is still recorded, so a bad text does not hide a
            // repeated or misplaced number.
            if (!Unescape(line.substr(tab + 1), &text)) {
                result.problems.push_back(where + ": bad escape, raw tab or CR in the text");
            }
            // For a repeated number emplace keeps the first text and reports false.
            if (!result.texts.emplace(number, text).second) {
                result.problems.push_back(where + ": number " + std::to_string(number) +
                                          " given twice");
            }
            result.order.push_back(number);
        }
        return result;
    }();
    return table;
}

struct PanelFile {
    std::map<int, std::pair<std::string, std::string>> panels;   // number -> title, text
    std::vector<std::string> problems;
};

// Walks the file with one piece of state, the panel now being filled. A heading line switches it,
// and other lines are appended to it.
const PanelFile& Panels() {
    static const PanelFile file = [] {
        PanelFile result;
        int lineNumber = 0;
        // Points into the map's entry for the current panel; entries of a std::map stay in place
        // when others are added. Null before the first panel and after a refused heading.
        std::string* text = nullptr;
        bool seenPanel = false;
        for (const std::string& line : ReadLines("help/panels.txt", &result.problems)) {
            ++lineNumber;
            const std::string where = "panels.txt line " + std::to_string(lineNumber);
            if (line.find('\r') != std::string::npos || line.find('\t') != std::string::npos) {
                result.problems.push_back(where + ": CR or tab in the line");
            }
            // Anything beginning with "@@" counts as a heading, so a misspelt one is reported
            // instead of ending up in the text of the panel before it.
            if (line.rfind("@@", 0) == 0) {
                seenPanel = true;
                // "@@ 1103 Log File" has its number at 3 and the blank after it at 7, giving
                // "1103" and "Log File". With nothing after the "@@" both positions are npos, and
                // the test below keeps substr from being called with a start that would throw.
                const size_t numberStart = line.find_first_not_of(' ', 2);
                const size_t numberEnd = line.find(' ', numberStart);
                const std::string number = numberStart == std::string::npos
                                               ? std::string()
                                               : line.substr(numberStart, numberEnd - numberStart);
                const std::string title =
                    numberEnd == std::string::npos ? std::string() : line.substr(numberEnd + 1);
                if (line.compare(0, 3, "@@ ") != 0 || !IsWholeNumber(number) || title.empty() ||
                    title.front() == ' ') {
                    result.problems.push_back(where + ": not \"@@ <number> <title>\"");
                    // Drops the lines under a refused heading, which would otherwise be added to
                    // the previous panel.
                    text = nullptr;
                    continue;
                }
                // If the number is already there, slot is the earlier entry: its title stays, and
                // the new lines go on after its text.
                auto [slot, added] = result.panels.emplace(std::stoi(number),
                                                           std::make_pair(title, std::string()));
                if (!added) {
                    result.problems.push_back(where + ": panel " + number + " given twice");
                }
                text = &slot->second.second;
                continue;
            }
            // Comments are allowed only ahead of the first panel. From then on such a line is
            // reported, and it is still added to a panel that is open.
            if (seenPanel && !line.empty() && line[0] == '#') {
                result.problems.push_back(where +
                                          ": a comment after the first panel is shown as text");
            }
            if (text == nullptr) {
                // The text of a refused "@@" line was reported with that line.
                if (!seenPanel && !line.empty() && line[0] != '#') {
                    result.problems.push_back(where + ": text before the first panel");
                }
                continue;
            }
            // Each line gets its line feed back, so an empty line becomes a bare one and a panel
            // of empty lines does not have an empty string.
            text->append(line).push_back('\n');
        }
        return result;
    }();
    return file;
}

bool InTableRange(int number) {
    // The product word, version text, main title and the empty text after the version.
    static const std::set<int> identity = {701, 775, 776, 777};
    // Both ends of each range belong to it.
    return (number >= 10000 && number <= 10055) || (number >= 12000 && number <= 12062) ||
           (number >= 14000 && number <= 14233) || (number >= 16000 && number <= 16024) ||
           identity.count(number) != 0;
}

TEST(StringTableData, EveryLineReadsAndEveryNumberIsUniqueSortedAndInItsRange) {
    const StringTable& table = Strings();
    for (const std::string& problem : table.problems) {
        ADD_FAILURE() << problem;
    }
    // A floor on the size: a file cut short could still read without a problem and be in order.
    EXPECT_GT(table.texts.size(), 290u);
    for (size_t i = 0; i < table.order.size(); ++i) {
        EXPECT_TRUE(InTableRange(table.order[i])) << table.order[i];
        // Neighbours must rise strictly, so an equal pair fails as well as a falling one.
        if (i > 0) {
            EXPECT_LT(table.order[i - 1], table.order[i]) << "not sorted at " << table.order[i];
        }
    }
}

// Compares the texts after unescaping, blanks included, since some are labels of fixed width or
// are joined to other text.
TEST(StringTableData, KnownTextsAreExact) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {10000, "QEL Already Active."},
        {14004, "QEL for OS/2 Initiated."},
        {14005, "Log File Is:"},
        {10027, "Error Reading Data File. RC: "},          // trailing blank
        {14062, "Schedule Task "},                         // titles get " - name" appended
        {16016, "Current clock reading is  :"},            // two blanks before the colon
        {12061, "     File:               "},              // a 25-column report label
        {12000, "   Date      Holiday Name                           DOW"},
        {14019, "Log file already exists. Truncate file? Yes = Truncate, No = Append, "
                "Cancel = Don't change log file."},
        {14114, "D~ay of Month"},                          // mnemonic marker kept
        {777, ""},
        {776, "QEL for OS/2 - Version 3"},
    };
    const StringTable& table = Strings();
    for (const Case& c : cases) {
        auto found = table.texts.find(c.number);
        // Stops the test before the end iterator would be dereferenced for a missing number.
        ASSERT_NE(found, table.texts.end()) << c.number;
        EXPECT_EQ(found->second, c.text) << c.number;
    }
}

// The replacement-variable picker reads each name's modifiers from 14149 + 8 x position
// and stops at the first number without a text.
TEST(StringTableData, PickerModifierListsEndWhereTheirNamesSayTheyDo) {
    // Position 2 starts at 14149 + 16 = 14165; its six texts end at 14170, so 14171 must be
    // absent.
    const int modifierCounts[] = {8, 8, 6, 3, 2, 1};
    const StringTable& table = Strings();
    for (int position = 0; position < 6; ++position) {
        EXPECT_EQ(table.texts.count(14143 + position), 1u) << "name " << position;
        int count = 0;
        // The limit of 8 is needed for full lists: the first fills 14149 to 14156, and 14157
        // already belongs to the second name.
        while (count < 8 && table.texts.count(14149 + 8 * position + count) != 0) {
            ++count;
        }
        EXPECT_EQ(count, modifierCounts[position]) << "name " << position;
    }
}

TEST(HelpPanelData, EveryPanelReadsAndEveryPanelOfTheProgramIsThere) {
    const PanelFile& file = Panels();
    for (const std::string& problem : file.problems) {
        ADD_FAILURE() << problem;
    }
    for (const auto& [number, panel] : file.panels) {
        // Blanks and line feeds alone do not count as text, because the reader puts a line feed
        // after each line.
        EXPECT_NE(panel.second.find_first_not_of(" \n"), std::string::npos)
            << "panel " << number << " has no text";
    }
    // These numbers must be present; further panels in the file are not an error.
    const int required[] = {0,    1103, 1105, 1106, 1107, 1108, 1109, 1110, 1111,
                            1112, 1119, 1140, 1151, 1152, 1153, 1154, 1155, 1157,
                            1174, 1177, 1178, 1179, 1181, 1183, 1184, 1185, 1186};
    for (int number : required) {
        EXPECT_EQ(file.panels.count(number), 1u) << "panel " << number << " is missing";
    }
}

}  // namespace
