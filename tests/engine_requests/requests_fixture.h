// The request server's functions on blocks of a test's own: a data file, a log and a directory
// of the test's own, the engine's lists and settings reset around every test, and builders of
// the request records with the library's defaults.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "include/api_records.h"
#include "include/record_nodes.h"

namespace requests_test {

class RequestsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves one block through the server's function and returns its result.
    int32_t Serve(uint16_t code, const void* data, size_t size, uint16_t length);
    template <typename Record>
    int32_t Serve(uint16_t code, const Record& record) {
        return Serve(code, &record, sizeof record, static_cast<uint16_t>(sizeof record));
    }
    int32_t ServeName(uint16_t code, std::string_view name);   // the remove requests
    int32_t ServeSignal(int16_t kind, std::string_view first, std::string_view second = {});

    // The texts of the log lines written so far, without their stamps.
    std::vector<std::string> LogTexts() const;
    bool Logged(std::string_view text) const;
    size_t LogCount() const { return LogTexts().size(); }

    // QEL.DAT as it is on disk now, and the stored bytes of a record at a data offset.
    std::vector<uint8_t> FileBytes() const;
    std::vector<uint8_t> StoredAt(int32_t dataOffset, size_t length) const;

    // Frees every list and loads QEL.DAT again: the result of LoadDataFile.
    int32_t Reload();

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string program_;   // an existing file, usable as a task's program
    std::string dir_;
    std::string log_;
};

// Opens a QEL.DAT as the scheduler opens it, loads it into the lists (freed first) and closes
// it again: the result of LoadDataFile, or -1 when it cannot be opened.
int32_t LoadDataFileForTest(const std::string& path);

// Records with the library's defaults (and the job queue "Default" for tasks).
TaskData NewTask(std::string_view name, std::string_view program);
JobQueueData NewQueue(std::string_view name);
EventData NewEvent(std::string_view name, char type);
HolidayData NewHoliday(std::string_view date, std::string_view name);
TaskEventLinkData NewLink(std::string_view task, std::string_view event);

template <size_t N>
void Put(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    if (!text.empty()) std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// The bytes of a record as they are stored.
template <typename Record>
std::vector<uint8_t> Bytes(const Record& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof record);
}

// A waiting entry of a task at the head of its queue, as the placement makes it.
QueuedTaskNode* AddWaiting(JobQueueNode* queue, TaskNode* task, int32_t second);

}  // namespace requests_test
