// LoadDataFile of a file with 50,000 tasks, 50,000 links, 5,000 events, 1,000 holidays and 100
// job queues, measured in one run, round by round, against reading the same file's bytes into
// fresh memory of the file's size, and the memory the loaded lists take against the file's
// size. Each round's first load goes into memory the process has given back (as a scheduler's
// load at its start does); a second load into the memory the first one used, against a read
// through one reused 1 MB piece, gives the cache-hot ratio. Targets: the load at most 1.5 times
// the read into fresh memory, at most twice the file's size. Prints the figures; exits 1 when a
// target is missed.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/data_image.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/file_io.h"

namespace {

constexpr int kTasks = 50000;
constexpr int kLinks = 50000;
constexpr int kEvents = 5000;
constexpr int kHolidays = 1000;
constexpr int kJobQueues = 100;
constexpr int kRounds = 7;

std::vector<uint8_t> BuildFile() {
    qelbench::DataImage file;
    char name[32];
    for (int i = 0; i < kHolidays; ++i) {
        HolidayRecord r{};
        std::snprintf(name, sizeof name, "%02d/%02d/%04d", i % 12 + 1, i % 28 + 1, 2000 + i / 336);
        SetPaddedText(r.date, name);
        SetPaddedText(r.name, "Holiday");
        SetPaddedText(r.weekday, "MON");
        file.Put(RECORD_HOLIDAY, r);
    }
    for (int i = 1; i <= kJobQueues; ++i) {
        JobQueueRecord r{};
        r.id = i;
        std::snprintf(name, sizeof name, "Q%d", i);
        SetFieldText(r.name, name);
        r.maxRunningTasks = 5;
        r.priorityClass = PRIORITY_REGULAR;
        file.Put(RECORD_JOB_QUEUE, r);
    }
    for (int i = 1; i <= kEvents; ++i) {
        EventRecord r{};
        r.id = i;
        std::snprintf(name, sizeof name, "E%d", i);
        SetFieldText(r.name, name);
        r.type = EVENT_SIGNAL;
        r.resetOnRun = 1;
        file.Put(RECORD_EVENT, r);
    }
    for (int i = 1; i <= kTasks; ++i) {
        TaskRecord r{};
        r.id = i;
        std::snprintf(name, sizeof name, "T%d", i);
        SetFieldText(r.name, name);
        SetFieldText(r.program, "/usr/bin/true");
        SetFieldText(r.parameters, "--quiet");
        r.runOption = RUN_RECURRING;
        r.maxConcurrentRuns = 1;
        r.sessionType = SESSION_DEFAULT;
        r.jobQueueId = i % kJobQueues + 1;
        file.Put(RECORD_TASK, r);
    }
    for (int i = 0; i < kLinks; ++i) {
        LinkRecord r{};
        r.taskId = i % kTasks + 1;
        r.eventId = i % kEvents + 1;
        r.resetOnRun = 1;
        file.Put(RECORD_LINK, r);
    }
    return file.bytes();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One read of the whole file from its start into memory of its own, a fresh block of the
// file's size: what reading the bytes costs when they must land in memory not touched before,
// as the loaded lists do.
double TimeRead(int fd, size_t size) {
    const auto start = std::chrono::steady_clock::now();
    auto* bytes = static_cast<uint8_t*>(std::malloc(size));
    (void)SeekFile(fd, 0, SEEK_SET);   // a failed seek shows as a short read below
    size_t total = 0;
    for (int64_t n; total < size && (n = ReadFile(fd, bytes + total, size - total)) > 0;) total += static_cast<size_t>(n);
    const auto end = std::chrono::steady_clock::now();
    std::free(bytes);
    if (total != size) std::fprintf(stderr, "the read found %zu of %zu bytes\n", total, size);
    return Seconds(end - start);
}

// One read of the whole file from its start through one reused piece of 1 MB: the file's bytes
// alone, with no memory to fill; the measure of the cache-hot ratio.
double TimeReadThroughPiece(int fd, std::vector<uint8_t>& piece) {
    const auto start = std::chrono::steady_clock::now();
    (void)SeekFile(fd, 0, SEEK_SET);   // the file was just written and read through this descriptor
    for (int64_t n; (n = ReadFile(fd, piece.data(), piece.size())) > 0;) {
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/qel_bench_datafile_XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const std::string path = std::string(pattern) + "/QEL.DAT";
    const std::vector<uint8_t> image = BuildFile();
    {
        FileOpenMode create;
        create.access = FileAccess::Write;
        create.action = FileOpenAction::Replace;
        const int fd = OpenFile(path, create);
        if (fd < 0 || WriteFile(fd, image.data(), image.size()) != 0) return 2;
        CloseFile(fd);
    }
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenExisting;
    mode.share = FileShare::DenyWrite;
    mode.writeThrough = true;
    gDataFile = OpenFile(path, mode);
    if (gDataFile < 0) return 2;

    std::vector<uint8_t> piece(1 << 20);
    std::vector<double> freshReads, pieceReads, freshLoads, hotLoads;
    size_t memory = 0;
    int failures = 0;
    auto load = [&](std::vector<double>& into) {
        const size_t before = mallinfo2().uordblks;
        const auto start = std::chrono::steady_clock::now();
        const int32_t rc = LoadDataFile();
        const auto end = std::chrono::steady_clock::now();
        into.push_back(Seconds(end - start));
        memory = mallinfo2().uordblks - before;
        if (rc != 0 || gTaskCount != kTasks || gLinkCount != kLinks || gEventCount != kEvents ||
            gHolidayCount != kHolidays || gJobQueueCount != kJobQueues)
            ++failures;
    };
    for (int round = 0; round < kRounds; ++round) {
        freshReads.push_back(TimeRead(gDataFile, image.size()));
        pieceReads.push_back(TimeReadThroughPiece(gDataFile, piece));
        malloc_trim(0);  // the memory of the round before goes back to the system
        load(freshLoads);
        FreeAllLists();
        load(hotLoads);
        FreeAllLists();
    }
    CloseFile(gDataFile);
    gDataFile = -1;
    std::filesystem::remove_all(pattern);

    const double freshRead = Median(freshReads);
    const double pieceRead = Median(pieceReads);
    const double freshLoad = Median(freshLoads);
    const double hotLoad = Median(hotLoads);
    const double ratio = freshLoad / freshRead;
    const double memoryRatio = static_cast<double>(memory) / static_cast<double>(image.size());
    std::printf("LoadDataFile: %d tasks, %d links, %d events, %d holidays, %d job queues; file %zu bytes\n", kTasks,
                kLinks, kEvents, kHolidays, kJobQueues, image.size());
    std::printf("  read        %8.2f ms (median of %d; into fresh memory of the file's size)\n", freshRead * 1e3,
                kRounds);
    std::printf("  load        %8.2f ms (median of %d; into memory given back to the system)\n", freshLoad * 1e3,
                kRounds);
    std::printf("  ratio       %8.2f (target at most 1.5)\n", ratio);
    std::printf("  memory      %8zu bytes, %.2f x the file (target at most 2)\n", memory, memoryRatio);
    std::printf("  cache-hot   %8.2f (a load into the memory of the one before, %.2f ms, against the file's bytes "
                "through one 1 MB piece, %.2f ms)\n",
                hotLoad / pieceRead, hotLoad * 1e3, pieceRead * 1e3);
    if (failures) std::printf("  %d loads did not give the expected counts\n", failures);
    return failures == 0 && ratio <= 1.5 && memoryRatio <= 2.0 ? 0 : 1;
}
