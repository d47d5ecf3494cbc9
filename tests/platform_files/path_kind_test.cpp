// What a path names, with the OS/2 number of each answer.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_error.h"
#include "platform/path_kind.h"
#include "tests/support/test_kit.h"

// Compares what QueryPathType says about real and missing paths with the expected type and its
// positive OS/2 code. A missing last name differs from a missing or unsuitable directory before
// it, and "*.LOG" is taken as a plain name, so it does not find QEL.LOG.
TEST(PathType, EachKindOfPath) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.LOG"), "x"));
    struct Case {
        std::string path;
        PathType type;
        int code;
    };
    const Case cases[] = {
        {ws.File("QEL.LOG"), PathType::File, 0},
        {ws.dir(), PathType::Directory, 0},
        {ws.dir() + "/", PathType::Directory, 0},
        {"/", PathType::Directory, 0},
        {ws.File("absent.log"), PathType::FileNotFound, ERROR_FILE_NOT_FOUND},
        {ws.File("nodir/absent.log"), PathType::PathNotFound, ERROR_PATH_NOT_FOUND},
        {ws.File("QEL.LOG/inside"), PathType::PathNotFound, ERROR_PATH_NOT_FOUND},
        {"", PathType::InvalidName, ERROR_INVALID_NAME},
        {ws.File(std::string(300, 'n')), PathType::InvalidName, ERROR_FILENAME_EXCED_RANGE},
        {ws.File("*.LOG"), PathType::FileNotFound, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the code is written on success too, where it must become 0.
        int code = -1;
        EXPECT_EQ(QueryPathType(c.path, &code), c.type) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }
}

// This needs a file system that tells upper from lower case. The code pointer may be left out.
TEST(PathType, KeepsTheCaseOfTheName) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("qel.log"), "x"));
    EXPECT_EQ(QueryPathType(ws.File("qel.log")), PathType::File);
    EXPECT_EQ(QueryPathType(ws.File("QEL.LOG")), PathType::FileNotFound);
}
