// The per-test runtime directory and the helper process of the named-object tests.
#include "ipc_fixture.h"

#include <chrono>
#include <cstdlib>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/runtime_dir.h"

void IpcTest::SetUp() {
    runtimeDir_ = workspace_.runtimeDir();
    ASSERT_FALSE(runtimeDir_.empty());
    // Overwrites the value of the previous test, so the code under test in this process and the
    // helpers meet in the same directory.
    setenv("QEL_RUNTIME_DIR", runtimeDir_.c_str(), 1);
}

void MakeStaleSocketFile(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    socklen_t length = 0;
    ASSERT_EQ(SocketAddress(path, address, length), 0);
    // bind() creates the file and close() does not remove it.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    close(fd);
}

Helper::Helper(qeltest::Workspace& workspace, const std::vector<std::string>& args) {
    qeltest::Program program{IPC_HELPER, args};
    // Read at construction, so a Helper may only be made after SetUp has set the variable.
    program.env = {{"QEL_RUNTIME_DIR", getenv("QEL_RUNTIME_DIR")}};
    process_ = workspace.Start(program);
    EXPECT_TRUE(process_.started()) << process_.startError();
}

std::string Helper::readLine(int timeoutMs) {
    std::string out;
    auto hasLine = [&] {
        // Stdout() returns everything so far; consumed_ marks where the next line starts. After
        // "open 0\n" it is 7. A timeout leaves it unchanged, so a late line is not lost.
        out = process_.Stdout();
        return out.find('\n', consumed_) != std::string::npos;
    };
    if (!qeltest::WaitUntil(hasLine, std::chrono::milliseconds(timeoutMs))) return "";
    size_t nl = out.find('\n', consumed_);
    std::string line = out.substr(consumed_, nl - consumed_);
    consumed_ = nl + 1;
    return line;
}

int Helper::wait(int timeoutMs) {
    qeltest::RunResult end = process_.Wait(std::chrono::milliseconds(timeoutMs));
    // Checked first, because a killed process also counts as signaled and would give 137.
    if (end.timedOut) return -1;
    if (end.exited) return end.exitCode;
    if (end.signaled) return 128 + end.signal;
    return -1;
}
