// Helpers that start, stop and read the real qel.
#include "tests/engine_startup/qel_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "include/request_codes.h"
#include "platform/profile.h"
#include "platform/queue_client.h"

namespace qelstart {

using namespace std::chrono_literals;

qeltest::Program QelProgram(std::vector<std::string> args) {
    qeltest::Program program{qeltest::BinPath("qel"), std::move(args)};
    program.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    program.limit = std::chrono::seconds(20);
    return program;
}

bool WaitUntilServing(const qeltest::Workspace& ws) {
    return qeltest::WaitForFile(ws.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT", 8000ms);
}

namespace {

int SendStopOnce() {
    RequestChannel channel;
    int rc = channel.open();
    if (rc != 0) {
        return rc;
    }
    channel.block()->requestCode = REQ_STOP;
    channel.block()->dataLength = 0;
    int32_t result = -1;
    rc = channel.sendAndWait(0, &result, 5000);
    channel.close();
    return rc != 0 ? rc : result;
}

}  // namespace

int SendStopRequest(const qeltest::Workspace& ws) {
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    // A scheduler that is still starting may not accept yet: try again for a few seconds.
    int rc = SendStopOnce();
    for (int attempt = 0; rc != 0 && attempt < 60; ++attempt) {
        std::this_thread::sleep_for(50ms);
        rc = SendStopOnce();
    }
    return rc;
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
