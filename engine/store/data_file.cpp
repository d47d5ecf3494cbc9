// The writer of QEL.DAT's records and header, and the load of the whole file into the lists.
#include "engine/store/data_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <limits>
#include <mutex>
#include <cctype>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/checks/periodic_events.h"
#include "engine/log/log.h"
#include "engine/log/report_box.h"
#include "engine/schedule/job_queue_placement.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/data_file_journal.h"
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

// Keeps writers of different threads from interleaving their moves and writes, and guards the
// journal, the queued link states and the writes whose old bytes could not be put back.
std::mutex gWriterLock;

// A write that fails before it was reported: the number and the report line to give.
struct WriteFailure {
    int messageNumber;
    int code;
    int line;
};

// What a group of writes reports once the writer lock is released: the failure (messageNumber
// 0 for none) and lines for the log.
struct WriteOutcome {
    WriteFailure failure{0, 0, 0};
    std::vector<std::string> lines;
    bool failed() const { return failure.messageNumber != 0; }
};

// One write of a group: the bytes that go to start, the bytes they replace there (none for an
// append), and how many of them reached the file.
struct PlannedWrite {
    int64_t start = 0;
    std::vector<uint8_t> after;
    std::vector<uint8_t> before;
    bool append = false;
    char kind = 0;
    int32_t resultOffset = 0;
    size_t written = 0;
};

// The rollback journal beside the data file it was opened for.
struct JournalFile {
    int fd = -1;
    uint64_t device = 0;
    uint64_t inode = 0;
    // Whether no whole group stands in the journal on disk. A journal cleared without a sync
    // may still hold its last group after a crash; before a write that goes out without the
    // journal (whose bytes that group might be checked against) the clear is made durable.
    bool clearOnDisk = false;
};
JournalFile gJournal;

// A group whose old bytes could not all be put back after its write failed: they are put back
// before any later write, which is refused until that works. The journal keeps them for the
// next load meanwhile.
std::vector<PlannedWrite> gUnrestored;
int64_t gUnrestoredSize = 0;

// State bytes of stored links changed since the last flush: their file offset and value.
std::vector<std::pair<int64_t, uint8_t>> gQueuedStates;

constexpr int32_t kLinkStateOffset = static_cast<int32_t>(offsetof(LinkRecord, state));

const char* KindName(char kind) {
    switch (kind) {
    case RECORD_HOLIDAY: return "holiday";
    case RECORD_EVENT: return "event";
    case RECORD_TASK: return "task";
    case RECORD_LINK: return "task/event link";
    case RECORD_JOB_QUEUE: return "job queue";
    case RECORD_QUEUED_TASK: return "waiting task";
    case RECORD_INTERRUPTED_TASK: return "interrupted task";
    case RECORD_FREE: return "free";
    default: return "unknown";
    }
}

std::string JournalPathBeside(int dataFile) {
    const std::string path = PathOfOpenFile(dataFile);
    if (path.empty()) return path;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + DATA_FILE_JOURNAL_NAME;
}

// Opens the journal beside the open data file (created 0600 when missing, its directory
// written to disk so that it is found after a crash): 0 or a negated number.
int OpenJournal() {
    uint64_t device = 0;
    uint64_t inode = 0;
    if (const int rc = FileIdentity(gDataFile, &device, &inode); rc < 0) return rc;
    if (gJournal.fd >= 0 && gJournal.device == device && gJournal.inode == inode) return 0;
    if (gJournal.fd >= 0) (void)CloseFile(gJournal.fd);
    gJournal = JournalFile{};
    const std::string path = JournalPathBeside(gDataFile);
    if (path.empty()) return -ERROR_PATH_NOT_FOUND;
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyNone;
    mode.createMode = 0600;
    bool created = false;
    const int fd = OpenFile(path, mode, &created);
    if (fd < 0) return fd;
    if (created) {
        if (const int rc = FlushDirectoryOf(path); rc < 0) {
            (void)CloseFile(fd);
            (void)DeleteFile(path);
            return rc;
        }
    }
    gJournal.fd = fd;
    gJournal.device = device;
    gJournal.inode = inode;
    gJournal.clearOnDisk = created;
    return 0;
}

