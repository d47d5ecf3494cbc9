// The settings of QEL.INI with their defaults, LoadSettings with its first-run rule, and the
// command-line options.
#include "engine/state/settings.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "engine/state/engine_state.h"
#include "platform/profile.h"

// Entry i stands for (i + 1) * 30 seconds, the same sum ExpireIndependentSessions uses: index 0 is
// "0:30" and index 19 is "10:00". A change to the spacing or count must keep the texts, that sum
// and kIntervalCount in step.
const char* const CHECK_INTERVAL_TEXTS[kIntervalCount] = {
    "0:30", "1:00", "1:30", "2:00", "2:30", "3:00", "3:30", "4:00", "4:30", "5:00",
    "5:30", "6:00", "6:30", "7:00", "7:30", "8:00", "8:30", "9:00", "9:30", "10:00",
};

// These initial names match the Default functions below, so the names are usable before any
// profile is read.
char gLogFileName[kFileNameSize] = "QEL.LOG";
char gSnapshotLogFileName[kFileNameSize] = "QELLOG.SNP";
char gSnapshotStatusFileName[kFileNameSize] = "QELSTA.SNP";
// Atomic, so that one thread can read a setting while another changes it without a lock.
std::atomic<uint32_t> gIndSessCheck{kDefaultIntervalIndex};
std::atomic<uint32_t> gFileCheck{kDefaultIntervalIndex};
std::atomic<uint32_t> gClockCheck{kDefaultIntervalIndex};
std::atomic<uint32_t> gLogSize{kDefaultLogSize};
// All zero until LoadSettings or DefaultAllSettings runs; the defaults depend on the screen size
// and cannot be fixed here.
int32_t gConsoleCoordinates[16] = {};
std::atomic<uint8_t> gParms{kDefaultParms};
std::atomic<uint8_t> gParms2{kDefaultParms2};
std::atomic<uint8_t> gRestart{kDefaultRestart};
std::atomic<uint8_t> gBusDays{kDefaultBusDays};
uint8_t gFontDlg[kFontDlgSize] = {};

// Command-line options, with no row in kKeys: they are not stored in the profile and last for this
// run.
bool gNoRestart = false;
bool gNoRequeue = false;
bool gStartMinimized = false;
bool gIntlDates = false;

// While this is null, LoadSettings uses the defaults and the WriteSetting functions do nothing.
Profile* gHini = nullptr;

