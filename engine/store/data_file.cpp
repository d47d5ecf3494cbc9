// The writer of QEL.DAT's records and header, and the load of the whole file into the lists.
#include "engine/store/data_file.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/checks/periodic_events.h"
#include "engine/log/log.h"
#include "engine/log/report_box.h"
#include "engine/schedule/job_queue_placement.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/data_file_v2_header.h"
#include "include/fixed_text.h"
#include "platform/dir_entry.h"
#include "platform/file_error.h"
#include "platform/file_io.h"
#include "resources/string_table.h"

int gDataFile = -1;
DataFileHeader gDataFileHeader{};

namespace {

constexpr const char kModule[] = "QELIO";

// The OS/2 number reported for a record whose prefix cannot be true of this file.
constexpr int kErrorInvalidData = 13;

constexpr int32_t kHeaderRefused = kLoadHeaderRefused;
constexpr int32_t kPrefixSize = static_cast<int32_t>(sizeof(DataRecordPrefix));
constexpr int32_t kHeaderSize = static_cast<int32_t>(sizeof(DataFileHeader));
constexpr char kBlank = ' ';

// Keeps writers of different threads from interleaving their moves and writes.
std::mutex gWriterLock;

// A write that fails before it was reported: the number and the report line to give.
struct WriteFailure {
    int messageNumber;
    int code;
    int line;
};

// The body of WriteDataRecord under the writer lock. Returns the data offset, or 0 with
// *failure filled.
int32_t WriteRecordLocked(const DataRecordPrefix& prefix, const void* data, int32_t dataOffset,
                          WriteFailure* failure) {
    const bool isFree = prefix.kind == RECORD_FREE;
    const int32_t length = prefix.length;
    const int32_t storedLength = StoredLengthOfKind(prefix.kind);
    if (length < 0 || (!isFree && (storedLength < 0 || length != storedLength || data == nullptr)) ||
        (dataOffset != 0 && dataOffset < kHeaderSize + kPrefixSize) || dataOffset < 0) {
        *failure = {10028, ERROR_INVALID_PARAMETER, __LINE__};
        return 0;
    }
    const int64_t size = FileSize(gDataFile);
    if (size < 0) {
        *failure = {10024, static_cast<int>(-size), __LINE__};
        return 0;
    }
    if (dataOffset != 0 && static_cast<int64_t>(dataOffset) + length > size) {
        // An update in place never reaches past the record it rewrites, so never past the end.
        *failure = {10024, ERROR_NEGATIVE_SEEK, __LINE__};
        return 0;
    }
    const bool append = dataOffset == 0;
    const int64_t start = append ? size : static_cast<int64_t>(dataOffset) - (isFree ? kPrefixSize : 0);
    const int64_t resultOffset = append ? size + kPrefixSize : dataOffset;
    if (resultOffset + length > std::numeric_limits<int32_t>::max()) {
        *failure = {10028, ERROR_DISK_FULL, __LINE__};
        return 0;
    }

    // The bytes go out in one write: the prefix (for an append or a free) and the data or blanks.
    std::vector<uint8_t> bytes;
    const bool withPrefix = append || isFree;
    bytes.resize((withPrefix ? kPrefixSize : 0) + static_cast<size_t>(length));
    uint8_t* out = bytes.data();
    if (withPrefix) {
        DataRecordPrefix stored{};
        stored.kind = prefix.kind;
        stored.length = length;
        std::memcpy(out, &stored, sizeof stored);
        out += kPrefixSize;
    }
    if (isFree) std::memset(out, kBlank, static_cast<size_t>(length));
    else std::memcpy(out, data, static_cast<size_t>(length));

    const int64_t moved = SeekFile(gDataFile, start, SEEK_SET);
    if (moved < 0) {
        *failure = {10024, static_cast<int>(-moved), __LINE__};
        return 0;
    }
    const int rc = WriteFile(gDataFile, bytes.data(), bytes.size());
    if (rc < 0) {
        // No partial record may stay behind an append: the file goes back to where it ended.
        // A cut that fails as well has no report of its own: the write's report below stands
        // for both.
        if (append) (void)TruncateFile(gDataFile, size);
        *failure = {10028, -rc, __LINE__};
        return 0;
    }
    return static_cast<int32_t>(resultOffset);
}

// Turns a record read by the load into free space, keeping the report of a failure to the
// writer: a record that stays is read again by the next load, and the load goes on.
void FreeLoadedRecord(char kind, int32_t dataOffset) {
    DataRecordPrefix prefix{};
    prefix.kind = RECORD_FREE;
    prefix.length = StoredLengthOfKind(kind);
    AfterReportedWriteFailure(WriteDataRecord(prefix, nullptr, dataOffset, nullptr));
}

// Reads the data file from its start in large pieces, so that the load costs one system call
// per piece rather than two per record.
class LoadReader {
public:
    explicit LoadReader(int fd) : fd_(fd), buffer_(kPieceSize) {}