int WriteAt(int fd, int64_t at, const void* data, size_t size, size_t* written) {
    *written = 0;
    const int64_t moved = SeekFile(fd, at, SEEK_SET);
    if (moved < 0) return static_cast<int>(moved);
    return WriteFileCounted(fd, data, size, written);
}

// Zeroes the journal's header; with sync, durably.
int ClearJournal(bool sync) {
    const DataFileJournalHeader zero{};
    size_t written = 0;
    int rc = WriteAt(gJournal.fd, 0, &zero, sizeof zero, &written);
    if (rc == 0 && sync) rc = FlushFile(gJournal.fd);
    if (rc == 0 && sync) gJournal.clearOnDisk = true;
    return rc;
}

// Writes the group into the journal and makes it durable: 0 or a negated number.
int WriteJournal(const std::vector<PlannedWrite>& plan, int64_t sizeBefore, int64_t sizeAfter) {
    if (const int rc = OpenJournal(); rc < 0) return rc;
    DataFileJournalHeader header{};
    std::memcpy(header.magic, DATA_FILE_JOURNAL_MAGIC, sizeof header.magic);
    header.device = gJournal.device;
    header.inode = gJournal.inode;
    header.sizeBefore = sizeBefore;
    header.sizeAfter = sizeAfter;
    header.entryCount = static_cast<uint32_t>(plan.size());
    std::vector<uint8_t> bytes(sizeof header);
    for (const PlannedWrite& w : plan) {
        DataFileJournalEntryHead head{};
        head.offset = w.start;
        head.length = static_cast<uint32_t>(w.after.size());
        head.beforeLength = static_cast<uint32_t>(w.before.size());
        const auto* h = reinterpret_cast<const uint8_t*>(&head);
        bytes.insert(bytes.end(), h, h + sizeof head);
        bytes.insert(bytes.end(), w.before.begin(), w.before.end());
        bytes.insert(bytes.end(), w.after.begin(), w.after.end());
    }
    if (bytes.size() - sizeof header > std::numeric_limits<uint32_t>::max()) return -ERROR_DISK_FULL;
    header.bodySize = static_cast<uint32_t>(bytes.size() - sizeof header);
    header.checksum = JournalChecksum(header, bytes.data() + sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    gJournal.clearOnDisk = false;
    size_t written = 0;
    int rc = WriteAt(gJournal.fd, 0, bytes.data(), bytes.size(), &written);
    if (rc == 0) rc = FlushFile(gJournal.fd);
    return rc;
}

// Puts back the old bytes of every write that reached the file, newest first, cuts the file
// back to its old size and makes it durable: 0 or a negated number.
int PutBack(const std::vector<PlannedWrite>& plan, int64_t sizeBefore) {
    for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
        if (it->written == 0 || it->before.empty()) continue;
        size_t written = 0;
        if (const int rc = WriteAt(gDataFile, it->start, it->before.data(), it->before.size(), &written); rc < 0)
            return rc;
    }
    const int64_t size = FileSize(gDataFile);
    if (size < 0) return static_cast<int>(size);
    if (size > sizeBefore) {
        if (const int rc = TruncateFile(gDataFile, sizeBefore); rc < 0) return rc;
    }
    return FlushFile(gDataFile);
}

// The log lines that say which records of a group may be damaged.
void ReportDamage(const std::vector<PlannedWrite>& plan, int code, WriteOutcome* outcome) {
    for (const PlannedWrite& w : plan) {
        if (w.written == 0) continue;
        char line[kLogLineSize];
        std::snprintf(line, sizeof line,
                      "QEL.DAT may be damaged: the %s record at offset %d could not be put back as it was"
                      " (RC: %d). The next start puts it back from %s; qelreorg can rebuild the file.",
                      KindName(w.kind), w.resultOffset, code, DATA_FILE_JOURNAL_NAME);
        outcome->lines.emplace_back(line);
    }
}

