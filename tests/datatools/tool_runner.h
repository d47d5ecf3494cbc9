// Runs a data-file tool as a real program in a test kit workspace, and the byte files and the
// scheduler's lock that the tests put beside it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_kit.h"

namespace datatools_test {

struct ToolRun {
    int exitStatus = -1;   // 0-255; -1 when a signal ended it or it did not start
    bool timedOut = false;
    std::string output;    // standard output
    std::string errors;    // standard error
};

struct RunOptions {
    qeltest::Millis limit = std::chrono::seconds(5);
    std::vector<std::pair<std::string, std::string>> env;
    // Bytes that a written file may reach, the captured output included; a write past it fails.
    long long fileSizeLimit = -1;
};

// For the builds with AddressSanitizer: a report exits with its own code (86), and leak checks
// are off, since the runs look for accesses out of bounds.
inline RunOptions AsanRun() {
    return RunOptions{std::chrono::seconds(8), {{"ASAN_OPTIONS", "exitcode=86:detect_leaks=0"}}, -1};
}

// Runs `program` without arguments in the workspace's directory.
ToolRun RunTool(qeltest::Workspace& ws, const std::string& program, const RunOptions& options = {});

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// Holds an OFD write lock on the whole file, as a running scheduler does on QEL.DAT: the
// descriptor to close, or -1.
int HoldWriteLock(const std::string& path);

}  // namespace datatools_test