    // Copies up to size bytes: the count (fewer only at the end of the file) or a negated
    // number.
    int64_t Read(void* target, size_t size) {
        auto* out = static_cast<uint8_t*>(target);
        size_t done = 0;
        while (done < size) {
            if (pos_ == end_) {
                const int64_t n = ReadFile(fd_, buffer_.data(), buffer_.size());
                if (n < 0) return n;
                if (n == 0) break;
                pos_ = 0;
                end_ = static_cast<size_t>(n);
            }
            const size_t take = std::min(size - done, end_ - pos_);
            std::memcpy(out + done, buffer_.data() + pos_, take);
            pos_ += take;
            done += take;
        }
        return static_cast<int64_t>(done);
    }

    // Moves forward by size bytes from offset, the offset of the next unread byte: 0 or a
    // negated number.
    int Skip(int64_t offset, int64_t size) {
        if (static_cast<int64_t>(end_ - pos_) >= size) {
            pos_ += static_cast<size_t>(size);
            return 0;
        }
        pos_ = end_ = 0;
        const int64_t moved = SeekFile(fd_, offset + size, SEEK_SET);
        return moved < 0 ? static_cast<int>(moved) : 0;
    }

private:
    static constexpr size_t kPieceSize = 1 << 20;
    int fd_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

// A fresh snapshot of a File Modification event's file; when no file matches, only the size
// and the last-write date and time are cleared.
void RefreshSnapshot(EventRecord& event) {
    const std::string spec(FieldText(event.fileSpec));
    FILEFINDBUF3 entry{};
    if (FindFirstMatch(spec, FindWhat::Files, &entry) == 0) {
        event.snapshot = entry;
    } else {
        event.snapshot.setU32(FILEFINDBUF3::kFileSize, 0);
        event.snapshot.setU16(FILEFINDBUF3::kLastWriteDate, 0);
        event.snapshot.setU16(FILEFINDBUF3::kLastWriteTime, 0);
    }
}

void SetUpEvent(EventNode* event) {
    if (event->rec.type == EVENT_FILE_MODIFICATION && (gRestart & RESTART_SAVE_FILE_STATISTICS) == 0)
        RefreshSnapshot(event->rec);
    AddEventAtHead(event);
    ++gEventCount;
    if (event->rec.id > gMaxEventId) gMaxEventId = event->rec.id;
    event->timerThreadId = NO_TIMER_THREAD;
    if (event->rec.type == EVENT_PERIODIC && StartPeriodicEventThread(event) < 0) {
        event->timerThreadId = NO_TIMER_THREAD;
        char report[kLogLineSize];
        const std::string name(FieldText(event->rec.name));
        FormatErrorReportName(report, sizeof report, 10055, name.c_str(), kModule, __LINE__);
        WriteLogLine(report);
    }
}

// The records of the saved run state, collected while the file is read.
struct SavedRunState {
    InterruptedTaskNode* interrupted = nullptr;
    QueuedTaskNode* queued = nullptr;
};

// Reads one record's stored bytes into a new node of its kind and files it. 0, or a negated
// number: a failed read, or no memory (already reported).
template <typename Node>
int ReadNode(LoadReader& reader, int32_t dataOffset, Node** made) {
    // Default-initialised: the tail takes its starting values, the record is read over.
    void* block = AllocMemory(sizeof(Node));
    if (!block) return -ERROR_NOT_ENOUGH_MEMORY;
    Node* node = new (block) Node;
    const int64_t n = reader.Read(&node->rec, sizeof node->rec);
    if (n != static_cast<int64_t>(sizeof node->rec)) {
        FreeNode(node);
        return n < 0 ? static_cast<int>(n) : -ERROR_HANDLE_EOF;
    }
    node->dataOffset = dataOffset;
    *made = node;
    return 0;
}

// Reads the record whose data starts at dataOffset into the lists: 0, or a negated number.
int LoadRecord(LoadReader& reader, char kind, int32_t dataOffset, SavedRunState& saved) {
    int rc = 0;
    switch (kind) {
    case RECORD_HOLIDAY: {
        HolidayNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        AddHolidayAtHead(node);
        ++gHolidayCount;
        return 0;
    }
    case RECORD_EVENT: {
        EventNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        SetUpEvent(node);
        return 0;
    }
    case RECORD_TASK: {
        TaskNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        node->rec.linkCount = 0;   // recounted when the links are resolved
        AddTaskAtHead(node);
        ++gTaskCount;
        if (node->rec.id > gMaxTaskId) gMaxTaskId = node->rec.id;
        return 0;
    }
    case RECORD_LINK: {
        LinkNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        AddLinkAtHead(node);
        ++gLinkCount;
        return 0;
    }
    case RECORD_JOB_QUEUE: {
        JobQueueNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        AddJobQueueAtHead(node);
        ++gJobQueueCount;
        if (node->rec.id > gMaxJobQueueId) gMaxJobQueueId = node->rec.id;
        return 0;
    }
    case RECORD_QUEUED_TASK: {
        QueuedTaskNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        PushHead(saved.queued, node);
        return 0;
    }
    case RECORD_INTERRUPTED_TASK: {
        InterruptedTaskNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        PushHead(saved.interrupted, node);
        return 0;
    }
    default:
        return -kErrorInvalidData;
    }
}

// Whether the first bytes of a file, read into a header of this version, are version 2's
// header.
bool CarriesVersion2Header(const DataFileHeader& read, int64_t size) {
    static_assert(sizeof(V2DataFileHeader) < sizeof(DataFileHeader));
    V2DataFileHeader v2{};
    if (size < static_cast<int64_t>(sizeof v2)) return false;
    std::memcpy(&v2, &read, sizeof v2);
    return V2DataFileLengthsMatch(v2);
}

// Reads and checks the header: 0, or kHeaderRefused after the message was given. *read gets
// the number of header bytes read.
int32_t LoadHeader(LoadReader& reader, int64_t* read) {
    gDataFileHeader = DataFileHeader{};
    const int64_t n = reader.Read(&gDataFileHeader, sizeof gDataFileHeader);
    if (n < 0) {
        ReportError(10025, -n, kModule, __LINE__);
        return kHeaderRefused;
    }
    *read = n;
    // A file too short for this version's header holds no version. It is version 2's only
    // when it carries that version's header (20 bytes with its record lengths); anything
    // else is a damaged file, told by its size.
    const bool shortFile = n < kHeaderSize;
    if (shortFile && !CarriesVersion2Header(gDataFileHeader, n)) {
        char text[kLogLineSize];
        std::snprintf(text, sizeof text,
                      "Data file QEL.DAT is damaged: it holds %lld bytes, fewer than its %d-byte header. "
                      "Put back a copy you trust, or move it away to start with a new data file; "
                      "qelreorg rebuilds only a file whose header is whole.",
                      static_cast<long long>(n), static_cast<int>(kHeaderSize));
        LogAndShowReport(text, true);
        return kHeaderRefused;
    }
    if (shortFile || !(gDataFileHeader.version >= DATA_FILE_VERSION)) {
        LogAndShowReport(QelString(14230).c_str(), false);
        return kHeaderRefused;
    }
    if (!DataFileLengthsMatch(gDataFileHeader)) {
        ReportErrorNoCode(10026, kModule, __LINE__);
        return kHeaderRefused;
    }
    return 0;
}

void LogCount(int messageNumber, int32_t count) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "%s %4.4d", QelString(messageNumber).c_str(), count);
    WriteLogLine(line);
}