// Whether the write could leave a record that is neither its old nor its new form: an append,
// or a rewrite that changes more than one byte (a single byte is written whole or not at all).
bool CanTear(const PlannedWrite& w) {
    if (w.append || w.before.size() != w.after.size()) return true;
    size_t changed = 0;
    for (size_t i = 0; i < w.after.size() && changed < 2; ++i) changed += w.before[i] != w.after[i] ? 1 : 0;
    return changed > 1;
}

// Writes a planned group: whole, or with every byte it changed put back. True when done.
bool CommitGroupLocked(std::vector<PlannedWrite>& plan, int64_t sizeBefore, WriteOutcome* outcome) {
    if (!gUnrestored.empty()) {
        if (const int rc = PutBack(gUnrestored, gUnrestoredSize); rc < 0) {
            outcome->failure = {10028, -rc, __LINE__};
            return false;
        }
        gUnrestored.clear();
        (void)ClearJournal(false);   // the file holds what the journal would put back
        outcome->lines.emplace_back("QEL.DAT holds its records as they were before the failed write again.");
    }
    if (plan.empty()) return true;
    bool journaled = false;
    int64_t sizeAfter = sizeBefore;
    for (const PlannedWrite& w : plan) {
        journaled = journaled || CanTear(w);
        sizeAfter = std::max<int64_t>(sizeAfter, w.start + static_cast<int64_t>(w.after.size()));
    }
    if (journaled) {
        if (const int rc = WriteJournal(plan, sizeBefore, sizeAfter); rc < 0) {
            outcome->failure = {10028, -rc, __LINE__};
            return false;
        }
    } else if (!gJournal.clearOnDisk && gJournal.fd >= 0) {
        if (const int rc = ClearJournal(true); rc < 0) {
            outcome->failure = {10028, -rc, __LINE__};
            return false;
        }
    }

    int rc = 0;
    int line = 0;
    for (PlannedWrite& w : plan) {
        rc = WriteAt(gDataFile, w.start, w.after.data(), w.after.size(), &w.written);
        if (rc < 0) {
            // A write the file refused before it began (no room, not open for writing) left
            // nothing; after any other error some of its bytes may have reached the file
            // whatever the count says, so all of them are put back.
            if (!(w.written == 0 && (rc == -ERROR_DISK_FULL || rc == -ERROR_INVALID_HANDLE ||
                                     rc == -ERROR_ACCESS_DENIED)))
                w.written = w.after.size();
            line = __LINE__;
            break;
        }
    }
    if (rc == 0) {
        rc = FlushFile(gDataFile);
        line = __LINE__;
    }
    if (rc < 0) {
        outcome->failure = {10028, -rc, line};
        const bool touched = std::any_of(plan.begin(), plan.end(), [](const PlannedWrite& w) { return w.written > 0; });
        if (!touched) {
            // Nothing reached the file (no room for an append): it is as it was.
            if (journaled) (void)ClearJournal(false);
        } else if (const int back = PutBack(plan, sizeBefore); back < 0) {
            gUnrestored = plan;
            gUnrestoredSize = sizeBefore;
            ReportDamage(plan, -back, outcome);
        } else if (journaled) {
            (void)ClearJournal(false);   // the file is as the journal would make it
        }
        return false;
    }
    // A clear that does not reach the disk leaves a group the load finds whole in the file.
    if (journaled) (void)ClearJournal(false);
    return true;
}

