// Profiles in a text format of our own, read whole and rewritten atomically on every change.
#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/file_error.h"
#include "platform/file_io.h"

namespace {

// Counted in bytes: 16777216 is still accepted, one more makes Open fail before any buffer is
// allocated, and the profile then refuses writes.
constexpr int64_t kLargestProfile = 16 * 1024 * 1024;
constexpr char kStringTag[] = "string:";
constexpr char kBinaryTag[] = "binary:";
constexpr char kHex[] = "0123456789abcdef";

// Shared by names and values. A backslash is not handled here, so each caller puts the extra one
// out first. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable; 0x1b becomes \x1b
// (high digit 1, low digit 11, 'b').
void EscapeByte(std::string& out, unsigned char c) {
    switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    if (c < 0x20 || c == 0x7f) {
        out += "\\x";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0f]);
        return;
    }
    out.push_back(static_cast<char>(c));
}

// Application names and keys: every character that could end the name or start another kind
// of line is escaped.
std::string EscapeName(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // Puts out just the backslash; EscapeByte then appends the character itself, since none of
        // these five is a control character. "A=B" becomes "A\=B".
        if (ch == '\\' || ch == '[' || ch == ']' || ch == '=' || ch == '#') out.push_back('\\');
        EscapeByte(out, static_cast<unsigned char>(ch));
    }
    return out;
}

// A value runs to the end of its line, so '=', '#' and brackets need no escape here; a raw newline
// would split the value and a lone backslash would be read as an escape.
std::string EscapeValue(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\\') out.push_back('\\');
        EscapeByte(out, static_cast<unsigned char>(ch));
    }
    return out;
}

// Takes upper case too, which FormatValue does not write but a hand-edited file may hold. -1 marks
// any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads escaped text from line[at] up to an unescaped stop character (or the end when stop is
// 0). Returns false for a broken escape or a missing stop; at is left on the stop character.
bool Unescape(const std::string& line, size_t& at, char stop, std::string& out) {
    // Text is appended to out, which is not cleared first and may hold a part of the text when
    // false is returned.
    while (at < line.size()) {
        char c = line[at];
        // An escaped stop character does not get here: it is consumed together with its backslash
        // below.
        if (stop != 0 && c == stop) return true;
        if (c != '\\') {
            out.push_back(c);
            ++at;
            continue;
        }
        if (at + 1 >= line.size()) return false;
        char e = line[at + 1];
        at += 2;
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case '\\': case '[': case ']': case '=': case '#': out.push_back(e); break;
        case 'x': {
            // at is already past the 'x', so both digits must lie within the line; at + 2 equal to
            // the size means they are its last two characters.
            if (at + 2 > line.size()) return false;
            int hi = HexDigit(line[at]), lo = HexDigit(line[at + 1]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            at += 2;
            break;
        }
        default: return false;
        }
    }
    // Reaching the end of the line is success just for a value (stop 0); a name without its ']' or
    // '=' is refused.
    return stop == 0;
}

// Reads what follows "binary:", a decimal byte count, a colon and two hex digits per byte:
// "2:feff" gives the bytes 0xfe 0xff.
bool ParseBinary(const std::string& text, std::string& bytes) {
    size_t colon = text.find(':');
    // At most nine digits keep the count below 1000000000, so neither it nor its double overflows
    // a 32-bit size_t.
    if (colon == std::string::npos || colon == 0 || colon > 9) return false;
    size_t size = 0;
    for (size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        size = size * 10 + static_cast<size_t>(text[i] - '0');
    }
    std::string hex = text.substr(colon + 1);
    // The count must match the digits exactly, so a value cut short or lengthened by hand is
    // refused instead of being read with a wrong size.
    if (hex.size() != size * 2) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// The inverse of the parsing in Open: the tag records the kind and the count lets ParseBinary
// check the length. Two bytes 0xfe 0xff give "binary:2:feff".
std::string FormatValue(bool binary, const std::string& bytes) {
    if (!binary) return kStringTag + EscapeValue(bytes);
    std::string out = kBinaryTag + std::to_string(bytes.size()) + ":";
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0f]);
    }
    return out;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The file a profile at path is written to: a profile reached through a symbolic link is
