// A directory, data file and log of a test's own, the engine's lists and settings reset around
// every test, a fixed clock, scripted boxes, and readers of the stored records and log lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "include/data_file_layout.h"
#include "include/record_nodes.h"
#include "platform/pm/scripted_pm_services.h"
#include "tests/support/engine_records.h"

namespace dialogs_test {

// A record of the data file as read back: its prefix and its bytes.
struct StoredRecord {
    char kind = 0;
    int32_t dataOffset = 0;
    std::string bytes;
};

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Every record of the data file after its header, in file order.
    std::vector<StoredRecord> StoredRecords() const;
    // The log texts without their stamps.
    std::vector<std::string> LogTexts() const;
    int LogCount(std::string_view text) const;
    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;

    std::string dir_;
    ScriptedPmServices boxes_;
};

// Nodes put at the head of their lists and counted, not stored.
using qeltest::AddEvent;
using qeltest::AddLink;
using qeltest::AddTask;

}  // namespace dialogs_test
