// Runs a data-file tool as a real process in a directory of its own, under a time limit, and
// keeps what it printed; and temporary directories that remove themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace datatools_test {

struct ToolRun {
    int exitStatus = -1;   // 0-255; -1 when a signal ended it or it did not start
    bool timedOut = false;
    std::string output;    // standard output and standard error, in order
};

struct RunOptions {
    int timeoutMs = 5000;
    std::vector<std::string> environment;  // added to the test's own
    long long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes, so that writes fail past it
};

// For the builds with AddressSanitizer: a report exits with its own code (86), and leak checks
// are off, since the runs look for accesses out of bounds.
inline RunOptions AsanRun() { return RunOptions{8000, {"ASAN_OPTIONS=exitcode=86:detect_leaks=0"}, -1}; }

// Starts `program` with no arguments in `directory` and waits at most the options' time.
ToolRun RunTool(const std::string& program, const std::string& directory, const RunOptions& options = {});

// The built program of that name in QEL_BIN_DIR.
std::string BuiltProgram(const std::string& name);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// Holds an OFD write lock on the whole file, as a running scheduler does on QEL.DAT: the
// descriptor to close, or -1.
int HoldWriteLock(const std::string& path);

}  // namespace datatools_test