namespace {

// These strings are the names under which values are stored. Renaming one makes ReadKey miss the
// stored value, and LoadSettings then writes the default under the new name.
constexpr const char* kKeyVersion = "VERSION";
constexpr const char* kKeyLogFile = "LOG FILE";
constexpr const char* kKeySnapshotLog = "SNAPSHOT FILE - LOG";
constexpr const char* kKeySnapshotStatus = "SNAPSHOT FILE - STATUS";
constexpr const char* kKeyIndSessCheck = "IND SESS CHECK";
constexpr const char* kKeyFileCheck = "FILE CHECK";
constexpr const char* kKeyClockCheck = "CLOCK CHECK";
constexpr const char* kKeyLogSize = "LOG SIZE";
constexpr const char* kKeyConsoleCoordinates = "CONSOLE COORDINATES";
constexpr const char* kKeyParms2 = "PARMS 2";
constexpr const char* kKeyParms = "PARMS";
constexpr const char* kKeyRestart = "RESTART";
constexpr const char* kKeyBusDays = "BUS DAYS";
constexpr const char* kKeyFontDlg = "FONTDLG";

// Five characters such as "03.01" and the terminator.
constexpr int kVersionKeySize = 6;

// One key of the profile: where its value lives in memory, how it is stored and its default.
// A flag byte or a ULONG setting lives in an atomic (byte or index); the others in value.
struct SettingKey {
    const char* key;
    enum Kind { Text, Binary } kind;
    // Null in the rows that use byte or index; WriteKey and ReadKey test those two first and do
    // not touch value when one is set.
    void* value;
    size_t size;
    // A function rather than a constant, since the console coordinates are computed when the
    // default is applied.
    void (*setDefault)();
    uint32_t maxValue;   // for a ULONG index: the largest value taken as it is (0: no limit)
    std::atomic<uint8_t>* byte = nullptr;
    std::atomic<uint32_t>* index = nullptr;
};

void DefaultLogFile() { std::strcpy(gLogFileName, "QEL.LOG"); }
void DefaultSnapshotLog() { std::strcpy(gSnapshotLogFileName, "QELLOG.SNP"); }
void DefaultSnapshotStatus() { std::strcpy(gSnapshotStatusFileName, "QELSTA.SNP"); }
void DefaultIndSessCheck() { gIndSessCheck = kDefaultIntervalIndex; }
void DefaultFileCheck() { gFileCheck = kDefaultIntervalIndex; }
void DefaultClockCheck() { gClockCheck = kDefaultIntervalIndex; }
void DefaultLogSize() { gLogSize = kDefaultLogSize; }
// Centres a 650 by 450 area, 325 and 225 being the halves: a 1024 by 768 screen gives 187 and 159
// as the first two values. The screen size must be read before this runs. The other twelve values
// stay at -1.
void DefaultConsoleCoordinates() {
    for (int32_t& value : gConsoleCoordinates) {
        value = -1;
    }
    gConsoleCoordinates[0] = gScreenCx / 2 - 325;
    gConsoleCoordinates[1] = gScreenCy / 2 - 225;
    gConsoleCoordinates[2] = 650;
    gConsoleCoordinates[3] = 450;
}
void DefaultParms2() { gParms2 = kDefaultParms2; }
void DefaultParms() { gParms = kDefaultParms; }
void DefaultRestart() { gRestart = kDefaultRestart; }
void DefaultBusDays() { gBusDays = kDefaultBusDays; }
void DefaultFontDlg() { std::memset(gFontDlg, 0, sizeof gFontDlg); }

// The keys in the order they are read; the first run writes them in WriteOrder.
const SettingKey kKeys[] = {
    {kKeyLogFile, SettingKey::Text, gLogFileName, sizeof gLogFileName, DefaultLogFile, 0},
    {kKeySnapshotLog, SettingKey::Text, gSnapshotLogFileName, sizeof gSnapshotLogFileName, DefaultSnapshotLog, 0},
    {kKeySnapshotStatus, SettingKey::Text, gSnapshotStatusFileName, sizeof gSnapshotStatusFileName,
     DefaultSnapshotStatus, 0},
    {kKeyIndSessCheck, SettingKey::Binary, nullptr, 4, DefaultIndSessCheck, kIntervalCount - 1, nullptr, &gIndSessCheck},
    {kKeyFileCheck, SettingKey::Binary, nullptr, 4, DefaultFileCheck, kIntervalCount - 1, nullptr, &gFileCheck},
    {kKeyClockCheck, SettingKey::Binary, nullptr, 4, DefaultClockCheck, kIntervalCount - 1, nullptr, &gClockCheck},
    {kKeyLogSize, SettingKey::Binary, nullptr, 4, DefaultLogSize, kMaxLogSize, nullptr, &gLogSize},
    {kKeyConsoleCoordinates, SettingKey::Binary, gConsoleCoordinates, sizeof gConsoleCoordinates,
     DefaultConsoleCoordinates, 0},
    {kKeyParms2, SettingKey::Binary, nullptr, 1, DefaultParms2, 0, &gParms2},
    {kKeyParms, SettingKey::Binary, nullptr, 1, DefaultParms, 0, &gParms},
    {kKeyRestart, SettingKey::Binary, nullptr, 1, DefaultRestart, 0, &gRestart},
    {kKeyBusDays, SettingKey::Binary, nullptr, 1, DefaultBusDays, 0, &gBusDays},
    {kKeyFontDlg, SettingKey::Binary, gFontDlg, sizeof gFontDlg, DefaultFontDlg, 0},
};

// The first run writes PARMS before PARMS 2; reading takes PARMS 2 first.
const char* const kWriteOrder[] = {
    kKeyLogFile, kKeySnapshotLog, kKeySnapshotStatus, kKeyIndSessCheck, kKeyFileCheck, kKeyClockCheck,
    kKeyLogSize, kKeyConsoleCoordinates, kKeyParms, kKeyParms2, kKeyRestart, kKeyBusDays, kKeyFontDlg,
};

// A name without a row falls back to the first row, the log file. Each name in kWriteOrder has a
// row, and a name added there needs one too.
const SettingKey& KeyNamed(const char* name) {
    for (const SettingKey& key : kKeys) {
        if (std::strcmp(key.key, name) == 0) {
            return key;
        }
    }
    return kKeys[0];
}

// Writes what is in memory now, so a default must be applied before the call. Atomic settings are
// first copied to a local, because WriteData needs the address of a plain value.
int WriteKey(Profile& profile, const SettingKey& key) {
    if (key.kind == SettingKey::Text) {
        return profile.WriteString(gAppName, key.key, static_cast<const char*>(key.value));
    }
    if (key.byte != nullptr) {
        const uint8_t byte = key.byte->load();
        return profile.WriteData(gAppName, key.key, &byte, sizeof byte);
    }
    if (key.index != nullptr) {
        const uint32_t index = key.index->load();
        return profile.WriteData(gAppName, key.key, &index, sizeof index);
    }
    return profile.WriteData(gAppName, key.key, key.value, key.size);
}

// Reads one key; a key that is missing, or an index beyond its range, takes its default.
// Returns true when the key was present (even when its value was out of range).
bool ReadKey(const Profile& profile, const SettingKey& key) {
    if (key.kind == SettingKey::Text) {
        // A negative length means the key is missing; an empty string counts as present.
        return profile.QueryString(gAppName, key.key, static_cast<char*>(key.value), key.size) >= 0;
    }
    if (key.byte != nullptr) {
        uint8_t byte = 0;
        // Read into a local, so a missing key leaves the setting as it was and LoadSettings
        // applies the default.
        if (profile.QueryData(gAppName, key.key, &byte, sizeof byte) != 0) return false;
        key.byte->store(byte);
        return true;
    }
    if (key.index != nullptr) {
        uint32_t index = 0;
        if (profile.QueryData(gAppName, key.key, &index, sizeof index) != 0) return false;
        // An interval index of 20 exceeds the largest, 19, and becomes the default, which keeps
        // later table lookups in range. Since true is still returned, LoadSettings does not
        // rewrite the key and the profile keeps its old value.
        if (key.maxValue != 0 && index > key.maxValue) {
            key.setDefault();
        } else {
            key.index->store(index);
        }
        return true;
    }
    return profile.QueryData(gAppName, key.key, key.value, key.size) == 0;
}

}  // namespace