// replaced where the link points, so the link stays. 0, or a negated OS/2 number.
int ProfileTarget(const std::string& path, std::string* target) {
    *target = path;
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. A path that does not exist yet
    // is its own target, which lets a new profile be created.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        // A link that points to nothing fails here, so the write is refused and the link is not
        // replaced by a file.
        if (realpath(path.c_str(), resolved) == nullptr) return -PathErrorFromErrno(errno, path.c_str());
        *target = resolved;
    }
    return 0;
}

// "/a/b.ini" gives "/a", "/b.ini" gives "/" and a bare "b.ini" gives ".".
std::string DirectoryOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
}

// The temporary files of a rewrite are ".NAME.XXXXXX" beside the file: this prefix and six
// letters or digits.
std::string TemporaryPrefix(const std::string& target) {
    const size_t slash = target.rfind('/');
    return "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
}
// The writer's template and the clean-up's name check both use this length; if they differed,
// abandoned files would not be recognised.
constexpr size_t kTemporarySuffix = 6;
constexpr time_t kTemporarySettleSeconds = 2;

// Locks a temporary file for as long as it is open, so that the clean-up at the next start
// can tell a live writer's file from one a dead writer left: its lock went with its writer.
// false when the clean-up holds it or has removed it meanwhile (then another one is made).
// Where the file system keeps no such locks the clean-up cannot lock it either and leaves it.
bool HoldTemporary(int fd) {
    // The zeroed start and length cover the whole file. An F_OFD_SETLK lock belongs to this open
    // file and not to the process, so it also conflicts between two threads and is not lost when
    // another descriptor of the file is closed.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        return true;
    }
    struct stat st {};
    // The clean-up may have unlinked the file between its making and this lock. The lock then
    // succeeds on a file without a name, which the link count of 0 reveals.
    return fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// The order carries the guarantee: write, set the mode, fsync, rename, then sync the directory.
// Until the rename succeeds the old profile is untouched, and an error returned from here means it
// was not replaced.
int WriteAtomically(const std::string& path, const std::string& text) {
    std::string target;
    if (int rc = ProfileTarget(path, &target); rc != 0) return rc;
    // A new profile is the owner's alone; one that is rewritten keeps its mode.
    mode_t mode = 0600;
    struct stat st {};
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

    const std::string dir = DirectoryOf(target);
    // The temporary file must be in the target's own directory, because rename cannot move a file
    // to another file system.
    const std::string temp = dir + "/" + TemporaryPrefix(target) + std::string(kTemporarySuffix, 'X');
    std::string name;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 4; ++attempt) {
        // mkostemp overwrites the X's in place, so each attempt needs a fresh copy of the
        // template.
        name = temp;
        fd = mkostemp(name.data(), O_CLOEXEC);
        // A failure to create the file ends the write at once; another attempt is made just when
        // the clean-up got hold of the new file.
        if (fd < 0) return -PathErrorFromErrno(errno, target.c_str());
        if (!HoldTemporary(fd)) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return -ERROR_SHARING_VIOLATION;

    // The file is renamed while it is still open and locked, and closed afterwards.
    int rc = WriteFile(fd, text.data(), text.size());
    if (rc == 0 && fchmod(fd, mode) != 0) rc = -Os2ErrorFromErrno(errno, ErrnoSource::Descriptor);
    // Without this sync before the rename, a crash could leave the profile's name on a file whose
    // contents had not reached the disk.
    if (rc == 0 && fsync(fd) != 0) rc = -Os2ErrorFromErrno(errno, ErrnoSource::Descriptor);
    if (rc == 0 && rename(name.c_str(), target.c_str()) != 0) rc = -PathErrorFromErrno(errno, target.c_str());
    // Closing releases the lock, so a failed file is unlinked while still held.
    if (rc != 0) unlink(name.c_str());
    close(fd);
    if (rc != 0) return rc;
    // The rename itself reaches the disk with the directory.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // The result is ignored: the new profile is already in place, and reporting an error would
        // make the caller roll back its memory to values the file no longer has.
        fsync(dirFd);
        close(dirFd);
    }
    return 0;
}

}  // namespace

