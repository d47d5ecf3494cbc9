// The include graph of the project's own units and its circles. A unit is a header and its
// source of the same name (engine/store/lists.h with engine/store/lists.cpp); unit A depends on unit B when
// A's header or source includes B's header, named from the top of the tree, from include/, or
// beside the including file.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// Each unit (its path from the top without the extension) with the units it includes.
using IncludeGraph = std::map<std::string, std::set<std::string>>;

// The graph of every .h, .c and .cpp file under the given folders of root.
IncludeGraph ReadIncludeGraph(const std::filesystem::path& root, const std::vector<std::string>& folders);

// Every set of two or more units that reach each other, each sorted, in sorted order.
std::vector<std::vector<std::string>> IncludeCircles(const IncludeGraph& graph);
