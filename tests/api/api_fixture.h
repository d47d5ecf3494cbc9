// What the library's tests share: a workspace whose runtime directory the test process uses
// too, a fake request server started in it, and the requests that server recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/qel_api.h"
#include "tests/support/test_kit.h"

// One request as the fake server received it.
struct ReceivedRequest {
    uint32_t priority = 0;
    ApiRequest block{};
};

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Starts api_fake_server with these arguments (plus --record) and waits until it is ready.
    void StartServer(const std::vector<std::string>& args = {});
    // Waits until the server has printed text on its standard output.
    bool ServerSaid(const std::string& text, qeltest::Millis bound = std::chrono::seconds(30));
    // Every request the server recorded so far, in the order it received them.
    std::vector<ReceivedRequest> Received() const;

    qeltest::Workspace ws_;
    qeltest::Process server_;
    std::string recordPath_;
};

// A record of the caller filled with one byte everywhere, so every cut and every write shows.
template <class Record>
Record FilledWith(unsigned char byte) {
    Record record;
    std::memset(&record, byte, sizeof record);
    return record;
}

// The offsets at which two records of the same type differ.
std::vector<size_t> DifferingOffsets(const void* a, const void* b, size_t size);
