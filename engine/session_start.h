// Session start: turns one waiting task into a running session. The start table chooses the
// program and its inputs by session type and the command-file option; the session runs in the
// task's working directory at its job queue's priority (both applied in the child, so the
// scheduler's own directory and priority never change); the running task is kept in an
// ActiveTaskRecord, registered under the engine lock in the same hold as the start, so the
// termination thread (which takes the same lock) always finds it.
#pragma once
#include <cstdint>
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

// Starts one waiting task: expands its parameters, starts its session, keeps the running
// record, counts it, logs it, and takes the entry out of holder's waiting list (holder may be
// null when the entry is in no list) and frees it, whether the start succeeded or not. A
// recurring task's reset-on-run links are cleared; for a delete-when-run task the requests to
// send are stored in *removal. Under the engine lock.
void StartQueuedTask(QueuedTaskNode* entry, JobQueueNode* holder, DeleteWhenRunRequests* removal);

// Sends REQ_REMOVE_EVENT for every event name and then REQ_REMOVE_TASK through the input queue,
// each waiting (boundedly) for its answer; when the task's removal is answered 0 the running
// record, if still listed, no longer refers to it. Never under the engine lock.
void SendDeleteWhenRunRequests(const DeleteWhenRunRequests& removal);

// Sends one request of the scheduler's own with a name as its data and waits for the answer
// until it arrives, the scheduler stops or boundMs passes. The answer, or a negative code of
// the queue (IPC_*) when the request was not answered.
int32_t SendInternalNameRequest(uint16_t requestCode, uint16_t dataLength, const std::string& name, int boundMs);
