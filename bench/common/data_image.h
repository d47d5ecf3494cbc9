// A data file image built in memory, record by record, with the layout the scheduler loads:
// the header, then for each record its prefix (kind and length) and its bytes. The benchmarks
// write one directly rather than sending thousands of requests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "include/data_file_layout.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "include/stored_records.h"

namespace qelbench {

class DataImage {
public:
    DataImage() {
        const DataFileHeader header = CurrentDataFileHeader();
        Append(&header, sizeof header);
    }

    template <typename Rec>
    void Put(char kind, const Rec& rec) {
        DataRecordPrefix prefix{};
        prefix.kind = kind;
        prefix.length = sizeof rec;
        Append(&prefix, sizeof prefix);
        Append(&rec, sizeof rec);
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Writes the image to path (replacing it): true on success.
    bool WriteTo(const std::string& path) const {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return false;
        const bool written = std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
        return std::fclose(file) == 0 && written;
    }

private:
    void Append(const void* data, size_t size) {
        const size_t at = bytes_.size();
        bytes_.resize(at + size);
        std::memcpy(bytes_.data() + at, data, size);
    }

    std::vector<uint8_t> bytes_;
};

// A job queue of the defaults (open every day, all day) for 99 running tasks.
inline JobQueueRecord BenchJobQueue(int32_t id, std::string_view name) {
    JobQueueRecord queue{};
    queue.id = id;
    SetFieldText(queue.name, name);
    SetFieldText(queue.description, "benchmark queue");
    queue.maxRunningTasks = 99;
    queue.rules = DefaultEligibilityBlock();
    queue.priorityClass = PRIORITY_REGULAR;
    return queue;
}

// A recurring task of the defaults (every day, all day, one run at a time) in the job queue
// of id 1 that runs program in the background.
inline TaskRecord BenchTask(int32_t id, std::string_view name, std::string_view program) {
    TaskRecord task{};
    task.id = id;
    SetFieldText(task.name, name);
    SetFieldText(task.description, "benchmark task");
    SetFieldText(task.program, program);
    task.runOption = RUN_RECURRING;
    task.maxConcurrentRuns = 1;
    task.rules = DefaultEligibilityBlock();
    task.rules.calendar.bytes[OPTION_BYTE] |= TASK_BACKGROUND;
    task.sessionType = SESSION_DEFAULT;
    task.jobQueueId = 1;
    return task;
}

// A signal event whose new links reset when their task is queued.
inline EventRecord BenchSignalEvent(int32_t id, std::string_view name) {
    EventRecord event{};
    event.id = id;
    SetFieldText(event.name, name);
    SetFieldText(event.description, "benchmark event");
    event.type = EVENT_SIGNAL;
    event.resetOnRun = 1;
    return event;
}

// A link of the task to the event, reset, reset again when the task is queued.
inline LinkRecord BenchLink(int32_t taskId, int32_t eventId) {
    LinkRecord link{};
    link.taskId = taskId;
    link.eventId = eventId;
    link.resetOnRun = 1;
    return link;
}

}  // namespace qelbench