// Plans one record write of a group: its place, its bytes and the bytes it replaces. Appends
// follow one another from *appendAt. False with outcome's failure filled.
bool PlanRecordWrite(const DataRecordPrefix& prefix, const void* data, int32_t dataOffset, int64_t size,
                     int64_t* appendAt, PlannedWrite* w, WriteOutcome* outcome) {
    const bool isFree = prefix.kind == RECORD_FREE;
    const int32_t length = prefix.length;
    const int32_t storedLength = StoredLengthOfKind(prefix.kind);
    if (length < 0 || (!isFree && (storedLength < 0 || length != storedLength || data == nullptr)) ||
        (dataOffset != 0 && dataOffset < kHeaderSize + kPrefixSize) || dataOffset < 0) {
        outcome->failure = {10028, ERROR_INVALID_PARAMETER, __LINE__};
        return false;
    }
    if (dataOffset != 0 && static_cast<int64_t>(dataOffset) + length > size) {
        // An update in place never reaches past the record it rewrites, so never past the end.
        outcome->failure = {10024, ERROR_NEGATIVE_SEEK, __LINE__};
        return false;
    }
    w->append = dataOffset == 0;
    w->start = w->append ? *appendAt : static_cast<int64_t>(dataOffset) - (isFree ? kPrefixSize : 0);
    const int64_t resultOffset = w->append ? *appendAt + kPrefixSize : dataOffset;
    if (resultOffset + length > std::numeric_limits<int32_t>::max()) {
        outcome->failure = {10028, ERROR_DISK_FULL, __LINE__};
        return false;
    }
    w->resultOffset = static_cast<int32_t>(resultOffset);
    w->kind = prefix.kind;

    // The bytes go out in one write: the prefix (for an append or a free) and the data or blanks.
    const bool withPrefix = w->append || isFree;
    w->after.resize((withPrefix ? kPrefixSize : 0) + static_cast<size_t>(length));
    uint8_t* out = w->after.data();
    if (withPrefix) {
        DataRecordPrefix stored{};
        stored.kind = prefix.kind;
        stored.length = length;
        std::memcpy(out, &stored, sizeof stored);
        out += kPrefixSize;
    }
    if (isFree) std::memset(out, kBlank, static_cast<size_t>(length));
    else std::memcpy(out, data, static_cast<size_t>(length));
    if (w->append) {
        *appendAt += static_cast<int64_t>(w->after.size());
        return true;
    }
    w->before.resize(w->after.size());
    const int64_t moved = SeekFile(gDataFile, w->start, SEEK_SET);
    const int rc = moved < 0 ? static_cast<int>(moved) : ReadFileExactly(gDataFile, w->before.data(), w->before.size());
    if (rc < 0) {
        outcome->failure = {10024, -rc, __LINE__};
        return false;
    }
    if (isFree) {
        // The kind of the record freed is named should its free fail.
        DataRecordPrefix old{};
        std::memcpy(&old, w->before.data(), sizeof old);
        w->kind = old.kind;
    }
    return true;
}

// Writes the link states queued since the last flush as one group.
bool FlushQueuedStatesLocked(WriteOutcome* outcome) {
    if (gQueuedStates.empty()) return true;
    std::vector<std::pair<int64_t, uint8_t>> queued;
    queued.swap(gQueuedStates);
    // The last state queued for a link is the one it has.
    std::unordered_map<int64_t, size_t> last;
    for (size_t i = 0; i < queued.size(); ++i) last[queued[i].first] = i;
    const int64_t size = FileSize(gDataFile);
    if (size < 0) {
        outcome->failure = {10024, static_cast<int>(-size), __LINE__};
        return false;
    }
    std::vector<PlannedWrite> plan;
    for (size_t i = 0; i < queued.size(); ++i) {
        const int64_t at = queued[i].first;
        if (last[at] != i) continue;
        if (at < kHeaderSize + kPrefixSize || at >= size) continue;
        PlannedWrite w;
        w.start = at;
        w.kind = RECORD_LINK;
        w.resultOffset = static_cast<int32_t>(at - kLinkStateOffset);
        w.after.assign(1, queued[i].second);
        w.before.resize(1);
        const int64_t moved = SeekFile(gDataFile, at, SEEK_SET);
        const int rc = moved < 0 ? static_cast<int>(moved) : ReadFileExactly(gDataFile, w.before.data(), 1);
        if (rc < 0) {
            outcome->failure = {10024, -rc, __LINE__};
            return false;
        }
        if (w.before[0] != w.after[0]) plan.push_back(std::move(w));
    }
    return CommitGroupLocked(plan, size, outcome);
}