// A load that ends at a record it cannot take: the offset reached for the caller, and the
// report unless the failure was reported already; the result is the negated code.
int32_t StopLoadAt(int64_t offset, int32_t* failedAt, int code) {
    if (failedAt != nullptr) *failedAt = static_cast<int32_t>(std::min<int64_t>(offset, std::numeric_limits<int32_t>::max()));
    return code > 0 ? -code : -ERROR_GEN_FAILURE;
}

int32_t RecordFailure(int code, int64_t offset, int line, int32_t* failedAt) {
    ReportError(10027, code, kModule, line);
    return StopLoadAt(offset, failedAt, code);
}

// Nodes by id, for lookups of every link: a table indexed by id when the ids are dense enough
// (they are given one after the other), else a hash map. The first node from a list's head
// wins, as a search from the head would find it.
template <typename Node>
class IdIndex {
public:
    IdIndex(Node* head, int32_t count, int32_t maxId) {
        dense_ = maxId >= 0 && static_cast<int64_t>(maxId) <= 4 * static_cast<int64_t>(count) + 1024;
        if (dense_) table_.assign(static_cast<size_t>(maxId) + 1, nullptr);
        else map_.reserve(static_cast<size_t>(count > 0 ? count : 0));
        for (Node* n = head; n; n = n->next) {
            if (!dense_) map_.emplace(n->rec.id, n);
            else if (n->rec.id >= 0 && !table_[static_cast<size_t>(n->rec.id)]) table_[static_cast<size_t>(n->rec.id)] = n;
        }
    }
    Node* Find(int32_t id) const {
        if (dense_) return id >= 0 && static_cast<size_t>(id) < table_.size() ? table_[static_cast<size_t>(id)] : nullptr;
        const auto it = map_.find(id);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    bool dense_ = false;
    std::vector<Node*> table_;
    std::unordered_map<int32_t, Node*> map_;
};

}  // namespace

