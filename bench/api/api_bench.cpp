// Measures the library's requests: the round trip of one request after the other from one
// client, and the throughput of many client processes that each send signal requests as fast
// as their answers come. Runs against the scheduler that is running for this user, or starts
// one of its own in a temporary directory: the tests' fake request server or the real `qel`.
//
//   qel_api_bench [--fake PATH | --qel PATH] [--round-trips N] [--clients N] [--requests N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/common/figures.h"
#include "bench/common/own_scheduler.h"
#include "include/qel_api.h"

namespace {

using qelbench::Unanswered;
using Clock = std::chrono::steady_clock;

// The signal event the throughput clients signal (added first; a scheduler that has it
// already answers the add with a duplicate, which is fine).
constexpr char kBenchEvent[] = "QELBENCH";

// The defaults make 500 round trips, then 50 x 100 = 5000 signal requests. With both paths empty,
// main uses the scheduler that is already running.
struct Options {
    std::string fake;
    std::string qel;
    int roundTrips = 500;
    int clients = 50;
    int requests = 100;
};

// Fills o from the arguments and returns false for an unknown option or one that comes last
// without its value. Fields set before the failure stay set, so o is of use only after true.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--fake" && hasValue) o.fake = argv[++i];
        else if (arg == "--qel" && hasValue) o.qel = argv[++i];
        else if (arg == "--round-trips" && hasValue) o.roundTrips = std::atoi(argv[++i]);
        else if (arg == "--clients" && hasValue) o.clients = std::atoi(argv[++i]);
        else if (arg == "--requests" && hasValue) o.requests = std::atoi(argv[++i]);
        else return false;
    }
    // atoi gives 0 for text without a number, so "--clients abc" is refused here. The later code
    // relies on counts above zero: it divides by them and reads the last sample.
    return o.roundTrips > 0 && o.clients > 0 && o.requests > 0 &&
           (o.fake.empty() || o.qel.empty());
}

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Returns how many requests went unanswered. Their times stay among the samples, so they count in
// the mean and the percentiles too.
int RoundTrips(int count) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(count));
    int unanswered = 0;
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        int32_t rc = QELQueryActiveTaskCount();
        times.push_back(Millis(Clock::now() - start));
        if (Unanswered(rc)) ++unanswered;
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    // Picks a sample by its truncated index in the sorted times, without interpolation: for 500
    // samples, 0.5 x 499 = 249.5 gives index 249, and 0.99 x 499 = 494.01 gives index 494.
    auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
    std::printf("round trip (%d requests): mean %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms;"
                " unanswered %d\n",
                count, sum / count, at(0.5), at(0.99), times.back(), unanswered);
    return unanswered;
}

// What one client process reports through its pipe.
struct ClientReport {
    int32_t answered;
    int32_t unanswered;
    double seconds;
};

// Forks the clients, holds them at one pipe until all exist, and collects their reports through
// another. Returns 0 only when every request was answered.
int Throughput(int clients, int requests) {
    EventData event;
    std::memset(&event, 0, sizeof event);
    std::strcpy(event.name, kBenchEvent);
    std::strcpy(event.description, "Benchmark signal event");
    event.typeLetter = EVENT_LETTER_SIGNAL;
    QELAddEvent(&event, 0);

    int go[2], reports[2];
    if (pipe2(go, O_CLOEXEC) != 0 || pipe2(reports, O_CLOEXEC) != 0) return 1;
    std::vector<pid_t> pids;
    for (int c = 0; c < clients; ++c) {
        pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            // The client must drop its own copy of the write end, or its read below would never
            // see the end of the pipe.
            close(go[1]);
            char start;
            // No byte is ever written: the read returns 0 once the last write end is closed, which
            // the parent does after the final fork.
            if (read(go[0], &start, 1) < 0) _exit(1);
            ClientReport report{0, 0, 0};
            auto begin = Clock::now();
            for (int n = 0; n < requests; ++n) {
                int32_t rc = QELSignalEvent(SIGNAL_EVENT, kBenchEvent, nullptr, 0);
                if (Unanswered(rc)) ++report.unanswered;
                else ++report.answered;
            }
            report.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            // A report is far smaller than the size up to which pipe writes are atomic, so reports
            // of different clients never mix.
            ssize_t written = write(reports[1], &report, sizeof report);
            // _exit leaves the copied stdio buffers unflushed, so output still buffered in the
            // parent is not printed again by each client.
            _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    // While the parent held this end open, the loop below would wait forever after the last
    // report.
    close(reports[1]);
    auto begin = Clock::now();
    close(go[1]);  // every client starts at once
    std::vector<ClientReport> got;
    ClientReport report;
    while (read(reports[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report))
        got.push_back(report);
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    close(reports[0]);
    // The exit statuses are not needed: a client that failed to report shows up in the lost count.
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);

    long answered = 0, unanswered = 0;
    double slowest = 1e9, sumRates = 0;
    for (const ClientReport& r : got) {
        answered += r.answered;
        unanswered += r.unanswered;
        double rate = r.seconds > 0 ? r.answered / r.seconds : 0;
        slowest = std::min(slowest, rate);
        sumRates += rate;
    }
    // Counts against what was asked for, not what was reported. If one of 50 clients sending 100
    // requests each ends without a report, all its 100 are lost, even those that were answered.
    long lost = static_cast<long>(clients) * requests - answered;
    std::printf("throughput (%d clients x %d signal requests): %ld answered in %.2f s, %.0f/s in"
                " all; per client mean %.1f/s, slowest %.1f/s; lost %ld\n",
                clients, requests, answered, seconds, answered / seconds,
                got.empty() ? 0.0 : sumRates / got.size(), got.empty() ? 0.0 : slowest, lost);
    return lost == 0 && unanswered == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: qel_api_bench [--fake PATH | --qel PATH] [--round-trips N]"
                     " [--clients N] [--requests N]\n");
        return 64;
    }
    qelbench::OwnScheduler server;
    if (!options.fake.empty() || !options.qel.empty()) {
        bool qel = !options.qel.empty();
        // Start runs only if Prepare succeeded; a failure of either ends in the same Stop.
        if (!server.Prepare(qelbench::BaseDirectory(), "api") ||
            !server.Start(qel ? options.qel : options.fake, qel, std::chrono::seconds(15))) {
            std::fprintf(stderr, "the scheduler did not start\n");
            server.Stop();
            return 1;
        }
    } else if (Unanswered(QELQueryActiveTaskCount())) {
        std::fprintf(stderr, "no scheduler answers; start one or pass --fake or --qel\n");
        return 1;
    }
    // One sum of unlike parts, a count of unanswered requests and a 0 or 1, so only its being zero
    // has a meaning.
    int failures = RoundTrips(options.roundTrips);
    failures += Throughput(options.clients, options.requests);
    server.Stop();
    return failures == 0 ? 0 : 1;
}