// Plans and commits a group of record writes; the offsets written go into *resultOffsets.
bool WriteGroupLocked(const RecordWrite* writes, size_t count, std::vector<int32_t>* resultOffsets,
                      WriteOutcome* outcome) {
    const int64_t size = FileSize(gDataFile);
    if (size < 0) {
        outcome->failure = {10024, static_cast<int>(-size), __LINE__};
        return false;
    }
    std::vector<PlannedWrite> plan(count);
    int64_t appendAt = size;
    for (size_t i = 0; i < count; ++i) {
        if (!PlanRecordWrite(writes[i].prefix, writes[i].data, writes[i].dataOffset, size, &appendAt, &plan[i],
                             outcome))
            return false;
    }
    if (!CommitGroupLocked(plan, size, outcome)) return false;
    for (const PlannedWrite& w : plan) resultOffsets->push_back(w.resultOffset);
    return true;
}

// Reports a group's outcome once the writer lock is released: its lines, then its failure.
int32_t Report(const WriteOutcome& outcome) {
    for (const std::string& line : outcome.lines) WriteLogLine(line.c_str());
    if (!outcome.failed()) return 0;
    const WriteFailure& failure = outcome.failure;
    ReportError(failure.messageNumber, failure.code, kModule, failure.line);
    return failure.code > 0 ? -failure.code : -ERROR_GEN_FAILURE;
}

// Turns records read by the load into free space, in one group, keeping the report of a
// failure to the writer: records that stay are read again by the next load, and the load goes
// on.
void FreeLoadedRecords(char kind, const std::vector<int32_t>& offsets) {
    std::vector<int32_t> places = offsets;
    std::vector<FreeTarget> targets;
    targets.reserve(places.size());
    for (int32_t& place : places) targets.push_back({&place, kind});
    AfterReportedWriteFailure(FreeRecordGroup(targets.data(), targets.size()));
}

// How the data file stands to the group its journal holds: the whole group is in it; the group
// was cut short (every byte the group wrote is its old value, its new value, or zero, as a
// crash leaves it, and the size lies between the old and the new); or the file is not the one
// the group was written to (a copy put in its place under the same name and inode).
enum class JournalFit { Done, CutShort, Foreign };

JournalFit JournalMatch(const DataFileJournalHeader& header, const std::vector<DataFileJournalEntry>& entries) {
    const int64_t size = FileSize(gDataFile);
    if (size < 0 || size < header.sizeBefore || size > std::max(header.sizeBefore, header.sizeAfter))
        return JournalFit::Foreign;
    bool whole = size == header.sizeAfter;
    std::vector<uint8_t> found;
    for (const DataFileJournalEntry& e : entries) {
        const int64_t present = std::clamp<int64_t>(size - e.offset, 0, e.length);
        if (e.before != nullptr && present != e.length) return JournalFit::Foreign;
        found.resize(static_cast<size_t>(present));
        const int64_t moved = SeekFile(gDataFile, e.offset, SEEK_SET);
        if (moved < 0 || ReadFileExactly(gDataFile, found.data(), found.size()) != 0) return JournalFit::Foreign;
        whole = whole && present == e.length && std::memcmp(found.data(), e.after, e.length) == 0;
        for (size_t i = 0; i < found.size(); ++i) {
            const uint8_t b = found[i];
            if (b != e.after[i] && b != 0 && (e.before == nullptr || b != e.before[i])) return JournalFit::Foreign;
        }
    }
    return whole ? JournalFit::Done : JournalFit::CutShort;
}

// Puts the old bytes of a group back, newest first, cuts the file back to its old size and
// makes it durable: 0 or a negated number.
int UndoGroup(const DataFileJournalHeader& header, const std::vector<DataFileJournalEntry>& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->before == nullptr) continue;
        size_t written = 0;
        if (const int rc = WriteAt(gDataFile, it->offset, it->before, it->length, &written); rc < 0) return rc;
    }
    const int64_t now = FileSize(gDataFile);
    if (now < 0) return static_cast<int>(now);
    if (now > header.sizeBefore) {
        if (const int rc = TruncateFile(gDataFile, header.sizeBefore); rc < 0) return rc;
    }
    return FlushFile(gDataFile);
}