// Returns -1 without a profile and 0 when the version and each key were found. gAppName must
// already be loaded, as it names the profile section for each read and write.
int LoadSettings() {
    std::strcpy(gLogFileName, "QEL.LOG");
    if (gHini == nullptr) {
        for (const SettingKey& key : kKeys) {
            key.setDefault();
        }
        return -1;
    }
    Profile& profile = *gHini;
    char version[kVersionKeySize];
    int rc = 0;
    // The presence of the version key alone tells a first run from a later one; its text is not
    // compared with gVersionText.
    if (profile.QueryString(gAppName, kKeyVersion, version, sizeof version) < 0) {
        for (const SettingKey& key : kKeys) {
            key.setDefault();
        }
        rc = profile.WriteString(gAppName, kKeyVersion, gVersionText);
        for (const char* name : kWriteOrder) {
            rc = WriteKey(profile, KeyNamed(name));
        }
        return rc;
    }
    for (const SettingKey& key : kKeys) {
        // A key missing from an existing profile is filled in singly, so a key added to kKeys
        // later reaches old profiles without disturbing their other values.
        if (!ReadKey(profile, key)) {
            key.setDefault();
            rc = WriteKey(profile, key);
        }
    }
    return rc;
}

// Changes the profile and not the setting in memory, which the caller must update itself. The
// result is dropped, so a failed write goes unreported.
void WriteSettingData(const char* key, const void* data, size_t size) {
    if (gHini != nullptr) {
        (void)gHini->WriteData(gAppName, key, data, size);
    }
}

void WriteSettingString(const char* key, const char* value) {
    if (gHini != nullptr) {
        (void)gHini->WriteString(gAppName, key, value);
    }
}

// Walks the same table as LoadSettings, so a new row in kKeys is reset too; a new command-line
// flag must be added by hand. The profile pointer is only cleared here, not closed.
void DefaultAllSettings() {
    for (const SettingKey& key : kKeys) {
        key.setDefault();
    }
    gNoRestart = false;
    gNoRequeue = false;
    gStartMinimized = false;
    gIntlDates = false;
    gHini = nullptr;
}

// Upper-cases the words in place, so argv must be writable, and "norestart" works like
// "NORESTART". Reading starts at 1 to pass over the program name.
CommandLineOptions ReadCommandLineOptions(int argc, char** argv) {
    CommandLineOptions options;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        char* word = argv[i];
        // The cast to unsigned char matters: toupper is undefined for the negative values a plain
        // char may hold.
        for (char* c = word; *c != '\0'; ++c) {
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        }
        if (std::strcmp(word, "NORESTART") == 0) {
            gNoRestart = true;
        } else if (std::strcmp(word, "NOREQUEUE") == 0) {
            gNoRequeue = true;
        } else if (std::strcmp(word, "MIN") == 0) {
            gStartMinimized = true;
        } else if (std::strcmp(word, "NOSX") == 0) {
            // Sets one bit on top of the current byte. LoadSettings replaces the whole byte, so it
            // must run before the options are read or this choice is lost.
            gParms2 |= PARMS2_NO_SENTREX_WARNING;
        } else if (std::strcmp(word, "INTL") == 0) {
            gIntlDates = true;
        } else {
            // An unknown word is only noted; the words after it still take effect.
            options.unknownWord = true;
        }
    }
    return options;
}

// An index past the table shows the default interval's text instead of reading beyond the end;
// index 3 gives "2:00".
const char* IntervalText(uint32_t index) {
    return CHECK_INTERVAL_TEXTS[index < kIntervalCount ? index : kDefaultIntervalIndex];
}
