// Reads a file compiled into the program, and walks the lines of a text.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The bytes of the compiled-in resource of that name, its path under resources/ (for example
// "strings/strings.txt"). Returns 0, or -1 when the resource is not there.
int ReadCompiledResource(const char* name, std::string* bytes);

// Calls visit(number, line) for every line of a text file, numbered from 1, without its line
// end (LF or CR LF).
void ForEachSourceLine(std::string_view source, const std::function<void(size_t, std::string_view)>& visit);

// The report of a line that cannot be read: "line <n>: <reason>".
std::string LineProblem(size_t lineNumber, const char* reason);
