// Helpers that start, stop and read the real qel.
#include "tests/engine_startup/qel_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "include/data_file_layout.h"
#include "include/data_file_v2_header.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "platform/profile.h"
#include "platform/queue_client.h"

namespace qelstart {

using namespace std::chrono_literals;

qeltest::Program QelProgram(std::vector<std::string> args) {
    qeltest::Program program{qeltest::BinPath("qel"), std::move(args)};
    program.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    program.limit = std::chrono::seconds(60);
    return program;
}

std::string CurrentHeaderBytes() {
    const DataFileHeader header = CurrentDataFileHeader();
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

std::string Version2HeaderBytes() {
    V2DataFileHeader header{};
    header.prefixLength = kV2PrefixLength;
    header.eventLength = kV2EventLength;
    header.taskLength = kV2TaskLength;
    header.linkLength = kV2LinkLength;
    header.holidayLength = kV2HolidayLength;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

namespace {

// One request to the scheduler of QEL_RUNTIME_DIR: its result, or the transport's code when it
// could not be sent or answered.
int SendOnce(uint16_t code) {
    RequestChannel channel;
    int rc = channel.open();
    if (rc != 0) {
        return rc;
    }
    channel.block()->requestCode = code;
    channel.block()->dataLength = 0;
    int32_t result = -1;
    rc = channel.sendAndWait(0, &result, 30000);
    channel.close();
    return rc != 0 ? rc : result;
}

// Sends the request until it is carried out (a scheduler that is still starting may not
// accept yet), for at most bound.
int SendUntilServed(const qeltest::Workspace& ws, uint16_t code, std::chrono::milliseconds bound) {
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    int rc = RC_NOT_ACTIVE;
    qeltest::WaitUntil(
        [&] {
            rc = SendOnce(code);
            return rc >= 0;
        },
        bound);
    return rc;
}

}  // namespace

bool WaitUntilServing(const qeltest::Workspace& ws) {
    // The socket file appears at the bind, a moment before the scheduler listens on it: the
    // scheduler serves once it has answered a query that changes nothing.
    return qeltest::WaitForFile(ws.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT", 60s) &&
           SendUntilServed(ws, REQ_ACTIVE_TASK_COUNT, 60s) >= 0;
}

int SendStopRequest(const qeltest::Workspace& ws) {
    return SendUntilServed(ws, REQ_STOP, 30s);
}

namespace {

std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(qeltest::ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> LogTexts(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& line : LogLines(path)) {
        texts.push_back(line.size() >= 15 ? line.substr(15) : line);
    }
    return texts;
}

std::vector<std::string> LogStamps(const std::string& path) {
    std::vector<std::string> stamps;
    for (const std::string& line : LogLines(path)) {
        stamps.push_back(line.substr(0, 14));
    }
    return stamps;
}

void WriteIni(const qeltest::Workspace& ws, const std::vector<IniValue>& values) {
    Profile profile;
    ASSERT_EQ(profile.Open(ws.File("QEL.INI")), 0);
    for (const IniValue& value : values) {
        if (value.binary.empty()) {
            ASSERT_EQ(profile.WriteString("QEL", value.key, value.text), 0);
        } else {
            ASSERT_EQ(profile.WriteData("QEL", value.key, value.binary.data(), value.binary.size()), 0);
        }
    }
}

}  // namespace qelstart
