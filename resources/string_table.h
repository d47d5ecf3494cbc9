// The program's string tables: every text the user sees, looked up by its number. The texts
// are compiled into the program from resources/strings/strings.txt; this header needs no Qt.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The text of string id. A number that is not in the table yields a visible "String <id> is
// missing." text, never an empty one; start-up checks its required ids with
// CheckRequiredStrings so that this never reaches a user. Thread-safe.
const std::string& QelString(int id);

// Whether the table holds id.
bool HasQelString(int id);

// Checks that every id of the list is in the table. Returns 0 when all are there, else the
// negative count of missing ids, whose numbers are stored in *missing (when given).
int CheckRequiredStrings(const int* ids, size_t count, std::vector<int>* missing);

// Lines of the compiled-in table that could not be read, each as "line <n>: <reason>".
const std::vector<std::string>& StringTableProblems();

// Reads a table in the text form: one entry a line, "<number><TAB><text>", with the escapes
// \n, \t and \\ in the text; lines starting with '#' and empty lines are skipped. A line that
// cannot be read, or a number given twice (the first stays), adds a line to *problems.
// Returns 0, or the negative count of problems.
int ParseStringTable(std::string_view source, std::map<int, std::string>* table,
                     std::vector<std::string>* problems);
