// The report of 10,000 tasks, built from the lists and written by the scheduler's own report
// writer in this process, with the log open on a real file beside it as in qel, against one
// plain write of the same bytes (the report's file read back) into a new file of the same
// directory, made durable as the report is (one fdatasync), round by round, each first in
// turn. A running qel takes a report only from its Reports menu, whose file dialog no other
// program can reach, so the writer is measured here rather than through the scheduler; the
// editor that qel opens on the file afterwards is left out. Target: the report at most 3 times
// the plain write. Prints the figures; exits 1 when the target is missed. QEL_BENCH_DIR
// chooses the directory (default /var/tmp, on disk).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/data_image.h"
#include "bench/common/figures.h"
#include "engine/log/log.h"
#include "engine/log/reports.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/user_messages.h"
#include "platform/file_io.h"

namespace {

using namespace qelbench;
using Clock = std::chrono::steady_clock;

constexpr int kTasks = 10000;
constexpr int kRounds = 7;
constexpr double kReportBudget = 20;   // seconds of reports, after which no further round starts

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Tasks whose every printed field is filled, one in ten with a link, in one job queue.
DataImage ReportImage() {
    DataImage image;
    image.Put(RECORD_JOB_QUEUE, BenchJobQueue(1, "REPORTQ"));
    image.Put(RECORD_EVENT, BenchSignalEvent(1, "REPORTEV"));
    for (int i = 1; i <= kTasks; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "R%06d", i);
        TaskRecord task = BenchTask(i, name, "/usr/local/bin/nightly-report");
        SetFieldText(task.description, "Nightly report of the sales figures for the regional offices");
        SetFieldText(task.parameters, "--region all --format text --output /srv/reports/sales.txt");
        SetFieldText(task.workingDirectory, "/srv/reports");
        task.rules.earliestTime = {22, 0, 0};
        task.rules.latestTime = {23, 30, 0};
        image.Put(RECORD_TASK, task);
    }
    for (int i = 1; i <= kTasks; i += 10) {
        image.Put(RECORD_LINK, BenchLink(i, 1));
    }
    return image;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One plain write of the bytes into a new file (replacing it), with a data sync when asked.
double PlainWrite(const std::string& path, const std::string& bytes, bool sync) {
    const auto start = Clock::now();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return NAN;
    bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (sync) written = fdatasync(fd) == 0 && written;
    written = close(fd) == 0 && written;
    return written ? Seconds(Clock::now() - start) : NAN;
}

}  // namespace

int main() {
    std::string directory = BaseDirectory() + "/qel-bench-report-XXXXXX";
    if (!mkdtemp(directory.data()) || chdir(directory.c_str()) != 0) return 2;
    // The log as qel opens it, in the current directory.
    const int log = OpenLogFile("QEL.LOG", true);
    if (log < 0) return 2;
    (void)SwapLogFile(log);   // none was open
    WriteLogLine("Report benchmark started.");

    const DataImage image = ReportImage();
    if (!image.WriteTo("QEL.DAT")) return 2;
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenExisting;
    mode.share = FileShare::DenyWrite;
    mode.writeThrough = true;
    gDataFile = OpenFile("QEL.DAT", mode);
    if (gDataFile < 0 || LoadDataFile() != 0 || gTaskCount != kTasks) {
        std::fprintf(stderr, "the data file of %d tasks did not load\n", kTasks);
        return 2;
    }

    const ReportKind& kind = *ReportKindOf(UM_REPORT_TASKS);
    std::vector<double> reports, builds, plains, syncedPlains;
    std::string bytes;
    int failures = 0;
    double spent = 0;
    const auto report = [&] {
        const auto start = Clock::now();
        const ReportOutput out = BuildReport(kind);
        builds.push_back(Seconds(Clock::now() - start));
        if (WriteReportFile(kind, "TASK.RPT", out) != 0) ++failures;
        const double took = Seconds(Clock::now() - start);
        reports.push_back(took);
        spent += took;
        if (bytes.empty()) bytes = ReadWhole("TASK.RPT");
    };
    for (int round = 0; round < kRounds && (round < 1 || spent < kReportBudget); ++round) {
        // The first round's report gives the bytes of the plain writes.
        if (round % 2 == 0) report();
        plains.push_back(PlainWrite("PLAIN.RPT", bytes, false));
        syncedPlains.push_back(PlainWrite("PLAIN.RPT", bytes, true));
        if (round % 2 == 1) report();
    }
    CloseFile(gDataFile);
    gDataFile = -1;
    FreeAllLists();
    (void)CloseLogFile();
    std::filesystem::remove_all(directory);

    // The report is written with one write and made durable with one sync, so the plain write
    // it is held against is made durable the same way; the write alone is shown beside.
    const double reportSeconds = Median(reports), synced = Median(syncedPlains), plain = Median(plains);
    Targets targets;
    targets.Line(failures == 0 && reportSeconds / synced <= 3.0,
                 Format("report of %d tasks, %zu bytes: %.2f ms (median of %zu; built in %.2f ms), one plain write "
                        "of its bytes with one fdatasync, as durable as the report: %.2f ms; ratio %.2f (target at "
                        "most 3)",
                        kTasks, bytes.size(), reportSeconds * 1e3, reports.size(), Median(builds) * 1e3,
                        synced * 1e3, reportSeconds / synced));
    Targets::Note(Format("the plain write without the sync: %.2f ms (the report against it: %.2f)", plain * 1e3,
                         reportSeconds / plain));
    if (failures > 0) Targets::Note(Format("%d reports failed", failures));
    return targets.allMet() ? 0 : 1;
}
