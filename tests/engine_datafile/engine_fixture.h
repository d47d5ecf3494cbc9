// A data file and a log of a test's own, in a temporary directory, with the engine's lists,
// counts and options reset before and after every test; and builders of data-file images made
// of the code's own records.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "include/data_file_layout.h"
#include "include/record_nodes.h"

namespace datafile_test {

using Bytes = std::vector<uint8_t>;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // QEL.DAT of this test, opened as the scheduler opens it.
    std::string DataPath() const { return dir_ + "/QEL.DAT"; }
    void OpenData();                          // opens (creating it when missing)
    void CloseData();
    void WriteAndOpen(const Bytes& image);    // replaces QEL.DAT with the image, then opens it
    Bytes FileBytes() const;                  // QEL.DAT as it is on disk now

    // The texts of the log lines written so far, without their stamps.
    std::vector<std::string> LogTexts() const;
    bool Logged(std::string_view text) const;

    std::string dir_;
    std::string log_;
};

// The parts of a data-file image.
Bytes Header();
Bytes Record(char kind, const void* data, int32_t length, int32_t prefixLength);
template <typename Rec>
Bytes Record(char kind, const Rec& rec) {
    return Record(kind, &rec, sizeof rec, sizeof rec);
}
Bytes FreeRecord(int32_t length);            // 'F' and that many blanks
void Append(Bytes& file, const Bytes& part);

TaskRecord Task(int32_t id, std::string_view name, int32_t jobQueueId = 1);
EventRecord Event(int32_t id, std::string_view name, int16_t type = EVENT_SIGNAL, int32_t resetOnRun = 1);
JobQueueRecord JobQueue(int32_t id, std::string_view name);
HolidayRecord Holiday(std::string_view date, std::string_view name, std::string_view weekday);
LinkRecord Link(int32_t taskId, int32_t eventId, uint8_t state = 1, uint8_t resetOnRun = 1);
QueuedTaskRecord Queued(int32_t jobQueueId, int32_t taskId, std::string_view name);
InterruptedTaskRecord Interrupted(int32_t taskId, std::string_view stamp);

}  // namespace datafile_test
