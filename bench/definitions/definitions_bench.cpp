// The requests that change definitions, served as the request server serves them (with the data
// file and the log written as qel writes them), at 0 defined tasks and at 100,000: an add and
// a delete of a task, a signal of a task, and a task/event link's add, signal and delete, each
// round on tasks at other depths of the list. Two processes hold the two engines, each in a
// directory of its own, and take turns round by round, so that a change in the machine's load
// shows in both alike; each figure is the median over the rounds. Target: an add and a delete
// at 100,000 tasks cost at most 1.2 times the same at 0. Prints the figures and the time the
// 100,000 adds took; exits 1 when a target is missed.
//
//   bench_definitions [--tasks N] [--rounds N] [--dir DIR]
//
// The files go to a temporary directory under DIR (default /tmp); on a tmpfs such as /dev/shm
// the syncs cost nothing and the figures show the requests' own work.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/log/log.h"
#include "engine/requests/request_server.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/api_records.h"
#include "include/qel_api.h"
#include "platform/file_io.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kQueue[] = "BENCHQ";
constexpr char kEvent[] = "BENCHE";
constexpr char kProbe[] = "PROBE";

struct Figures {
    std::vector<double> add, remove, signal, linkAdd, linkSignal, linkRemove;
};

template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

int32_t Serve(uint16_t code, const void* data, size_t size) {
    ApiRequest request;
    std::memset(&request, 0, sizeof request);
    request.requestCode = code;
    request.dataLength = static_cast<uint16_t>(size);
    std::memcpy(request.data.bytes, data, std::min(size, sizeof request.data));
    request.result = RC_PENDING;
    return ServeRequestBlock(request);
}

