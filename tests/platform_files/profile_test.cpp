// Profiles: values kept exactly (keys with blanks and odd characters, strings, binary values of
// exact size), strings cut to their buffer, atomic writes, hand-edited lines kept, and the
// user's system profile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/file_error.h"
#include "platform/profile.h"
#include "tests/support/test_kit.h"

namespace {

// Drives Profile through its public calls and compares the result with the text on disk, since
// each successful write reaches the file at once. Values are stored as typed lines under an
// application's section, and a second Profile opened on the same path shows what was really saved.
// The clean-up and atomic-write tests add a thread that works on the same directory while the main
// thread writes. NamesIn counts directory entries to catch leftover temporary files, and SetAge
// makes a file look old enough for the clean-up to consider it.
int NamesIn(const std::string& dir) {
    int names = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        (void)item;
        ++names;
    }
    return names;
}

// Moves a file's last change the given seconds into the past.
bool SetAge(const std::string& path, time_t seconds) {
    // The array sets the access time and the write time alike, both counted back from now.
    const timespec then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    return utimensat(AT_FDCWD, path.c_str(), then, 0) == 0;
}

}  // namespace

TEST(Profile, ValuesComeBackExactlyAfterReopening) {
    qeltest::Workspace ws;
    const std::string ini = ws.File("QEL.INI");
    int32_t coordinates[16];
    // Four distinct values, 0, 100, 200 and 300, then -1, so that shifted elements or a lost sign
    // would show.
    for (int i = 0; i < 16; ++i) coordinates[i] = i < 4 ? 100 * i : -1;
    const uint8_t zeros[168] = {};
    struct StringKey {
        std::string app, key, value;
    };
    // Each entry strains the line format somewhere: blanks at both ends, '=', brackets and a
    // backslash in a key, a line break in a value, an empty value, and two keys that differ in
    // case alone.
    const StringKey strings[] = {
        {"QEL", "VERSION", "03.01"},
        {"QEL", "LOG FILE", "QEL.LOG"},
        {"QEL", "SNAPSHOT FILE - LOG", "/home/user/My Logs/QELLOG.SNP"},
        {"QEL", "Log File", "lower case is another key"},
        {"QEL", " padded key ", "  blanks kept  "},
        {"QEL", "odd=key[#]\\", "line\nbreak\\and\ttab"},
        {"[Other] App", "EMPTY", ""},
    };
    {
        // This Profile is gone before the next one opens the file, so the values read later can
        // come from nowhere but the disk.
        Profile profile;
        ASSERT_EQ(profile.Open(ini), 0);
        for (const StringKey& s : strings) ASSERT_EQ(profile.WriteString(s.app, s.key, s.value), 0) << s.key;
        ASSERT_EQ(profile.WriteData("QEL", "CONSOLE COORDINATES", coordinates, sizeof coordinates), 0);
        ASSERT_EQ(profile.WriteData("QEL", "FONTDLG", zeros, sizeof zeros), 0);
        uint8_t parms = 7;
        ASSERT_EQ(profile.WriteData("QEL", "PARMS", &parms, 1), 0);
    }
    Profile profile;
    ASSERT_EQ(profile.Open(ini), 0);
    EXPECT_EQ(profile.unreadableLines(), 0);
    for (const StringKey& s : strings) {
        char buffer[300];
        // The result is the number of characters without the terminating zero, so an empty value
        // gives 0 and is still distinct from a missing key.
        EXPECT_EQ(profile.QueryString(s.app, s.key, buffer, sizeof buffer), static_cast<int>(s.value.size())) << s.key;
        EXPECT_EQ(std::string(buffer), s.value) << s.key;
    }
    int32_t readBack[16] = {};
    ASSERT_EQ(profile.QueryData("QEL", "CONSOLE COORDINATES", readBack, sizeof readBack), 0);
    EXPECT_EQ(std::memcmp(readBack, coordinates, sizeof coordinates), 0);
    uint8_t font[168];
    // The stored value is all zeros, so the buffer starts with something else; otherwise a query
    // that copied nothing would pass.
    std::memset(font, 0xEE, sizeof font);
    ASSERT_EQ(profile.QueryData("QEL", "FONTDLG", font, sizeof font), 0);
    EXPECT_EQ(std::memcmp(font, zeros, sizeof zeros), 0);
    uint8_t parms = 0;
    EXPECT_EQ(profile.QueryData("QEL", "PARMS", &parms, 1), 0);
    EXPECT_EQ(parms, 7);
    // The stored form names the kind and the byte count before the data: 16 values of 4 bytes make
    // 64.
    EXPECT_NE(qeltest::ReadText(ini).find("CONSOLE COORDINATES=binary:64:"), std::string::npos);
}

