// The real scheduler measured end to end, each figure beside its anchor in the same run: qel
// runs headless as users run it, each in a directory of its own under /var/tmp (its log on a
// real file on disk), with its real clock and threads, reached through the library.
//
//   starts  500 sessions of one tick (a clock interval of 0:30, four ticks): from the tick's
//           instant to the 500th program's own time stamp, against a posix_spawn loop of the
//           same 500 programs run between the ticks; and the slowest answer to a trivial
//           request (QELQueryActiveTaskCount, sent back to back) during those ticks.
//   delay   tasks due at a tick instant (ten on each of three ticks): how long after the
//           instant each one starts, by its own stamp, against cron's median.
//   idle    an idle qel of the default settings over 60 s, after its start has settled:
//           wake-ups summed over all its threads and the CPU it used, with 0 tasks and with
//           100,000 (written into QEL.DAT beforehand), both measured at the same time.
//   defs    adds and deletes of tasks at 100,000 tasks against the same at 0, one request to
//           each scheduler in turn.
//   event   the delete of an event with 10,000 links, against one without links.
//
// Each task program is a small program of the benchmark that appends its own CLOCK_REALTIME
// stamp to a file. A task due at a tick instant has its earliest and latest time one second
// before the instant, inside that tick's check window and outside the next one's.
//
//   bench_scheduler [--qel PATH] [--stamp PATH] [--only starts|delay|idle|defs|event]
//
// QEL_BENCH_DIR chooses the directory (default /var/tmp); QEL_BENCH_KEEP keeps the schedulers'
// directories. Prints each figure against its target; exits 1 when one is missed.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/data_image.h"
#include "bench/common/figures.h"
#include "bench/common/own_scheduler.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"
#include "include/run_calendar.h"
#include "platform/profile.h"

extern char** environ;

namespace {

using namespace qelbench;
using Clock = std::chrono::steady_clock;

constexpr int kStartTasks = 500;
constexpr int kStartRounds = 4;
constexpr int kDelayTasks = 10;
constexpr int kDelayRounds = 3;
constexpr int kTickQueues = 6;                  // of 99 running tasks each: room for the 500 at once
constexpr double kTickInterval = 30;            // CLOCK CHECK 0 (0:30)
constexpr double kRoundBound = 45;              // a tick that is due comes within it, even unaligned
constexpr int kManyTasks = 100000;
constexpr int kLinkedEvents = 5;
constexpr int kEventLinks = 10000;
constexpr double kIdleSeconds = 60;
constexpr int kDefinitionOps = 300;
constexpr size_t kStampLine = 21;               // "SSSSSSSSSS.NNNNNNNNN\n"

// The anchors that cannot be measured here (no cron runs on this machine).
constexpr double kCronStartDelay = 1.78;        // seconds after the minute, median
constexpr double kCronIdleWakeups = 2;
constexpr double kCronIdleCpuMs = 0.3;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------------------------------------
// Stamps

std::vector<double> ReadStamps(const std::string& path) {
    std::vector<double> stamps;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) stamps.push_back(std::strtod(line.c_str(), nullptr));
    }
    std::sort(stamps.begin(), stamps.end());
    return stamps;
}

size_t StampCount(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) / kStampLine : 0;
}

