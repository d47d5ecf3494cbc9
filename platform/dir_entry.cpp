// Directory-entry snapshots from stat(), FAT date and time packing, and wildcard first match.
#include "platform/dir_entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/file_error.h"

namespace {

// Turns stat() results into fixed-layout directory entries and finds the first path that fits a
// search pattern. FindFirstMatch splits the path into directory and pattern, then hands each
// candidate to FillDirEntry and checks the attributes that call stored with IsWanted. Times pass
// through the FAT packers, which clamp what the format cannot hold. Both entry points return 0 or
// a negated OS/2 error number, and leave the entry all zero on failure.
uint32_t Clamp32(long long value) {
    if (value < 0) return 0;
    if (value > static_cast<long long>(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// "dir//" becomes "dir", while "/" keeps its only slash and still names the root.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Only '*' and '?' are wildcards in a search path; fnmatch would also read '[' and '\',
// so those are escaped and stand for themselves.
std::string FnmatchPattern(const std::string& name) {
    std::string out;
    for (char c : name) {
        // "a[1]*" becomes "a\[1\]*", so the brackets match literally and the star stays a
        // wildcard.
        if (c == '[' || c == ']' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool IsWanted(const FILEFINDBUF3& entry, FindWhat what) {
    bool directory = (entry.u32(FILEFINDBUF3::kAttributes) & FILEFINDBUF3::kAttrDirectory) != 0;
    switch (what) {
    case FindWhat::Files: return !directory;
    case FindWhat::DirectoriesOnly: return directory;
    case FindWhat::FilesAndDirectories: return true;
    }
    return false;
}

}  // namespace

// The year takes seven bits counted from 1980, so years outside 1980 to 2107 become the first or
// last date that fits instead of wrapping. 15 March 2024 packs as 44*512 + 3*32 + 15 = 22639.
uint16_t PackFatDate(int year, int month, int day) {
    if (year < 1980) return static_cast<uint16_t>((1 << 5) | 1);
    if (year > 2107) return static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return static_cast<uint16_t>(((year - 1980) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

// Seconds are kept in units of two, so an odd second is lost: 13:45:31 packs as 13*2048 + 45*32 +
// 15 = 28079.
uint16_t PackFatTime(int hours, int minutes, int seconds) {
    return static_cast<uint16_t>(((hours & 0x1F) << 11) | ((minutes & 0x3F) << 5) | ((seconds / 2) & 0x1F));
}

// Clamps date and time together; PackFatDate alone would pair a clamped date with the unclamped
// time of day.
void PackFatDateTime(time_t when, uint16_t* fatDate, uint16_t* fatTime) {
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr || local.tm_year + 1900 < 1980) {
        *fatDate = PackFatDate(1980, 1, 1);
        *fatTime = PackFatTime(0, 0, 0);
        return;
    }
    if (local.tm_year + 1900 > 2107) {
        *fatDate = PackFatDate(2107, 12, 31);
        *fatTime = PackFatTime(23, 59, 58);
        return;
    }
    *fatDate = PackFatDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (60) packs as 58, the last two-second unit of the minute.
    *fatTime = PackFatTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
}

int FillDirEntry(const std::string& path, FILEFINDBUF3* entry) {
    std::memset(entry->bytes, 0, sizeof entry->bytes);
    std::string name = WithoutTrailingSlashes(path);
    // An embedded NUL would cut the name short at c_str(), and stat() would then describe a
    // different path.
    if (name.empty() || name.find('\0') != std::string::npos) return -ERROR_INVALID_NAME;
    if (name.size() >= PATH_MAX) return -ERROR_FILENAME_EXCED_RANGE;

    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return -PathErrorFromErrno(errno, name.c_str());

    uint16_t date = 0, time = 0;
    // The creation fields carry st_ctim, the last status change, which also moves when the mode or
    // owner changes.
    PackFatDateTime(st.st_ctim.tv_sec, &date, &time);
    entry->setU16(FILEFINDBUF3::kCreationDate, date);
    entry->setU16(FILEFINDBUF3::kCreationTime, time);
    PackFatDateTime(st.st_atim.tv_sec, &date, &time);
    entry->setU16(FILEFINDBUF3::kLastAccessDate, date);
    entry->setU16(FILEFINDBUF3::kLastAccessTime, time);
    PackFatDateTime(st.st_mtim.tv_sec, &date, &time);
    entry->setU16(FILEFINDBUF3::kLastWriteDate, date);
    entry->setU16(FILEFINDBUF3::kLastWriteTime, time);
    // A size beyond 32 bits is stored as UINT32_MAX rather than its low bits.
    entry->setU32(FILEFINDBUF3::kFileSize, Clamp32(st.st_size));
    entry->setU32(FILEFINDBUF3::kAllocSize, Clamp32(static_cast<long long>(st.st_blocks) * 512));

    uint32_t attributes = 0;
    // access() answers for this process's real user, so the bit depends on who runs the program,
    // not on the mode bits alone.
    if (access(name.c_str(), W_OK) != 0) attributes |= FILEFINDBUF3::kAttrReadOnly;
    if (S_ISDIR(st.st_mode)) attributes |= FILEFINDBUF3::kAttrDirectory;
    entry->setU32(FILEFINDBUF3::kAttributes, attributes);

    size_t slash = name.rfind('/');
    // The root has no part after its slash, so it keeps "/" as its name.
    std::string base = (slash == std::string::npos || name.size() == 1) ? name : name.substr(slash + 1);
    // The length has to fit in one byte.
    size_t length = std::min<size_t>(base.size(), 255);
    entry->bytes[FILEFINDBUF3::kNameLength] = static_cast<uint8_t>(length);
    std::memcpy(entry->bytes + FILEFINDBUF3::kName, base.data(), length);
    return 0;
}

int FindFirstMatch(const std::string& searchPath, FindWhat what, FILEFINDBUF3* entry, std::string* foundPath) {
    std::memset(entry->bytes, 0, sizeof entry->bytes);
    std::string path = WithoutTrailingSlashes(searchPath);
    if (path.empty() || path.find('\0') != std::string::npos) return -ERROR_INVALID_NAME;
    if (path.size() >= PATH_MAX) return -ERROR_FILENAME_EXCED_RANGE;

    size_t slash = path.rfind('/');
    // "*.txt" searches ".", "/x*" searches "/", and "/a/b*" searches "/a".
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    // Wildcards are expanded in the last component only.
    if (HasWildcard(dir)) return -ERROR_PATH_NOT_FOUND;

    if (!HasWildcard(pattern)) {
        int rc = FillDirEntry(path, entry);
        if (rc != 0) return rc;
        if (!IsWanted(*entry, what)) {
            // FillDirEntry succeeded, so the rejected entry must be cleared again.
            std::memset(entry->bytes, 0, sizeof entry->bytes);
            return -ERROR_FILE_NOT_FOUND;
        }
        if (foundPath) *foundPath = path;
        return 0;
    }

    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        int code = Os2ErrorFromErrno(errno, ErrnoSource::Path);
        // What is missing here is the directory, not a file in it, hence the different code.
        return -(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
    }
    DIR* listing = fdopendir(dirFd);
    if (listing == nullptr) {
        int code = Os2ErrorFromErrno(errno, ErrnoSource::Descriptor);
        // The stream takes over the descriptor only when fdopendir succeeds; after that closedir
        // closes it.
        close(dirFd);
        return -code;
    }
    const std::string matcher = FnmatchPattern(pattern);
    std::vector<std::string> names;
    while (struct dirent* item = readdir(listing)) {
        const char* n = item->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        // Without flags, fnmatch lets a leading dot match a wildcard, so "*" also finds hidden
        // names.
        if (fnmatch(matcher.c_str(), n, 0) == 0) names.emplace_back(n);
    }
    closedir(listing);
    // readdir returns names in no set order; sorting makes the first match repeatable.
    std::sort(names.begin(), names.end());

    // A pattern without a directory yields bare names, without "./" in front.
    const std::string prefix = dir == "/" ? "/" : (slash == std::string::npos ? "" : dir + "/");
    for (const std::string& n : names) {
        std::string full = prefix + n;
        // An entry that vanished since the directory was read, or one of the wrong kind, is
        // passed over.
        if (FillDirEntry(full, entry) == 0 && IsWanted(*entry, what)) {
            if (foundPath) *foundPath = full;
            return 0;
        }
    }
    // The last candidate may have been filled in and then rejected for its kind.
    std::memset(entry->bytes, 0, sizeof entry->bytes);
    return -ERROR_NO_MORE_FILES;
}
