// A scheduler started by a benchmark for its run, as users run it: in a directory of its own
// (work/, its current directory with QEL.DAT, QEL.INI and QEL.LOG; run/, its QEL_RUNTIME_DIR;
// config/, its XDG_CONFIG_HOME), with its real clock and threads, headless. The benchmark
// reaches it through the library after Use(); several may run at once, one of them in use.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace qelbench {

// A transport failure: the request got no answer from a scheduler.
bool Unanswered(int32_t rc);

class OwnScheduler {
public:
    OwnScheduler() = default;
    OwnScheduler(const OwnScheduler&) = delete;
    OwnScheduler& operator=(const OwnScheduler&) = delete;
    ~OwnScheduler() { Stop(); }

    // Makes a fresh directory under base (named after tag) with work/, run/ and config/. The
    // caller may put files into work/ before Start.
    bool Prepare(const std::string& base, const std::string& tag);

    const std::string& root() const { return root_; }
    std::string File(const std::string& name) const { return work_ + "/" + name; }

    // Starts program in work/: the real qel (headless, NOSX) or another request server (the
    // tests' fake one), its output into work/server.out; true once a request is answered,
    // within ready.
    bool Start(const std::string& program, bool qel, std::chrono::seconds ready = std::chrono::seconds(30));

    pid_t pid() const { return pid_; }

    // Points this process's library calls at this scheduler (QEL_RUNTIME_DIR). Call it only
    // while no other thread sends requests.
    void Use() const;

    // Stops the scheduler (the stop request for qel, SIGTERM for another server; SIGKILL after
    // 30 s) and removes its directory unless directories are kept.
    void Stop();

    // Keep every directory after the run, to look at the logs (QEL_BENCH_KEEP set).
    static bool KeepDirectories();

    // Ends the benchmark when it is still running after bound: says so, kills every scheduler
    // it started (by process id) and exits with 1, so that a scheduler that stops answering
    // ends the run rather than holding it.
    static void EndRunAfter(std::chrono::seconds bound);

private:
    pid_t pid_ = -1;
    bool isQel_ = false;
    std::string root_, work_, run_, config_;
};

}  // namespace qelbench
