// QELMIG's run: the version 3 header, then every version 2 record converted in file order,
// with the default job queue written just before the first task.
#include "datatools/qelmig/migrate.h"

#include <cstdio>
#include <cstring>

#include "datatools/common/dir_snapshot.h"
#include "datatools/common/journal_check.h"
#include "datatools/common/tool_file.h"
#include "datatools/qelmig/convert.h"
#include "datatools/qelmig/migration_log.h"
#include "datatools/qelmig/v2_records.h"
#include "include/data_file_layout.h"
#include "include/stored_records.h"

namespace qelmig {
namespace {

using qeltools::SystemCode;
using qeltools::ToolFile;

// Runs the migration as one pass over the input. The log is opened first, then both data files,
// and the version 3 header is written before the version 2 header is checked. After that a loop
// reads a prefix, picks the handler by its kind byte, and the handler reads the fixed-length data,
// converts it and writes it with a new prefix. The steps share the two files, the input offsets
// and the counters through one object. Each returns 0 to go on; any other value ends the run and
// becomes its exit code.
constexpr uint8_t kV2Holiday = 'H';
constexpr uint8_t kV2Event = 'E';
constexpr uint8_t kV2Task = 'T';
constexpr uint8_t kV2Link = 'L';
constexpr uint8_t kV2Free = 'F';

class Migration {
public:
    // An empty directory becomes ".", since the file names are appended after a slash and
    // "/QEL.DAT" would point at the root.
    explicit Migration(const std::string& directory) : directory_(directory.empty() ? "." : directory) {}
    int32_t Run();

private:
    int32_t OpenFiles();
    int32_t ReadHeader();
    int32_t ReadRecords();
    int32_t MigrateRecord(uint8_t kind, int16_t storedLength);
    int32_t MigrateHoliday();
    int32_t MigrateEvent();
    int32_t MigrateTask();
    int32_t MigrateLink();
    int32_t SkipFree(int16_t length);
    // Reads the fixed-length data of the record whose prefix starts at `recordOffset_`.
    int32_t ReadData(void* data, size_t length);
    int32_t WriteRecord(char kind, const void* data, size_t length);
    int32_t Finish();

