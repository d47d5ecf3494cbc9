// What the named-object tests share: a private runtime directory per test, and a second
// process (ipc_helper) started with a bounded wait on each of its output lines and its end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/types.h>

// Gives the test its own runtime directory (QEL_RUNTIME_DIR, mode 0700) and removes it after.
class IpcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string runtimeDir_;
};

// Leaves a socket file at path that nobody listens on, as a crashed owner leaves it.
void MakeStaleSocketFile(const std::string& path);

// One ipc_helper process; killed and reaped when it goes out of scope.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // The next line the helper prints, without its line end; "" after timeoutMs or at its end.
    std::string readLine(int timeoutMs = 5000);
    // Waits at most timeoutMs for the end: the exit code, 128 + signal, or -1 when still alive.
    int wait(int timeoutMs = 5000);
    void kill(int signal);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
    int status_ = -1;
};
