// The help panels: parsed once from the compiled-in text on first use.
#include "resources/help_panels.h"

#include <charconv>

#include "resources/resource_file.h"

namespace {

// Turns the compiled-in panel text into a map from number to panel and answers lookups from it.
// The first lookup, listing or problem query loads and parses the text; later ones read the same
// stored result, which is not changed again. The parser goes line by line and keeps one open
// panel, to which text lines are added until the next "@@" line or the end of the source finishes
// it.
struct LoadedPanels {
    std::map<int, HelpPanel> panels;
    std::vector<std::string> problems;
};

// The static's initializer runs once even when several threads call first. The result is never
// deleted, so pointers and references handed out stay valid until the process ends.
const LoadedPanels& Panels() {
    static const LoadedPanels* loaded = [] {
        auto* result = new LoadedPanels;
        std::string source;
        if (ReadCompiledResource("help/panels.txt", &source) != 0) {
            result->problems.push_back("the help panels are not compiled in");
        } else {
            ParseHelpPanels(source, &result->panels, &result->problems);
        }
        return result;
    }();
    return *loaded;
}

void FinishPanel(HelpPanel* panel) {
    while (!panel->text.empty() && (panel->text.back() == '\n' || panel->text.back() == ' ')) {
        panel->text.pop_back();
    }
}

}  // namespace

int ParseHelpPanels(std::string_view source, std::map<int, HelpPanel>* panels,
                    std::vector<std::string>* problems) {
    int count = 0;
    HelpPanel* current = nullptr;
    bool reportedStray = false;
    bool sawPanelLine = false;
    ForEachSourceLine(source, [&](size_t lineNumber, std::string_view line) {
        if (line.substr(0, 2) == "@@") {
            sawPanelLine = true;
            if (current != nullptr) {
                FinishPanel(current);
            }
            // Cleared before the number is read, so that text after a refused line is skipped
            // instead of being added to the previous panel.
            current = nullptr;
            std::string_view rest = line.substr(2);
            while (!rest.empty() && rest.front() == ' ') {
                rest.remove_prefix(1);
            }
            int number = 0;
            auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
            // The number must end at a space or at the line's end: "@@ 12x" stops at the x and is
            // refused, while "@@ 12" gives panel 12 with an empty title.
            const bool endsWell = ptr == rest.data() + rest.size() || *ptr == ' ';
            if (ec != std::errc() || !endsWell || number < 0) {
                problems->push_back(LineProblem(lineNumber, "a panel line without a number"));
                ++count;
                return;
            }
            std::string_view title(ptr, static_cast<size_t>(rest.data() + rest.size() - ptr));
            while (!title.empty() && title.front() == ' ') {
                title.remove_prefix(1);
            }
            HelpPanel panel;
            panel.number = number;
            panel.title = std::string(title);
            auto [slot, added] = panels->emplace(number, std::move(panel));
            if (!added) {
                problems->push_back(LineProblem(lineNumber, "the panel number is given twice"));
                ++count;
                return;
            }
            // A std::map does not move its elements on insertion, so this pointer holds while
            // further panels are added.
            current = &slot->second;
            return;
        }
        if (current == nullptr) {
            // Before the first panel only comments and empty lines may stand; the text of a
            // panel whose "@@" line was refused is skipped (that line was reported).
            if (!sawPanelLine && !line.empty() && line.front() != '#' && !reportedStray) {
                problems->push_back(LineProblem(lineNumber, "text outside a panel"));
                ++count;
                reportedStray = true;
            }
            return;
        }
        // Empty lines before the panel's first text are dropped; later ones are kept.
        if (!current->text.empty() || !line.empty()) {
            current->text.append(line);
            current->text.push_back('\n');
        }
    });
    // The last panel has no "@@" line after it that would finish it.
    if (current != nullptr) {
        FinishPanel(current);
    }
    return -count;
}

const HelpPanel* FindHelpPanel(int number) {
    const LoadedPanels& loaded = Panels();
    auto found = loaded.panels.find(number);
    return found == loaded.panels.end() ? nullptr : &found->second;
}

const std::map<int, HelpPanel>& AllHelpPanels() {
    return Panels().panels;
}

const std::vector<std::string>& HelpPanelProblems() {
    return Panels().problems;
}
