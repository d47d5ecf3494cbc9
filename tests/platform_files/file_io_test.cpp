// Opening files with share modes, the OS/2 error numbers of failed opens, the lock test
// across processes, copies that never replace or leave half a file, and removal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file_error.h"
#include "platform/file_io.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

// Exercises the file functions on real files, with a fresh workspace directory for each test and
// open modes built by one helper whose share mode defaults to DenyNone. Failures come back as
// negated OS/2 error numbers, so the tests compare exact values and treat zero or more as success.
// The lock tests hold a file open, either through a descriptor of this process or through a second
// process, and probe it by opening it again and by asking whether it is free. The second process
// creates its ready file only after its open has succeeded, so a test must wait for that file
// before it probes.
FileOpenMode Mode(FileAccess access, FileOpenAction action, FileShare share = FileShare::DenyNone) {
    FileOpenMode mode;
    mode.access = access;
    mode.action = action;
    mode.share = share;
    return mode;
}

// The scheduler's way of holding QEL.DAT: read and write, deny-write, created when missing.
const FileOpenMode kDataFile = Mode(FileAccess::ReadWrite, FileOpenAction::OpenOrCreate, FileShare::DenyWrite);

}  // namespace

TEST(FileOpen, FailuresGiveTheirOs2Numbers) {
    qeltest::Workspace ws;
    // This one file serves three checks: a path component that is not a directory, a name that
    // CreateNew must refuse, and contents that must survive the failed opens.
    ASSERT_TRUE(qeltest::WriteText(ws.File("plain"), "x"));
    struct Case {
        const char* what;
        std::string path;
        FileOpenMode mode;
        int expected;
    };
    const FileOpenMode read = Mode(FileAccess::Read, FileOpenAction::OpenExisting);
    const FileOpenMode create = Mode(FileAccess::Write, FileOpenAction::OpenOrCreate);
    // The last path component decides between the two not-found numbers: "absent" in an existing
    // directory is a missing file, while "nodir/QEL.LOG" is a missing path even with OpenOrCreate,
    // which creates no directories. The name with a NUL needs its explicit length 3, or the string
    // would end at the NUL and become the valid name "a".
    const Case cases[] = {
        {"empty name", "", create, -ERROR_INVALID_NAME},
        {"name with a NUL", std::string("a\0b", 3), create, -ERROR_INVALID_NAME},
        {"component over 255", ws.File(std::string(300, 'n')), create, -ERROR_FILENAME_EXCED_RANGE},
        {"path over PATH_MAX", ws.File(std::string(5000, 'p')), create, -ERROR_FILENAME_EXCED_RANGE},
        {"missing file", ws.File("absent"), read, -ERROR_FILE_NOT_FOUND},
        {"missing directory on the way", ws.File("nodir/QEL.LOG"), create, -ERROR_PATH_NOT_FOUND},
        {"missing directory, reading", ws.File("nodir/QEL.DAT"), read, -ERROR_PATH_NOT_FOUND},
        {"a file used as a directory", ws.File("plain/QEL.LOG"), create, -ERROR_PATH_NOT_FOUND},
        {"a directory for writing", ws.dir(), create, -ERROR_ACCESS_DENIED},
        {"a directory for reading", ws.dir(), read, -ERROR_ACCESS_DENIED},
        {"an existing file that must be new", ws.File("plain"),
         Mode(FileAccess::Write, FileOpenAction::CreateNew), -ERROR_FILE_EXISTS},
    };
    for (const Case& c : cases) {
        int fd = OpenFile(c.path, c.mode);
        EXPECT_EQ(fd, c.expected) << c.what;
        // Reached only when an open that should fail succeeds; closing keeps the descriptor from
        // leaking into the later cases.
        if (fd >= 0) CloseFile(fd);
    }
    EXPECT_EQ(qeltest::ReadText(ws.File("plain")), "x");
    // A name that is too long counts as an invalid name, whereas a missing directory does not,
    // because the name itself could be valid.
    EXPECT_TRUE(IsInvalidNameError(-ERROR_FILENAME_EXCED_RANGE));
    EXPECT_FALSE(IsInvalidNameError(-ERROR_PATH_NOT_FOUND));
}

TEST(FileOpen, AFifoIsRefusedWithoutWaiting) {
    qeltest::Workspace ws;
    ASSERT_EQ(mkfifo(ws.File("fifo").c_str(), 0600), 0);
    // Nobody has the FIFO open for writing, so a plain blocking open for reading would hang the
    // test here instead of failing.
    EXPECT_EQ(OpenFile(ws.File("fifo"), Mode(FileAccess::Read, FileOpenAction::OpenExisting)), -ERROR_ACCESS_DENIED);
}