    std::string directory_;
    MigrationLog log_;
    ToolFile input_;
    ToolFile output_;
    // Set once by ReadHeader, before any record is read; SkipFree needs it to refuse a length that
    // runs past the end.
    int64_t inputSize_ = 0;
    int64_t recordOffset_ = 0;  // offset of the current record's prefix
    int64_t position_ = 0;      // offset of the next byte to read
    // Counts bytes really read, while position_ also moves over skipped free data. After the
    // 20-byte header and a free record of length 100, position_ is 124 but bytesRead_ is 24.
    int64_t bytesRead_ = 0;     // the exit code of a failed read
    bool queueWritten_ = false;
    int32_t tasks_ = 0;
    int32_t events_ = 0;
    int32_t links_ = 0;
    int32_t holidays_ = 0;
};

// A failed read ends the migration with the number of bytes read so far.
int32_t ReadFailureCode(int64_t bytesRead) {
    // Capped to fit the 32-bit exit code. The callers have already counted the complete 20-byte
    // header, so the result is never 0 and cannot pass for success.
    return bytesRead > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(bytesRead);
}

// The log comes first because the later steps report through it; its own failure can only go to
// standard output. Finish, with its totals and closing checks, is reached only when the records
// were read to the end of the file.
int32_t Migration::Run() {
    int32_t rc = log_.Open(directory_ + "/QELMIG.LOG");
    if (rc != 0) {
        std::printf("Error Opening Log File. RC: %d\n", SystemCode(rc));
        std::fflush(stdout);
        return kExitLogNotOpened;
    }
    log_.Line("QEL Data File Migration Begining.");
    if ((rc = OpenFiles()) != 0) return rc;
    if ((rc = ReadHeader()) != 0) return rc;
    if ((rc = ReadRecords()) != 0) return rc;
    return Finish();
}

int32_t Migration::OpenFiles() {
    int32_t rc = input_.OpenExistingForReading(directory_ + "/QEL.DAT");
    if (rc != 0) {
        log_.Line("Error QEL Version 2.0 Opening Data File. RC: %d", SystemCode(rc));
        return kExitDataFileNotOpened;
    }
    log_.Line("QEL Version 2.0 Data File Opened.");
    if (qeltools::JournalHoldsUnfinishedChange(directory_)) {
        log_.Line("%s", qeltools::kUnfinishedChangeMessage);
        return kExitFailure;
    }
    rc = output_.CreateNew(directory_ + "/QEL.D3T");
    if (rc != 0) {
        log_.Line("Error QEL Version 3.0 Opening Data File. RC: %d", SystemCode(rc));
        return kExitDataFileNotOpened;
    }
    log_.Line("QEL Version 3.0 Data File Opened.");
    // WriteVersion3Header
    const DataFileHeader header = CurrentDataFileHeader();
    rc = output_.Write(&header, sizeof header);
    if (rc != 0) {
        log_.Line("Error Writing Data File Header. RC: %d", SystemCode(rc));
        return kExitFailure;
    }
    log_.Line("QEL Version 3.0 Data File Header Record Written.");
    return 0;
}

int32_t Migration::ReadHeader() {
    int32_t rc = input_.SeekTo(0);
    if (rc != 0) {
        log_.Line("Error Positioning in Data File. RC: %d", SystemCode(rc));
        return kExitFailure;
    }
    V2DataFileHeader header{};
    size_t got = 0;
    rc = input_.Read(&header, sizeof header, &got);
    if (rc != 0) {
        log_.Line("Error Reading Data File Header. RC: %d", SystemCode(rc));
        return kExitBadHeader;
    }
    bytesRead_ = position_ = static_cast<int64_t>(got);
    if (got < sizeof header) {
        log_.Line("Error, Data file ends inside its header record. Can't read data file.");
        return kExitBadHeader;
    }
    if (!V2DataFileLengthsMatch(header)) {
        log_.Line("Error, Invalid record length in data file header record. Can't read data file.");
        return kExitBadHeader;
    }
    inputSize_ = input_.Size();
    if (inputSize_ < 0) {
        log_.Line("Error Reading Data File. RC: %d", SystemCode(static_cast<int32_t>(inputSize_)));
        return ReadFailureCode(bytesRead_);
    }
    return 0;
}

int32_t Migration::ReadRecords() {
    for (;;) {
        // Saved before the prefix is read, so that messages name the offset where the record
        // begins, not where reading stopped.
        recordOffset_ = position_;
        V2RecordPrefix prefix{};
        size_t got = 0;
        int32_t rc = input_.Read(&prefix, sizeof prefix, &got);
        if (rc != 0) {
            log_.Line("Error Reading Data File. RC: %d", SystemCode(rc));
            return ReadFailureCode(bytesRead_);
        }
        // Nothing read at a record boundary is the normal end of the file; one to three bytes mean
        // a cut prefix and fail below.
        if (got == 0) return 0;
        bytesRead_ += static_cast<int64_t>(got);
        position_ += static_cast<int64_t>(got);
        if (got < sizeof prefix) {
            log_.Line("Error, Data file ends inside the record at offset %lld. Can't read data file.",
                      static_cast<long long>(recordOffset_));
            return ReadFailureCode(bytesRead_);
        }
        // Every record moves the position past its prefix at least, so the loop ends.
        rc = MigrateRecord(prefix.kind, prefix.length);
        if (rc != 0) return rc;
    }
}

int32_t Migration::MigrateRecord(uint8_t kind, int16_t storedLength) {
    // The flag limits the queue to one record, placed ahead of the first task that refers to it.
    // An input without tasks gets no job queue at all.
    if (kind == kV2Task && !queueWritten_) {
        const JobQueueRecord queue = DefaultJobQueue();
        if (int32_t rc = WriteRecord(RECORD_JOB_QUEUE, &queue, sizeof queue); rc != 0) return rc;
        queueWritten_ = true;
        log_.Line("     Default Job Queue Created.");
    }
    switch (kind) {
    case kV2Holiday: return MigrateHoliday();
    case kV2Event: return MigrateEvent();
    case kV2Task: return MigrateTask();
    case kV2Link: return MigrateLink();
    // Only a free record uses its stored length; for the other kinds the value is ignored and the
    // struct size counts.
    case kV2Free: return SkipFree(storedLength);
    default:
        // Its length cannot be trusted, so nothing after it can be found.
        log_.Line("Error, Unknown record kind 0x%02X at offset %lld. Can't read data file.", kind,
                  static_cast<long long>(recordOffset_));
        return kExitFailure;
    }
}

int32_t Migration::MigrateHoliday() {
    HolidayRecord holiday{};
    static_assert(sizeof holiday == kV2HolidayLength);
    if (int32_t rc = ReadData(&holiday, sizeof holiday); rc != 0) return rc;
    ++holidays_;
    // The holiday fields have no terminators, so the precision stops printing at the field width;
    // a plain %s would run on into the next field.
    log_.Line("Found Holiday: %.*s, Date: %.*s", kV2HolidayNameWidth, holiday.name,
              kV2HolidayDateWidth, holiday.date);
    if (int32_t rc = WriteRecord(RECORD_HOLIDAY, &holiday, sizeof holiday); rc != 0) return rc;
    log_.Line("     Migrated!");
    return 0;
}

int32_t Migration::MigrateEvent() {
    V2EventRecord v2{};
    if (int32_t rc = ReadData(&v2, sizeof v2); rc != 0) return rc;
    ++events_;
    log_.Line("Found Event: %.*s, ID: %d", static_cast<int>(sizeof v2.name), v2.name, v2.id);
    FILEFINDBUF3 snapshot{};
    // The directory entry is looked up only for events that will keep it. ConvertEvent decides by
    // the same mapping, so the two agree on which events those are.
    if (Version3EventType(v2.type) == EVENT_FILE_MODIFICATION) {
        snapshot = qeltools::SnapshotOfFile(directory_, v2.fileName, sizeof v2.fileName);
    }
    const EventRecord event = ConvertEvent(v2, snapshot);
    if (int32_t rc = WriteRecord(RECORD_EVENT, &event, sizeof event); rc != 0) return rc;
    log_.Line("     Migrated!");
    return 0;
}

int32_t Migration::MigrateTask() {
    V2TaskRecord v2{};
    if (int32_t rc = ReadData(&v2, sizeof v2); rc != 0) return rc;
    // Counted before the write, yet the logged totals hold: a failed write ends the run before
    // Finish prints them.
    ++tasks_;
    log_.Line("Found Task: %.*s, ID: %d", static_cast<int>(sizeof v2.name), v2.name, v2.id);
    const TaskRecord task = ConvertTask(v2);
    if (int32_t rc = WriteRecord(RECORD_TASK, &task, sizeof task); rc != 0) return rc;
    log_.Line("     Migrated!");
    return 0;
}

int32_t Migration::MigrateLink() {
    V2LinkRecord v2{};
    if (int32_t rc = ReadData(&v2, sizeof v2); rc != 0) return rc;
    ++links_;
    log_.Line("Found Task/Event Link: Task: %d, Event: %d", v2.taskId, v2.eventId);
    const LinkRecord link = ConvertLink(v2);
    if (int32_t rc = WriteRecord(RECORD_LINK, &link, sizeof link); rc != 0) return rc;
    log_.Line("     Migrated!");
    return 0;
}

int32_t Migration::SkipFree(int16_t length) {
    // A negative length would move the reader backwards. With a size of 200 and position_ at 150,
    // length 50 is accepted and ends the file exactly, while 51 is refused; 0 passes and skips
    // only the prefix.
    if (length < 0 || length > inputSize_ - position_) {
        log_.Line("Error, Invalid free record length %d at offset %lld. Can't read data file.", length,
                  static_cast<long long>(recordOffset_));
        return kExitFailure;
    }
    if (int32_t rc = input_.SeekTo(position_ + length); rc != 0) {
        log_.Line("Error Positioning in Data File. RC: %d", SystemCode(rc));
        return kExitFailure;
    }
    // bytesRead_ stays as it is here, because the skipped bytes were not read.
    position_ += length;
    return 0;
}

int32_t Migration::ReadData(void* data, size_t length) {
    size_t got = 0;
    int32_t rc = input_.Read(data, length, &got);
    // Both counters move before the result is checked, so a failure code includes a partial read.
    // If the first record is a link cut after 5 of its 8 bytes, the code is 20 + 4 + 5 = 29.
    bytesRead_ += static_cast<int64_t>(got);
    position_ += static_cast<int64_t>(got);
    if (rc != 0) {
        log_.Line("Error Reading Data File. RC: %d", SystemCode(rc));
        return ReadFailureCode(bytesRead_);
    }
    if (got < length) {
        log_.Line("Error, Data file ends inside the record at offset %lld. Can't read data file.",
                  static_cast<long long>(recordOffset_));
        return ReadFailureCode(bytesRead_);
    }
    return 0;
}

int32_t Migration::WriteRecord(char kind, const void* data, size_t length) {
    DataRecordPrefix prefix{};
    prefix.kind = kind;
    // The stored length covers the data alone, without the prefix.
    prefix.length = static_cast<int32_t>(length);
    int32_t rc = output_.Write(&prefix, sizeof prefix);
    // The data is written only if its prefix was, and one check then reports either failure.
    if (rc == 0) rc = output_.Write(data, length);
    if (rc != 0) {
        log_.Line("Error Writing To Data File. RC: %d", SystemCode(rc));
        return kExitFailure;
    }
    return 0;
}

int32_t Migration::Finish() {
    log_.Line("%s", "");
    log_.Line("%d Tasks Migrated.", tasks_);
    log_.Line("%d Events Migrated.", events_);
    log_.Line("%d Task/Event Links Migrated.", links_);
    log_.Line("%d Holidays Migrated.", holidays_);
    int32_t result = 0;
    // Both files are closed even if the first close fails, and either failure makes the exit code
    // 1. The log is closed last because it has to record these errors.
    if (int32_t rc = input_.Close(); rc != 0) {
        log_.Line("Error Closing QEL Version 2.0 Data File. RC: %d", SystemCode(rc));
        result = kExitFailure;
    }
    if (int32_t rc = output_.Close(); rc != 0) {
        log_.Line("Error Closing QEL Version 3.0 Data File. RC: %d", SystemCode(rc));
        result = kExitFailure;
    }
    log_.Line("%s", "");
    log_.Line("QEL Data File Migration Completed");
    log_.Line("%s", "");
    log_.Close();
    return result;
}

}  // namespace

// Each call builds a new object, so counters and the queue flag start afresh.
int32_t RunMigration(const std::string& directory) { return Migration(directory).Run(); }

}  // namespace qelmig
