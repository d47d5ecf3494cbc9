// Sessions: the tasks the scheduler starts. A session is a process made with vfork semantics
// and exec in the task's working directory, at the job queue's priority, with stdin from /dev/null and no
// descriptor of the scheduler but 0-2. Child (related) sessions are watched and report their
// end on the termination queue; independent ones run in a session of their own and are reaped
// without a notice. At shutdown the child sessions end with the scheduler. What a start runs
// is decided by the plan (session_plan.h); this layer makes, watches and reaps the processes.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_error.h"
#include "platform/session_plan.h"
#include "platform/termination_queue.h"

// Results of StartSession: 0 or ERROR_SMG_START_IN_BACKGROUND when the session runs, else an
// OS/2 error number of the file layer, negated (a log line shows -rc): -ERROR_FILE_NOT_FOUND
// (the program, dosbox or wine is not there), -ERROR_PATH_NOT_FOUND (the working directory is
// not there), -ERROR_ACCESS_DENIED (not permitted, or the scheduler is stopping),
// -ERROR_NOT_ENOUGH_MEMORY (no process, pipe or free session id), -ERROR_INVALID_PARAMETER
// (no program), -ERROR_INVALID_EXE_SIGNATURE, -ERROR_GEN_FAILURE (anything else). The start
// logic counts 0 and 457 as started and adds a hint about command files to 191.
inline constexpr int SESSION_STARTED = 0;
inline constexpr int ERROR_INVALID_EXE_SIGNATURE = 191;     // not a program the system can run
inline constexpr int ERROR_SMG_START_IN_BACKGROUND = 457;   // started, but not shown in a window

// Highest session id; ids count 1..32767 and wrap, as notices carry them in 16 signed bits.
inline constexpr int SESSION_ID_MAX = 32767;

struct SessionStartResult {
    int rc = -ERROR_GEN_FAILURE;
    int sessionId = 0;   // 1..32767 when started
    pid_t pid = 0;
    std::string errorText;  // what went wrong, for the log, when the start failed
    std::string note;       // worth a log line although the session started (its priority)
};

class SessionManager {
public:
    // Notices of ending child sessions go to queue, which must outlive this object.
    explicit SessionManager(TerminationQueue& queue);
    ~SessionManager();  // Shutdown() with the default grace
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Starts a session as data asks; any thread may call it, one start runs at a time (a call
    // waits for the one in progress). The result's rc is one of those listed above.
    SessionStartResult StartSession(const SessionStartData& data);

    // Ends every child session: SIGTERM to its process group, SIGKILL to those left after the
    // grace time. Independent sessions keep running (and never become zombies). No start is
    // accepted afterwards. Runs once; later calls return at once.
    void Shutdown(std::chrono::milliseconds grace = std::chrono::seconds(3));

    // Sessions started and not yet ended (child and independent).
    size_t RunningCount() const;

    // The id the next start tries first (ids in use are still skipped).
    void SetNextSessionIdForTesting(int id);

private:
    struct Session {
        pid_t pid = 0;           // 0 while the start is still running
        int pidfd = -1;          // -1: watched by polling waitid instead
        bool related = true;
        std::string statusFile;  // a terminal's session: where the task's own status lands
    };
    void WatchSessions();
    bool ReapIfEnded(int sessionId, Session& session);  // caller holds lock_
    int AllocateSessionId();                           // caller holds lock_
    void Wake();

    TerminationQueue& queue_;
    std::mutex startLock_;  // one start at a time; Shutdown waits for a start in progress
    std::unique_ptr<char[]> childStack_;  // the stack of the child being started, under startLock_
    mutable std::mutex lock_;
    std::condition_variable ended_;
    std::map<int, Session> sessions_;
    int nextId_ = 1;
    bool stopping_ = false;
    bool watcherStop_ = false;
    bool unwatched_ = false;  // no watcher thread: starts are refused
    int wakeFd_ = -1;
    int epollFd_ = -1;  // the wake descriptor and every session's pidfd
    std::thread watcher_;
};