// The state is reset before anything can fail, and writable_ becomes true just for a missing file
// or after a complete read. Any other way out leaves an empty profile whose writes are refused.
int Profile::Open(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    path_ = path;
    writable_ = false;
    unreadable_ = 0;
    preamble_.clear();
    sections_.clear();

    FileOpenMode mode;
    int fd = OpenFile(path, mode);
    if (fd == -ERROR_FILE_NOT_FOUND || fd == -ERROR_PATH_NOT_FOUND) {
        writable_ = true;
        return 0;
    }
    if (fd < 0) return fd;
    int64_t size = FileSize(fd);
    if (size < 0 || size > kLargestProfile) {
        CloseFile(fd);
        // A negative size is the error code of FileSize itself and is passed on.
        return size < 0 ? static_cast<int>(size) : -ERROR_NOT_ENOUGH_MEMORY;
    }
    std::string text(static_cast<size_t>(size), '\0');
    int64_t got = ReadFile(fd, text.data(), text.size());
    CloseFile(fd);
    if (got < 0) return static_cast<int>(got);
    // The file may have become shorter since its size was taken, so the text is cut to what was
    // read.
    text.resize(static_cast<size_t>(got));

    // Points into sections_, which may move its elements when it grows; it is therefore set again
    // right after each push_back.
    Section* current = nullptr;
    bool currentReadable = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a newline end is the text's size, so start goes one past it and
        // the loop stops.
        start = end + 1;
        // Files with CR LF line ends are accepted; saveLocked writes them back with LF alone.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        auto keep = [&](bool unreadable) {
            if (unreadable) ++unreadable_;
            Line kept;
            kept.raw = line;
            kept.kept = true;
            if (current)
                current->lines.push_back(std::move(kept));
            else
                preamble_.push_back(line);
        };
        if (line.find('\0') != std::string::npos) {
            keep(true);
            continue;
        }
        if (line.empty() || line[0] == '#') {
            keep(false);
            continue;
        }
        if (line[0] == '[') {
            Section section;
            section.rawHeader = line;
            size_t at = 1;
            // The ']' must be the last character: for "[QEL]" at stops at 4 and the size is 5.
            // "[QEL] x" and the empty "[]" are refused.
            currentReadable = Unescape(line, at, ']', section.app) && at + 1 == line.size() && !section.app.empty();
            if (!currentReadable) {
                ++unreadable_;
                // An empty name marks an unreadable section: lookups skip it and saveLocked writes
                // its raw header. Clearing also removes any part of a name Unescape had stored.
                // The section is still added, so the lines below it are not taken for keys of the
                // section before.
                section.app.clear();
            }
            sections_.push_back(std::move(section));
            current = &sections_.back();
            continue;
        }
        Line entry;
        size_t at = 0;
        // The tests run left to right: a key line before the first header, or under an unreadable
        // one, is refused before it is parsed. On success at is on the '='.
        bool ok = current != nullptr && currentReadable && Unescape(line, at, '=', entry.key) && !entry.key.empty();
        if (ok) {
            std::string value = line.substr(at + 1);
            if (StartsWith(value, kStringTag)) {
                size_t from = std::strlen(kStringTag);
                ok = Unescape(value, from, 0, entry.value.bytes);
            } else if (StartsWith(value, kBinaryTag)) {
                entry.value.binary = true;
                ok = ParseBinary(value.substr(std::strlen(kBinaryTag)), entry.value.bytes);
            } else {
                ok = false;
            }
        }
        // A second value for a key already read is kept as it is but never read.
        if (ok && findLocked(current->app, entry.key) != nullptr) ok = false;
        if (!ok) {
            keep(true);
            continue;
        }
        current->lines.push_back(std::move(entry));
    }
    writable_ = true;
    return 0;
}