int32_t WriteDataRecord(const DataRecordPrefix& prefix, const void* data, int32_t dataOffset, int32_t* writtenAt) {
    WriteFailure failure{};
    int32_t result = 0;
    {
        std::lock_guard<std::mutex> hold(gWriterLock);
        result = WriteRecordLocked(prefix, data, dataOffset, &failure);
    }
    if (result > 0) {
        if (writtenAt != nullptr) *writtenAt = result;
        return 0;
    }
    ReportError(failure.messageNumber, failure.code, kModule, failure.line);
    return failure.code > 0 ? -failure.code : -ERROR_GEN_FAILURE;
}

int32_t WriteDataFileHeader() {
    DataFileHeader header = CurrentDataFileHeader();
    const std::string& tag = QelString(775);
    std::memcpy(header.tag, tag.data(), std::min<size_t>(tag.size(), DATA_FILE_TAG_SIZE));
    int rc = 0;
    {
        std::lock_guard<std::mutex> hold(gWriterLock);
        const int64_t moved = SeekFile(gDataFile, 0, SEEK_SET);
        rc = moved < 0 ? static_cast<int>(moved) : WriteFile(gDataFile, &header, sizeof header);
    }
    if (rc < 0) {
        ReportError(10029, -rc, kModule, __LINE__);
        return rc;
    }
    return 0;
}

int32_t LoadDataFile(int32_t* failedAt) {
    const int64_t moved = SeekFile(gDataFile, 0, SEEK_SET);
    if (moved < 0) {
        // Without its start the file cannot be read at all; the start ends as for a bad header.
        ReportError(10024, -moved, kModule, __LINE__);
        return kHeaderRefused;
    }
    const int64_t fileSize = FileSize(gDataFile);
    LoadReader reader(gDataFile);
    int64_t offset = 0;
    if (const int32_t rc = LoadHeader(reader, &offset); rc != 0) return rc;
    if (fileSize < 0) return RecordFailure(static_cast<int>(-fileSize), offset, __LINE__, failedAt);

    SavedRunState saved;
    for (;;) {
        DataRecordPrefix prefix{};
        const int64_t n = reader.Read(&prefix, sizeof prefix);
        if (n < 0) return RecordFailure(static_cast<int>(-n), offset, __LINE__, failedAt);
        if (n == 0) break;
        if (n != kPrefixSize) return RecordFailure(ERROR_HANDLE_EOF, offset, __LINE__, failedAt);
        offset += n;
        if (offset > std::numeric_limits<int32_t>::max()) return RecordFailure(kErrorInvalidData, offset, __LINE__, failedAt);
        const auto dataOffset = static_cast<int32_t>(offset);

        if (prefix.kind == RECORD_FREE) {
            if (prefix.length < 0 || offset + prefix.length > fileSize)
                return RecordFailure(kErrorInvalidData, offset, __LINE__, failedAt);
            if (const int rc = reader.Skip(offset, prefix.length); rc < 0) {
                ReportError(10024, -rc, kModule, __LINE__);
                return StopLoadAt(dataOffset, failedAt, -rc);
            }
            offset += prefix.length;
            continue;
        }
        const int32_t stored = StoredLengthOfKind(prefix.kind);
        if (stored < 0 || (prefix.length != 0 && prefix.length != stored))
            return RecordFailure(kErrorInvalidData, offset, __LINE__, failedAt);
        if (offset + stored > fileSize) return RecordFailure(ERROR_HANDLE_EOF, offset, __LINE__, failedAt);
        const int rc = LoadRecord(reader, prefix.kind, dataOffset, saved);
        if (rc == -ERROR_NOT_ENOUGH_MEMORY) return StopLoadAt(dataOffset, failedAt, -rc);   // reported by AllocMemory
        if (rc < 0) return RecordFailure(-rc, offset, __LINE__, failedAt);
        offset += stored;
    }

    ResolveTaskEventLinks();
    RequeueInterruptedTasks(saved.interrupted);
    RestoreQueuedTasks(saved.queued);
    LogCount(14045, gTaskCount);
    LogCount(14046, gEventCount);
    LogCount(14047, gLinkCount);
    LogCount(14048, gHolidayCount);
    LogCount(14133, gJobQueueCount);
    return 0;
}