TEST(Profile, ABinaryValueOfAnotherSizeIsMissing) {
    qeltest::Workspace ws;
    Profile profile;
    ASSERT_EQ(profile.Open(ws.File("QEL.INI")), 0);
    uint32_t interval = 1;
    ASSERT_EQ(profile.WriteData("QEL", "CLOCK CHECK", &interval, sizeof interval), 0);
    ASSERT_EQ(profile.WriteString("QEL", "VERSION", "03.01"), 0);

    // The stored value has 4 bytes. Asking for 1 or 8 is answered as if the key did not exist, and
    // the caller's variable keeps its earlier content, so a default placed there beforehand
    // survives.
    uint8_t small = 0x77;
    EXPECT_EQ(profile.QueryData("QEL", "CLOCK CHECK", &small, 1), PROFILE_KEY_MISSING);
    EXPECT_EQ(small, 0x77);   // left as it was
    uint64_t large = 0x1234;
    EXPECT_EQ(profile.QueryData("QEL", "CLOCK CHECK", &large, sizeof large), PROFILE_KEY_MISSING);
    EXPECT_EQ(large, 0x1234u);
    size_t size = 0;
    EXPECT_EQ(profile.QueryDataSize("QEL", "CLOCK CHECK", &size), 0);
    EXPECT_EQ(size, 4u);
    // A value of the other kind is missing too, and so is a key of another application.
    char text[8] = "x";
    EXPECT_EQ(profile.QueryString("QEL", "CLOCK CHECK", text, sizeof text), PROFILE_KEY_MISSING);
    // Strings differ from binary values here: a missing string empties the buffer instead of
    // leaving it alone.
    EXPECT_STREQ(text, "");
    // Six bytes would just hold "03.01" with its terminating zero, but the kind decides before the
    // size does.
    EXPECT_EQ(profile.QueryData("QEL", "VERSION", &large, 6), PROFILE_KEY_MISSING);
    EXPECT_EQ(profile.QueryData("Other", "CLOCK CHECK", &interval, sizeof interval), PROFILE_KEY_MISSING);
}

TEST(Profile, AStringIsCutToItsBuffer) {
    qeltest::Workspace ws;
    Profile profile;
    ASSERT_EQ(profile.Open(ws.File("QEL.INI")), 0);
    ASSERT_EQ(profile.WriteString("QEL", "LOG FILE", "QEL.LOG"), 0);
    struct Case {
        size_t size;
        int stored;
        const char* text;
    };
    for (const Case& c : {Case{260, 7, "QEL.LOG"}, Case{8, 7, "QEL.LOG"}, Case{7, 6, "QEL.LO"},
                          Case{4, 3, "QEL"}, Case{1, 0, ""}}) {
        // One byte more than the largest size tried, so that buffer[c.size] exists in each case
        // and can serve as a guard.
        char buffer[261];
        std::memset(buffer, 'z', sizeof buffer);
        // The size includes the terminating zero: with 7 bytes, "QEL.LOG" is cut to the 6
        // characters "QEL.LO". The result counts what was stored, not the full length of the
        // value.
        EXPECT_EQ(profile.QueryString("QEL", "LOG FILE", buffer, c.size), c.stored) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
        EXPECT_EQ(buffer[c.size], 'z') << "wrote past the buffer of " << c.size;
    }
}

