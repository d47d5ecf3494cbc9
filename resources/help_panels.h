// The help panels, looked up by number. Their texts are compiled into the program from
// resources/help/panels.txt; this header needs no Qt.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct HelpPanel {
    int number = 0;
    std::string title;
    std::string text;   // lines joined by '\n', without trailing empty lines
};

// The panel of that number, or nullptr when there is none. Thread-safe.
const HelpPanel* FindHelpPanel(int number);

// Every panel, by number. Thread-safe.
const std::map<int, HelpPanel>& AllHelpPanels();

// Lines of the compiled-in panel file that could not be read.
const std::vector<std::string>& HelpPanelProblems();

// Reads panels in the text form: a line "@@ <number> <title>" starts a panel, the lines up to
// the next "@@" line are its text. Text before the first panel, a bad "@@" line or a number
// given twice (the first stays) adds a line to *problems. Returns 0, or the negative count of
// problems.
int ParseHelpPanels(std::string_view source, std::map<int, HelpPanel>* panels,
                    std::vector<std::string>* problems);
