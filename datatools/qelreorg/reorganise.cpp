// QELREORG's copy loop: every record but the free ones goes to QEL.DA2 with its prefix
// unchanged; only the places change, which the scheduler's load finds afresh.
#include "datatools/qelreorg/reorganise.h"

#include <cstring>

#include "datatools/common/journal_check.h"
#include "datatools/common/tool_file.h"
#include "include/data_file_layout.h"

namespace qelreorg {
namespace {

using qeltools::SystemCode;
using qeltools::ToolFile;

// The kinds of record with their trace labels, their fixed lengths (used when a stored length
// is 0) and the total they count under.
enum Counter { kTasks, kEvents, kLinks, kHolidays, kJobQueues, kQueued, kInterrupted, kCounters };

// A row ties the kind byte of a prefix to its trace label, the exact number of data bytes that
// follow the prefix (the prefix itself is not included), and the slot of Totals::counts to raise.
struct KindInfo {
    char kind;
    const char* label;
    int32_t length;
    int counter;
};

// Free records have no row, so a lookup gives null for them as well as for unknown kinds. A new
// kind needs a row here and a Counter value placed before kCounters, which sizes the array of
// totals. Labels are padded to seven characters so that the trace columns line up.
constexpr KindInfo kKinds[] = {
    {RECORD_HOLIDAY, "Holiday", sizeof(HolidayRecord), kHolidays},
    {RECORD_EVENT, "Event  ", sizeof(EventRecord), kEvents},
    {RECORD_TASK, "Task   ", sizeof(TaskRecord), kTasks},
    {RECORD_LINK, "Link   ", sizeof(LinkRecord), kLinks},
    {RECORD_JOB_QUEUE, "Job Q  ", sizeof(JobQueueRecord), kJobQueues},
    {RECORD_QUEUED_TASK, "In Q   ", sizeof(QueuedTaskRecord), kQueued},
    {RECORD_INTERRUPTED_TASK, "Active ", sizeof(InterruptedTaskRecord), kInterrupted},
};

// Returns a pointer into the constant table, which callers may keep, or null when no row has this
// kind.
const KindInfo* FindKind(char kind) {
    for (const KindInfo& info : kKinds) {
        if (info.kind == kind) return &info;
    }
    return nullptr;
}

// No record kind is longer than this; the copy goes through one buffer of it.
constexpr int32_t kCopyBufferSize = 2048;
// CopyRecords reads info->length bytes into its buffer in one call, so this bound has to hold for
// the longest row of kKinds. A kind that outgrows TaskRecord needs an assertion of its own.
static_assert(sizeof(TaskRecord) <= kCopyBufferSize);

// Both files live outside the functions because RunReorganisation opens them and CloseReorgFiles
// closes them. The early returns on failure can therefore leave them open.
ToolFile gInput;
ToolFile gOutput;

// In a complete copy bytesIn - bytesOut equals freeBytes: the header and each copied record add
// the same amount to both sides, and a free record adds to the input side only.
struct Totals {
    int64_t counts[kCounters] = {};
    int64_t freeItems = 0;
    int64_t freeBytes = 0;
    int64_t bytesIn = 0;   // bytes of the input consumed: read, or skipped as free space
    int64_t bytesOut = 0;
};

void PrintTotals(std::FILE* out, const Totals& t) {
    std::fprintf(out, "\nTasks:              %lld\n", static_cast<long long>(t.counts[kTasks]));
    std::fprintf(out, "Events:             %lld\n", static_cast<long long>(t.counts[kEvents]));
    std::fprintf(out, "Task/Event Links:   %lld\n", static_cast<long long>(t.counts[kLinks]));
    std::fprintf(out, "Holidays:           %lld\n", static_cast<long long>(t.counts[kHolidays]));
    std::fprintf(out, "Job Queues:         %lld\n\n", static_cast<long long>(t.counts[kJobQueues]));
    std::fprintf(out, "Queued Jobs:        %lld\n\n", static_cast<long long>(t.counts[kQueued]));
    std::fprintf(out, "ReQueue Tasks:      %lld\n\n", static_cast<long long>(t.counts[kInterrupted]));
    std::fprintf(out, "Total Bytes In:     %lld\n", static_cast<long long>(t.bytesIn));
    std::fprintf(out, "Total Bytes Out:    %lld\n", static_cast<long long>(t.bytesOut));
    std::fprintf(out, "Total Bytes Saved:  %lld\n\n", static_cast<long long>(t.bytesIn - t.bytesOut));
    std::fprintf(out, "Free Items:         %lld\n", static_cast<long long>(t.freeItems));
    std::fprintf(out, "Free Bytes Removed: %lld\n", static_cast<long long>(t.freeBytes));
}

// The record loop; returns 0 at the end of the input, 1 after a printed failure.
int32_t CopyRecords(std::FILE* out, int64_t inputSize, Totals* totals) {
    // The caller has already read the header and counted it in bytesIn, so this is the offset of
    // the first prefix. The input must be positioned there on entry.
    int64_t offset = totals->bytesIn;  // offset of the next prefix in the input
    unsigned char buffer[kCopyBufferSize];
    for (;;) {
        DataRecordPrefix prefix{};
        size_t got = 0;
        int32_t rc = gInput.Read(&prefix, sizeof prefix, &got);
        if (rc != 0) {
            std::fprintf(out, "Error Reading Input File. RC:  %d\n", SystemCode(rc));
            return 1;
        }
        // No bytes at a record boundary is the normal end of the file. One to sizeof prefix - 1
        // bytes is a cut-off prefix and fails below.
        if (got == 0) return 0;
        totals->bytesIn += static_cast<int64_t>(got);
        if (got < sizeof prefix) {
            std::fprintf(out, "Error, Input file ends inside the record header at offset %lld.\n",
                         static_cast<long long>(offset));
            return 1;
        }
        const int64_t dataOffset = offset + static_cast<int64_t>(sizeof prefix);
        const KindInfo* info = FindKind(prefix.kind);
        const bool isFree = prefix.kind == RECORD_FREE;
        int32_t used = prefix.length;
        // A stored length of 0 stands for the fixed length of a known kind. The prefix is still
        // written with its 0. For a free record 0 stays 0, so only its prefix is skipped.
        if (used == 0 && info != nullptr) used = info->length;
        std::fprintf(out, "%lld Header:   %s  Bytes: %d/%d", static_cast<long long>(offset),
                     isFree ? "Free   " : (info != nullptr ? info->label : ""), prefix.length, used);

        // Without a known kind there is no length to check the record against, so the loop stops
        // instead of guessing where the next prefix begins. The cast keeps a kind byte of 0x80 or
        // more at two hex digits where char is signed.
        if (!isFree && info == nullptr) {
            std::fprintf(out, "\nError, Unknown record kind 0x%02X at offset %lld. Can't read data file.\n",
                         static_cast<uint8_t>(prefix.kind), static_cast<long long>(offset));
            return 1;
        }
        if (isFree) {
            // With 1000 bytes of input and data starting at 900, a length of 100 passes and 101
            // fails. A negative length would send the seek backwards over records already handled,
            // and one past the end could look like a normal end of input.
            if (used < 0 || used > inputSize - dataOffset) {
                std::fprintf(out, "\nError, Invalid free record length %d at offset %lld. Can't read data file.\n",
                             used, static_cast<long long>(offset));
                return 1;
            }
            rc = gInput.SeekTo(dataOffset + used);
            if (rc != 0) {
                std::fprintf(out, "\nError Positioning in Input File. RC: %d\n", SystemCode(rc));
                return 1;
            }
            totals->freeItems += 1;
            // The prefix is added here but not to bytesIn on the next line, because bytesIn took
            // it when the prefix was read.
            totals->freeBytes += used + static_cast<int64_t>(sizeof prefix);
            totals->bytesIn += used;
            offset = dataOffset + used;
            std::fprintf(out, "\n\n");
            continue;
        }
        // Exact equality also rules out negative lengths and keeps the read below within the
        // buffer.
        if (used != info->length) {
            std::fprintf(out, "\nError, Invalid record length %d at offset %lld. Can't read data file.\n",
                         prefix.length, static_cast<long long>(offset));
            return 1;
        }
        // Tested before the prefix is written, so a record cut off by the end of the input leaves
        // no lone prefix in QEL.DA2.
        if (used > inputSize - dataOffset) {
            std::fprintf(out, "\nError, Input file ends inside the record at offset %lld.\n",
                         static_cast<long long>(offset));
            return 1;
        }
        rc = gOutput.Write(&prefix, sizeof prefix);
        if (rc != 0) {
            std::fprintf(out, "\nError Writing To Output File. RC: %d\n", SystemCode(rc));
            return 1;
        }
        totals->bytesOut += static_cast<int64_t>(sizeof prefix);
        std::fprintf(out, "  Header Written\n");
        rc = gInput.Read(buffer, static_cast<size_t>(used), &got);
        if (rc != 0) {
            std::fprintf(out, "Error Reading Input File. RC:  %d\n", SystemCode(rc));
            return 1;
        }
        totals->bytesIn += static_cast<int64_t>(got);
        std::fprintf(out, "%lld: Bytes Read: %lld", static_cast<long long>(dataOffset),
                     static_cast<long long>(got));
        // Catches a read that falls short although the size taken at the start promised enough
        // bytes. The prefix is already in the output by then.
        if (got < static_cast<size_t>(used)) {
            std::fprintf(out, "\nError, Input file ends inside the record at offset %lld.\n",
                         static_cast<long long>(offset));
            return 1;
        }
        rc = gOutput.Write(buffer, got);
        if (rc != 0) {
            std::fprintf(out, "\nError Writing To Output File. RC: %d\n", SystemCode(rc));
            return 1;
        }
        totals->bytesOut += static_cast<int64_t>(got);
        std::fprintf(out, "  Bytes Written: %lld", static_cast<long long>(got));
        // Counted only after both prefix and data have been written.
        totals->counts[info->counter] += 1;
        offset = dataOffset + used;
        std::fprintf(out, "\n\n");
    }
}

// CloseReorgFiles takes no stream because it also runs as an exit routine, so the stream of the
// latest run is kept here. It must stay usable until the last close call.
std::FILE* gOut = stdout;

}  // namespace

int32_t RunReorganisation(const std::string& directory, std::FILE* out) {
    gOut = out;
    // An empty name would otherwise give "/QEL.DAT", a path in the root directory.
    const std::string base = directory.empty() ? std::string(".") : directory;
    int32_t rc = gInput.OpenExistingForReading(base + "/QEL.DAT");
    if (rc != 0) {
        std::fprintf(out, "Error opening input file QEL.DAT.\nDosOpen RC = %d\n", SystemCode(rc));
        return 1;
    }
    if (qeltools::JournalHoldsUnfinishedChange(base)) {
        std::fprintf(out, "%s\n", qeltools::kUnfinishedChangeMessage);
        return 1;
    }
    // Created after the input has opened and the journal check has passed, so neither of those
    // failures touches QEL.DA2.
    rc = gOutput.CreateNew(base + "/QEL.DA2");
    if (rc != 0) {
        std::fprintf(out, "Error opening output file QEL.DA2.\nDosOpen RC = %d\n", SystemCode(rc));
        return 1;
    }

    Totals totals;
    // The output gets a freshly built header, not a copy of the input's. It is written before the
    // input header is checked, so a rejected input leaves a QEL.DA2 that holds a header and no
    // records.
    const DataFileHeader header = CurrentDataFileHeader();
    rc = gOutput.Write(&header, sizeof header);
    if (rc != 0) {
        std::fprintf(out, "Error Writing Output File Header. RC: %d\n", SystemCode(rc));
        return 1;
    }
    totals.bytesOut += static_cast<int64_t>(sizeof header);

    rc = gInput.SeekTo(0);
    if (rc != 0) std::fprintf(out, "Error Positioning in Data File. RC: %d\n", SystemCode(rc));
    DataFileHeader input{};
    size_t got = 0;
    rc = gInput.Read(&input, sizeof input, &got);
    if (rc != 0) {
        std::fprintf(out, "Error Reading Input File Header. RC: %d\n", SystemCode(rc));
        return 1;
    }
    if (got < sizeof input) {
        std::fprintf(out, "Error, Input file ends inside the data file header. Can't read data file.\n");
        return 1;
    }
    totals.bytesIn += static_cast<int64_t>(got);
    if (!DataFileLengthsMatch(input)) {
        std::fprintf(out, "Error, Invalid record length in data file header record. Can't read data file.\n");
        return 1;
    }
    // Taken once, before the loop, as the limit for its length checks. A negative value is an
    // error code.
    const int64_t inputSize = gInput.Size();
    if (inputSize < 0) {
        std::fprintf(out, "Error Reading Input File. RC:  %d\n", SystemCode(static_cast<int32_t>(inputSize)));
        return 1;
    }

    // A failure ends the tool where it happened: no totals of a copy that is not complete.
    const int32_t result = CopyRecords(out, inputSize, &totals);
    if (result == 0) PrintTotals(out, totals);
    std::fflush(out);
    return result;
}

// The second close is tried even when the first fails, and either failure makes the result 1.
int32_t CloseReorgFiles() {
    int32_t result = 0;
    int32_t rc = gInput.Close();
    if (rc != 0) {
        std::fprintf(gOut, "Error closing input file QEL.DAT.\nDosClose RC = %d\n", SystemCode(rc));
        result = 1;
    }
    rc = gOutput.Close();
    if (rc != 0) {
        std::fprintf(gOut, "Error closing output file QEL.DA2.\nDosClose RC = %d\n", SystemCode(rc));
        result = 1;
    }
    std::fflush(gOut);
    return result;
}

}  // namespace qelreorg
