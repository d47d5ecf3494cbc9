// Files as the system opens them: an access mode, what to do when the file exists or is
// missing, a share mode and write-through. Share modes become OFD locks on the whole file, so a
// running scheduler's QEL.DAT and log are seen as in use by a second opener (in this process
// or another) and by the data-file tools. The locks are advisory: they keep out every opener
// that asks, which is every program of the system.
// Every descriptor is opened close-on-exec. Results: see platform/file_error.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class FileAccess { Read, Write, ReadWrite };

enum class FileOpenAction {
    OpenExisting,   // fail with file not found when missing
    OpenOrCreate,   // open as it is, create when missing
    Replace,        // empty it when present, create when missing
    CreateNew,      // create; fail with ERROR_FILE_EXISTS when present
};

// DenyWrite and DenyReadWrite take a lock on the whole file for as long as it is open: a write
// lock when the file is open for writing, else a read lock (which still conflicts with any
// writer's lock). A file that another open file description has locked in a conflicting way
// is refused with ERROR_SHARING_VIOLATION.
enum class FileShare { DenyNone, DenyWrite, DenyReadWrite };

struct FileOpenMode {
    FileAccess access = FileAccess::Read;
    FileOpenAction action = FileOpenAction::OpenExisting;
    FileShare share = FileShare::DenyNone;
    bool writeThrough = false;      // O_DSYNC: every write reaches the disk before it returns
    // Permissions of a created file (before the umask): the owner's alone, since the files of
    // the system hold task parameters and logs that may carry passwords. An existing file
    // keeps its own mode.
    unsigned createMode = 0600;
};

// Opens path: the descriptor (>= 0, close-on-exec) or a negated OS/2 number. An empty name is
// ERROR_INVALID_NAME, a name over the system's limits ERROR_FILENAME_EXCED_RANGE, a missing
// directory on the way ERROR_PATH_NOT_FOUND, a directory or a read-only file for writing
// ERROR_ACCESS_DENIED. Only regular files are opened (a FIFO or device is access denied), so no
// open ever waits. A file to be replaced is emptied only after its lock is taken, so a refused
// open never touches the file. *created (when given) tells whether this open made the file.
[[nodiscard]] int OpenFile(const std::string& path, const FileOpenMode& mode, bool* created = nullptr);

// Reads up to size bytes (fewer only at the end of the file): the count or a negated number.
[[nodiscard]] int64_t ReadFile(int fd, void* buffer, size_t size);

// Reads exactly size bytes: 0, -ERROR_HANDLE_EOF when the file ends first, or a negated number.
[[nodiscard]] int ReadFileExactly(int fd, void* buffer, size_t size);

// Writes all size bytes: 0 or a negated number (ERROR_DISK_FULL when the disk is full).
[[nodiscard]] int WriteFile(int fd, const void* data, size_t size);

// As WriteFile, and *written tells how many bytes went out, also when the write failed part
// way (a short write followed by an error).
[[nodiscard]] int WriteFileCounted(int fd, const void* data, size_t size, size_t* written);
// Writes all size bytes at the end of the file, or leaves the file as it was: a write that
// stops part-way (a full disk, a quota, a file size limit) is cut back to the old end, so a
// reader never finds half of what was written. Meant for a file that only this descriptor
// writes to (a log, a snapshot). 0 or a negated number (the write's).
[[nodiscard]] int AppendFileWhole(int fd, const void* data, size_t size);

// Moves the file pointer (SEEK_SET, SEEK_CUR, SEEK_END): the new offset or a negated number.
[[nodiscard]] int64_t SeekFile(int fd, int64_t offset, int whence);

// The size of an open file in bytes, or a negated number.
[[nodiscard]] int64_t FileSize(int fd);

// Cuts the file back (or extends it with zeros) to size bytes: 0 or a negated number.
[[nodiscard]] int TruncateFile(int fd, int64_t size);

// Writes the file's data to the disk (fdatasync), for the points where the system asks for a
// write-through file to be on disk: 0 or a negated number.
[[nodiscard]] int FlushFile(int fd);

// The device and inode of an open file, which tell one file from another under any name:
// 0 or a negated number.
[[nodiscard]] int FileIdentity(int fd, uint64_t* device, uint64_t* inode);

// The same for a file named by path: 0 or a negated number (missing: -ERROR_FILE_NOT_FOUND).
[[nodiscard]] int PathIdentity(const std::string& path, uint64_t* device, uint64_t* inode);

// The path an open descriptor was opened under (as the system resolved it), or an empty text
// when it cannot be told.
std::string PathOfOpenFile(int fd);

// Writes the directory that holds path to the disk (fsync), so that a file just created there
// keeps its name after a crash: 0 or a negated number.
[[nodiscard]] int FlushDirectoryOf(const std::string& path);

// Closes the descriptor (its lock goes with it): 0, -ERROR_INVALID_HANDLE for a descriptor that
// is not open, or a negated number.
int CloseFile(int fd);

// Copies source to target. Without replace an existing target is kept and the result is
// -ERROR_FILE_EXISTS. The copy is written beside the target under a temporary name and put in
// place in one step, so a copy cut short never stands under the target's name. A new target
// is the owner's alone (0600), whatever the source's mode; a target that is replaced keeps its
// own mode.
[[nodiscard]] int CopyFile(const std::string& source, const std::string& target, bool replace);

// Whether two names lead to one file: the same device and inode, or (for a file not made yet)
// the same last component in the same directory.
bool NamesSameFile(const std::string& first, const std::string& second);

// Whether an open descriptor is the file that path names now (the same device and inode).
bool IsFileAt(int fd, const std::string& path);

// Removes a file: 0, or a negated number (a directory is ERROR_ACCESS_DENIED).
int DeleteFile(const std::string& path);

// Holds a directory against every other holder (of any process, this one included) for as
// long as the returned descriptor stays open: one scheduler per directory. Nothing is created
// in the directory. The descriptor (>= 0, close-on-exec; closing it ends the hold),
// -ERROR_SHARING_VIOLATION when another holds it, or another negated number when it cannot be
// held at all (a directory that cannot be opened, a file system without such locks).
[[nodiscard]] int HoldDirectory(const std::string& path);

// Whether another open file description (of any process, this one included) holds a lock on
// path that keeps writers out, as a running scheduler does on QEL.DAT: 1 locked, 0 free, or a
// negated number when the file cannot be asked (missing: -ERROR_FILE_NOT_FOUND). Takes nothing.
[[nodiscard]] int QueryFileLocked(const std::string& path);

// The "file is free" test of the file check: the file can be opened for reading and writing
// and nobody holds a lock on it. 0 free; -ERROR_SHARING_VIOLATION when locked; another negated
// number when it cannot be opened. The file is closed again at once.
[[nodiscard]] int CheckFileIsFree(const std::string& path);