int Profile::unreadableLines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return unreadable_;
}

// The caller must hold lock_, which is not recursive. The pointer returned is good until sections_
// next changes.
const Profile::Line* Profile::findLocked(const std::string& app, const std::string& key) const {
    for (const Section& section : sections_) {
        if (section.app.empty() || section.app != app) continue;
        for (const Line& line : section.lines)
            if (!line.kept && line.key == key) return &line;
    }
    return nullptr;
}

int Profile::QueryString(const std::string& app, const std::string& key, char* buffer, size_t size) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (size > 0) buffer[0] = '\0';
    const Line* line = findLocked(app, key);
    if (line == nullptr || line->value.binary) return PROFILE_KEY_MISSING;
    // With no room even for a terminator the buffer is not touched; 0 still tells the caller that
    // the key exists as a string.
    if (size == 0) return 0;
    // One byte is kept for the terminator: "03.01" into a buffer of 4 stores "03." and returns 3.
    size_t n = std::min(line->value.bytes.size(), size - 1);
    std::memcpy(buffer, line->value.bytes.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int Profile::QueryData(const std::string& app, const std::string& key, void* buffer, size_t size) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Line* line = findLocked(app, key);
    // The sizes must be equal, so a structure saved with another layout size is reported as
    // missing and not copied in part.
    if (line == nullptr || !line->value.binary || line->value.bytes.size() != size) return PROFILE_KEY_MISSING;
    if (size > 0) std::memcpy(buffer, line->value.bytes.data(), size);
    return 0;
}

int Profile::QueryDataSize(const std::string& app, const std::string& key, size_t* size) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Line* line = findLocked(app, key);
    if (line == nullptr || !line->value.binary) return PROFILE_KEY_MISSING;
    *size = line->value.bytes.size();
    return 0;
}

int32_t Profile::QueryInt(const std::string& app, const std::string& key, int32_t defaultValue) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Line* line = findLocked(app, key);
    if (line == nullptr || line->value.binary) return defaultValue;
    const std::string& text = line->value.bytes;
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        // Capping at 2147483648 on every digit keeps value from overflowing however long the
        // number is, and leaves room for INT32_MIN. "3000000000" ends as 2147483647 and
        // "-3000000000" as -2147483648.
        if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Needs lock_ held. Changes the sections in memory, then saves the whole file; an existing key
// keeps its place, a new one goes to the end of its section.
int Profile::putLocked(const std::string& app, const std::string& key, Value value) {
    if (!writable_) return -ERROR_INVALID_HANDLE;
    // An empty application name is the mark of an unreadable section, and an empty key would be
    // refused by the next Open.
    if (app.empty() || key.empty()) return -ERROR_INVALID_PARAMETER;
    // The copy is put back when saving fails, so that memory keeps agreeing with the file.
    std::vector<Section> before = sections_;
    if (auto* found = const_cast<Line*>(findLocked(app, key))) {
        found->value = std::move(value);
    } else {
        Section* target = nullptr;
        for (Section& section : sections_)
            if (!section.app.empty() && section.app == app) {
                target = &section;
                break;
            }
        if (target == nullptr) {
            sections_.push_back(Section{app, {}, {}});
            target = &sections_.back();
        }
        Line line;
        line.key = key;
        line.value = std::move(value);
        target->lines.push_back(std::move(line));
    }
    int rc = saveLocked();
    if (rc != 0) sections_ = std::move(before);
    return rc;
}

int Profile::WriteString(const std::string& app, const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> hold(lock_);
    return putLocked(app, key, Value{false, value});
}

int Profile::WriteData(const std::string& app, const std::string& key, const void* data, size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    // The explicit size keeps zero bytes inside the data.
    return putLocked(app, key, Value{true, std::string(static_cast<const char*>(data), size)});
}