// Rolls back the group the journal beside the data file holds, unless the file holds all of
// it: 0, or a negated number after the failure was reported (the file may hold a torn record,
// so the load must not go on). The journal is cleared, durably, in every other case.
int32_t RollBackJournal() {
    WriteOutcome outcome;
    std::string done;
    {
        std::lock_guard<std::mutex> hold(gWriterLock);
        gUnrestored.clear();
        gQueuedStates.clear();
        int rc = OpenJournal();
        std::vector<uint8_t> bytes;
        if (rc == 0) {
            const int64_t size = FileSize(gJournal.fd);
            const int64_t moved = size < 0 ? size : SeekFile(gJournal.fd, 0, SEEK_SET);
            if (size < 0 || moved < 0) rc = static_cast<int>(size < 0 ? size : moved);
            else {
                bytes.resize(static_cast<size_t>(size));
                rc = ReadFileExactly(gJournal.fd, bytes.data(), bytes.size());
            }
        }
        DataFileJournalHeader header{};
        std::vector<DataFileJournalEntry> entries;
        const bool whole = rc == 0 && ParseDataFileJournal(bytes.data(), bytes.size(), &header, &entries);
        bool ours = whole && header.device == gJournal.device && header.inode == gJournal.inode;
        if (rc == 0 && ours) {
            switch (JournalMatch(header, entries)) {
            case JournalFit::Done:
                break;   // the file holds the whole group
            case JournalFit::CutShort:
                rc = UndoGroup(header, entries);
                if (rc == 0) {
                    done = std::string("QEL.DAT: a change that was cut short was rolled back from ") +
                           DATA_FILE_JOURNAL_NAME + ".";
                }
                break;
            case JournalFit::Foreign:
                done = std::string(DATA_FILE_JOURNAL_NAME) +
                       " held a change that QEL.DAT does not show (the file was put back from elsewhere?):"
                       " QEL.DAT is left as it is and the journal was cleared.";
                break;
            }
        } else if (rc == 0 && whole) {
            done = std::string(DATA_FILE_JOURNAL_NAME) + " belonged to another data file and was cleared.";
        }
        if (rc == 0 && !bytes.empty()) rc = ClearJournal(true);
        if (rc == 0) gJournal.clearOnDisk = true;
        if (rc < 0) outcome.failure = {10028, -rc, __LINE__};
    }
    if (!done.empty()) outcome.lines.push_back(done);
    return Report(outcome);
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

// Every id a loaded record names raises the highest id of its kind, so that no new task, event
// or job queue is given an id that a record still in the file names (a link left behind by a
// failed free, a watched task, a waiting task).
void RaiseMaxIds(int32_t taskId, int32_t eventId, int32_t jobQueueId) {
    gMaxTaskId = std::max(gMaxTaskId, taskId);
    gMaxEventId = std::max(gMaxEventId, eventId);
    gMaxJobQueueId = std::max(gMaxJobQueueId, jobQueueId);
}

void SetUpEvent(EventNode* event) {
    if (event->rec.type == EVENT_FILE_MODIFICATION && (gRestart & RESTART_SAVE_FILE_STATISTICS) == 0)
        RefreshSnapshot(event->rec);
    AddEventAtHead(event);
    ++gEventCount;
    RaiseMaxIds(event->rec.type == EVENT_JOB_TERMINATION ? event->rec.taskId : 0, event->rec.id, 0);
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
    void* block = AllocNodeBlock<Node>();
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
        RaiseMaxIds(node->rec.id, 0, node->rec.jobQueueId);
        return 0;
    }
    case RECORD_LINK: {
        LinkNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        AddLinkAtHead(node);
        ++gLinkCount;
        RaiseMaxIds(node->rec.taskId, node->rec.eventId, 0);
        return 0;
    }
    case RECORD_JOB_QUEUE: {
        JobQueueNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        AddJobQueueAtHead(node);
        ++gJobQueueCount;
        RaiseMaxIds(0, 0, node->rec.id);
        return 0;
    }
    case RECORD_QUEUED_TASK: {
        QueuedTaskNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        PushHead(saved.queued, node);
        RaiseMaxIds(node->rec.taskId, 0, node->rec.jobQueueId);
        return 0;
    }
    case RECORD_INTERRUPTED_TASK: {
        InterruptedTaskNode* node = nullptr;
        if ((rc = ReadNode(reader, dataOffset, &node)) != 0) return rc;
        PushHead(saved.interrupted, node);
        RaiseMaxIds(node->rec.taskId, 0, 0);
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

// The oldest node of a list (the first record of its kind in the file).
template <typename Node>
Node* OldestOf(Node* head) {
    while (head != nullptr && head->next != nullptr) head = head->next;
    return head;
}

// Logs, in file order, each record of a kind whose name or id a record before it has already:
// lookups find the later one (the head of the list).
template <typename Node>
void LogRepeatedNamesAndIds(Node* head, const char* what, const char* article) {
    std::unordered_set<int32_t> ids;
    std::unordered_set<std::string> names;
    for (Node* n = OldestOf(head); n != nullptr; n = n->prev) {
        const std::string name(FieldText(n->rec.name));
        const bool id = !ids.insert(n->rec.id).second;
        const bool named = !names.insert(name).second;
        if (!id && !named) continue;
        char line[kLogLineSize];
        std::snprintf(line, sizeof line, "%s %s (id %d) at offset %d has the %s of %s %s before it in QEL.DAT.", what,
                      name.c_str(), n->rec.id, n->dataOffset, id && named ? "name and id" : (id ? "id" : "name"),
                      article, what);
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        WriteLogLine(line);
    }
}

void LogDoubtfulRecords() {
    LogRepeatedNamesAndIds(gTaskList, "task", "a");
    LogRepeatedNamesAndIds(gEventList, "event", "an");
    LogRepeatedNamesAndIds(gJobQueueList, "job queue", "a");
    std::unordered_set<std::string> dates;
    for (HolidayNode* h = OldestOf(gHolidayList); h != nullptr; h = h->prev) {
        const std::string date(h->rec.date, sizeof h->rec.date);
        if (dates.insert(date).second) continue;
        char line[kLogLineSize];
        std::snprintf(line, sizeof line, "Holiday %s at offset %d has the date of a holiday before it in QEL.DAT.",
                      date.c_str(), h->dataOffset);
        WriteLogLine(line);
    }
    std::unordered_set<uint64_t> pairs;
    for (LinkNode* l = OldestOf(gLinkList); l != nullptr; l = l->prev) {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(l->rec.taskId)) << 32) |
                             static_cast<uint32_t>(l->rec.eventId);
        if (pairs.insert(key).second) continue;
        char line[kLogLineSize];
        std::snprintf(line, sizeof line,
                      "Link of task id %d to event id %d at offset %d is in QEL.DAT twice.", l->rec.taskId,
                      l->rec.eventId, l->dataOffset);
        WriteLogLine(line);
    }
}

}  // namespace

