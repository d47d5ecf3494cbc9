// What the named-object tests share: a workspace of the test kit whose runtime directory this
// process uses too, and a second process (ipc_helper) whose output lines the test follows with
// a bounded wait each.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/test_kit.h"

// Gives the test its own runtime directory (QEL_RUNTIME_DIR, mode 0700) in a workspace.
class IpcTest : public ::testing::Test {
protected:
    void SetUp() override;
    qeltest::Workspace workspace_;
    std::string runtimeDir_;
};

// Leaves a socket file at path that nobody listens on, as a crashed owner leaves it.
void MakeStaleSocketFile(const std::string& path);

// One ipc_helper process of the workspace (killed with it at the latest).
class Helper {
public:
    Helper(qeltest::Workspace& workspace, const std::vector<std::string>& args);

    // The next line the helper prints, without its line end; "" when none comes in time.
    std::string readLine(int timeoutMs = 30000);
    // Waits at most timeoutMs for the end: the exit code, 128 + signal, or -1 when it had to
    // be killed.
    int wait(int timeoutMs = 5000);
    void kill(int signal) { process_.Signal(signal); }
    pid_t pid() const { return process_.pid(); }

private:
    qeltest::Process process_;
    size_t consumed_ = 0;
};
