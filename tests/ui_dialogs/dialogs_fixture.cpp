/*
 * Gives each dialog test a fresh temporary directory with its own log and data file, a reset
 * engine state and a clock that stands still at noon. SetUp opens the files only after the reset,
 * and TearDown ends the periodic event threads before it resets the state and removes the
 * directory. The record and log readers go back to the files by path, so a test checks what
 * reached the disk.
 */
#include "tests/ui_dialogs/dialogs_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/checks/periodic_events.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "platform/clock.h"
#include "tests/support/test_kit.h"

namespace dialogs_test {

void DialogsTest::SetUp() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/qel_dialogs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ResetEngineState();
    gParms = 0;
    qeltest::OpenLogAndDataFile(Path("QEL.LOG"), Path("QEL.DAT"));
    // A fatal assertion in the helper returns only from the helper, so SetUp has to stop itself
    // here.
    if (HasFatalFailure()) return;
    // Tuesday, 03/10/2026 12:00:00.
    SetClockForTesting([] {
        DATETIME now{};
        now.month = 3;
        now.day = 10;
        now.year = 2026;
        now.hours = 12;
        now.weekday = 2;
        return now;
    });
    gCurrentClockReading = QueryDateTime();
}

void DialogsTest::TearDown() {
    EndPeriodicEventThreads();
    EXPECT_TRUE(WaitForPeriodicEventThreads(30000));
    ResetEngineState();
    qeltest::CloseLogAndDataFile();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<StoredRecord> DialogsTest::StoredRecords() const {
    const std::string file = qeltest::ReadText(Path("QEL.DAT"));
    std::vector<StoredRecord> records;
    size_t at = sizeof(DataFileHeader);
    while (at + sizeof(DataRecordPrefix) <= file.size()) {
        DataRecordPrefix prefix;
        // Copied out because a prefix may start at any byte offset.
        std::memcpy(&prefix, file.data() + at, sizeof prefix);
        at += sizeof prefix;
        if (prefix.length < 0 || at + static_cast<size_t>(prefix.length) > file.size()) break;
        // The offset is that of the record's bytes, so the first record's is the header's size
        // plus one prefix.
        records.push_back({prefix.kind, static_cast<int32_t>(at), file.substr(at, prefix.length)});
        at += prefix.length;
    }
    return records;
}

std::vector<std::string> DialogsTest::LogTexts() const {
    return qeltest::LogTextsOf(Path("QEL.LOG"));
}

int DialogsTest::LogCount(std::string_view text) const {
    const std::vector<std::string> texts = LogTexts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), std::string(text)));
}

std::vector<std::string> DialogsTest::BoxTexts() const {
    return qeltest::BoxTextsOf(boxes_);
}

}  // namespace dialogs_test
