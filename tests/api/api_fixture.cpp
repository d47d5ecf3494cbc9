// The shared workspace, fake server and recorded requests of the library's tests.
#include "api_fixture.h"

#include <cstdlib>
#include <cstring>

// Runs the fake request server in a test's workspace and reads back what it recorded. SetUp must
// come first: it points this process at the workspace's runtime directory and sets the record
// path, which StartServer hands to the server and Received reads.
void ApiTest::SetUp() {
    ASSERT_FALSE(ws_.runtimeDir().empty());
    setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
    recordPath_ = ws_.File("requests.bin");
}

void ApiTest::StartServer(const std::vector<std::string>& args) {
    qeltest::Program program{API_FAKE_SERVER, args};
    program.args.push_back("--record");
    program.args.push_back(recordPath_);
    program.limit = std::chrono::seconds(30);
    server_ = ws_.Start(program);
    ASSERT_TRUE(server_.started()) << server_.startError();
    ASSERT_TRUE(ServerSaid("ready\n")) << server_.Stdout() << server_.Stderr();
}

// Searches the whole output so far, so text printed before the call counts at once.
bool ApiTest::ServerSaid(const std::string& text, qeltest::Millis bound) {
    return qeltest::WaitUntil(
        [&] { return server_.Stdout().find(text) != std::string::npos; }, bound);
}

std::vector<ReceivedRequest> ApiTest::Received() const {
    std::string bytes = qeltest::ReadText(recordPath_);
    constexpr size_t kEntry = 4 + sizeof(ApiRequest);
    EXPECT_EQ(bytes.size() % kEntry, 0u);
    // The division leaves out an incomplete last entry, which the check above has already reported
    // as a failure.
    std::vector<ReceivedRequest> out(bytes.size() / kEntry);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto* entry = reinterpret_cast<const unsigned char*>(bytes.data() + i * kEntry);
        // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. The top byte is made unsigned
        // before its shift, since 128 or more would reach the sign bit of an int.
        out[i].priority = entry[0] | entry[1] << 8 | entry[2] << 16 |
                          static_cast<uint32_t>(entry[3]) << 24;
        std::memcpy(&out[i].block, entry + 4, sizeof(ApiRequest));
    }
    return out;
}

// Compares raw bytes, padding included; both buffers must hold at least size bytes.
std::vector<size_t> DifferingOffsets(const void* a, const void* b, size_t size) {
    std::vector<size_t> out;
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) out.push_back(i);
    return out;
}
