// Session start: turns one waiting task into a running session. The start table chooses the
// program and its inputs by session type and the command-file option; the session runs in the
// task's working directory at its job queue's priority (both applied in the child, so the
// scheduler's own directory and priority never change). A start has three steps: under the
// engine lock the entry leaves its queue and its running record (an ActiveTaskRecord in
// gStartingTaskList) takes its slots; the process starts without the engine lock, so requests
// are served meanwhile; under the lock again the record moves to gActiveTaskList, or gives its
// slots back when the start failed. Starts are made under \SEM32\QEL\MTX\TERM\Q, so the
// termination thread (which handles each notice under it) always finds the record of a
// session that ended at once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "include/record_nodes.h"
#include "platform/session.h"

class TerminationQueue;

// The session layer of the running scheduler, or nullptr while there is none (a start then
// fails as one that is not permitted).
extern SessionManager* gSessionManager;

// Makes the session layer over the termination queue (the start, after the queues exist), and
// ends the child sessions and the layer (the close steps). Both run once.
void CreateSessionManager(TerminationQueue& queue);
void DestroySessionManager();

// The hint added to the box of a start that failed with ERROR_INVALID_EXE_SIGNATURE.
extern const char* const kCommandFileHint;

// The start data of a waiting task, as the start table gives it: program and inputs by session
// letter and TASK_CMD_FILE ('-' with the option becomes 'W'), related unless
// TASK_INDEPENDENT_SESSION, background by TASK_BACKGROUND, minimised or maximised by the window
// byte, the working directory, and the job queue's priority class and delta (queue may be
// null: no priority change).
SessionStartData BuildSessionStartData(const QueuedTaskRecord& entry, const JobQueueNode* queue);

// What the start of a delete-when-run task leaves to be sent once the engine lock is released:
// the running record (active is nullptr when there is nothing to send), its session id, the
// names of the job termination events that watch the task, and the task's name.
struct DeleteWhenRunRequests {
    ActiveTaskRecord* active = nullptr;
    int32_t sessionId = 0;
    std::string taskName;
    std::vector<std::string> eventNames;
};

// A waiting task on its way to a running session, between TakeForStart and LaunchAndLink.
struct SessionLaunch {
    ActiveTaskRecord* active = nullptr;  // in gStartingTaskList; nullptr: nothing to start
    SessionStartData data;
    std::string taskName;
};

// Takes one waiting task for its start: expands its parameters, takes the entry out of holder's
// waiting list (holder may be null when the entry is in no list) and frees it, and makes its
// running record, which raises the running counts of its job queue and its task, so that the
// limits count the start in progress. Under the engine lock.
void TakeForStart(QueuedTaskNode* entry, JobQueueNode* holder, SessionLaunch& launch);

// Starts the session of a taken task and, under the engine lock, links its running record and
// counts and logs it, or gives its slots back and reports the failed start. A recurring task's
// reset-on-run links are cleared; for a delete-when-run task the requests to send are stored
// in *removal. A task or job queue removed meanwhile is no longer referred to. Under
// gTermQueueMutex, never under the engine lock.
void LaunchAndLink(SessionLaunch& launch, DeleteWhenRunRequests* removal);

// Both steps for one waiting task, under gTermQueueMutex. Never under the engine lock.
void StartQueuedTask(QueuedTaskNode* entry, JobQueueNode* holder, DeleteWhenRunRequests* removal);

// Called (without the engine lock) just before each session's process starts; for tests that
// act while a start is in progress. An empty function removes the hook.
void SetLaunchHookForTesting(std::function<void(const SessionLaunch&)> hook);

// Sends REQ_REMOVE_EVENT for every event name and then REQ_REMOVE_TASK through the input queue,
// each waiting (boundedly) for its answer; when the task's removal is answered 0 the running
// record, if still listed, no longer refers to it. Never under the engine lock.
void SendDeleteWhenRunRequests(const DeleteWhenRunRequests& removal);

// Sends one request of the scheduler's own with a name as its data and waits for the answer
// until it arrives, the scheduler stops or boundMs passes. The answer, or a negative code of
// the queue (IPC_*) when the request was not answered.
[[nodiscard]] int32_t SendInternalNameRequest(uint16_t requestCode, uint16_t dataLength, const std::string& name,
                                              int boundMs);