int32_t WriteDataRecord(const DataRecordPrefix& prefix, const void* data, int32_t dataOffset, int32_t* writtenAt) {
    const RecordWrite one{prefix, data, dataOffset, writtenAt};
    return WriteDataRecords(&one, 1);
}

int32_t WriteDataRecords(const RecordWrite* writes, size_t count) {
    WriteOutcome outcome;
    std::vector<int32_t> offsets;
    {
        std::lock_guard<std::mutex> hold(gWriterLock);
        // The link states queued before go out first, on their own: a failure of theirs is
        // reported and does not stop this group.
        WriteOutcome states;
        (void)FlushQueuedStatesLocked(&states);
        outcome.lines = states.lines;
        if (states.failed()) {
            const WriteFailure& f = states.failure;
            char report[kLogLineSize];
            FormatErrorReport(report, sizeof report, f.messageNumber, f.code, kModule, f.line);
            outcome.lines.emplace_back(report);
        }
        (void)WriteGroupLocked(writes, count, &offsets, &outcome);
    }
    const int32_t rc = Report(outcome);
    if (rc != 0) return rc;
    for (size_t i = 0; i < count; ++i) {
        if (writes[i].writtenAt != nullptr) *writes[i].writtenAt = offsets[i];
    }
    return 0;
}

