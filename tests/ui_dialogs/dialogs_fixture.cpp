#include "tests/ui_dialogs/dialogs_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "engine/data_file.h"
#include "engine/engine_state.h"
#include "engine/lists.h"
#include "engine/log.h"
#include "engine/periodic_events.h"
#include "engine/settings.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "platform/clock.h"

namespace dialogs_test {

namespace {

void ResetEngine() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    FreeAllLists();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    gParms = 0;
    gIntlDates = false;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void DialogsTest::SetUp() {
    char pattern[] = "/tmp/qel_dialogs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ResetEngine();
    const int log = OpenLogFile(Path("QEL.LOG").c_str(), true);
    ASSERT_GE(log, 0);
    ASSERT_LT(SwapLogFile(log), 0);
    gDataFile = open(Path("QEL.DAT").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(gDataFile, 0);
    ASSERT_EQ(WriteDataFileHeader(), 0);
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
    EXPECT_TRUE(WaitForPeriodicEventThreads(5000));
    SetClockForTesting({});
    ResetEngine();
    close(gDataFile);
    gDataFile = -1;
    CloseLogFile();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<StoredRecord> DialogsTest::StoredRecords() const {
    const std::string file = ReadFile(Path("QEL.DAT"));
    std::vector<StoredRecord> records;
    size_t at = sizeof(DataFileHeader);
    while (at + sizeof(DataRecordPrefix) <= file.size()) {
        DataRecordPrefix prefix;
        std::memcpy(&prefix, file.data() + at, sizeof prefix);
        at += sizeof prefix;
        if (prefix.length < 0 || at + static_cast<size_t>(prefix.length) > file.size()) break;
        records.push_back({prefix.kind, static_cast<int32_t>(at), file.substr(at, prefix.length)});
        at += prefix.length;
    }
    return records;
}

std::vector<std::string> DialogsTest::LogTexts() const {
    std::vector<std::string> texts;
    std::istringstream in(ReadFile(Path("QEL.LOG")));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 15) texts.push_back(line.substr(15));
    }
    return texts;
}

int DialogsTest::LogCount(std::string_view text) const {
    const std::vector<std::string> texts = LogTexts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), std::string(text)));
}

std::vector<std::string> DialogsTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const BoxRequest& box : boxes_.Boxes()) texts.push_back(box.text);
    return texts;
}

TaskNode* AddTask(int32_t id, std::string_view name, bool independent) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = id;
    SetFieldText(task->rec.name, name);
    if (independent) task->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
    AddTaskAtHead(task);
    ++gTaskCount;
    gMaxTaskId = std::max(gMaxTaskId, id);
    return task;
}

EventNode* AddEvent(int32_t id, std::string_view name, int16_t type) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    EventNode* event = NewNode<EventNode>();
    event->rec.id = id;
    SetFieldText(event->rec.name, name);
    event->rec.type = type;
    AddEventAtHead(event);
    ++gEventCount;
    gMaxEventId = std::max(gMaxEventId, id);
    return event;
}

LinkNode* AddLink(TaskNode* task, EventNode* event) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    LinkNode* link = NewNode<LinkNode>();
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++task->rec.linkCount;
    ++gLinkCount;
    return link;
}

}  // namespace dialogs_test