TaskData Task(std::string_view name) {
    TaskData task;
    std::memset(&task, 0, sizeof task);
    QELInitTaskData(&task);
    Put(task.name, name);
    Put(task.program, "/bin/true");
    Put(task.jobQueueName, kQueue);
    return task;
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

template <typename Data>
double Timed(uint16_t code, const Data& data, bool* failed) {
    const auto start = Clock::now();
    const int32_t rc = Serve(code, &data, sizeof data);
    const double us = Micros(Clock::now() - start);
    if (rc != 0) {
        std::fprintf(stderr, "request %u answered %d\n", static_cast<unsigned>(code), rc);
        *failed = true;
    }
    return us;
}

// A fresh engine in its own directory, its data file and log opened as qel opens them, with
// one job queue and one signal event.
bool StartEngine(const std::string& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ResetEngineState();
    gParms = 0;
    const std::string log = dir + "/QEL.LOG";
    const int fd = OpenLogFile(log.c_str(), true);
    if (fd < 0 || SwapLogFile(fd) >= 0) return false;
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    mode.writeThrough = true;
    gDataFile = OpenFile(dir + "/QEL.DAT", mode);
    if (gDataFile < 0 || WriteDataFileHeader() != 0) return false;
    JobQueueData queue;
    std::memset(&queue, 0, sizeof queue);
    QELInitJobQueueData(&queue);
    Put(queue.name, kQueue);
    queue.maxRunningTasks = 5;
    EventData event{};
    Put(event.name, kEvent);
    event.typeLetter = 'S';
    return Serve(REQ_ADD_JOB_QUEUE, &queue, sizeof queue) == 0 && Serve(REQ_ADD_EVENT, &event, sizeof event) == 0;
}

void StopEngine() {
    ResetEngineState();
    CloseFile(gDataFile);
    gDataFile = -1;
    (void)CloseLogFile();
}

std::string TaskName(int i) {
    char name[NAME_FIELD_SIZE];
    std::snprintf(name, sizeof name, "T%07d", i);
    return name;
}

// Round r of rounds over the defined tasks (all of them named by TaskName), on tasks at depths
// of the list of their own: delete one and add it again, signal another, link that one to the
// event, signal the link and delete the link. With none defined, the round's own task is added
// first and deleted last. Each request timed on its own.
bool MeasureRound(int defined, int r, int rounds, Figures& into) {
    bool failed = false;
    const int at = static_cast<int>(int64_t{r} * defined / rounds);
    const std::string victim = defined > 0 ? TaskName(at) : kProbe;
    // The signals and links go to a task the delete and add did not bring to the head.
    const std::string other = defined > 0 ? TaskName((at + defined / 2) % defined) : kProbe;
    TaskData name{};
    Put(name.name, victim);
    SignalData signal{};
    signal.kind = SIGNAL_TASK;
    Put(signal.firstName, other);
    SignalData linkSignal{};
    linkSignal.kind = SIGNAL_TASK_EVENT;
    Put(linkSignal.firstName, other);
    Put(linkSignal.secondName, kEvent);
    TaskEventLinkData link{};
    Put(link.taskName, other);
    Put(link.eventName, kEvent);
    if (defined > 0) into.remove.push_back(Timed(REQ_REMOVE_TASK, name, &failed));
    into.add.push_back(Timed(REQ_ADD_TASK, Task(victim), &failed));
    into.signal.push_back(Timed(REQ_SIGNAL, signal, &failed));
    into.linkAdd.push_back(Timed(REQ_ADD_TASK_EVENT_LINK, link, &failed));
    into.linkSignal.push_back(Timed(REQ_SIGNAL, linkSignal, &failed));
    into.linkRemove.push_back(Timed(REQ_REMOVE_TASK_EVENT_LINK, link, &failed));
    if (defined == 0) into.remove.push_back(Timed(REQ_REMOVE_TASK, name, &failed));
    return !failed;
}

// One byte through a pipe: the turn passes, or (0) a side gave up.
bool Pass(int fd, char token) { return write(fd, &token, 1) == 1; }
char Wait(int fd) {
    char token = 0;
    return read(fd, &token, 1) == 1 ? token : 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<double>* Columns(Figures& f, int i) {
    std::vector<double>* columns[] = {&f.add, &f.remove, &f.signal, &f.linkAdd, &f.linkSignal, &f.linkRemove};
    return columns[i];
}
constexpr int kColumns = 6;

// The side with the defined tasks: fills its engine, then serves its rounds in turn and sends
// its figures back. Its exit code says whether it got that far.
int ManySide(const std::string& dir, int tasks, int rounds, int in, int out) {
    Figures many;
    double fillSeconds = 0;
    bool ok = StartEngine(dir);
    if (ok) {
        bool failed = false;
        const auto start = Clock::now();
        for (int i = 0; i < tasks && !failed; ++i) (void)Timed(REQ_ADD_TASK, Task(TaskName(i)), &failed);
        fillSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        ok = !failed && gTaskCount == tasks;
    }
    if (!Pass(out, ok ? 'R' : 0)) ok = false;
    for (int r = 0; r < rounds && ok; ++r) {
        ok = Wait(in) == 'T' && MeasureRound(tasks, r, rounds, many);
        ok = Pass(out, ok ? 'T' : 0) && ok;
    }
    StopEngine();
    if (!ok) return 1;
    ok = WriteAll(out, &fillSeconds, sizeof fillSeconds);
    for (int i = 0; i < kColumns && ok; ++i) {
        const std::vector<double>& column = *Columns(many, i);
        const uint64_t n = column.size();
        ok = WriteAll(out, &n, sizeof n) && WriteAll(out, column.data(), n * sizeof(double));
    }
    return ok ? 0 : 1;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int tasks = 100000;
    int rounds = 300;
    std::string dir = "/tmp";
    bool usage = false;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) usage = true;
        else if (std::strcmp(argv[i], "--tasks") == 0) tasks = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
        else usage = true;
    }
    if (usage || tasks < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_definitions [--tasks N] [--rounds N] [--dir DIR]\n");
        return 2;
    }
    std::string pattern = dir + "/qel-definitions-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    const std::string root = pattern;

    int toMany[2], fromMany[2];
    if (pipe(toMany) != 0 || pipe(fromMany) != 0) return 2;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        close(toMany[1]);
        close(fromMany[0]);
        _exit(ManySide(root + "/many", tasks, rounds, toMany[0], fromMany[1]));
    }
    close(toMany[0]);
    close(fromMany[1]);

    Figures none, many;
    double fillSeconds = 0;
    bool ok = StartEngine(root + "/none") && Wait(fromMany[0]) == 'R';
    for (int r = 0; r < rounds && ok; ++r) {
        ok = MeasureRound(0, r, rounds, none) && Pass(toMany[1], 'T') && Wait(fromMany[0]) == 'T';
    }
    StopEngine();
    ok = ok && ReadAll(fromMany[0], &fillSeconds, sizeof fillSeconds);
    for (int i = 0; i < kColumns && ok; ++i) {
        uint64_t n = 0;
        ok = ReadAll(fromMany[0], &n, sizeof n) && n <= static_cast<uint64_t>(rounds);
        if (!ok) break;
        Columns(many, i)->resize(n);
        ok = ReadAll(fromMany[0], Columns(many, i)->data(), n * sizeof(double));
    }
    close(toMany[1]);
    close(fromMany[0]);
    int status = 0;
    ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    std::filesystem::remove_all(root);
    if (!ok) {
        std::printf("definitions: a request failed; no figures\n");
        return 1;
    }

    struct Row {
        const char* what;
        const std::vector<double>* at0;
        const std::vector<double>* atN;
        bool target;
    };
    const Row rows[] = {
        {"add task", &none.add, &many.add, true},
        {"delete task", &none.remove, &many.remove, true},
        {"signal task", &none.signal, &many.signal, false},
        {"add link", &none.linkAdd, &many.linkAdd, false},
        {"signal link", &none.linkSignal, &many.linkSignal, false},
        {"delete link", &none.linkRemove, &many.linkRemove, false},
    };
    std::printf("Definition requests at 0 and %d tasks (median of %d rounds each, microseconds)\n", tasks, rounds);
    bool met = true;
    for (const Row& row : rows) {
        const double a = Median(*row.at0), b = Median(*row.atN);
        const double ratio = a > 0 ? b / a : 0;
        const bool missed = row.target && ratio > 1.2;
        met = met && !missed;
        std::printf("  %-12s %9.1f at 0 %9.1f at %d  ratio %5.2f%s\n", row.what, a, b, tasks, ratio,
                    row.target ? (missed ? "  (target at most 1.2: MISSED)" : "  (target at most 1.2)") : "");
    }
    std::printf("  %d adds took %.1f s (%.1f us each)\n", tasks, fillSeconds, fillSeconds * 1e6 / tasks);
    return met ? 0 : 1;
}
