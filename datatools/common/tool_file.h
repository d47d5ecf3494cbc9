// The files of the data-file tools: whole reads and writes that report a short transfer, and
// OFD locks in place of the deny-read/deny-write share modes, so that neither tool works on a
// data file that a running scheduler holds. Results are 0 or a negative system error number;
// SystemCode() turns one into the positive code that the tools print after "RC:".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qeltools {

// The positive system error number of a negative result.
inline int32_t SystemCode(int32_t result) { return result < 0 ? -result : result; }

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

    // Opens an existing file for reading and holds a read lock on it, which fails while
    // another process (a running scheduler) holds a write lock.
    int32_t OpenExistingForReading(const std::string& path);
    // Creates a file that must not exist yet, write-through, and holds a write lock on it.
    int32_t CreateNew(const std::string& path);
    // Opens a file for writing, write-through, creating it or emptying an old one once its
    // write lock is held.
    int32_t Replace(const std::string& path);

    // Reads up to `length` bytes, retrying until they are all read or the file ends;
    // `transferred` tells how many arrived (fewer only at the end of the file).
    int32_t Read(void* buffer, size_t length, size_t* transferred);
    // Writes all `length` bytes or fails.
    int32_t Write(const void* buffer, size_t length);
    // Moves to an absolute offset.
    int32_t SeekTo(int64_t offset);
    // The file's current size in bytes, or a negative error.
    int64_t Size() const;

    // Closes the file; a file that is not open gives 0.
    int32_t Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace qeltools
