// The file check with real files: a change of size or a newer stamp fires, an older copy of the
// same size does not, a missing file sets its links on every check, a file that comes back
// fires the modification event, a file held open for writing by another process defers the
// event until it is closed, and a read-only file fires.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/checks/file_check.h"
#include "engine/store/lists.h"
#include "include/stored_records.h"
#include "platform/dir_entry.h"
#include "tests/engine_threads/threads_fixture.h"
#include "tests/support/test_kit.h"

namespace threads_test {
namespace {

using namespace std::chrono_literals;

class FileCheck : public ThreadsTest {
protected:
    void SetUp() override {
        ThreadsTest::SetUp();
        task_ = AddTask(1, "WATCHER");
    }
    // A file event on path with one link, its snapshot taken now.
    EventNode* Watch(const std::string& path, int16_t type) {
        EventNode* event = AddEvent(10 + gEventCount, "FILEEVT", type);
        std::memset(event->rec.fileSpec, 0, sizeof event->rec.fileSpec);
        std::memcpy(event->rec.fileSpec, path.data(), path.size());
        (void)FillDirEntry(path, &event->rec.snapshot);   // a missing file's snapshot stays zero
        AddLink(task_, event);
        return event;
    }
    static bool Fired(const EventNode* event) { return event->firstLink->rec.state == 1; }
    static void Reset(EventNode* event) { event->firstLink->rec.state = 0; }
    void SetTimes(const std::string& path, time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    TaskNode* task_ = nullptr;
};

TEST_F(FileCheck, ModificationByStampAndSize) {
    const std::string path = Path("watched.txt");
    const time_t base = time(nullptr) - 3600;
    struct Case {
        const char* name;
        const char* content;
        time_t stamp;
        bool fires;
    };
    const Case cases[] = {
        {"unchanged", "abcd", base, false},
        {"older copy of the same size", "wxyz", base - 600, false},
        {"newer stamp, same size", "abcd", base + 10, true},
        {"other size, older stamp", "abcdef", base - 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qeltest::WriteText(path, "abcd"));
        SetTimes(path, base);
        EventNode* event = Watch(path, EVENT_FILE_MODIFICATION);
        ASSERT_TRUE(qeltest::WriteText(path, c.content));
        SetTimes(path, c.stamp);
        const FILEFINDBUF3 old = event->rec.snapshot;
        RunFileCheck();
        EXPECT_EQ(Fired(event), c.fires);
        // A change that fires becomes the snapshot; one that does not leaves it as it was.
        FILEFINDBUF3 now;
        ASSERT_EQ(FillDirEntry(path, &now), 0);
        const FILEFINDBUF3& expected = c.fires ? now : old;
        EXPECT_EQ(std::memcmp(event->rec.snapshot.bytes, expected.bytes, sizeof now.bytes), 0);
        // Fired once: the next check finds nothing new.
        Reset(event);
        RunFileCheck();
        EXPECT_FALSE(Fired(event));
    }
}

TEST_F(FileCheck, EventWithoutLinksIsNotLookedAt) {
    const std::string path = Path("lonely.txt");
    ASSERT_TRUE(qeltest::WriteText(path, "1"));
    EventNode* event = AddEvent(20, "LONELY", EVENT_FILE_MODIFICATION);
    std::memcpy(event->rec.fileSpec, path.data(), path.size());
    const FILEFINDBUF3 empty = event->rec.snapshot;
    RunFileCheck();
    EXPECT_EQ(std::memcmp(event->rec.snapshot.bytes, empty.bytes, sizeof empty.bytes), 0);
}

TEST_F(FileCheck, MissingFileSetsEveryLinkOnEveryCheck) {
    const std::string path = Path("flag.txt");
    EventNode* event = Watch(path, EVENT_FILE_MISSING);
    TaskNode* second = AddTask(2, "OTHER");
    AddLink(second, event);
    for (int check = 0; check < 2; ++check) {
        RunFileCheck();
        for (LinkNode* link = event->firstLink; link; link = link->nextInEvent) {
            EXPECT_EQ(link->rec.state, 1);
            link->rec.state = 0;
        }
    }
    ASSERT_TRUE(qeltest::WriteText(path, "here"));
    RunFileCheck();
    EXPECT_FALSE(Fired(event));
}

TEST_F(FileCheck, FileThatComesBackFiresTheModificationEvent) {
    const std::string path = Path("comes_back.txt");
    ASSERT_TRUE(qeltest::WriteText(path, "1234"));
    EventNode* event = Watch(path, EVENT_FILE_MODIFICATION);
    ASSERT_EQ(unlink(path.c_str()), 0);
    RunFileCheck();
    EXPECT_FALSE(Fired(event));
    EXPECT_EQ(event->rec.snapshot.u32(FILEFINDBUF3::kFileSize), 0u);
    EXPECT_EQ(event->rec.snapshot.u16(FILEFINDBUF3::kLastWriteDate), 0u);
    ASSERT_TRUE(qeltest::WriteText(path, "1234"));
    RunFileCheck();
    EXPECT_TRUE(Fired(event));
}

TEST_F(FileCheck, ReadOnlyFileFires) {
    const std::string path = Path("readonly.txt");
    ASSERT_TRUE(qeltest::WriteText(path, "1"));
    EventNode* event = Watch(path, EVENT_FILE_MODIFICATION);
    ASSERT_TRUE(qeltest::WriteText(path, "12"));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    RunFileCheck();
    EXPECT_TRUE(Fired(event));
}

TEST_F(FileCheck, FileHeldOpenForWritingByAnotherProcessWaitsUntilClosed) {
    const std::string path = Path("busy.txt");
    ASSERT_TRUE(qeltest::WriteText(path, "1"));
    EventNode* event = Watch(path, EVENT_FILE_MODIFICATION);
    qeltest::Workspace ws;
    const std::string done = Path("writer.done");
    const std::string release = Path("writer.release");
    // The writer appends, keeps the file open until told to close it, then says so.
    qeltest::Program writer{"/bin/sh",
                            {"-c", "exec 3>>\"$0\"; printf more >&3; : > \"$1\"; "
                                   "while [ ! -e \"$2\" ]; do sleep 0.02; done; exec 3>&-; : > \"$1.closed\"",
                             path, done, release}};
    writer.limit = std::chrono::seconds(60);
    qeltest::Process p = ws.Start(writer);
    ASSERT_TRUE(p.started()) << p.startError();
    ASSERT_TRUE(qeltest::WaitForFile(done, 30s));
    EXPECT_FALSE(FileIsFree(path));
    RunFileCheck();
    EXPECT_FALSE(Fired(event));
    RunFileCheck();
    EXPECT_FALSE(Fired(event));
    ASSERT_TRUE(qeltest::WriteText(release, ""));
    ASSERT_TRUE(qeltest::WaitForFile(done + ".closed", 30s));
    EXPECT_TRUE(FileIsFree(path));
    RunFileCheck();
    EXPECT_TRUE(Fired(event));
    p.Wait(30s);
}

}  // namespace
}  // namespace threads_test
