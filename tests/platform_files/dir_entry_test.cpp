// Directory-entry snapshots: FAT packing, the bytes taken from stat(), and the sorted first
// match of a search path with wildcards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dir_entry.h"
#include "platform/file_error.h"
#include "tests/support/test_kit.h"

namespace {

// Checks packed FILEFINDBUF3 bytes against values worked out by hand, from the packing functions
// alone up to the wildcard search. UseUtc pins the time zone where local dates meet constants, Utc
// turns calendar dates into epoch seconds, and SetTimes puts those on a real file in a workspace.
// FillDirEntry or FindFirstMatch then fills the buffer, in several tests one holding junk
// beforehand, so that a byte left unwritten shows up. The time zone and the current directory
// belong to the whole process, so a test that moves them for a moment puts them back.
void UseUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// Seconds since the epoch of a UTC date and time.
time_t Utc(int year, int month, int day, int hours, int minutes, int seconds) {
    // The braces zero the fields not set below, tm_isdst among them. struct tm counts years from
    // 1900 and months from 0, so February 2024 is stored as 124 and 1; timegm then reads the
    // fields as UTC whatever TZ says.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hours;
    t.tm_min = minutes;
    t.tm_sec = seconds;
    return timegm(&t);
}

void SetTimes(const std::string& path, time_t access, time_t write) {
    // utimensat takes the access time first and the write time second; swapped, the two dates
    // would trade places in the entry.
    struct timespec times[2] = {{access, 0}, {write, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// The date holds year - 1980 from bit 9, the month from bit 5 and the day below: 2024-02-29 gives
// 44, 2 and 29. Seconds have five bits and are stored halved, so 15 becomes 7. Dates outside 1980
// to 2107 go to the nearer end instead of wrapping in the seven-bit year.
TEST(FatPacking, KnownDatesAndTimes) {
    struct Case {
        int year, month, day, hours, minutes, seconds;
        uint16_t date, time;
    };
    const Case cases[] = {
        {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},                       // the base of the year field
        {1980, 1, 1, 0, 0, 1, 0x0021, 0x0000},                       // odd second rounds down
        {1999, 12, 31, 23, 59, 58, (19 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
        {2026, 12, 31, 23, 59, 59, (46 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
        {2024, 2, 29, 12, 30, 15, (44 << 9) | (2 << 5) | 29, (12 << 11) | (30 << 5) | 7},
        {2107, 12, 31, 0, 0, 2, 0xFF9F, 0x0001},                     // the last year it holds
        {1979, 12, 31, 0, 0, 0, 0x0021, 0x0000},                     // before the base: 1/1/1980
        {2108, 1, 1, 0, 0, 0, 0xFF9F, 0x0000},                       // past the end: 12/31/2107
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackFatDate(c.year, c.month, c.day), c.date) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(PackFatTime(c.hours, c.minutes, c.seconds), c.time) << c.hours << ":" << c.minutes << ":" << c.seconds;
    }
}

TEST(FatPacking, EpochTimesInLocalTime) {
    UseUtc();
    uint16_t date = 0, time = 0;
    PackFatDateTime(Utc(2026, 12, 31, 23, 59, 31), &date, &time);
    EXPECT_EQ(date, (46 << 9) | (12 << 5) | 31);
    EXPECT_EQ(time, (23 << 11) | (59 << 5) | 15);
    PackFatDateTime(Utc(1970, 1, 1, 0, 0, 0), &date, &time);   // before 1980
    EXPECT_EQ(date, 0x0021);
    EXPECT_EQ(time, 0);

    // Here 03:00 UTC on 1 January 2026 is 22:00 on 31 December 2025, so hour, day, month and year
    // all move; the year field becomes 45, not 46.
    setenv("TZ", "EST5", 1);   // five hours behind, no summer time
    tzset();
    PackFatDateTime(Utc(2026, 1, 1, 3, 0, 0), &date, &time);
    EXPECT_EQ(date, (45 << 9) | (12 << 5) | 31);
    EXPECT_EQ(time, 22 << 11);
    UseUtc();
}

TEST(DirEntry, FilledFromStat) {
    UseUtc();
    qeltest::Workspace ws;
    const std::string path = ws.File("watched.dat");
    ASSERT_TRUE(qeltest::WriteText(path, "12345"));
    // The times are set after the text is written, because writing would move the write time
    // again.
    SetTimes(path, Utc(2025, 7, 4, 8, 9, 10), Utc(2024, 2, 29, 13, 45, 31));

    FILEFINDBUF3 entry;
    std::memset(entry.bytes, 0xAA, sizeof entry.bytes);
    ASSERT_EQ(FillDirEntry(path, &entry), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    uint16_t changeDate = 0, changeTime = 0;
    // The creation fields are filled from st_ctim, which utimensat cannot set to a chosen value,
    // so the expected pair is packed from the same stat() field.
    PackFatDateTime(st.st_ctim.tv_sec, &changeDate, &changeTime);

    EXPECT_EQ(entry.u32(FILEFINDBUF3::kNextEntryOffset), 0u);
    EXPECT_EQ(entry.u16(FILEFINDBUF3::kCreationDate), changeDate);
    EXPECT_EQ(entry.u16(FILEFINDBUF3::kCreationTime), changeTime);
    EXPECT_EQ(entry.u16(FILEFINDBUF3::kLastAccessDate), (45 << 9) | (7 << 5) | 4);
    EXPECT_EQ(entry.u16(FILEFINDBUF3::kLastAccessTime), (8 << 11) | (9 << 5) | 5);
    EXPECT_EQ(entry.u16(FILEFINDBUF3::kLastWriteDate), (44 << 9) | (2 << 5) | 29);
    EXPECT_EQ(entry.u16(FILEFINDBUF3::kLastWriteTime), (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(entry.u32(FILEFINDBUF3::kFileSize), 5u);
    // st_blocks counts units of 512 bytes whatever block size the file system has, so this is the
    // space taken on disk and may differ from the 5 bytes of content.
    EXPECT_EQ(entry.u32(FILEFINDBUF3::kAllocSize), static_cast<uint32_t>(st.st_blocks * 512));
    EXPECT_EQ(entry.u32(FILEFINDBUF3::kAttributes), 0u);
    EXPECT_EQ(entry.bytes[FILEFINDBUF3::kNameLength], 11);
    EXPECT_STREQ(entry.name(), "watched.dat");
    // The name takes 11 bytes from kName; the 0xAA put in above must be gone from there to the
    // end, the terminating zero included.
    for (int i = FILEFINDBUF3::kName + 11; i < FILEFINDBUF3::kSize; ++i) ASSERT_EQ(entry.bytes[i], 0) << i;
}

TEST(DirEntry, TheSameFileGivesTheSameBytes) {
    qeltest::Workspace ws;
    const std::string path = ws.File("QEL.DAT");
    ASSERT_TRUE(qeltest::WriteText(path, "data"));
    FILEFINDBUF3 first, second;
    // The two buffers start with different junk, so a byte that both routes left alone would still
    // differ, 0xAA against 0x55. Equal bytes for an unchanged file are what make a plain memcmp of
    // two entries meaningful.
    std::memset(first.bytes, 0xAA, sizeof first.bytes);
    std::memset(second.bytes, 0x55, sizeof second.bytes);
    ASSERT_EQ(FillDirEntry(path, &first), 0);
    ASSERT_EQ(FindFirstMatch(ws.File("QEL.D*"), FindWhat::Files, &second), 0);
    EXPECT_EQ(std::memcmp(first.bytes, second.bytes, FILEFINDBUF3::kSize), 0);
}

TEST(DirEntry, DirectoriesAndFailures) {
    qeltest::Workspace ws;
    FILEFINDBUF3 entry;
    // The trailing slash must not lead to an empty name: the entry takes the last real component,
    // "work".
    ASSERT_EQ(FillDirEntry(ws.dir() + "/", &entry), 0);
    EXPECT_EQ(entry.u32(FILEFINDBUF3::kAttributes) & FILEFINDBUF3::kAttrDirectory, FILEFINDBUF3::kAttrDirectory);
    EXPECT_STREQ(entry.name(), "work");

    // A failed call clears the whole buffer, so the content of an earlier entry cannot be taken
    // for a result.
    std::memset(entry.bytes, 0xAA, sizeof entry.bytes);
    EXPECT_EQ(FillDirEntry(ws.File("absent"), &entry), -ERROR_FILE_NOT_FOUND);
    for (uint8_t b : entry.bytes) ASSERT_EQ(b, 0);
    EXPECT_EQ(FillDirEntry(ws.File("nodir/absent"), &entry), -ERROR_PATH_NOT_FOUND);
}

// Read-only means "this user cannot write it". Root may write anything, so as root the check
// runs in a child that has become nobody.
TEST(DirEntry, ReadOnlyWhenTheUserCannotWriteIt) {
    qeltest::Workspace ws;
    const std::string path = ws.File("locked.txt");
    ASSERT_TRUE(qeltest::WriteText(path, "x"));
    chmod(path.c_str(), 0444);
    // Once the child is nobody it still has to pass through both directories to reach the file,
    // hence search permission for others.
    chmod(ws.root().c_str(), 0755);
    chmod(ws.dir().c_str(), 0755);

    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, since after setuid has given up root, setgid would be refused.
        // Leaving here writes nothing to the pipe, which fails the parent's read check.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        FILEFINDBUF3 entry;
        // All bits set stands for a failed FillDirEntry, which cannot be confused with the
        // read-only bit alone.
        uint32_t attributes = FillDirEntry(path, &entry) == 0 ? entry.u32(FILEFINDBUF3::kAttributes) : 0xFFFFFFFF;
        ssize_t ignored = write(pipeFds[1], &attributes, sizeof attributes);
        (void)ignored;
        // _exit skips the exit handlers and the stdio buffers copied by fork, which belong to the
        // parent's test run.
        _exit(0);
    }
    // The parent's own write end must be closed before the read; otherwise a child that ended
    // without writing would leave the read waiting instead of returning 0.
    close(pipeFds[1]);
    uint32_t attributes = 0;
    ASSERT_EQ(read(pipeFds[0], &attributes, sizeof attributes), static_cast<ssize_t>(sizeof attributes));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(attributes, FILEFINDBUF3::kAttrReadOnly);
}

TEST(FirstMatch, TakesTheFirstNameInSortedOrder) {
    qeltest::Workspace ws;
    // Made in reverse order, so the directory's own order is unlikely to be the sorted one.
    for (const char* name : {"b.log", "a.log", "[x].log", "c.txt", "A.log"}) ASSERT_TRUE(qeltest::WriteText(ws.File(name), name));
    ASSERT_EQ(mkdir(ws.File("0dir.log").c_str(), 0755), 0);

    struct Case {
        std::string search;
        FindWhat what;
        int rc;
        const char* found;
    };
    // Names sort by byte value: "0dir.log", "A.log", "[x].log", "a.log". With Files the directory
    // is passed over, so "*.log" gives "A.log". A pattern without a match reports
    // ERROR_NO_MORE_FILES, a plain name ERROR_FILE_NOT_FOUND, and a missing directory
    // ERROR_PATH_NOT_FOUND in either case.
    const Case cases[] = {
        {"*.log", FindWhat::Files, 0, "A.log"},
        {"*.log", FindWhat::FilesAndDirectories, 0, "0dir.log"},
        {"*.log", FindWhat::DirectoriesOnly, 0, "0dir.log"},
        {"a*", FindWhat::Files, 0, "a.log"},
        {"?.log", FindWhat::Files, 0, "A.log"},
        {"[x]*", FindWhat::Files, 0, "[x].log"},    // brackets stand for themselves
        {"*.txt", FindWhat::Files, 0, "c.txt"},
        {"b.log", FindWhat::Files, 0, "b.log"},
        {"*.none", FindWhat::Files, -ERROR_NO_MORE_FILES, ""},
        {"0dir.*", FindWhat::Files, -ERROR_NO_MORE_FILES, ""},
        {"zz.log", FindWhat::Files, -ERROR_FILE_NOT_FOUND, ""},
        {"0dir.log", FindWhat::Files, -ERROR_FILE_NOT_FOUND, ""},
        {"nodir/*.log", FindWhat::Files, -ERROR_PATH_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        FILEFINDBUF3 entry;
        std::string found;
        EXPECT_EQ(FindFirstMatch(ws.File(c.search), c.what, &entry, &found), c.rc) << c.search;
        // After a failure the name is empty, so the same check serves both outcomes.
        EXPECT_STREQ(entry.name(), c.found) << c.search;
        if (c.rc == 0) {
            EXPECT_EQ(found, ws.File(c.found)) << c.search;
        }
    }
}

TEST(FirstMatch, HiddenNamesMatchAndRelativeSearchPathsWork) {
    qeltest::Workspace ws;
    ASSERT_TRUE(qeltest::WriteText(ws.File(".hidden.log"), "h"));
    ASSERT_TRUE(qeltest::WriteText(ws.File("shown.log"), "s"));
    FILEFINDBUF3 entry;
    std::string found;
    // Unlike in a shell, "*" also matches a leading dot, and '.' sorts before 's', so the hidden
    // file comes first.
    ASSERT_EQ(FindFirstMatch(ws.File("*.log"), FindWhat::Files, &entry, &found), 0);
    EXPECT_STREQ(entry.name(), ".hidden.log");

    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(ws.dir().c_str()), 0);
    // The result is kept and checked only after the directory is restored, so a wrong code cannot
    // leave later tests running in this workspace.
    int rc = FindFirstMatch("s*", FindWhat::Files, &entry, &found);
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(rc, 0);
    // The path found keeps the form of the search path: a relative search gives a relative result.
    EXPECT_EQ(found, "shown.log");
}
