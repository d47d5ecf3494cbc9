// The string tables: parsed once from the compiled-in text on first use.
#include "resources/string_table.h"

#include <charconv>
#include <mutex>

#include "resources/resource_file.h"

namespace {

// Loads the number-to-text table once and answers lookups from it. The first call that needs the
// table reads the compiled-in source and parses it, unescaping each text. From then on the parsed
// entries are only read, so finding a present id takes no lock; placeholders for absent ids are
// made on demand and kept in a map of their own, under a mutex.
struct LoadedTable {
    std::map<int, std::string> texts;
    std::vector<std::string> problems;
    std::map<int, std::string> missingTexts;   // stable storage for the "missing" texts
    std::mutex missingLock;
};

// Never deleted, so a reference from QelString stays valid until the process ends.
LoadedTable& Table() {
    static LoadedTable* table = [] {
        auto* loaded = new LoadedTable;
        std::string source;
        if (ReadCompiledResource("strings/strings.txt", &source) != 0) {
            loaded->problems.push_back("the string table is not compiled in");
        } else {
            ParseStringTable(source, &loaded->texts, &loaded->problems);
        }
        return loaded;
    }();
    return *table;
}

// Turns \n, \t and \\ into their characters; any other backslash stays as it is and is
// reported, so a mistyped escape shows up in the data check.
bool Unescape(std::string_view text, std::string* out) {
    bool clean = true;
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out->push_back(text[i]);
            continue;
        }
        // A backslash at the end of the text has no successor; the zero byte then leads to the
        // branch for unknown escapes.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 'n') {
            out->push_back('\n');
        } else if (next == 't') {
            out->push_back('\t');
        } else if (next == '\\') {
            out->push_back('\\');
        } else {
            out->push_back('\\');
            clean = false;
            // Passes over the extra step below, so the character after the backslash is handled on
            // the next round: a\q comes out unchanged, but the result is false.
            continue;
        }
        ++i;
    }
    return clean;
}

}  // namespace

int ParseStringTable(std::string_view source, std::map<int, std::string>* table,
                     std::vector<std::string>* problems) {
    int count = 0;
    ForEachSourceLine(source, [&](size_t lineNumber, std::string_view line) {
        if (line.empty() || line.front() == '#') {
            return;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            problems->push_back(LineProblem(lineNumber, "no tab after the number"));
            ++count;
            return;
        }
        int id = 0;
        const char* first = line.data();
        const char* last = line.data() + tab;
        auto [ptr, ec] = std::from_chars(first, last, id);
        // The number must fill everything before the tab: "12 " stops at the space and "+5" at the
        // plus sign, so both are refused.
        if (tab == 0 || ec != std::errc() || ptr != last || id < 0) {
            problems->push_back(LineProblem(lineNumber, "the number is not a whole number"));
            ++count;
            return;
        }
        std::string text;
        // A bad escape is counted but the text is still stored; if the number is a duplicate as
        // well, the one line counts twice.
        if (!Unescape(line.substr(tab + 1), &text)) {
            problems->push_back(LineProblem(lineNumber, "a backslash that is not \\n, \\t or \\\\"));
            ++count;
        }
        if (!table->emplace(id, std::move(text)).second) {
            problems->push_back(LineProblem(lineNumber, "the number is given twice"));
            ++count;
        }
    });
    return -count;
}

const std::string& QelString(int id) {
    LoadedTable& table = Table();
    auto found = table.texts.find(id);
    if (found != table.texts.end()) {
        return found->second;
    }
    std::lock_guard<std::mutex> hold(table.missingLock);
    // The lock covers both adding and filling the entry, so no other thread gets it while it is
    // empty. Later insertions do not move it, so the reference holds after the lock is released.
    auto [slot, added] = table.missingTexts.emplace(id, std::string());
    if (added) {
        slot->second = "String " + std::to_string(id) + " is missing.";
    }
    return slot->second;
}

bool HasQelString(int id) {
    return Table().texts.count(id) != 0;
}

// Asks HasQelString rather than QelString, so no placeholder is created. An absent id listed twice
// counts twice.
int CheckRequiredStrings(const int* ids, size_t count, std::vector<int>* missing) {
    int absent = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!HasQelString(ids[i])) {
            ++absent;
            if (missing != nullptr) {
                missing->push_back(ids[i]);
            }
        }
    }
    return -absent;
}

const std::vector<std::string>& StringTableProblems() {
    return Table().problems;
}