TEST(Profile, DeletedKeysAreGone) {
    qeltest::Workspace ws;
    const std::string ini = ws.File("QEL.INI");
    Profile profile;
    ASSERT_EQ(profile.Open(ini), 0);
    ASSERT_EQ(profile.WriteString("QEL", "VERSION", "03.01"), 0);
    ASSERT_EQ(profile.WriteString("Other", "ONLY", "x"), 0);
    EXPECT_EQ(profile.DeleteKey("Other", "ONLY"), 0);
    // Deleting a key that is already gone counts as success, so callers need not ask first.
    EXPECT_EQ(profile.DeleteKey("Other", "ONLY"), 0);
    Profile again;
    ASSERT_EQ(again.Open(ini), 0);
    char buffer[8];
    EXPECT_EQ(again.QueryString("Other", "ONLY", buffer, sizeof buffer), PROFILE_KEY_MISSING);
    EXPECT_EQ(again.QueryString("QEL", "VERSION", buffer, sizeof buffer), 5);
    // When the last key of an application goes, its section heading goes with it.
    EXPECT_EQ(qeltest::ReadText(ini).find("[Other]"), std::string::npos);
}

// A reader that reads the file while it is rewritten again and again only ever sees one whole
// profile or the other, and no temporary file is left behind.
TEST(Profile, WritesAreAtomic) {
    qeltest::Workspace ws;
    const std::string ini = ws.File("QEL.INI");
    const std::string shortValue(10, 's');
    const std::string longValue(200000, 'l');
    std::string shortText, longText;
    {
        // Records the exact file text for each value before the race starts. The short one is
        // written last, so the reader's first look already matches one of the two.
        Profile profile;
        ASSERT_EQ(profile.Open(ini), 0);
        ASSERT_EQ(profile.WriteString("QEL", "BIG", longValue), 0);
        longText = qeltest::ReadText(ini);
        ASSERT_EQ(profile.WriteString("QEL", "BIG", shortValue), 0);
        shortText = qeltest::ReadText(ini);
    }
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!done) {
            std::string seen = qeltest::ReadText(ini);
            if (seen != shortText && seen != longText) ++torn;
            ++reads;
        }
    });
    Profile profile;
    ASSERT_EQ(profile.Open(ini), 0);
    // Even rounds write the long value and odd ones the short value. The large difference in
    // length makes a half-written file easy to notice.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(profile.WriteString("QEL", "BIG", i % 2 ? shortValue : longValue), 0);
    done = true;
    // The counters are judged after the reader has ended, so no late read is missed.
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    // No torn read proves nothing unless the reader got to read at least once.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(NamesIn(ws.dir()), 1);
}

