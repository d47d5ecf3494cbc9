// No two of the project's units include each other, directly or round a circle: a lower room
// never reaches up, and a reader can follow the includes of a file down to its ground.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/source_layout/include_graph.h"
#include "tests/support/test_kit.h"

namespace {

using qeltest::Workspace;

namespace fs = std::filesystem;

// Only these folders become units, so an include that leads anywhere else adds no edge.
// ReadIncludeGraph skips a folder that does not exist, which lets the small trees of the second
// test use the same list.
const std::vector<std::string> kRooms = {"app", "engine", "ui", "platform", "api", "cli", "datatools", "include", "resources"};

std::string Listed(const std::vector<std::vector<std::string>>& circles) {
    std::string text;
    for (const std::vector<std::string>& circle : circles) {
        text += "include circle:";
        for (const std::string& unit : circle) text += " " + unit;
        text += "\n";
    }
    return text;
}

TEST(IncludeCircles, NoUnitOfTheProjectReachesItselfThroughItsIncludes) {
    const IncludeGraph graph = ReadIncludeGraph(QEL_SOURCE_DIR, kRooms);
    // Both assertions keep the test from passing on nothing, since an empty graph has no circles
    // either. The size comes first because at() throws when the unit is not in the graph.
    ASSERT_GT(graph.size(), 100u) << "the source tree was not found at " << QEL_SOURCE_DIR;
    ASSERT_TRUE(graph.at("engine/store/definitions").count("engine/store/lists") != 0) << "includes were not read";
    const auto circles = IncludeCircles(graph);
    EXPECT_TRUE(circles.empty()) << Listed(circles);
}

TEST(IncludeCircles, TheCheckFindsCirclesThroughSourcesHeadersAndNeighbours) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;   // path, text
        std::string circles;
    };
    // In the third case "b.h" is found neither at the top nor in include/, so it is taken from
    // beside ui/a.h, while "records.h" is found in include/. The lone unit with its <vector> must
    // not show up.
    const Case cases[] = {
        {"a chain is no circle",
         {{"engine/a.h", ""}, {"engine/a.cpp", "#include \"engine/b.h\"\n"},
          {"engine/b.h", "#include \"engine/c.h\"\n"}, {"engine/c.h", ""}},
         ""},
        {"a source including the header that includes its own",
         {{"engine/a.h", "#include \"engine/b.h\"\n"}, {"engine/b.h", ""},
          {"engine/b.cpp", "  #  include \"engine/a.h\"  // the lists\n"}},
         "include circle: engine/a engine/b\n"},
        {"round three units, one named beside it and one from include/",
         {{"ui/a.h", "#include \"b.h\"\n"}, {"ui/b.cpp", "#include \"records.h\"\n"},
          {"include/records.h", "#include \"ui/a.h\"\n"}, {"engine/lone.h", "#include <vector>\n"}},
         "include circle: include/records ui/a ui/b\n"},
    };
    for (const Case& c : cases) {
        // A fresh workspace for each case keeps the files of one out of the graph of the next.
        Workspace ws;
        const fs::path root(ws.dir());
        for (const auto& [path, text] : c.files) {
            fs::create_directories((root / path).parent_path());
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the graph is read.
            std::ofstream(root / path) << text;
        }
        EXPECT_EQ(Listed(IncludeCircles(ReadIncludeGraph(root, kRooms))), c.circles) << c.what;
    }
}

}  // namespace