int32_t FreeRecordGroup(const FreeTarget* targets, size_t count) {
    std::vector<RecordWrite> writes;
    std::vector<size_t> stored;
    for (size_t i = 0; i < count; ++i) {
        if (*targets[i].dataOffset == 0) continue;
        DataRecordPrefix prefix{};
        prefix.kind = RECORD_FREE;
        prefix.length = StoredLengthOfKind(targets[i].kind);
        writes.push_back({prefix, nullptr, *targets[i].dataOffset, nullptr});
        stored.push_back(i);
    }
    if (writes.empty()) return 0;
    if (const int32_t rc = WriteDataRecords(writes.data(), writes.size()); rc != 0) return rc;
    for (const size_t i : stored) *targets[i].dataOffset = 0;
    return 0;
}

void QueueLinkStateWrite(const LinkNode& link) {
    if (link.dataOffset == 0) return;
    std::lock_guard<std::mutex> hold(gWriterLock);
    gQueuedStates.emplace_back(static_cast<int64_t>(link.dataOffset) + kLinkStateOffset, link.rec.state);
}

int32_t FlushLinkStates() {
    WriteOutcome outcome;
    {
        std::lock_guard<std::mutex> hold(gWriterLock);
        (void)FlushQueuedStatesLocked(&outcome);
    }
    return Report(outcome);
}

void CloseDataFileJournal() {
    std::lock_guard<std::mutex> hold(gWriterLock);
    if (gJournal.fd >= 0) (void)CloseFile(gJournal.fd);
    gJournal = JournalFile{};
    gQueuedStates.clear();
    gUnrestored.clear();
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
        if (rc == 0) rc = FlushFile(gDataFile);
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
    if (const int32_t rc = RollBackJournal(); rc != 0) return StopLoadAt(0, failedAt, -rc);
    if (const int64_t back = SeekFile(gDataFile, 0, SEEK_SET); back < 0) {
        ReportError(10024, -back, kModule, __LINE__);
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

    LogDoubtfulRecords();
    ResolveTaskEventLinks();
    RequeueInterruptedTasks(saved.interrupted);
    RestoreQueuedTasks(saved.queued);
    // The links that the tasks queued again reset.
    AfterReportedWriteFailure(FlushLinkStates());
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

    std::vector<int32_t> dropped;
    LinkNode* link = gLinkList;
    while (link) {
        LinkNode* next = link->next;
        TaskNode* task = tasks.Find(link->rec.taskId);
        EventNode* event = events.Find(link->rec.eventId);
        if (!task || !event) {
            char line[kLogLineSize];
            const int32_t t = link->rec.taskId;
            const int32_t e = link->rec.eventId;
            if (!task && !event)
                std::snprintf(line, sizeof line, "Link of task id %d to event id %d at offset %d dropped: neither is defined.", t, e, link->dataOffset);
            else
                std::snprintf(line, sizeof line, "Link of task id %d to event id %d at offset %d dropped: its %s is not defined.", t, e, link->dataOffset, task ? "event" : "task");
            WriteLogLine(line);
            // Freed in the file too; should the free fail (reported), the next load drops it
            // again, and the ids it names stay taken meanwhile.
            if (link->prev) link->prev->next = next;
            else gLinkList = next;
            if (next) next->prev = link->prev;
            --gLinkCount;
            if (link->dataOffset != 0) dropped.push_back(link->dataOffset);
            FreeNode(link);
        } else {
            AddLinkToTaskChain(link, task);
            AddLinkToEventChain(link, event);
            ++task->rec.linkCount;
            if (!keepStates) link->rec.state = 0;
        }
        link = next;
    }
    FreeLoadedRecords(RECORD_LINK, dropped);
}

void RequeueInterruptedTasks(InterruptedTaskNode* list) {
    std::vector<int32_t> freed;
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
        if (list->dataOffset != 0) freed.push_back(list->dataOffset);
        FreeNode(list);
        list = next;
    }
    FreeLoadedRecords(RECORD_INTERRUPTED_TASK, freed);
}

void RestoreQueuedTasks(QueuedTaskNode* list) {
    std::vector<int32_t> freed;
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
        if (entry->dataOffset != 0) freed.push_back(entry->dataOffset);
        entry->dataOffset = 0;
        if (!restored) FreeNode(entry);
    }
    FreeLoadedRecords(RECORD_QUEUED_TASK, freed);
}
