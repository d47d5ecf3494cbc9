// The files of the data-file tools: an open file of the OS layer that closes itself, opened in
// the share modes the tools ask for. Deny modes are OFD locks, so neither tool works on a data
// file that a running scheduler holds (it keeps a write lock on QEL.DAT). Results are 0 or a
// negated OS/2 error number (platform/file_error.h); SystemCode() gives the number that the
// tools print after "RC:".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct FileOpenMode;

namespace qeltools {

// The positive error number of a negative result.
inline int32_t SystemCode(int64_t result) { return static_cast<int32_t>(result < 0 ? -result : result); }

// The exit status for a tool's result code: Linux keeps 8 bits, so a failure whose code is a
// multiple of 256 would arrive as success; it exits with 1 instead.
inline int ExitStatusFor(int64_t code) {
    if (code == 0) return 0;
    return (code & 0xFF) == 0 ? 1 : static_cast<int>(code & 0xFF);
}

class ToolFile {
public:
    ToolFile() = default;
    ~ToolFile();
    ToolFile(const ToolFile&) = delete;
    ToolFile& operator=(const ToolFile&) = delete;

    // An existing file for reading, deny read and write: refused while another process holds
    // a write lock on it.
    int32_t OpenExistingForReading(const std::string& path);
    // A new file for writing that must not exist yet, deny read and write, write-through.
    int32_t CreateNew(const std::string& path);
    // A file for writing, created or emptied, deny write, write-through.
    int32_t Replace(const std::string& path);

    // Reads up to `length` bytes; `transferred` tells how many arrived (fewer only at the end
    // of the file).
    int32_t Read(void* buffer, size_t length, size_t* transferred);
    // Writes all `length` bytes or fails.
    int32_t Write(const void* buffer, size_t length);
    // Moves to an absolute offset.
    int32_t SeekTo(int64_t offset);
    // The file's current size in bytes, or a negated error number.
    int64_t Size() const;

    // Closes the file; a file that is not open gives 0.
    int32_t Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int32_t Open(const std::string& path, const FileOpenMode& mode);
    int fd_ = -1;
};

}  // namespace qeltools
