// Reads the includes of the project's files and finds their circles (strongly connected sets,
// by Tarjan's method).
#include "tests/source_layout/include_graph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>

namespace fs = std::filesystem;

namespace {

bool IsSourceFile(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".c" || ext == ".cpp";
}

// Normalising folds ".." away, so engine/x/../a.h and engine/a.cpp both give engine/a. This works
// on the text of the path alone, so a name that leads to no file still gets a unit name, which the
// caller then looks up.
std::string UnitOf(const fs::path& file, const fs::path& root) {
    fs::path rel = file.lexically_normal().lexically_relative(root);
    rel.replace_extension();
    return rel.generic_string();
}

std::vector<std::string> IncludedNames(const fs::path& file) {
    // Blanks are allowed around the '#', and only the quoted form matches, so <vector> is passed
    // over. The '#' must be the first thing on its line, which leaves out an include behind "//".
    static const std::regex kInclude(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::vector<std::string> names;
    std::ifstream in(file);
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_search(line, match, kInclude)) names.push_back(match[1].str());
    return names;
}

}  // namespace

IncludeGraph ReadIncludeGraph(const fs::path& root, const std::vector<std::string>& folders) {
    // All units are collected before the first include is resolved, since an include counts only
    // when its name is a key here.
    std::map<std::string, std::vector<fs::path>> files;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file() && IsSourceFile(entry.path()))
                files[UnitOf(entry.path(), root)].push_back(entry.path());
    }
    IncludeGraph graph;
    for (const auto& [unit, paths] : files) {
        // The entry is made even for a unit that includes nothing, so the graph's size is the
        // number of units.
        std::set<std::string>& deps = graph[unit];
        for (const fs::path& path : paths) {
            for (const std::string& name : IncludedNames(path)) {
                // The first base that yields a known unit wins: "records.h" in ui/b.cpp is tried
                // as records, then as include/records, and ui/records is not tried once that one
                // exists.
                for (const fs::path& base : {root, root / "include", path.parent_path()}) {
                    const std::string dep = UnitOf(base / name, root);
                    if (files.count(dep) != 0) {
                        // A source including its own header is no edge, but it still ends the
                        // search, or the name could be matched to another unit from a later base.
                        if (dep != unit) deps.insert(dep);
                        break;
                    }
                }
            }
        }
    }
    return graph;
}

// index numbers the units in the order of their first visit, and low is the smallest number known
// to be reachable on the stack. For a -> b -> a, a gets 0 and b gets 1; the edge back lowers
// low[b] to 0, so b stays on the stack until a, whose low equals its index, takes both off as one
// circle.
std::vector<std::vector<std::string>> IncludeCircles(const IncludeGraph& graph) {
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> circles;
    int next = 0;
    // The graph of a source tree is shallow enough (a few hundred units) for recursion.
    std::function<void(const std::string&)> visit = [&](const std::string& unit) {
        index[unit] = low[unit] = next++;
        stack.push_back(unit);
        onStack.insert(unit);
        const auto found = graph.find(unit);
        if (found != graph.end()) {
            for (const std::string& dep : found->second) {
                if (index.count(dep) == 0) {
                    visit(dep);
                    low[unit] = std::min(low[unit], low[dep]);
                } else if (onStack.count(dep) != 0) {
                    // A visited unit that has left the stack belongs to a set already closed and
                    // cannot lead back here, so it must not lower the value.
                    low[unit] = std::min(low[unit], index[dep]);
                }
            }
        }
        // The unit reaches one visited earlier, so it stays on the stack for that one to collect.
        if (low[unit] != index[unit]) return;
        std::vector<std::string> members;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            members.push_back(member);
        } while (member != unit);
        // A set of one is a unit that lies on no circle.
        if (members.size() > 1) {
            std::sort(members.begin(), members.end());
            circles.push_back(members);
        }
    };
    // Units that nobody includes are reached only by starting from them, so each unvisited one is
    // a start of its own.
    for (const auto& entry : graph)
        if (index.count(entry.first) == 0) visit(entry.first);
    std::sort(circles.begin(), circles.end());
    return circles;
}