// Waits until path holds count stamps or the wall clock passes until: true when it does.
bool WaitForStamps(const std::string& path, size_t count, double until) {
    while (StampCount(path) < count) {
        if (WallSeconds() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A posix_spawn loop of count stamp programs, then their reaping: from its start to the last
// program's own stamp, in seconds (NaN when a stamp is missing).
double SpawnLoop(const std::string& stamp, const std::string& path, int count) {
    unlink(path.c_str());
    std::vector<pid_t> pids;
    pids.reserve(static_cast<size_t>(count));
    char* argv[] = {const_cast<char*>(stamp.c_str()), const_cast<char*>(path.c_str()), nullptr};
    const double start = WallSeconds();
    for (int i = 0; i < count; ++i) {
        pid_t pid = -1;
        if (posix_spawn(&pid, stamp.c_str(), nullptr, nullptr, argv, environ) == 0) pids.push_back(pid);
    }
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    const std::vector<double> stamps = ReadStamps(path);
    if (stamps.size() != static_cast<size_t>(count)) return NAN;
    return stamps.back() - start;
}

// ---------------------------------------------------------------------------------------------
// The tick scheduler: tasks due at a tick instant

// The local time of day of a wall-clock second, as the scheduler's time texts write it.
std::string TimeText(double wall) {
    const auto seconds = static_cast<time_t>(std::floor(wall));
    tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The first wall-clock instant at or after wall that is a multiple of the interval counted
// from local midnight.
double NextTickInstant(double wall) {
    const auto seconds = static_cast<time_t>(std::ceil(wall));
    tm local{};
    localtime_r(&seconds, &local);
    const long sinceMidnight = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    const auto interval = static_cast<long>(kTickInterval);
    const long wait = (interval - sinceMidnight % interval) % interval;
    return static_cast<double>(seconds + wait);
}

int32_t AddTask(const std::string& name, const std::string& program, const std::string& parameters,
                const std::string& queue, const std::string& time) {
    TaskData task;
    QELInitTaskData(&task);
    std::snprintf(task.name, sizeof task.name, "%s", name.c_str());
    std::snprintf(task.description, sizeof task.description, "%s", "benchmark task");
    std::snprintf(task.program, sizeof task.program, "%s", program.c_str());
    std::snprintf(task.parameters, sizeof task.parameters, "%s", parameters.c_str());
    std::snprintf(task.jobQueueName, sizeof task.jobQueueName, "%s", queue.c_str());
    std::snprintf(task.earliestTime, sizeof task.earliestTime, "%s", time.c_str());
    std::snprintf(task.latestTime, sizeof task.latestTime, "%s", time.c_str());
    task.background = 1;
    return QELAddTask(&task, 0);
}

int32_t AddJobQueue(const std::string& name) {
    JobQueueData queue;
    QELInitJobQueueData(&queue);
    std::snprintf(queue.name, sizeof queue.name, "%s", name.c_str());
    std::snprintf(queue.description, sizeof queue.description, "%s", "benchmark queue");
    queue.maxRunningTasks = 99;
    return QELAddJobQueue(&queue, 0);
}

// One answer to a trivial request: when it was sent (wall clock) and how long it took.
struct Probe {
    double sent;
    double seconds;
};

// Sends QELQueryActiveTaskCount back to back (1 ms apart) until stop is set.
void ProbeLoop(const std::atomic<bool>& stop, std::vector<Probe>& probes) {
    while (!stop) {
        const double sent = WallSeconds();
        const auto start = Clock::now();
        (void)QELQueryActiveTaskCount();
        probes.push_back({sent, Seconds(Clock::now() - start)});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// One tick with tasks due at its instant: the stamps of its programs (seconds after the
// instant, in order) and, when probed, the slowest answer to a trivial request sent while it
// ran (from the instant to the last program's stamp).
struct TickRound {
    bool complete = false;
    double instant = 0;
    std::vector<double> starts;
    double slowestAnswer = NAN;
    double slowestSent = NAN;    // when the slowest was sent, after the instant
    size_t answers = 0;
};

class TickScheduler {
public:
    bool Start(const std::string& qel, const std::string& stamp) {
        stamp_ = stamp;
        if (!scheduler_.Prepare(BaseDirectory(), "tick")) return false;
        Profile profile;
        const uint32_t clockCheck = 0;   // 0:30
        if (profile.Open(scheduler_.File("QEL.INI")) != 0 || profile.WriteString("QEL", "VERSION", "03.01") != 0 ||
            profile.WriteData("QEL", "CLOCK CHECK", &clockCheck, sizeof clockCheck) != 0)
            return false;
        if (!scheduler_.Start(qel, true)) return false;
        const auto start = Clock::now();
        for (int q = 1; q <= kTickQueues; ++q) {
            if (AddJobQueue("BQ" + std::to_string(q)) != 0) return false;
        }
        secondsPerAdd_ = Seconds(Clock::now() - start) / kTickQueues;
        return true;
    }

    // Defines count tasks due at the next tick instant that leaves time for their definition,
    // and waits for their programs' stamps.
    TickRound Run(const std::string& tag, int count, bool probe) {
        scheduler_.Use();
        TickRound round;
        const std::string stamps = scheduler_.File("stamps-" + tag);
        const double definitions = secondsPerAdd_ * count * 3 + 1.5;
        round.instant = NextTickInstant(WallSeconds() + definitions);
        const std::string due = TimeText(round.instant - 1);
        const auto start = Clock::now();
        bool defined = true;
        for (int i = 0; i < count; ++i) {
            const int32_t rc = AddTask(tag + std::to_string(i), stamp_, stamps,
                                       "BQ" + std::to_string(i % kTickQueues + 1), due);
            if (rc != 0) {
                std::fprintf(stderr, "task %s%d not added: %d\n", tag.c_str(), i, rc);
                defined = false;
            }
        }
        secondsPerAdd_ = Seconds(Clock::now() - start) / count;
        if (WallSeconds() > round.instant - 1) {
            std::fprintf(stderr, "the tasks of %s took %.1f s to define, past their tick\n", tag.c_str(),
                         secondsPerAdd_ * count);
            defined = false;
        }
        std::atomic<bool> stop{false};
        std::vector<Probe> probes;
        std::thread prober;
        if (probe) {
            SleepUntilWall(round.instant - 0.3);
            prober = std::thread(ProbeLoop, std::cref(stop), std::ref(probes));
        }
        const bool all = WaitForStamps(stamps, static_cast<size_t>(count), round.instant + kRoundBound);
        stop = true;
        if (prober.joinable()) prober.join();
        for (double stamp : ReadStamps(stamps)) round.starts.push_back(stamp - round.instant);
        round.complete = defined && all && round.starts.size() == static_cast<size_t>(count);
        if (probe && !round.starts.empty()) {
            const double last = round.instant + round.starts.back();
            double slowest = 0;
            for (const Probe& p : probes) {
                if (p.sent <= last && p.sent + p.seconds >= round.instant) {
                    if (p.seconds >= slowest) round.slowestSent = p.sent - round.instant;
                    slowest = std::max(slowest, p.seconds);
                    ++round.answers;
                }
            }
            if (round.answers > 0) round.slowestAnswer = slowest;
        }
        WaitUntilIdle();
        return round;
    }

    // The anchor of a 500-start tick, run between the ticks.
    double SpawnAnchor(int count) { return SpawnLoop(stamp_, scheduler_.File("stamps-spawn"), count); }

    void Stop() { scheduler_.Stop(); }

private:
    // Waits (at most 30 s) until no task of the scheduler runs.
    void WaitUntilIdle() {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (QELQueryActiveTaskCount() != 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    OwnScheduler scheduler_;
    std::string stamp_;
    double secondsPerAdd_ = 0.01;
};

// ---------------------------------------------------------------------------------------------
// Idle: wake-ups and CPU over every thread

struct ThreadSample {
    std::string name;
    long long switches = 0;      // voluntary + nonvoluntary context switches
    long long cpuNanos = 0;      // time on a CPU (schedstat)
};

struct ProcessSample {
    std::map<pid_t, ThreadSample> threads;
    long long statTicks = 0;     // utime + stime of /proc/PID/stat, in clock ticks
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long long StatusField(const std::string& status, const char* field) {
    const size_t at = status.find(field);
    return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + std::strlen(field));
}

ProcessSample SampleProcess(pid_t pid) {
    ProcessSample sample;
    const std::string base = "/proc/" + std::to_string(pid);
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const std::string dir = base + "/task/" + entry->d_name;
            ThreadSample thread;
            thread.name = ReadWhole(dir + "/comm");
            if (!thread.name.empty() && thread.name.back() == '\n') thread.name.pop_back();
            const std::string status = ReadWhole(dir + "/status");
            thread.switches = StatusField(status, "\nvoluntary_ctxt_switches:") +
                              StatusField(status, "\nnonvoluntary_ctxt_switches:");
            thread.cpuNanos = std::atoll(ReadWhole(dir + "/schedstat").c_str());
            sample.threads[static_cast<pid_t>(std::atol(entry->d_name))] = thread;
        }
        closedir(tasks);
    }
    // Fields 14 and 15 of stat, counted after the command's closing parenthesis.
    const std::string stat = ReadWhole(base + "/stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        for (int n = 3; n <= 15 && fields >> field; ++n) {
            if (n >= 14) sample.statTicks += std::atoll(field.c_str());
        }
    }
    return sample;
}

long long TotalSwitches(const ProcessSample& s) {
    long long total = 0;
    for (const auto& [tid, thread] : s.threads) total += thread.switches;
    return total;
}

struct IdleFigure {
    bool measured = false;
    long long wakeups = 0;
    double cpuMs = 0;            // schedstat, nanosecond resolution
    double statCpuMs = 0;        // utime + stime, clock-tick resolution
    std::string threads;         // the threads that woke, with their wake-ups and CPU
};

// Waits until the process has not woken for one second (at most 15 s, after 2 s).
void WaitUntilSettled(pid_t pid) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long long before = TotalSwitches(SampleProcess(pid));
    for (int i = 0; i < 13; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long now = TotalSwitches(SampleProcess(pid));
        if (now == before) return;
        before = now;
    }
}

IdleFigure Difference(const ProcessSample& before, const ProcessSample& after) {
    IdleFigure figure;
    figure.measured = !after.threads.empty();
    long long cpu = 0;
    int order = 0;   // threads by id: in the order they were started
    for (const auto& [tid, thread] : after.threads) {
        ++order;
        const auto was = before.threads.find(tid);
        const long long switches = thread.switches - (was == before.threads.end() ? 0 : was->second.switches);
        const long long nanos = thread.cpuNanos - (was == before.threads.end() ? 0 : was->second.cpuNanos);
        figure.wakeups += switches;
        cpu += nanos;
        if (switches > 0) {
            figure.threads += Format("%s%s#%d %lld/%.2f ms", figure.threads.empty() ? "" : ", ", thread.name.c_str(),
                                     order, switches, static_cast<double>(nanos) / 1e6);
        }
    }
    figure.cpuMs = static_cast<double>(cpu) / 1e6;
    figure.statCpuMs = static_cast<double>(after.statTicks - before.statTicks) * 1000.0 /
                       static_cast<double>(sysconf(_SC_CLK_TCK));
    return figure;
}

// Both idle schedulers over the same 60 s, each after its start has settled.
void MeasureIdle(pid_t none, pid_t many, IdleFigure* noneFigure, IdleFigure* manyFigure) {
    WaitUntilSettled(none);
    WaitUntilSettled(many);
    const ProcessSample noneBefore = SampleProcess(none), manyBefore = SampleProcess(many);
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const ProcessSample noneAfter = SampleProcess(none), manyAfter = SampleProcess(many);
    *noneFigure = Difference(noneBefore, noneAfter);
    *manyFigure = Difference(manyBefore, manyAfter);
}

// ---------------------------------------------------------------------------------------------
// The data file of 100,000 tasks

// A second of the day between 6 and 18 hours from now: a time window that no tick of this
// run reaches.
TimeOfDay FarTime(int i) {
    const auto now = static_cast<time_t>(WallSeconds());
    tm local{};
    localtime_r(&now, &local);
    const long second = (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec + 6 * 3600L +
                         (i * 7L) % (12 * 3600L)) % 86400L;
    return {static_cast<int32_t>(second / 3600), static_cast<int32_t>(second / 60 % 60),
            static_cast<int32_t>(second % 60)};
}

// One job queue BENCHQ; 100,000 daily tasks of one-second windows far from now; the signal
// events EVL1..EVL5, each linked to the first 10,000 tasks, and EVN1..EVN5 without links.
DataImage ManyTasksImage() {
    DataImage image;
    image.Put(RECORD_JOB_QUEUE, BenchJobQueue(1, "BENCHQ"));
    for (int e = 1; e <= 2 * kLinkedEvents; ++e) {
        const bool linked = e <= kLinkedEvents;
        image.Put(RECORD_EVENT,
                  BenchSignalEvent(e, (linked ? "EVL" : "EVN") + std::to_string(linked ? e : e - kLinkedEvents)));
    }
    for (int i = 1; i <= kManyTasks; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%06d", i);
        TaskRecord task = BenchTask(i, name, "/bin/true");
        task.rules.earliestTime = task.rules.latestTime = FarTime(i);
        image.Put(RECORD_TASK, task);
    }
    for (int e = 1; e <= kLinkedEvents; ++e) {
        for (int t = 1; t <= kEventLinks; ++t) {
            image.Put(RECORD_LINK, BenchLink(t, e));
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// Definitions at 0 and at 100,000 tasks

struct DefinitionFigures {
    std::vector<double> addNone, addMany, deleteNone, deleteMany;
    int failures = 0;
};

DefinitionFigures MeasureDefinitions(OwnScheduler& none, OwnScheduler& many) {
    DefinitionFigures f;
    none.Use();
    if (AddJobQueue("BENCHQ") != 0) ++f.failures;
    const TimeOfDay far = FarTime(0);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", far.hours, far.minutes, far.seconds);
    // One request to the scheduler, timed into the figures of its kind.
    const auto timed = [&](OwnScheduler& s, bool add, int i) {
        char name[16];
        std::snprintf(name, sizeof name, "AD%05d", i);
        // A delete at 100,000 tasks finds a task of the file, anywhere in the list (one without
        // links); at 0, the task just added.
        char old[16];
        std::snprintf(old, sizeof old, "T%06d", kEventLinks + 1 + (i * 299) % (kManyTasks - kEventLinks));
        s.Use();
        const auto start = Clock::now();
        const int32_t rc = add ? AddTask(name, "/bin/true", "", "BENCHQ", time)
                               : QELRemoveTask(&s == &many ? old : name, 0);
        const double took = Seconds(Clock::now() - start);
        (add ? (&s == &many ? f.addMany : f.addNone) : (&s == &many ? f.deleteMany : f.deleteNone)).push_back(took);
        if (rc != 0) ++f.failures;
    };
    for (const bool add : {true, false}) {
        for (int i = 0; i < kDefinitionOps; ++i) {
            // One request to each scheduler in turn, the first of the two alternating.
            timed(i % 2 == 0 ? none : many, add, i);
            timed(i % 2 == 0 ? many : none, add, i);
        }
    }
    return f;
}

// ---------------------------------------------------------------------------------------------
// Event delete

struct EventFigures {
    std::vector<double> linked, unlinked;
    int failures = 0;
};

EventFigures MeasureEventDeletes(OwnScheduler& many) {
    EventFigures f;
    many.Use();
    for (int e = 1; e <= kLinkedEvents; ++e) {
        for (const char* kind : {"EVN", "EVL"}) {
            std::string name = kind + std::to_string(e);
            const auto start = Clock::now();
            const int32_t rc = QELRemoveEvent(name.data(), 0);
            (std::strcmp(kind, "EVL") == 0 ? f.linked : f.unlinked).push_back(Seconds(Clock::now() - start));
            if (rc != 0) {
                std::fprintf(stderr, "event %s not deleted: %d\n", name.c_str(), rc);
                ++f.failures;
            }
        }
    }
    return f;
}

// ---------------------------------------------------------------------------------------------

struct Options {
    std::string qel = QEL_BENCH_QEL;
    std::string stamp = QEL_BENCH_STAMP;
    std::set<std::string> parts;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    const std::set<std::string> known = {"starts", "delay", "idle", "defs", "event"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--qel" && hasValue) o.qel = argv[++i];
        else if (arg == "--stamp" && hasValue) o.stamp = argv[++i];
        else if (arg == "--only" && hasValue && known.count(argv[i + 1]) != 0) o.parts.insert(argv[++i]);
        else return false;
    }
    if (o.parts.empty()) o.parts = known;
    return true;
}

std::string FileSystemOf(const std::string& path) {
    // The mount that holds path: the longest mount point that begins it.
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, type, best = "?", bestPoint;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        if (!(fields >> device >> point >> type)) continue;
        if (path.rfind(point, 0) == 0 && point.size() >= bestPoint.size()) {
            bestPoint = point;
            best = type + " on " + device;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_scheduler [--qel PATH] [--stamp PATH] [--only starts|delay|idle|defs|event]...\n");
        return 64;
    }
    OwnScheduler::EndRunAfter(std::chrono::minutes(20));
    const auto wants = [&](const char* part) { return options.parts.count(part) != 0; };
    const std::string base = BaseDirectory();
    std::printf("the real qel, headless, each in a directory of its own under %s (%s), its log there\n",
                base.c_str(), FileSystemOf(base).c_str());
    std::fflush(stdout);
    Targets targets;

    // The idle schedulers start first, so that they have settled while the ticks run.
    OwnScheduler none, many;
    const bool needNone = wants("idle") || wants("defs");
    const bool needMany = wants("idle") || wants("defs") || wants("event");
    if (needNone && (!none.Prepare(base, "none") || !none.Start(options.qel, true))) {
        std::fprintf(stderr, "the scheduler without tasks did not start\n");
        return 1;
    }
    if (needMany) {
        const auto start = Clock::now();
        if (!many.Prepare(base, "many") || !ManyTasksImage().WriteTo(many.File("QEL.DAT")) ||
            !many.Start(options.qel, true, std::chrono::seconds(120))) {
            std::fprintf(stderr, "the scheduler with %d tasks did not start\n", kManyTasks);
            return 1;
        }
        std::fprintf(stderr, "the scheduler with %d tasks answers after %.1f s\n", kManyTasks,
                     Seconds(Clock::now() - start));
    }
    IdleFigure idleNone, idleMany;
    std::thread idle;
    if (wants("idle")) idle = std::thread(MeasureIdle, none.pid(), many.pid(), &idleNone, &idleMany);

    if (wants("starts") || wants("delay")) {
        TickScheduler ticks;
        if (!ticks.Start(options.qel, options.stamp)) {
            std::fprintf(stderr, "the scheduler of the ticks did not start\n");
            targets.Line(false, "the ticks were not measured");
        } else {
            std::vector<double> tickFigures, firstStarts, spawnFigures, ratios, slowestAnswers, delays;
            size_t answers = 0;
            int incomplete = 0;
            const int delayRounds = wants("delay") ? kDelayRounds : 0;
            const int startRounds = wants("starts") ? kStartRounds : 0;
            // Delay ticks and start ticks take turns; the spawn loops run between the ticks.
            for (int d = 0, s = 0; d < delayRounds || s < startRounds;) {
                if (d < delayRounds && (d <= s || s == startRounds)) {
                    const TickRound r = ticks.Run("D" + std::to_string(d) + "N", kDelayTasks, false);
                    std::fprintf(stderr, "delay tick %d: %zu starts, first %+.3f s, last %+.3f s\n", d + 1,
                                 r.starts.size(), r.starts.empty() ? NAN : r.starts.front(),
                                 r.starts.empty() ? NAN : r.starts.back());
                    for (double start : r.starts) delays.push_back(start);
                    for (size_t missing = r.starts.size(); missing < kDelayTasks; ++missing) delays.push_back(INFINITY);
                    if (!r.complete) ++incomplete;
                    ++d;
                } else {
                    const TickRound r = ticks.Run("S" + std::to_string(s) + "N", kStartTasks, true);
                    const double spawn = ticks.SpawnAnchor(kStartTasks);
                    const double last = r.complete ? r.starts.back() : INFINITY;
                    std::fprintf(stderr,
                                 "start tick %d: %zu starts, first %+.3f s, 500th %+.3f s; posix_spawn loop %.3f s;"
                                 " slowest answer %.1f ms (sent at %+.3f s) of %zu\n",
                                 s + 1, r.starts.size(), r.starts.empty() ? NAN : r.starts.front(), last, spawn,
                                 r.slowestAnswer * 1e3, r.slowestSent, r.answers);
                    tickFigures.push_back(last);
                    firstStarts.push_back(r.starts.empty() ? INFINITY : r.starts.front());
                    spawnFigures.push_back(spawn);
                    ratios.push_back(last / spawn);
                    slowestAnswers.push_back(std::isnan(r.slowestAnswer) ? INFINITY : r.slowestAnswer);
                    answers += r.answers;
                    if (!r.complete) ++incomplete;
                    ++s;
                }
            }
            ticks.Stop();
            if (startRounds > 0) {
                // The ratio of each tick to the spawn loop right after it, so that both meet the
                // same load of the machine.
                const double ratio = Median(ratios);
                targets.Line(ratio <= 2.0,
                             Format("500-start tick: %.1f ms from the tick instant to the 500th program's stamp "
                                    "(first at %.1f ms), a posix_spawn loop of 500: %.1f ms; ratio %.2f (target at "
                                    "most 2; medians of %d ticks, the ratio of each tick to the loop after it)",
                                    Median(tickFigures) * 1e3, Median(firstStarts) * 1e3, Median(spawnFigures) * 1e3,
                                    ratio, startRounds));
                const double slowest = Median(slowestAnswers);
                targets.Line(slowest <= 0.020,
                             Format("slowest answer to QELQueryActiveTaskCount during a 500-start tick: %.1f ms "
                                    "(median of %d ticks, largest %.1f ms; %zu answers; target at most 20 ms)",
                                    slowest * 1e3, startRounds, Largest(slowestAnswers) * 1e3, answers));
            }
            if (delayRounds > 0) {
                const double p99 = NearestRank(delays, 0.99);
                targets.Line(p99 <= 0.100,
                             Format("start after a tick instant: p99 %.1f ms over %zu starts (median %.1f ms, "
                                    "largest %.1f ms; target at most 100 ms); cron's median: %.0f ms",
                                    p99 * 1e3, delays.size(), Median(delays) * 1e3, Largest(delays) * 1e3,
                                    kCronStartDelay * 1e3));
            }
            if (incomplete > 0) Targets::Note(Format("%d ticks did not start every task in time", incomplete));
        }
    }

    if (idle.joinable()) idle.join();
    if (wants("idle")) {
        for (const auto& [figure, count] : {std::pair{&idleNone, 0}, std::pair{&idleMany, kManyTasks}}) {
            targets.Line(figure->measured && figure->wakeups <= 10 && figure->cpuMs <= 3.0,
                         Format("idle 60 s, %d tasks: %lld wake-ups, %.2f ms of CPU (utime+stime %.0f ms); targets "
                                "at most 10 and 3 ms; cron idle: %.0f and %.1f ms",
                                count, figure->wakeups, figure->cpuMs, figure->statCpuMs, kCronIdleWakeups,
                                kCronIdleCpuMs));
            if (!figure->threads.empty()) Targets::Note("threads that woke (#n: the n-th thread; wake-ups/CPU): " + figure->threads);
        }
    }

    if (wants("defs")) {
        const DefinitionFigures f = MeasureDefinitions(none, many);
        const double addNone = Median(f.addNone), addMany = Median(f.addMany);
        const double delNone = Median(f.deleteNone), delMany = Median(f.deleteMany);
        targets.Line(f.failures == 0 && addMany / addNone <= 1.2,
                     Format("add at %d tasks: %.3f ms against %.3f ms at 0; ratio %.2f (target at most 1.2; medians "
                            "of %d each)",
                            kManyTasks, addMany * 1e3, addNone * 1e3, addMany / addNone, kDefinitionOps));
        targets.Line(f.failures == 0 && delMany / delNone <= 1.2,
                     Format("delete at %d tasks: %.3f ms against %.3f ms at 0; ratio %.2f (target at most 1.2; "
                            "medians of %d each)",
                            kManyTasks, delMany * 1e3, delNone * 1e3, delMany / delNone, kDefinitionOps));
        if (f.failures > 0) Targets::Note(Format("%d add or delete requests failed", f.failures));
    }

    if (wants("event")) {
        const EventFigures f = MeasureEventDeletes(many);
        const double linked = Median(f.linked);
        targets.Line(f.failures == 0 && linked <= 0.3,
                     Format("delete of an event with %d links: %.3f s (median of %d; largest %.3f s; target at most "
                            "0.3 s); an event without links: %.2f ms",
                            kEventLinks, linked, kLinkedEvents, Largest(f.linked), Median(f.unlinked) * 1e3));
    }
    none.Stop();
    many.Stop();
    return targets.allMet() ? 0 : 1;
}