TEST(FileOpen, TellsWhetherItCreatedTheFileAndIsCloseOnExecAndWriteThrough) {
    qeltest::Workspace ws;
    FileOpenMode mode = kDataFile;
    mode.writeThrough = true;
    bool created = false;
    int fd = OpenFile(ws.File("QEL.DAT"), mode, &created);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(created);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_DSYNC, O_DSYNC);
    ASSERT_EQ(WriteFile(fd, "QEL", 3), 0);
    EXPECT_EQ(FlushFile(fd), 0);
    EXPECT_EQ(CloseFile(fd), 0);
    // The second close must come before the next open, which could be given the same descriptor
    // number and make the close succeed.
    EXPECT_EQ(CloseFile(fd), -ERROR_INVALID_HANDLE);

    // The flag still holds true from the first open, so the check below also proves that OpenFile
    // clears it for an existing file.
    fd = OpenFile(ws.File("QEL.DAT"), mode, &created);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(created);
    char buffer[8] = {};
    // Asking for 8 bytes of a 3-byte file is a short read, not an error; ReadFileExactly below
    // treats 3 bytes out of 4 as end of file.
    EXPECT_EQ(ReadFile(fd, buffer, sizeof buffer), 3);
    EXPECT_EQ(SeekFile(fd, 0, SEEK_SET), 0);
    EXPECT_EQ(ReadFileExactly(fd, buffer, 4), -ERROR_HANDLE_EOF);
    EXPECT_EQ(SeekFile(fd, -1, SEEK_SET), -ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(FileSize(fd), 3);
    CloseFile(fd);
}

// The active log chosen again as the new log: a second open in the same process is refused
// as a sharing violation, and a refused replace leaves the file as it was.
TEST(FileLocks, ASecondOpenInTheSameProcessIsASharingViolation) {
    qeltest::Workspace ws;
    const std::string log = ws.File("QEL.LOG");
    FileOpenMode logMode = Mode(FileAccess::Write, FileOpenAction::OpenOrCreate, FileShare::DenyWrite);
    int fd = OpenFile(log, logMode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(WriteFile(fd, "kept\r\n", 6), 0);

    FileOpenMode truncate = logMode;
    truncate.action = FileOpenAction::Replace;
    // Replace empties the file when it succeeds, so the lock has to be refused before anything is
    // truncated; otherwise the 6 bytes written above would be gone.
    EXPECT_EQ(OpenFile(log, truncate), -ERROR_SHARING_VIOLATION);
    EXPECT_EQ(qeltest::ReadText(log), "kept\r\n");
    // The two probes report differently: QueryFileLocked answers 1 or 0, while CheckFileIsFree
    // answers 0 for free or the sharing violation as an error.
    EXPECT_EQ(QueryFileLocked(log), 1);
    EXPECT_EQ(CheckFileIsFree(log), -ERROR_SHARING_VIOLATION);

    CloseFile(fd);
    EXPECT_EQ(QueryFileLocked(log), 0);
    EXPECT_EQ(CheckFileIsFree(log), 0);
    // The same mode that was refused now succeeds, and the size drops from 6 to 0.
    fd = OpenFile(log, truncate);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileSize(fd), 0);
    CloseFile(fd);
}

TEST(FileLocks, AFileHeldByAnotherProcessIsLockedUntilThatProcessDies) {
    qeltest::Workspace ws;
    const std::string data = ws.File("QEL.DAT");
    qeltest::Process holder =
        ws.Start({LOCK_HOLDER_PATH, {data, ws.File("ready"), "deny-write"}});
    ASSERT_TRUE(holder.started()) << holder.startError();
    // Without this wait the probes could run before the holder has its lock. If its open fails,
    // the holder prints the error number, which the failure message shows.
    ASSERT_TRUE(qeltest::WaitForFile(ws.File("ready"), 30s)) << holder.Stdout();

    EXPECT_EQ(QueryFileLocked(data), 1);
    EXPECT_EQ(CheckFileIsFree(data), -ERROR_SHARING_VIOLATION);
    EXPECT_EQ(OpenFile(data, kDataFile), -ERROR_SHARING_VIOLATION);
    // A tool's read-only open with a share mode is refused too.
    EXPECT_EQ(OpenFile(data, Mode(FileAccess::Read, FileOpenAction::OpenExisting, FileShare::DenyReadWrite)),
              -ERROR_SHARING_VIOLATION);
    // Opening without a share mode still works: the locks keep out only those who ask.
    int plain = OpenFile(data, Mode(FileAccess::Read, FileOpenAction::OpenExisting));
    EXPECT_GE(plain, 0);
    CloseFile(plain);

    // SIGKILL gives the holder no chance to close the file, so the lock must vanish with the
    // process itself.
    holder.Signal(SIGKILL);
    // The probes must wait for the process to end, since sending the signal does not mean that its
    // descriptors are closed yet.
    holder.Wait(30s);
    EXPECT_EQ(QueryFileLocked(data), 0);
    EXPECT_EQ(CheckFileIsFree(data), 0);
}

