// The runtime directory (choice, creation, refusals) and object names onto file names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ipc_fixture.h"
#include "platform/ipc_codes.h"
#include "platform/runtime_dir.h"

namespace {

// One name and what it should give. fileName is compared only when rc is 0.
struct NameCase {
    std::string os2Name;
    int rc;
    std::string fileName;
};

TEST(ObjectNames, MapOntoFileNames) {
    // The first backslash is dropped and the later ones become dots. Refused are a name with
    // nothing left, one with a slash, and "." or "..", which as file names would mean a directory.
    // The last case gives its length, 10, because a plain literal would end at the zero byte after
    // 8 characters and pass as a good name.
    const NameCase cases[] = {
        {"\\SEM32\\QEL\\MAIN", 0, "SEM32.QEL.MAIN"},
        {"\\QUEUES\\QEL\\SHARED\\INPUT", 0, "QUEUES.QEL.SHARED.INPUT"},
        {"\\PIPE\\SENTREX.P", 0, "PIPE.SENTREX.P"},
        {"\\SEM32\\SENTREX.S4", 0, "SEM32.SENTREX.S4"},
        {"\\PIPE\\SX\\QEL4OS2v210", 0, "PIPE.SX.QEL4OS2v210"},
        {"", IPC_NAME_INVALID, ""},
        {"\\", IPC_NAME_INVALID, ""},
        {"\\SEM32/..\\X", IPC_NAME_INVALID, ""},
        {"\\..", IPC_NAME_INVALID, ""},
        {"\\.", IPC_NAME_INVALID, ""},
        {std::string("\\SEM32\\A\0B", 10), IPC_NAME_INVALID, ""},
    };
    for (const auto& c : cases) {
        std::string fileName;
        EXPECT_EQ(ObjectFileName(c.os2Name, fileName), c.rc) << c.os2Name;
        if (c.rc == 0) {
            EXPECT_EQ(fileName, c.fileName);
        }
    }
}

// XDG_RUNTIME_DIR is cleared so that a test which also drops QEL_RUNTIME_DIR does not land in the
// directory of the user's own session.
class RuntimeDir : public IpcTest {
protected:
    void SetUp() override {
        IpcTest::SetUp();
        unsetenv("XDG_RUNTIME_DIR");
    }
};

TEST_F(RuntimeDir, OwnVariableFirstThenXdg) {
    std::string dir;
    ASSERT_EQ(QueryRuntimeDir(dir), 0);
    EXPECT_EQ(dir, runtimeDir_);

    unsetenv("QEL_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    ASSERT_EQ(QueryRuntimeDir(dir), 0);
    // The program's own variable names the directory itself, while XDG_RUNTIME_DIR names a parent
    // shared with other programs, so "/qel" is added.
    EXPECT_EQ(dir, runtimeDir_ + "/qel");
}

TEST_F(RuntimeDir, FallsBackToTmpPerUser) {
    unsetenv("QEL_RUNTIME_DIR");
    std::string dir;
    // The path is a real one outside the test's workspace, so false keeps the query from creating
    // it. What is there depends on the machine: a good directory, none, or one that is refused;
    // the three outcomes are accepted.
    int rc = QueryRuntimeDir(dir, nullptr, false);
    if (rc == 0) {
        EXPECT_EQ(dir, "/tmp/qel-" + std::to_string(geteuid()));
    } else {
        EXPECT_TRUE(rc == -ENOENT || rc == IPC_RUNTIME_DIR_REFUSED) << rc;
    }
}

TEST_F(RuntimeDir, CreatedPrivateEvenUnderOpenUmask) {
    std::string made = runtimeDir_ + "/made";
    setenv("QEL_RUNTIME_DIR", made.c_str(), 1);
    // With a umask of 0 nothing trims the mode, so 0700 can only come from the query itself. The
    // umask belongs to the whole process and is put back before the first ASSERT, which could
    // leave the test.
    mode_t old = umask(0);
    std::string dir;
    int rc = QueryRuntimeDir(dir);
    umask(old);
    ASSERT_EQ(rc, 0);
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RuntimeDir, MissingWithoutCreateIsNotMade) {
    std::string missing = runtimeDir_ + "/missing";
    setenv("QEL_RUNTIME_DIR", missing.c_str(), 1);
    std::string dir;
    // -ENOENT is a different answer from a refusal, and callers that only look rely on it to tell
    // "not there" from "not acceptable".
    EXPECT_EQ(QueryRuntimeDir(dir, nullptr, false), -ENOENT);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(RuntimeDir, RefusesForeignOpenLinkedOrNoDirectory) {
    struct Case {
        const char* what;
        std::string path;
        std::string expectedWords;
    };
    std::string open = runtimeDir_ + "/open";
    std::string groupOnly = runtimeDir_ + "/group";
    std::string link = runtimeDir_ + "/link";
    std::string file = runtimeDir_ + "/file";
    std::string foreign = runtimeDir_ + "/foreign";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // chmod after mkdir sets the exact mode whatever the umask. In the second directory the
    // group's search bit alone (0710) is enough for a refusal.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(groupOnly.c_str(), 0700), 0);
    ASSERT_EQ(chmod(groupOnly.c_str(), 0710), 0);
    // The link leads to the directory with mode 0755, but the message must name the link. So the
    // link itself is examined, not what it points to.
    ASSERT_EQ(symlink(open.c_str(), link.c_str()), 0);
    ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
    std::vector<Case> cases = {
        {"open to others", open, "open to group or others (mode 0755)"},
        {"open to group", groupOnly, "open to group or others (mode 0710)"},
        {"symbolic link", link, "is a symbolic link"},
        {"plain file", file, "is not a directory"},
    };
    // Only root can give a directory away, so the case is added only then. The mode is 0700, which
    // leaves the owner as the one ground for refusal.
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        cases.push_back({"foreign owner", foreign, "belongs to user 65534"});
    }
    for (const auto& c : cases) {
        setenv("QEL_RUNTIME_DIR", c.path.c_str(), 1);
        std::string dir, why;
        EXPECT_EQ(QueryRuntimeDir(dir, &why), IPC_RUNTIME_DIR_REFUSED) << c.what;
        // The message must carry both the path and the reason, since the result code is the same
        // for each case.
        EXPECT_NE(why.find(c.path), std::string::npos) << why;
        EXPECT_NE(why.find(c.expectedWords), std::string::npos) << why;
    }
}

TEST(SocketAddress, LongestPathFitsOneMoreIsAnError) {
    sockaddr_un address{};
    socklen_t length = 0;
    // The slash and 106 letters make 107 bytes; with the closing zero they fill the 108 bytes of
    // sun_path on Linux. One more letter would leave no room for the zero, so it is an error and
    // not a shortened path, which could name another socket.
    std::string fits = "/" + std::string(106, 'a');
    ASSERT_EQ(fits.size(), 107u);
    EXPECT_EQ(SocketAddress(fits, address, length), 0);
    EXPECT_EQ(std::string(address.sun_path), fits);

    std::string why;
    EXPECT_EQ(SocketAddress(fits + "b", address, length, &why), IPC_PATH_TOO_LONG);
    EXPECT_NE(why.find("108 bytes long; at most 107"), std::string::npos) << why;
}

}  // namespace

namespace {

TEST(IpcResultTexts, LayerCodesErrnoAndUnknown) {
    // Negative values are errno values with the sign turned, as -ENOENT shows. Numbers that belong
    // to neither the layer nor errno, such as -900, get one fixed text.
    const std::pair<int, std::string> cases[] = {
        {0, "success"},
        {ERROR_DUPLICATE_NAME, "duplicate name"},
        {IPC_PATH_TOO_LONG, "socket path too long"},
        {-ENOENT, "No such file or directory"},
        {-4000, "unknown result"},
        {-900, "unknown result"},
    };
    for (const auto& [rc, text] : cases) EXPECT_EQ(IpcResultText(rc), text) << rc;
}

}  // namespace
