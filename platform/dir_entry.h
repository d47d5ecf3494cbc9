// Directory-entry snapshots (FILEFINDBUF3, include/dir_entry.h) taken from stat(), and the
// first match of a search path with wildcards. The file check, the events dialog, the
// requests and the migration tool all take their snapshots here, so the same file gives the
// same 286 bytes whoever takes it.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "include/dir_entry.h"

// FAT date: day (5 bits), month (4 bits), year - 1980 (7 bits). A date before 1980 packs as
// 1/1/1980 and one after 2107 as 12/31/2107, the ends of what the field can hold.
uint16_t PackFatDate(int year, int month, int day);

// FAT time: seconds / 2 (5 bits, so an odd second rounds down), minutes (6 bits), hours (5).
uint16_t PackFatTime(int hours, int minutes, int seconds);

// Packs a time in seconds since the epoch as a FAT date and time in local time. Times before
// 1/1/1980 0:00:00 local pack as that moment, times after 2107 as 12/31/2107 23:59:58.
void PackFatDateTime(time_t when, uint16_t* fatDate, uint16_t* fatTime);

// Fills entry from stat(path), every byte set: next-entry offset 0; creation (from the change
// time, all Linux keeps), last-access and last-write dates and times packed in local time;
// file size and allocated size (st_blocks x 512), both clamped to 32 bits; attributes 0x01 when
// this user cannot write it (access W_OK) and 0x10 for a directory; the name length and the
// name itself, the last component of path, zero-filled to its 257 bytes.
// 0, or a negated OS/2 number (see platform/file_error.h); the entry is all zero after a failure.
[[nodiscard]] int FillDirEntry(const std::string& path, FILEFINDBUF3* entry);

// Which entries a lookup may find.
enum class FindWhat {
    Files,                 // normal, read-only, hidden, system and archived files
    FilesAndDirectories,
    DirectoriesOnly,
};

// The first match of a search path: a path whose last component may hold the wildcards
// '*' and '?' (every other character stands for itself). The directory is read, the names
// that match are sorted by their bytes, and the first one whose entry is of the kind asked for
// fills entry; its full path goes to *foundPath when given. Names beginning with a dot match
// like any other ('.' and '..' never do). A search path without wildcards names one entry.
// 0; -ERROR_NO_MORE_FILES when the directory holds no match; -ERROR_FILE_NOT_FOUND when
// a search path without wildcards names nothing; -ERROR_PATH_NOT_FOUND when the directory is
// missing; another negated number for other failures. The entry is all zero after a failure.
[[nodiscard]] int FindFirstMatch(const std::string& searchPath, FindWhat what, FILEFINDBUF3* entry,
                                 std::string* foundPath = nullptr);
