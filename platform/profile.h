// Profiles: QEL.INI and the user's system profile. A profile holds sections named after an
// application; each section holds keys, each key a string or a binary value of an exact size.
// The file is a text of our own:
//
//   [QEL]
//   VERSION=string:03.01
//   CONSOLE COORDINATES=binary:64:feffffff...
//
// Application names and keys keep their blanks and their case; '\', '[', ']', '=', '#' and
// control characters in them, and '\' and control characters in string values, are written as
// \\, \[, \], \=, \#, \n, \r, \t or \xHH. Lines beginning with '#' are comments. A line the
// reader cannot take is kept as it is and written back in its place, so a profile edited by
// hand loses nothing; it is never read as a key.
// Every write rewrites the whole file atomically: a temporary file beside it (".NAME.XXXXXX"),
// fsync, rename. A reader therefore sees the old profile or the new one, never a part of one.
// Results: 0 success, negated OS/2 numbers (platform/file_error.h) or the codes below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The key (or the section) is not in the profile, or it holds a value of the other kind, or a
// binary value of another size than the one asked for.
inline constexpr int PROFILE_KEY_MISSING = -1101;

class Profile {
public:
    Profile() = default;
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Reads the profile at path; a missing file is an empty profile, created by the first
    // write. 0, or a negated OS/2 number when the file exists but cannot be read (the profile
    // is then empty and refuses writes, so the file is never overwritten).
    [[nodiscard]] int Open(const std::string& path);

    const std::string& path() const { return path_; }

    // Number of lines of the file that were kept as they are because they could not be read.
    int unreadableLines() const;

    // A string value, cut to size - 1 characters and always terminated when size > 0: the
    // number of characters stored (without the terminator) or PROFILE_KEY_MISSING (then buffer
    // holds an empty string).
    int QueryString(const std::string& app, const std::string& key, char* buffer, size_t size) const;

    // A binary value of exactly size bytes: 0, or PROFILE_KEY_MISSING when the key is missing,
    // holds a string, or holds a value of another size (buffer is then left as it was).
    int QueryData(const std::string& app, const std::string& key, void* buffer, size_t size) const;

    // The stored size of a binary value in *size: 0 or PROFILE_KEY_MISSING.
    int QueryDataSize(const std::string& app, const std::string& key, size_t* size) const;

    // An integer kept as a string (as "LogoDisplayTime" is): the decimal number at the start
    // of the value (leading blanks and a sign allowed; no digits gives 0), or defaultValue
    // when the key is missing or holds a binary value.
    int32_t QueryInt(const std::string& app, const std::string& key, int32_t defaultValue) const;

    // Writes a string value (replacing the key's value of either kind) and the file.
    [[nodiscard]] int WriteString(const std::string& app, const std::string& key, const std::string& value);

    // Writes a binary value of size bytes and the file.
    [[nodiscard]] int WriteData(const std::string& app, const std::string& key, const void* data, size_t size);

    // Removes a key (a section left without keys goes too) and writes the file. A missing key
    // is no error.
    [[nodiscard]] int DeleteKey(const std::string& app, const std::string& key);

private:
    struct Value {
        bool binary = false;
        std::string bytes;
    };
    // One line of the file in its order: a key of the section, or a line kept as it is.
    struct Line {
        std::string key;
        Value value;
        std::string raw;
        bool kept = false;
    };
    struct Section {
        std::string app;
        std::string rawHeader;   // the header line as read (empty for a section made here)
        std::vector<Line> lines;
    };

    const Line* findLocked(const std::string& app, const std::string& key) const;
    int putLocked(const std::string& app, const std::string& key, Value value);
    int saveLocked();

    mutable std::mutex lock_;
    std::string path_;
    bool writable_ = false;
    int unreadable_ = 0;
    std::vector<std::string> preamble_;   // comments and kept lines before the first section
    std::vector<Section> sections_;
};

// Removes the temporary files that rewrites of the profile at path left beside it when their
// writer died half-way. A writer holds a lock on its temporary file from just after making it
// until it has renamed it, so a file still being written is left alone, and so is one changed
// in the last two seconds (a writer may not have locked it yet). For the start of the program
// that owns the profile. Returns how many were removed.
int RemoveAbandonedProfileFiles(const std::string& path);

// The user's system profile: $XDG_CONFIG_HOME/qel/user.ini, or ~/.config/qel/user.ini when
// XDG_CONFIG_HOME is unset, empty or not absolute.
std::string UserSystemProfilePath();

// Reads an integer from the user's system profile ("LogoDisplayTime" of "PM_ControlPanel"):
// the value, or defaultValue when the file or the key is missing.
int32_t QueryUserSystemProfileInt(const std::string& app, const std::string& key,
                                  int32_t defaultValue);
