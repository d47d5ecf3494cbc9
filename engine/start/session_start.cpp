// Starting a waiting task's session, keeping its running record, and the removal of a
// delete-when-run task through the input queue.
#include "engine/start/session_start.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/calendar/date_text.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/start/replacement_vars.h"
#include "engine/start/termination.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "include/stored_records.h"
#include "platform/clock.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/pm/alarm.h"

// Carries a waiting task through its start in two steps. TakeForStart turns the queue entry into a
// SessionLaunch and a starting record and frees the entry; LaunchAndLink starts the session and
// then either moves the record to the active list or undoes the counting and reports the failure.
// The engine lock guards the lists and counters in both steps. A delete-when-run task leaves its
// removal requests to the caller, who sends them later through the input queue and waits for the
// answers.
SessionManager* gSessionManager = nullptr;

const char* const kCommandFileHint =
    "This error will occur if you are trying to start a REXX program or OS/2 Command Procedure and you did not "
    "select the CMD File option on the Session Type page of the Schedule Task notebook.";

namespace {

// The data lengths of the two removal requests: an EventData and a TaskData record.
constexpr uint16_t kRemoveEventDataLength = 384;
constexpr uint16_t kRemoveTaskDataLength = 1240;

// How long a removal request of a delete-when-run task is waited for, and the step in which
// the wait looks at the stop flag.
constexpr int kRemovalAnswerBoundMs = 30000;
constexpr int kAnswerPollMs = 25;

// Owns the session layer; gSessionManager is only a plain pointer to the same object and must be
// changed together with it.
std::unique_ptr<SessionManager> gOwnedSessionManager;
// When set, it is called after the entry has left its queue and before the session is started. An
// empty function switches it off.
std::function<void(const SessionLaunch&)> gLaunchHook;

std::string Text(std::string_view view) {
    return std::string(view);
}

void LogAndPostError(const char* text) {
    WriteLogLine(text);
    PostShowMessage(text, true);
}

// Compares addresses only and never looks into the record passed in, so the pointer may belong to
// a record already freed. The caller must hold gEngineLock, since the list is walked.
bool ActiveRecordListed(const ActiveTaskRecord* active) {
    for (const ActiveTaskRecord* a = gActiveTaskList; a != nullptr; a = a->next) {
        if (a == active) {
            return true;
        }
    }
    return false;
}

// A fingerprint of a task's stored definition (FNV-1a over its bytes; never 0).
uint64_t DefinitionFingerprint(const TaskRecord& rec) {
    uint64_t hash = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    for (size_t i = 0; i < sizeof rec; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    // 0 is kept free because failedStartBox uses it for "no box shown since the last successful
    // start".
    return hash == 0 ? 1 : hash;
}

// Logs a failed start every time; the box, which also gives the reason, is shown once for a
// definition: again only after the task has started or its definition has changed, so that a
// task that cannot start does not put up a box on every tick.
void ReportFailedStart(const std::string& taskName, const SessionStartResult& result, TaskNode* task) {
    // The code may arrive with either sign; it is compared and shown as a positive number, so -5
    // is reported as RC: 5.
    const long rc = result.rc < 0 ? -static_cast<long>(result.rc) : static_cast<long>(result.rc);
    char report[kLogLineSize];
    std::snprintf(report, sizeof report, "DosStartSession error. Task: %s RC: %ld", taskName.c_str(), rc);
    const uint64_t definition = task != nullptr ? DefinitionFingerprint(task->rec) : 0;
    // Without a task there is nowhere to remember the box, so it is shown on each failure. With
    // one, the fingerprint differs from a failedStartBox of 0, so the first failure after a
    // success shows it again.
    if (task == nullptr || task->failedStartBox != definition) {
        std::string posted = rc == ERROR_INVALID_EXE_SIGNATURE ? std::string(report) + kCommandFileHint : report;
        if (!result.errorText.empty()) posted += "\n" + result.errorText;
        PostShowMessage(posted.c_str(), true);
        if (task != nullptr) task->failedStartBox = definition;
    }
    WriteLogLine(report);
    if (!result.errorText.empty()) {
        WriteLogLine(result.errorText.c_str());
    }
}

// Takes the entry out of its waiting list and releases it.
void LeaveQueue(JobQueueNode* holder, QueuedTaskNode* entry) {
    // The entry is gone after this call in either case, so callers must copy what they need from
    // it beforehand.
    if (holder != nullptr) {
        RemoveQueuedTask(holder, entry);
    } else {
        FreeNode(entry);
    }
    RepaintStatusConsole();
}

}  // namespace

void CreateSessionManager(TerminationQueue& queue) {
    if (!gOwnedSessionManager) {
        gOwnedSessionManager = std::make_unique<SessionManager>(queue);
        gSessionManager = gOwnedSessionManager.get();
    }
}

void DestroySessionManager() {
    if (gOwnedSessionManager) {
        // The layer is shut down while it still exists, and gSessionManager is cleared before the
        // object is destroyed, so the pointer is not left on freed memory.
        gOwnedSessionManager->Shutdown();
        gSessionManager = nullptr;
        gOwnedSessionManager.reset();
    }
}

SessionStartData BuildSessionStartData(const QueuedTaskRecord& entry, const JobQueueNode* queue) {
    SessionStartData data;
    const uint8_t options = entry.calendar.bytes[OPTION_BYTE];
    const bool commandFile = (options & TASK_CMD_FILE) != 0;
    const std::string program = Text(FieldText(entry.program));
    const std::string parameters = Text(FieldText(entry.parameters));
    char letter = entry.sessionType;
    // This replacement must come before the choices below, so that a default session with the
    // option also takes the CMD.EXE branch.
    if (letter == SESSION_DEFAULT && commandFile) {
        letter = SESSION_WINDOW;
    }
    data.title = Text(FieldText(entry.name));
    data.sessionType = letter;
    // The Windows and PM types are tested before the command-file option, which therefore has no
    // effect on them. For Windows the task's own program moves into the inputs of WIN.COM.
    if (letter == SESSION_WIN_COMMON || letter == SESSION_WIN_PRIVATE) {
        data.program = "WIN.COM";
        data.inputs = program + " " + parameters;
    } else if (letter == SESSION_PM) {
        data.program = program;
        data.inputs = parameters;
    } else if (commandFile && (letter == SESSION_FULLSCREEN || letter == SESSION_WINDOW)) {
        data.program = "CMD.EXE";
        // A program BACKUP.CMD with the parameters "C: D:" gives the inputs "/C BACKUP.CMD C: D:".
        // With empty parameters the separating blank stays at the end.
        data.inputs = "/C " + program + " " + parameters;
    } else if (commandFile && (letter == SESSION_DOS_FULLSCREEN || letter == SESSION_DOS_WINDOW)) {
        data.program = "COMMAND.COM";
        data.inputs = program + " " + parameters;
    } else {
        data.program = program;
        data.inputs = parameters;
    }
    data.workingDirectory = Text(FieldText(entry.workingDirectory));
    data.related = (options & TASK_INDEPENDENT_SESSION) == 0;
    data.background = (options & TASK_BACKGROUND) != 0;
    data.startMinimized = (entry.window & TASK_START_MINIMIZED) != 0;
    // When the window byte has both bits set, minimised wins, so the two are never both true.
    data.startMaximized = !data.startMinimized && (entry.window & TASK_START_MAXIMIZED) != 0;
    if (queue != nullptr) {
        data.priorityClass = queue->rec.priorityClass;
        data.priorityDelta = queue->rec.priorityDelta;
    } else {
        data.priorityClass = PRIORITY_TASK;
    }
    return data;
}

// Does all the work that needs the queue entry in one hold of the engine lock and leaves copies in
// launch. A null entry, or no memory for the record, leaves launch.active null, which makes
// LaunchAndLink do nothing; in the second case the entry is still taken out and freed.
void TakeForStart(QueuedTaskNode* entry, JobQueueNode* holder, SessionLaunch& launch) {
    launch = SessionLaunch{};
    if (entry == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    ExpandParameterVariables(entry);
    const QueuedTaskRecord& rec = entry->rec;
    launch.taskName = Text(FieldText(rec.name));
    TaskNode* task = entry->task;

    JobQueueNode* queue = FindJobQueueById(rec.jobQueueId);
    // A missing queue is reported but does not stop the start: the session gets PRIORITY_TASK and
    // no queue's count is raised.
    if (queue == nullptr) {
        char text[kLogLineSize];
        std::snprintf(text, sizeof text, "Job Queue not found for task %s.", launch.taskName.c_str());
        LogAndPostError(text);
    }
    launch.data = BuildSessionStartData(rec, queue);

    // Without a record (no memory, already reported) nothing is started: its end could not be
    // counted.
    ActiveTaskRecord* active = NewNode<ActiveTaskRecord>();
    if (active != nullptr) {
        active->task = task;
        active->jobQueue = queue;
        // The definition is preferred for the names kept in the record; the entry's own copy
        // serves only when it refers to no task.
        if (task != nullptr) {
            SetFieldText(active->taskName, FieldText(task->rec.name));
            SetFieldText(active->program, FieldText(task->rec.program));
        } else {
            SetFieldText(active->taskName, FieldText(rec.name));
            SetFieldText(active->program, FieldText(rec.program));
        }
        active->independent = launch.data.related ? 0 : 1;
        // Counted before the session exists, so that anyone who takes the engine lock between the
        // two steps already sees the place as taken. A failed start must give it back, which is
        // why LaunchAndLink calls ReleaseRunningSlot.
        if (task != nullptr) {
            ++task->runningInstances;
        }
        if (queue != nullptr) {
            ++queue->runningTasks;
        }
        AddStartingTask(active);
        launch.active = active;
    }
    // This has to be last: rec refers into the entry, which is freed here.
    LeaveQueue(holder, entry);
}

void LaunchAndLink(SessionLaunch& launch, DeleteWhenRunRequests* removal) {
    ActiveTaskRecord* active = launch.active;
    if (active == nullptr) {
        return;
    }
    launch.active = nullptr;
    if (gLaunchHook) {
        gLaunchHook(launch);
    }
    SessionStartResult result;
    if (SessionManager* sessions = gSessionManager; sessions != nullptr) {
        result = sessions->StartSession(launch.data);
    } else {
        result.rc = -ERROR_ACCESS_DENIED;
        result.errorText = "No session can be started while the scheduler is not running.";
    }

    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    UnlinkStartingTask(active);
    if (!result.note.empty()) {
        WriteLogLine(result.note.c_str());
    }
    if (result.rc != SESSION_STARTED && result.rc != ERROR_SMG_START_IN_BACKGROUND) {
        TaskNode* failed = active->task;
        ReleaseRunningSlot(*active);
        FreeNode(active);
        ReportFailedStart(launch.taskName, result, failed);
        RepaintStatusConsole();
        return;
    }

    if (active->task != nullptr) active->task->failedStartBox = 0;
    if ((gParms & PARMS_ALARM) != 0) {
        SoundAlarm(AlarmKind::Note);
    }
    const DATETIME startedAt = QueryDateTime();
    if (FormatDateTime(startedAt, active->startStamp, DATE_MODE_SHORT_YEAR, gIntlDates) != 0) {
        active->startStamp[0] = '\0';
    }
    active->sessionId = result.sessionId;
    active->processId = static_cast<int32_t>(result.pid);
    AddActiveTaskAtHead(active);
    if (active->independent != 0) {
        ++gIndependentSessionCount;
    } else {
        ++gChildSessionCount;
    }
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "Task %s (Session %ld) started.", launch.taskName.c_str(),
                  static_cast<long>(result.sessionId));
    WriteLogLine(line);
    RepaintStatusConsole();
    RepaintRunningConsole();

    // A task removed while its session started is no longer referred to.
    TaskNode* task = active->task;
    if (task == nullptr) {
        return;
    }
    if (task->rec.runOption == RUN_DELETE_WHEN_RUN) {
        if (removal != nullptr) {
            removal->active = active;
            removal->sessionId = result.sessionId;
            removal->taskName = Text(FieldText(task->rec.name));
            removal->eventNames.clear();
            if (TaskIsWatched(task->rec.id)) {
                for (const EventNode* event : EventsWatchingTask(task->rec.id)) {
                    removal->eventNames.push_back(Text(FieldText(event->rec.name)));
                }
            }
        }
    } else if (task->rec.runOption == RUN_RECURRING) {
        for (LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) {
            if (link->rec.resetOnRun != 0) {
                link->rec.state = 0;
                QueueLinkStateWrite(*link);   // written when the starts of the pass are done
            }
        }
    }
}

void StartQueuedTask(QueuedTaskNode* entry, JobQueueNode* holder, DeleteWhenRunRequests* removal) {
    std::lock_guard<MutexSem> holdNotices(gTermQueueMutex);
    SessionLaunch launch;
    TakeForStart(entry, holder, launch);
    LaunchAndLink(launch, removal);
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    AfterReportedWriteFailure(FlushLinkStates());   // a failure was reported
}

void SetLaunchHookForTesting(std::function<void(const SessionLaunch&)> hook) {
    gLaunchHook = std::move(hook);
}

int32_t SendInternalNameRequest(uint16_t requestCode, uint16_t dataLength, const std::string& name, int boundMs) {
    InputQueue* queue = gInputQueue;
    if (queue == nullptr) {
        return IPC_CLOSED;
    }
    // Shared ownership lets the block outlive this call: after a timeout the queue may still hold
    // it, and a late answer must not land in freed memory.
    auto block = std::make_shared<RequestBlock>();
    std::memset(block.get(), 0, sizeof(RequestBlock));
    block->requestCode = requestCode;
    block->dataLength = dataLength;
    // A name longer than the field is cut to NAME_FIELD_SIZE - 1 characters and is terminated in
    // any case.
    std::snprintf(block->data.text, NAME_FIELD_SIZE, "%s", name.c_str());
    // The pending mark must be set before the write. Set afterwards, it could overwrite an answer
    // that has already arrived.
    StoreResultWord(*block, RC_PENDING);
    const int rc = queue->write(0, kRequestBlockSize, 0, block);
    if (rc != 0) {
        char text[kLogLineSize];
        std::snprintf(text, sizeof text, "Write QEL Shared Queue failed, RC: %ld", static_cast<long>(-rc));
        PostShowMessage(text, false);
        return rc;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // Waiting in steps of kAnswerPollMs lets a stop of the scheduler end the wait within about 25
    // ms instead of after the full bound.
    while (!gShuttingDown) {
        int32_t answer = RC_PENDING;
        const int wait = queue->waitForAnswer(*block, &answer, kAnswerPollMs);
        if (wait == 0) {
            return answer;
        }
        // Only a timed-out step before the deadline leads to another round; any other code ends
        // the wait at once. The deadline is checked after a step, so even a bound of 0 waits one
        // step.
        if (wait != IPC_TIMEOUT || std::chrono::steady_clock::now() >= deadline) {
            return wait;
        }
    }
    return IPC_CLOSED;
}

// Each request has its own bound, so the whole call can take long: with two events and the task,
// up to about 90 seconds.
void SendDeleteWhenRunRequests(const DeleteWhenRunRequests& removal) {
    if (removal.active == nullptr) {
        return;
    }
    // The events go first: the server refuses to remove a task that a job termination event
    // watches.
    // An event that stays (removed meanwhile, or the request not answered) keeps the task's
    // removal from being accepted, and that answer is the one looked at.
    for (const std::string& event : removal.eventNames) {
        (void)SendInternalNameRequest(REQ_REMOVE_EVENT, kRemoveEventDataLength, event, kRemovalAnswerBoundMs);
    }
    const int32_t answer =
        SendInternalNameRequest(REQ_REMOVE_TASK, kRemoveTaskDataLength, removal.taskName, kRemovalAnswerBoundMs);
    // Covers both a refusal by the server and a negative queue code; in either case the task may
    // still exist, so the record keeps its reference.
    if (answer != 0) {
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // The session may have ended during the waits and its record been freed, so the list is
    // searched before the pointer is used. The session id then guards against a newer record that
    // happens to have the same address.
    if (ActiveRecordListed(removal.active) && removal.active->sessionId == removal.sessionId) {
        removal.active->task = nullptr;
    }
}
