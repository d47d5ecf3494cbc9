// Tool runs through the test kit, and the tests' byte files.
#include "tests/datatools/tool_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace datatools_test {

// Runs a tool under the test kit and copies the kit's result into a ToolRun, with -1 for a run
// that did not exit, and gives the tests their helpers for byte files and for the write lock.
ToolRun RunTool(qeltest::Workspace& ws, const std::string& program, const RunOptions& options) {
    qeltest::Program p{program, {}};
    // The program follows the -c text as $0, so its path needs no shell quoting.
    if (options.fileSizeLimit >= 0) {
        // prlimit sets the limit; with SIGXFSZ ignored a write past it fails instead of ending
        // the program.
        p = qeltest::Program{"/bin/sh",
                             {"-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(options.fileSizeLimit) +
                                        " \"$0\"",
                              program}};
    }
    p.env = options.env;
    p.limit = options.limit;
    const qeltest::RunResult r = ws.Run(p);
    ToolRun run;
    run.exitStatus = r.exited ? r.exitCode & 0xFF : -1;
    run.timedOut = r.timedOut;
    run.output = r.out;
    run.errors = r.err + r.startError;
    return run;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

int HoldWriteLock(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    // Zero length means up to the end of the file however it grows, and an OFD lock needs l_pid to
    // be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        close(fd);
        return -1;
    }
    // The lock belongs to this open descriptor; closing it releases the lock.
    return fd;
}

}  // namespace datatools_test
