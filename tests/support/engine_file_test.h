// A test of the engine in the test's own process: a temporary directory holding its own data
// file (header written) and log, the engine's lists reset around every test, scripted boxes,
// and readers of what was stored, logged and shown.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pm/scripted_pm_services.h"
#include "tests/support/engine_records.h"

namespace qeltest {

// Handles every event that is waiting, posted user messages included.
void PumpEvents();

class EngineFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Handles the events still waiting, ends the scripted boxes, frees the lists, closes the
    // data file and the log and removes the directory.
    void TearDown() override;

    std::string DataPath() const { return dir_ + "/QEL.DAT"; }
    std::vector<uint8_t> FileBytes() const;
    std::string LogText() const;
    std::vector<std::string> BoxTexts() const;

    std::string dir_;
    std::unique_ptr<ScriptedPmServices> services_;
};

}  // namespace qeltest
