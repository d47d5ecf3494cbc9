// LoadSettings against a QEL.INI of the test's own, and the command-line options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "platform/profile.h"
#include "tests/support/test_kit.h"

namespace {

class Settings : public testing::Test {
protected:
    // The screen size is set after the reset and before any Load, because the default position of
    // the main window is worked out from it.
    void SetUp() override {
        ResetEngineState();
        gScreenCx = 1024;
        gScreenCy = 768;
        path_ = ws_.File("QEL.INI");
    }

    // Runs while profile_ still exists, as members are destroyed only after TearDown.
    void TearDown() override { ResetEngineState(); }

    // Loads the settings from the file as it is now and returns the profile as written after.
    void Load() {
        // A new Profile reads the file afresh, so a second Load sees what the tests have put there
        // in between. gHini has to point at it before LoadSettings runs; the results are left in
        // the globals and in the file.
        profile_ = std::make_unique<Profile>();
        ASSERT_EQ(profile_->Open(path_), 0);
        gHini = profile_.get();
        LoadSettings();
    }

    // Texts must be passed as std::string: a plain literal would match the template below better
    // and store the bytes of a pointer.
    void Put(const char* key, const std::string& text) {
        Profile profile;
        ASSERT_EQ(profile.Open(path_), 0);
        ASSERT_EQ(profile.WriteString("QEL", key, text), 0);
    }

    // The type of the value fixes the stored size, so callers spell it out: uint8_t{0x01} writes
    // one byte, uint32_t{10} writes four.
    template <typename T>
    void Put(const char* key, T value) {
        Profile profile;
        ASSERT_EQ(profile.Open(path_), 0);
        ASSERT_EQ(profile.WriteData("QEL", key, &value, sizeof value), 0);
    }

    // Opens the file again instead of asking profile_, so it reports what was really written. T
    // must have the width the key is stored with.
    template <typename T>
    T Stored(const char* key) {
        Profile profile;
        EXPECT_EQ(profile.Open(path_), 0);
        T value{};
        EXPECT_EQ(profile.QueryData("QEL", key, &value, sizeof value), 0) << key;
        return value;
    }

    std::string StoredText(const char* key) {
        Profile profile;
        EXPECT_EQ(profile.Open(path_), 0);
        char buffer[kFileNameSize];
        return profile.QueryString("QEL", key, buffer, sizeof buffer) >= 0 ? buffer : "<missing>";
    }

    void ExpectDefaultsInMemory() {
        EXPECT_STREQ(gLogFileName, "QEL.LOG");
        EXPECT_STREQ(gSnapshotLogFileName, "QELLOG.SNP");
        EXPECT_STREQ(gSnapshotStatusFileName, "QELSTA.SNP");
        EXPECT_EQ(gIndSessCheck, 1u);
        EXPECT_EQ(gFileCheck, 1u);
        EXPECT_EQ(gClockCheck, 1u);
        EXPECT_EQ(gLogSize, 3u);
        EXPECT_EQ(gParms, 0x07);
        EXPECT_EQ(gParms2, 0x00);
        EXPECT_EQ(gRestart, 0xD4);
        EXPECT_EQ(gBusDays, 0x3E);
        // Centred on the screen: half of 650 by 450 is 325 by 225, so 1024 by 768 gives the
        // position 187, 159. The other twelve of the sixteen values stay at -1.
        const int32_t main[4] = {1024 / 2 - 325, 768 / 2 - 225, 650, 450};
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(gConsoleCoordinates[i], i < 4 ? main[i] : -1) << i;
        }
        for (uint8_t byte : gFontDlg) {
            EXPECT_EQ(byte, 0);
        }
    }

    qeltest::Workspace ws_;
    std::string path_;
    std::unique_ptr<Profile> profile_;
};

}  // namespace