TEST(FileLocks, AFileOpenWithoutAShareModeIsFree) {
    qeltest::Workspace ws;
    const std::string data = ws.File("watched.txt");
    qeltest::Process holder = ws.Start({LOCK_HOLDER_PATH, {data, ws.File("ready"), "deny-none"}});
    ASSERT_TRUE(qeltest::WaitForFile(ws.File("ready"), 30s)) << holder.Stdout();
    EXPECT_EQ(QueryFileLocked(data), 0);
    EXPECT_EQ(CheckFileIsFree(data), 0);
    // A missing file is reported as an error by both probes, so callers cannot mistake it for a
    // free one.
    EXPECT_EQ(QueryFileLocked(ws.File("absent")), -ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CheckFileIsFree(ws.File("absent")), -ERROR_FILE_NOT_FOUND);
}

TEST(FileCopy, TheStartUpCopyNeverReplacesAnOlderCopy) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), std::string(100000, 'd')));
    // 0640 differs from the expected 0600, so a copy that took over the source's mode would be
    // noticed.
    chmod(ws.File("QEL.DAT").c_str(), 0640);
    EXPECT_EQ(CopyFile(ws.File("QEL.DAT"), ws.File("$0001QEL.BAK"), false), 0);
    EXPECT_EQ(qeltest::ReadText(ws.File("$0001QEL.BAK")), std::string(100000, 'd'));
    // A new copy is the owner's alone, whatever the source allows.
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        // The mask drops the file type bits. A failed stat yields 07777, which matches none of the
        // expected modes and so fails the comparison.
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    EXPECT_EQ(modeOf(ws.File("$0001QEL.BAK")), 0600u);

    // The source now differs from the copy, so a replacement made despite the refusal would show
    // in the contents.
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), "newer"));
    EXPECT_EQ(CopyFile(ws.File("QEL.DAT"), ws.File("$0001QEL.BAK"), false), -ERROR_FILE_EXISTS);
    EXPECT_EQ(qeltest::ReadText(ws.File("$0001QEL.BAK")), std::string(100000, 'd'));
    // A copy that replaces a file keeps that file's mode.
    ASSERT_EQ(chmod(ws.File("$0001QEL.BAK").c_str(), 0644), 0);
    // Five bytes replace 100000, so leftovers of the longer copy would show. The mode was set to
    // 0644 first to tell a kept mode from the 0600 of a new copy.
    EXPECT_EQ(CopyFile(ws.File("QEL.DAT"), ws.File("$0001QEL.BAK"), true), 0);
    EXPECT_EQ(qeltest::ReadText(ws.File("$0001QEL.BAK")), "newer");
    EXPECT_EQ(modeOf(ws.File("$0001QEL.BAK")), 0644u);

    EXPECT_EQ(CopyFile(ws.File("absent"), ws.File("copy"), false), -ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CopyFile(ws.File("QEL.DAT"), ws.File("nodir/copy"), false), -ERROR_PATH_NOT_FOUND);
    // No temporary file is left beside the copies.
    int names = 0;
    for (const auto& item : std::filesystem::directory_iterator(ws.dir())) {
        (void)item;
        ++names;
    }
    // The two names are QEL.DAT and its backup. The iterator also lists names that start with a
    // dot, and the count proves that the two failed copies left nothing either.
    EXPECT_EQ(names, 2);
}

TEST(FileDelete, RemovesFilesOnly) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File("$0001QEL.BAK"), "x"));
    EXPECT_EQ(DeleteFile(ws.File("$0001QEL.BAK")), 0);
    // Deleting a name twice is an error the second time, with the same split between missing file
    // and missing path as for opens.
    EXPECT_EQ(DeleteFile(ws.File("$0001QEL.BAK")), -ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeleteFile(ws.File("nodir/x")), -ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DeleteFile(ws.dir()), -ERROR_ACCESS_DENIED);
}
