// Shared pieces of the Sentrex tests: the stand-in service started in a workspace, and the
// registration records it reports.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "include/sentrex_protocol.h"
#include "tests/support/test_kit.h"

namespace sxtest {

// Starts the stand-in service in the workspace in a mode (serve, no-pipe, silent,
// no-callback) and waits until it holds its objects; a failure is a test failure.
qeltest::Process StartStandIn(qeltest::Workspace& ws, const std::string& mode = "serve");

// Waits a few seconds for a line of the stand-in's output that starts with prefix.
bool WaitForLine(const qeltest::Process& standIn, const std::string& prefix);

// The lines of the stand-in's output that start with prefix, the prefix removed.
std::vector<std::string> LinesAfter(const qeltest::Process& standIn, const std::string& prefix);

// The registration records the stand-in received, in order.
std::vector<SentrexRegistration> ReceivedRecords(const qeltest::Process& standIn);

// Whether every byte behind a field's text is blank (the field's last byte may also be the
// NUL the client forces there).
template <size_t N>
bool BlankBehindText(const char (&field)[N]) {
    size_t n = strnlen(field, N);
    if (n == N) {
        return false;   // no terminator at all
    }
    for (size_t i = n + 1; i + 1 < N; ++i) {
        if (field[i] != ' ') {
            return false;
        }
    }
    return n + 1 == N || field[N - 1] == ' ' || field[N - 1] == '\0';
}

}  // namespace sxtest