TEST_F(Settings, FirstRunWritesEveryKeyWithItsDefault) {
    Load();
    ExpectDefaultsInMemory();
    EXPECT_EQ(StoredText("VERSION"), "03.01");
    EXPECT_EQ(StoredText("LOG FILE"), "QEL.LOG");
    EXPECT_EQ(Stored<uint32_t>("LOG SIZE"), 3u);
    EXPECT_EQ(Stored<uint8_t>("PARMS"), 0x07);
    EXPECT_EQ(Stored<uint8_t>("RESTART"), 0xD4);
    // The order is checked by searching for each key from where the previous one was found; a key
    // written too early is not found again. The line break in front ties the match to the start of
    // a line, and the "=" in "PARMS=" keeps it from matching "PARMS 2".
    const std::string text = qeltest::ReadText(path_);
    // The first run writes the keys in their fixed order.
    const char* const order[] = {"VERSION", "LOG FILE", "SNAPSHOT FILE - LOG", "SNAPSHOT FILE - STATUS",
                                 "IND SESS CHECK", "FILE CHECK", "CLOCK CHECK", "LOG SIZE", "CONSOLE COORDINATES",
                                 "PARMS=", "PARMS 2", "RESTART", "BUS DAYS", "FONTDLG"};
    size_t at = 0;
    for (const char* key : order) {
        const size_t found = text.find(std::string("\n") + key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
}

// A stored VERSION, whatever its text, is enough to make this an existing profile: missing keys
// are filled in, and VERSION itself is left alone.
TEST_F(Settings, ProfileWithOnlyVersionGetsEveryOtherKey) {
    Put("VERSION", std::string("02.00"));
    Load();
    ExpectDefaultsInMemory();
    EXPECT_EQ(StoredText("VERSION"), "02.00") << "VERSION is never compared or rewritten";
    EXPECT_EQ(Stored<uint8_t>("BUS DAYS"), 0x3E);
    EXPECT_EQ(Stored<uint32_t>("CLOCK CHECK"), 1u);
}

// Without VERSION the stored values do not count: 10 and 0x01 are replaced by the defaults 3 and
// 0x07, in memory and in the file.
TEST_F(Settings, ProfileWithoutVersionIsAFirstRun) {
    Put("LOG SIZE", uint32_t{10});
    Put("PARMS", uint8_t{0x01});
    Load();
    ExpectDefaultsInMemory();
    EXPECT_EQ(Stored<uint32_t>("LOG SIZE"), 3u);
    EXPECT_EQ(Stored<uint8_t>("PARMS"), 0x07);
    EXPECT_EQ(StoredText("VERSION"), "03.01");
}

TEST_F(Settings, MissingParmsAloneIsWrittenBackAndStoredKeysAreKept) {
    // The first Load writes the complete set of keys, so that deleting one leaves exactly one
    // missing.
    Load();
    {
        // The block ends this Profile before Put opens the same file again.
        Profile profile;
        ASSERT_EQ(profile.Open(path_), 0);
        ASSERT_EQ(profile.DeleteKey("QEL", "PARMS"), 0);
    }
    Put("PARMS 2", uint8_t{0x11});
    Put("LOG FILE", std::string("Other Name.LOG"));
    Put("BUS DAYS", uint8_t{0x7F});
    Load();
    EXPECT_EQ(gParms, 0x07);
    EXPECT_EQ(gParms2, 0x11);
    EXPECT_EQ(gBusDays, 0x7F);
    EXPECT_STREQ(gLogFileName, "Other Name.LOG");
    EXPECT_EQ(Stored<uint8_t>("PARMS"), 0x07);
    EXPECT_EQ(Stored<uint8_t>("PARMS 2"), 0x11);
}

// RESTART is a single byte. The four bytes stored here are not cut down to 0x20 but ignored, and
// the default is written back in the proper size.
TEST_F(Settings, BinaryKeyOfAnotherSizeCountsAsMissing) {
    Put("VERSION", std::string("03.01"));
    Put("RESTART", uint32_t{0x20});
    Load();
    EXPECT_EQ(gRestart, 0xD4);
    EXPECT_EQ(Stored<uint8_t>("RESTART"), 0xD4);
}

TEST_F(Settings, AllZeroFontRecordIsKept) {
    Put("VERSION", std::string("03.01"));
    const std::vector<uint8_t> zeros(kFontDlgSize, 0);
    {
        Profile profile;
        ASSERT_EQ(profile.Open(path_), 0);
        ASSERT_EQ(profile.WriteData("QEL", "FONTDLG", zeros.data(), zeros.size()), 0);
    }
    // Set to something else beforehand, so the zero seen afterwards must have been put there by
    // Load.
    gFontDlg[0] = 0x55;
    Load();
    EXPECT_EQ(gFontDlg[0], 0);
}

struct RangeCase {
    const char* name;
    const char* key;
    uint32_t stored;
    // Points at the engine's own setting, so one test body can check whichever global the key is
    // loaded into.
    std::atomic<uint32_t>* setting;
    uint32_t expected;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class SettingsRange : public Settings, public testing::WithParamInterface<RangeCase> {};

TEST_P(SettingsRange, ValueOutsideItsRangeIsTakenAsTheDefault) {
    const RangeCase& c = GetParam();
    // Needed so that Load does not take the file for a first run, which would overwrite the value
    // under test.
    Put("VERSION", std::string("03.01"));
    Put(c.key, c.stored);
    Load();
    EXPECT_EQ(*c.setting, c.expected);
    // Unlike a missing key, a value out of range is replaced only in memory.
    EXPECT_EQ(Stored<uint32_t>(c.key), c.stored) << "the stored value is left as it is";
}

// The check intervals are indexes from 0 to 19, so 19 is kept and 20 becomes the default 1. LOG
// SIZE runs from 0 to 63, and 64 becomes 3. Zero is a valid value, not a sign of a missing one.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRange,
    testing::Values(RangeCase{"ClockCheckHighest", "CLOCK CHECK", 19, &gClockCheck, 19},
                    RangeCase{"ClockCheckAbove", "CLOCK CHECK", 20, &gClockCheck, 1},
                    RangeCase{"FileCheckAbove", "FILE CHECK", 0xFFFFFFFF, &gFileCheck, 1},
                    RangeCase{"IndSessCheckAbove", "IND SESS CHECK", 25, &gIndSessCheck, 1},
                    RangeCase{"IndSessCheckLowest", "IND SESS CHECK", 0, &gIndSessCheck, 0},
                    RangeCase{"LogSizeHighest", "LOG SIZE", 63, &gLogSize, 63},
                    RangeCase{"LogSizeAbove", "LOG SIZE", 64, &gLogSize, 3},
                    RangeCase{"LogSizeSmallest", "LOG SIZE", 0, &gLogSize, 0}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// Index n stands for (n + 1) * 30 seconds: 19 gives 600 seconds, or "10:00". An index past the
// table gets "1:00", the same text as index 1.
TEST(IntervalTexts, RunFromHalfAMinuteToTenMinutes) {
    EXPECT_STREQ(CHECK_INTERVAL_TEXTS[0], "0:30");
    EXPECT_STREQ(CHECK_INTERVAL_TEXTS[1], "1:00");
    EXPECT_STREQ(CHECK_INTERVAL_TEXTS[19], "10:00");
    EXPECT_STREQ(IntervalText(20), "1:00");
}

struct OptionsCase {
    const char* name;
    std::vector<std::string> words;
    bool noRestart, noRequeue, minimized, intl, noSentrexWarning, unknown;
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLine, WordsAreUpperCasedAndComparedWhole) {
    const OptionsCase& c = GetParam();
    // There is no fixture to reset the state here, so flags left by the previous case have to be
    // cleared by hand.
    gNoRestart = gNoRequeue = gStartMinimized = gIntlDates = false;
    gParms2 = 0;
    // The words are changed in place, so the call works on a copy of the parameter. The vector
    // must not grow after this, as argv holds pointers into its strings.
    std::vector<std::string> words = c.words;
    // Word 0 is a literal and may not be written to; the options start at word 1.
    std::vector<char*> argv = {const_cast<char*>("qel")};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // Ends the array with a null pointer as main receives it; the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    const CommandLineOptions options = ReadCommandLineOptions(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(gNoRestart, c.noRestart);
    EXPECT_EQ(gNoRequeue, c.noRequeue);
    EXPECT_EQ(gStartMinimized, c.minimized);
    EXPECT_EQ(gIntlDates, c.intl);
    EXPECT_EQ((gParms2 & PARMS2_NO_SENTREX_WARNING) != 0, c.noSentrexWarning);
    EXPECT_EQ(options.unknownWord, c.unknown);
    for (const std::string& word : words) {
        for (char ch : word) {
            EXPECT_FALSE(ch >= 'a' && ch <= 'z') << "turned to upper case in place: " << word;
        }
    }
}

// Words are not matched by their beginning: MINIMUM is not MIN, and NORE is neither NORESTART nor
// NOREQUEUE. An unknown word is only noted and does not undo the others, so NOSX still takes
// effect beside NORE. An empty word counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(OptionsCase{"None", {}, false, false, false, false, false, false},
                    OptionsCase{"All", {"NORESTART", "NOREQUEUE", "MIN", "NOSX", "INTL"}, true, true, true, true, true,
                                false},
                    OptionsCase{"LowerCase", {"norestart", "min"}, true, false, true, false, false, false},
                    OptionsCase{"MixedCase", {"NoReQueue", "Intl"}, false, true, false, true, false, false},
                    OptionsCase{"LongerWord", {"MINIMUM"}, false, false, false, false, false, true},
                    OptionsCase{"ShorterWord", {"NOSX", "NORE"}, false, false, false, false, true, true},
                    OptionsCase{"EmptyWord", {""}, false, false, false, false, false, true}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });
