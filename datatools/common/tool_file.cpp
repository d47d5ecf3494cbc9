// The tools' files on the OS layer's file functions.
#include "datatools/common/tool_file.h"

#include <unistd.h>

#include "platform/file_error.h"
#include "platform/file_io.h"

namespace qeltools {

// A close error is dropped here; a caller that needs it calls Close first.
ToolFile::~ToolFile() { Close(); }

int32_t ToolFile::Open(const std::string& path, const FileOpenMode& mode) {
    // An open object refuses a second file, as overwriting fd_ would lose the first descriptor.
    if (fd_ >= 0) return -ERROR_INVALID_HANDLE;
    const int fd = OpenFile(path, mode);
    if (fd < 0) return fd;
    // fd_ changes only on success, so a failed open leaves the object closed and usable for
    // another try.
    fd_ = fd;
    return 0;
}

int32_t ToolFile::OpenExistingForReading(const std::string& path) {
    return Open(path, {FileAccess::Read, FileOpenAction::OpenExisting, FileShare::DenyReadWrite, false});
}

int32_t ToolFile::CreateNew(const std::string& path) {
    return Open(path, {FileAccess::Write, FileOpenAction::CreateNew, FileShare::DenyReadWrite, true});
}

int32_t ToolFile::Replace(const std::string& path) {
    return Open(path, {FileAccess::Write, FileOpenAction::Replace, FileShare::DenyWrite, true});
}

int32_t ToolFile::Read(void* buffer, size_t length, size_t* transferred) {
    *transferred = 0;
    if (fd_ < 0) return -ERROR_INVALID_HANDLE;
    const int64_t got = ReadFile(fd_, buffer, length);
    if (got < 0) return static_cast<int32_t>(got);
    *transferred = static_cast<size_t>(got);
    return 0;
}

int32_t ToolFile::Write(const void* buffer, size_t length) {
    if (fd_ < 0) return -ERROR_INVALID_HANDLE;
    return WriteFile(fd_, buffer, length);
}

int32_t ToolFile::SeekTo(int64_t offset) {
    if (fd_ < 0) return -ERROR_INVALID_HANDLE;
    // The new offset may not fit in 32 bits, so success is reported as 0 and only an error is
    // narrowed.
    const int64_t at = SeekFile(fd_, offset, SEEK_SET);
    return at < 0 ? static_cast<int32_t>(at) : 0;
}

int64_t ToolFile::Size() const {
    if (fd_ < 0) return -ERROR_INVALID_HANDLE;
    return FileSize(fd_);
}

int32_t ToolFile::Close() {
    if (fd_ < 0) return 0;
    const int fd = fd_;
    // Cleared before the call, so even a failed close leaves the object not open and the
    // destructor can't close the same number again.
    fd_ = -1;
    return CloseFile(fd);
}

}  // namespace qeltools
