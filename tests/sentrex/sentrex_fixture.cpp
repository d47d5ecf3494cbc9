// The stand-in service in a workspace and the reading of its output.
#include "tests/sentrex/sentrex_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace sxtest {

using namespace std::chrono_literals;

qeltest::Process StartStandIn(qeltest::Workspace& ws, const std::string& mode) {
    qeltest::Program program{SENTREX_STANDIN, {mode}};
    program.limit = std::chrono::seconds(30);
    qeltest::Process standIn = ws.Start(program);
    // These checks can't be ASSERT macros, which need a function returning void. After a failure
    // the test goes on with the process it was given.
    EXPECT_TRUE(standIn.started()) << standIn.startError();
    // READY is printed once the semaphore and the pipe exist, so a client call made after this
    // can't come too early.
    EXPECT_TRUE(WaitForLine(standIn, "READY")) << standIn.Stdout();
    return standIn;
}

// Reads the whole output again at each call, so repeated calls see lines that arrived in between.
std::vector<std::string> LinesAfter(const qeltest::Process& standIn, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(standIn.Stdout());
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

bool WaitForLine(const qeltest::Process& standIn, const std::string& prefix) {
    return qeltest::WaitUntil([&] { return !LinesAfter(standIn, prefix).empty(); }, 30s);
}

std::vector<SentrexRegistration> ReceivedRecords(const qeltest::Process& standIn) {
    std::vector<SentrexRegistration> records;
    for (const std::string& hex : LinesAfter(standIn, "RECORD ")) {
        SentrexRegistration record{};
        auto* bytes = reinterpret_cast<unsigned char*>(&record);
        // Byte i comes from the digits 2i and 2i + 1, so byte 1 uses digits 2 and 3. If the line
        // is short, the loop stops at the last full pair and the remaining bytes stay zero.
        for (size_t i = 0; i < sizeof record && 2 * i + 1 < hex.size(); ++i) {
            bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        }
        records.push_back(record);
    }
    return records;
}

}  // namespace sxtest