TEST(Profile, TemporaryFilesOfADeadWriterGoAndALiveWritersStay) {
    qeltest::Workspace ws;
    const std::string ini = ws.File("QEL.INI");
    {
        Profile profile;
        ASSERT_EQ(profile.Open(ini), 0);
        ASSERT_EQ(profile.WriteString("QEL", "VERSION", "03.01"), 0);
    }
    // Left an hour ago; the newest one, made just now, may still be a writer's that has not
    // taken its lock yet.
    for (const char* name : {".QEL.INI.dead01", ".QEL.INI.live01", ".QEL.INI.dead", "QEL.INI.dead02"}) {
        ASSERT_TRUE(qeltest::WriteText(ws.File(name), "partial"));
        ASSERT_TRUE(SetAge(ws.File(name), 3600));
    }
    ASSERT_TRUE(qeltest::WriteText(ws.File(".QEL.INI.newest"), "partial"));
    ASSERT_EQ(mkdir(ws.File(".QEL.INI.dir001").c_str(), 0700), 0);
    ASSERT_EQ(symlink(ini.c_str(), ws.File(".QEL.INI.link01").c_str()), 0);
    // A writer at work holds a lock on its temporary file.
    const int live = open(ws.File(".QEL.INI.live01").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(live, 0);
    // An open-file-description lock belongs to this descriptor rather than to the process, so the
    // clean-up meets a conflict even though it runs in the same process. The zeroed fields matter:
    // a length of 0 covers the whole file, and this lock command requires l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(live, F_OFD_SETLK, &lock), 0);

    // The result counts the files removed. Of the old files with a fitting name, dead01 has no
    // lock and goes, while live01 is locked and stays.
    EXPECT_EQ(RemoveAbandonedProfileFiles(ini), 1);
    EXPECT_FALSE(std::filesystem::exists(ws.File(".QEL.INI.dead01")));
    for (const char* kept : {".QEL.INI.live01", ".QEL.INI.dead", "QEL.INI.dead02", ".QEL.INI.dir001", ".QEL.INI.newest"}) {
        EXPECT_TRUE(std::filesystem::exists(ws.File(kept))) << kept;
    }
    // is_symlink looks at the link itself, whereas exists would follow it to QEL.INI.
    EXPECT_TRUE(std::filesystem::is_symlink(ws.File(".QEL.INI.link01")));
    // Closing the descriptor drops the lock. The file is still an hour old, and with the newest
    // one now aged as well, the next clean-up removes two.
    close(live);
    ASSERT_TRUE(SetAge(ws.File(".QEL.INI.newest"), 3600));
    EXPECT_EQ(RemoveAbandonedProfileFiles(ini), 2) << "their writers gone, the files go too";

    // A clean-up that runs all the time never costs a writer its write.
    std::atomic<bool> done{false};
    // The clean-up runs without a pause, so it will often meet a temporary file between its
    // creation and its renaming or locking. Taking one away there would make a write below fail.
    std::thread cleaner([&] {
        while (!done) RemoveAbandonedProfileFiles(ini);
    });
    Profile profile;
    ASSERT_EQ(profile.Open(ini), 0);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(profile.WriteString("QEL", "COUNT", std::to_string(i)), 0);
    done = true;
    cleaner.join();
    // A new Profile reads the file itself; the last of the 200 writes, "199", must be what was
    // saved.
    Profile reread;
    ASSERT_EQ(reread.Open(ini), 0);
    char buffer[16];
    EXPECT_EQ(reread.QueryString("QEL", "COUNT", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "199");
}

TEST(Profile, HandEditedLinesAreKeptAndNeverRead) {
    qeltest::Workspace ws;
    const std::string ini = ws.File("QEL.INI");
    const std::string text =
        "# settings of the scheduler\n"
        "stray line before any section\n"
        "[QEL]\n"
        "LOG FILE=QEL.LOG\n"
        "PARMS=binary:2:07\n"
        "VERSION=string:03.01\n"
        "VERSION=string:99.99\n"
        "BROKEN=string:bad\\q escape\n"
        "[Broken\n"
        "INSIDE=string:x\n";
    ASSERT_TRUE(qeltest::WriteText(ini, text));
    Profile profile;
    ASSERT_EQ(profile.Open(ini), 0);
    // The seven are the stray line, LOG FILE without a kind, PARMS announcing 2 bytes but giving
    // 1, the second VERSION, the unknown escape, the heading without its bracket, and the line
    // after it. The line starting with '#' is not counted.
    EXPECT_EQ(profile.unreadableLines(), 7);
    char buffer[16];
    // Of two lines with the same key the first one counts; the second is kept as text but has no
    // effect.
    EXPECT_EQ(profile.QueryString("QEL", "VERSION", buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "03.01");
    EXPECT_EQ(profile.QueryString("QEL", "LOG FILE", buffer, sizeof buffer), PROFILE_KEY_MISSING);
    uint8_t parms = 0;
    EXPECT_EQ(profile.QueryData("QEL", "PARMS", &parms, 1), PROFILE_KEY_MISSING);

    // The unreadable LOG FILE line is not a value, so this write adds a proper line and leaves the
    // old one where it is.
    ASSERT_EQ(profile.WriteString("QEL", "LOG FILE", "NEW.LOG"), 0);
    std::string after = qeltest::ReadText(ini);
    // The last text spans two lines on purpose: INSIDE must stay directly behind its broken
    // heading, or it could end up as a readable key of another section.
    for (const char* kept : {"# settings of the scheduler\n", "stray line before any section\n", "LOG FILE=QEL.LOG\n",
                             "PARMS=binary:2:07\n", "VERSION=string:99.99\n", "BROKEN=string:bad\\q escape\n",
                             "[Broken\nINSIDE=string:x\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    // Both LOG FILE lines are now in the file, and reading it again must pick the readable one.
    Profile again;
    ASSERT_EQ(again.Open(ini), 0);
    EXPECT_EQ(again.QueryString("QEL", "LOG FILE", buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "NEW.LOG");
}

TEST(Profile, AnUnreadableFileIsNeverOverwritten) {
    qeltest::Workspace ws;
    // A directory in the file's place makes reading fail even for root, whom permission bits would
    // not stop.
    ASSERT_EQ(mkdir(ws.File("QEL.INI").c_str(), 0755), 0);
    Profile profile;
    EXPECT_EQ(profile.Open(ws.File("QEL.INI")), -ERROR_ACCESS_DENIED);
    EXPECT_EQ(profile.WriteString("QEL", "VERSION", "03.01"), -ERROR_INVALID_HANDLE);
    // The empty application name is wrong too, but the failed open is reported first.
    EXPECT_EQ(profile.WriteString("", "KEY", "x"), -ERROR_INVALID_HANDLE);

    Profile fresh;
    // A file that does not exist yet is no error: the profile opens empty and can be written. With
    // the open in order, the empty names are what gets reported.
    ASSERT_EQ(fresh.Open(ws.File("NEW.INI")), 0);
    EXPECT_EQ(fresh.WriteString("", "KEY", "x"), -ERROR_INVALID_PARAMETER);
    EXPECT_EQ(fresh.WriteString("QEL", "", "x"), -ERROR_INVALID_PARAMETER);
}

TEST(Profile, IntegersKeptAsStrings) {
    qeltest::Workspace ws;
    Profile profile;
    ASSERT_EQ(profile.Open(ws.File("user.ini")), 0);
    struct Case {
        const char* text;
        int32_t value;
    };
    // Reading skips leading blanks, takes a sign and stops at the first character that is no
    // digit, so "+7ms" gives 7. Text without digits gives 0, not the default, and numbers too
    // large for 32 bits stop at the limits.
    for (const Case& c : {Case{"1500", 1500}, Case{"  -2", -2}, Case{"+7ms", 7}, Case{"abc", 0}, Case{"", 0},
                          Case{"99999999999", INT32_MAX}, Case{"-99999999999", INT32_MIN}}) {
        ASSERT_EQ(profile.WriteString("PM_ControlPanel", "LogoDisplayTime", c.text), 0);
        EXPECT_EQ(profile.QueryInt("PM_ControlPanel", "LogoDisplayTime", -2), c.value) << c.text;
    }
    EXPECT_EQ(profile.QueryInt("PM_ControlPanel", "Missing", -2), -2);
    // The binary value replaces the string under the same key. Although it has the size of an
    // integer, QueryInt reads strings alone and falls back to the default.
    uint32_t binary = 5;
    ASSERT_EQ(profile.WriteData("PM_ControlPanel", "LogoDisplayTime", &binary, sizeof binary), 0);
    EXPECT_EQ(profile.QueryInt("PM_ControlPanel", "LogoDisplayTime", -2), -2);
}

TEST(UserSystemProfile, FollowsXdgConfigHomeAndMissingMeansTheDefault) {
    qeltest::Workspace ws;
    setenv("HOME", ws.root().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserSystemProfilePath(), ws.root() + "/.config/qel/user.ini");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, so the path under HOME applies
    // again.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    EXPECT_EQ(UserSystemProfilePath(), ws.root() + "/.config/qel/user.ini");
    setenv("XDG_CONFIG_HOME", ws.configDir().c_str(), 1);
    EXPECT_EQ(UserSystemProfilePath(), ws.configDir() + "/qel/user.ini");

    // Neither the qel directory nor the file exists yet, which must give the default and not an
    // error.
    EXPECT_EQ(QueryUserSystemProfileInt("PM_ControlPanel", "LogoDisplayTime", -2), -2);
    ASSERT_EQ(mkdir((ws.configDir() + "/qel").c_str(), 0700), 0);
    ASSERT_TRUE(qeltest::WriteText(ws.configDir() + "/qel/user.ini",
                                   "[PM_ControlPanel]\nLogoDisplayTime=string:2500\n"));
    // The earlier miss must not be remembered: the file is looked up again and the stored string
    // "2500" is read as a number.
    EXPECT_EQ(QueryUserSystemProfileInt("PM_ControlPanel", "LogoDisplayTime", -2), 2500);
}
