// The texts compiled into the program are the data files byte for byte: the build writes them
// into a source of their own, and a byte lost at either end or mangled on the way shows here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "resources/resource_file.h"

TEST(CompiledResources, HoldTheirFilesByteForByteAndNothingElse) {
    for (const char* name : {"strings/strings.txt", "help/panels.txt"}) {
        std::ifstream in(std::string(QEL_RESOURCES_DIR) + "/" + name, std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(file.empty()) << name;
        std::string compiled;
        ASSERT_EQ(ReadCompiledResource(name, &compiled), 0) << name;
        EXPECT_EQ(compiled, file) << name;
    }
    std::string untouched = "kept";
    EXPECT_EQ(ReadCompiledResource("strings/missing.txt", &untouched), -1);
    EXPECT_EQ(untouched, "kept");
}