void ResolveTaskEventLinks() {
    const IdIndex<TaskNode> tasks(gTaskList, gTaskCount, gMaxTaskId);
    const IdIndex<EventNode> events(gEventList, gEventCount, gMaxEventId);
    const bool keepStates = (gRestart & RESTART_SAVE_DEPENDENCY_STATE) != 0;

    LinkNode* link = gLinkList;
    while (link) {
        LinkNode* next = link->next;
        TaskNode* task = tasks.Find(link->rec.taskId);
        EventNode* event = events.Find(link->rec.eventId);
        if (!task || !event) {
            // Freed in the file too, so that a task or event given the same id later does not
            // inherit the link; should the free fail (reported), the next load drops it again.
            if (link->prev) link->prev->next = next;
            else gLinkList = next;
            if (next) next->prev = link->prev;
            --gLinkCount;
            AfterReportedWriteFailure(FreeNodeRecord(*link));
            FreeNode(link);
        } else {
            AddLinkToTaskChain(link, task);
            AddLinkToEventChain(link, event);
            ++task->rec.linkCount;
            if (!keepStates) link->rec.state = 0;
        }
        link = next;
    }
}

void RequeueInterruptedTasks(InterruptedTaskNode* list) {
    while (list) {
        InterruptedTaskNode* next = list->next;
        if (!gNoRestart) {
            if (TaskNode* task = FindTaskById(list->rec.taskId)) {
                AddTaskToJobQueue(task);
                char line[kLogLineSize];
                const std::string name(FieldText(task->rec.name));
                std::snprintf(line, sizeof line, "Attempting to re-queue interrupted task %s.", name.c_str());
                WriteLogLine(line);
            }
        }
        FreeLoadedRecord(RECORD_INTERRUPTED_TASK, list->dataOffset);
        FreeNode(list);
        list = next;
    }
}

void RestoreQueuedTasks(QueuedTaskNode* list) {
    while (list) {
        QueuedTaskNode* entry = list;
        list = list->next;
        bool restored = false;
        if (!gNoRequeue) {
            TaskNode* task = FindTaskById(entry->rec.taskId);
            JobQueueNode* queue = FindJobQueueById(entry->rec.jobQueueId);
            if (task && queue) {
                entry->task = task;
                AddQueuedTaskAtHead(queue, entry);
                restored = true;
                char line[kLogLineSize];
                const std::string taskName(FieldText(task->rec.name));
                const std::string queueName(FieldText(queue->rec.name));
                std::snprintf(line, sizeof line, "Task %s added to the %s queue.", taskName.c_str(),
                              queueName.c_str());
                WriteLogLine(line);
            }
        }
        // The record is free from now on whatever became of the entry; a restored entry no
        // longer names it.
        FreeLoadedRecord(RECORD_QUEUED_TASK, entry->dataOffset);
        entry->dataOffset = 0;
        if (!restored) FreeNode(entry);
    }
}