int Profile::DeleteKey(const std::string& app, const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!writable_) return -ERROR_INVALID_HANDLE;
    std::vector<Section> before = sections_;
    bool removed = false;
    for (size_t s = 0; s < sections_.size() && !removed; ++s) {
        Section& section = sections_[s];
        if (section.app.empty() || section.app != app) continue;
        for (size_t l = 0; l < section.lines.size(); ++l) {
            if (section.lines[l].kept || section.lines[l].key != key) continue;
            section.lines.erase(section.lines.begin() + static_cast<std::ptrdiff_t>(l));
            removed = true;
            break;
        }
        // Comments and kept lines count as content, so a section that still has one stays. The
        // erase ends the use of the section reference, and removed stops the loop.
        if (removed && section.lines.empty()) sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(s));
    }
    // Nothing changed, so the file is not rewritten.
    if (!removed) return 0;
    int rc = saveLocked();
    if (rc != 0) sections_ = std::move(before);
    return rc;
}

int Profile::saveLocked() {
    std::string text;
    for (const std::string& line : preamble_) text += line + "\n";
    for (const Section& section : sections_) {
        // A readable header is built again from its name and a kept one is written as it was read.
        // Names and values are likewise escaped afresh, so a hand-written \x41 comes back as a
        // plain A.
        text += section.app.empty() ? section.rawHeader : "[" + EscapeName(section.app) + "]";
        text += "\n";
        for (const Line& line : section.lines) {
            if (line.kept)
                text += line.raw;
            else
                text += EscapeName(line.key) + "=" + FormatValue(line.value.binary, line.value.bytes);
            text += "\n";
        }
    }
    return WriteAtomically(path_, text);
}

std::string UserSystemProfilePath() {
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = getenv("HOME");
        if (home != nullptr && home[0] != '\0') {
            base = home;
        } else {
            struct passwd pw {};
            struct passwd* found = nullptr;
            char buffer[4096];
            // The strings of the entry lie in the local buffer, so the path is copied into base
            // before the buffer goes.
            if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr)
                base = found->pw_dir;
        }
        // Added just for a home directory: "/home/u" leads to "/home/u/.config/qel/user.ini",
        // while an XDG_CONFIG_HOME of "/cfg" leads to "/cfg/qel/user.ini".
        base += "/.config";
    }
    return base + "/qel/user.ini";
}

// Does what it can: a file or directory that cannot be examined is passed over, and the count
// holds just the files really unlinked.
int RemoveAbandonedProfileFiles(const std::string& path) {
    std::string target;
    if (ProfileTarget(path, &target) != 0) return 0;
    const std::string dir = DirectoryOf(target);
    const std::string prefix = TemporaryPrefix(target);
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return 0;
    const time_t now = time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // The length is compared first, which makes the iterator past the prefix valid. For
        // QEL.INI the prefix ".QEL.INI." has 9 characters, so just names of 15 can match and
        // ".QEL.INI.bak" stays.
        if (name.size() != prefix.size() + kTemporarySuffix || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
            continue;
        }
        const std::string file = dir + "/" + name;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of a matching name from
        // blocking the start. Read access is enough for the read lock.
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) continue;
        // A writer locks its file just after making it: one changed in the last seconds may be
        // a live writer's not locked yet, and stays. A read lock conflicts with a live
        // writer's lock, and keeps a writer that makes the file meanwhile from taking it (that
        // one then makes another).
        struct stat st {};
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        // The order matters: the name is checked and unlinked after the lock is held, so a live
        // writer's file is not removed. With now at 100, a file changed at 98 stays and one
        // changed at 97 may go.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < now - kTemporarySettleSeconds &&
            fcntl(fd, F_OFD_SETLK, &fl) == 0 && IsFileAt(fd, file) && unlink(file.c_str()) == 0) {
            ++removed;
        }
        close(fd);
    }
    closedir(listing);
    return removed;
}

int32_t QueryUserSystemProfileInt(const std::string& app, const std::string& key, int32_t defaultValue) {
    Profile profile;
    // The file is read anew on each call. A missing file opens as an empty profile, so QueryInt
    // then supplies the default; any other failure returns it here.
    if (profile.Open(UserSystemProfilePath()) != 0) return defaultValue;
    return profile.QueryInt(app, key, defaultValue);
}
