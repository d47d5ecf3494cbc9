// The scheduler's start in its fixed order, the stop sequence and the close steps after the
// message loop.
#include "engine/qel.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/calendar/date_text.h"
#include "engine/checks/clock_check.h"
#include "engine/checks/file_check.h"
#include "engine/checks/periodic_events.h"
#include "engine/log/log.h"
#include "engine/log/object_window.h"
#include "engine/requests/request_server.h"
#include "engine/schedule/job_queue_dispatch.h"
#include "engine/sentrex.h"
#include "engine/start/session_start.h"
#include "engine/start/termination.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "engine/store/run_state.h"
#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/file_io.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/named_sem.h"
#include "platform/pm/session_end.h"
#include "platform/pm/user_message.h"
#include "platform/profile.h"
#include "platform/stop_signal.h"
#include "platform/termination_queue.h"
#include "resources/string_table.h"

namespace {

constexpr const char* kModule = MODULE_QEL;
constexpr int kBannerWidth = 114;
constexpr int kStatusLogNameMax = 241;

// String numbers of the start and the stop.
constexpr int kMsgAlreadyActive = 10000;
constexpr int kMsgCreatingSemaphore = 10001;
constexpr int kMsgOpeningLog = 10002;
constexpr int kMsgPositioningLog = 10003;
constexpr int kMsgOpeningDataFile = 10004;
constexpr int kMsgCreatingInputQueue = 10006;
constexpr int kMsgClosingDataFile = 10017;
constexpr int kMsgClosingLog = 10018;
constexpr int kMsgCustomControls = 10054;
constexpr int kMsgHelpNotAvailable = 16000;
constexpr int kMsgHelpTerminated = 16001;
constexpr int kMsgSentrexNotActive = 16002;
constexpr int kMsgSentrexError = 16003;
constexpr int kMsgIllegalLogName = 16013;
constexpr int kMsgRegistered = 14009;
constexpr int kMsgShutdown = 14015;
constexpr int kHelpPanelOptions = 1103;

// \SEM32\QEL\MAIN: held for the life of the process, never closed.
NamedEventSem gMainSem;

// The hold on the scheduler's directory (a descriptor, or -1): a scheduler of another runtime
// directory started in the same directory would share QEL.DAT, QEL.INI and the log.
int gDirectoryHold = -1;

MainWindowPort* gWindow = nullptr;

// The worker threads in the order they are started.
WorkerThread gObjectWindowThread;
WorkerThread gTerminationThread;
WorkerThread gClockThread;
WorkerThread gFileThread;
WorkerThread gJobQueueThread;
WorkerThread gServerThread;

std::unique_ptr<EventSem> gOwnedCheckJobQSem;
std::unique_ptr<EventSem> gOwnedClockSem;
std::unique_ptr<EventSem> gOwnedClockDelaySem;
std::unique_ptr<EventSem> gOwnedFileSem;
std::unique_ptr<EventSem> gOwnedFileDelaySem;
std::unique_ptr<InputQueue> gOwnedInputQueue;
std::unique_ptr<TerminationQueue> gOwnedTerminationQueue;
std::unique_ptr<Profile> gOwnedProfile;

std::atomic<bool> gStopStarted{false};

void CopyText(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

void ErrorBox(const char* text) {
    ShowMessageBox(MSG_ERROR, text, MB_OK);
}

void WarningBox(const char* text) {
    ShowMessageBox(MSG_WARNING, text, MB_OK);
}

// The report of a start step with its code, shown in an error box and, when asked, logged.
void ReportStep(int messageNumber, long code, int line, bool log) {
    ReportError(messageNumber, code, kModule, line, log, true);
}

// Opens the log file named by LOG FILE, or QEL.LOG when that is no valid file name, and puts
// the write position at its end.
int OpenStartupLog() {
    const bool truncate = (gParms & PARMS_TRUNCATE_LOG) != 0;
    int fd = OpenLogFile(gLogFileName, truncate);
    bool fellBack = false;
    if (fd < 0 && IsInvalidNameError(fd)) {
        std::strcpy(gLogFileName, "QEL.LOG");
        fd = OpenLogFile(gLogFileName, truncate);
        fellBack = true;
    }
    if (fd < 0) {
        ReportStep(kMsgOpeningLog, -fd, __LINE__, false);
        return QEL_EXIT_LOG_OPEN;
    }
    // No log is open before the start's own; one left by an earlier run in this process goes.
    if (const int previous = SwapLogFile(fd); previous >= 0) {
        CloseFile(previous);
    }
    if (fellBack) {
        WriteLogLine(QelString(kMsgIllegalLogName).c_str());
        WarningBox(QelString(kMsgIllegalLogName).c_str());
    }
    // New lines go after the old ones (a truncated log is empty already).
    const int64_t position = SeekFile(fd, 0, SEEK_END);
    if (position < 0) {
        ReportStep(kMsgPositioningLog, -position, __LINE__, false);
        return QEL_EXIT_LOG_POSITION;
    }
    return 0;
}

void WriteBanner() {
    WriteLogLine(std::string(kBannerWidth, '=').c_str());
    WriteLogLine("");
    WriteLogLine(QelString(14004).c_str());
    WriteLogLine("");
    WriteLogLine((QelString(14005) + " " + gLogFileName).c_str());
    WriteLogLine("");
    WriteLogLine("");
}

// Holds the current directory for this scheduler. Returns 0 when it is held, or when it
// cannot be held at all (the locks of QEL.DAT and the log still keep a second scheduler from
// sharing them); ERROR_SHARING_VIOLATION when another scheduler holds it.
int HoldSchedulerDirectory() {
    const int fd = HoldDirectory(".");
    if (fd == -ERROR_SHARING_VIOLATION) return ERROR_SHARING_VIOLATION;
    gDirectoryHold = fd >= 0 ? fd : -1;
    return 0;
}

void ReleaseSchedulerDirectory() {
    if (gDirectoryHold >= 0) {
        CloseFile(gDirectoryHold);
        gDirectoryHold = -1;
    }
}

std::string CurrentDirectoryText() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

// Opens QEL.DAT, created with its header when missing. A file of no bytes holds nothing (a
// start cut short before its header, a file made by hand) and is a new data file too. When the
// header cannot be written the start ends with no data file left behind: a file this start
// made is removed, an empty one is empty again, so that the next start does not take a torn
// header for a damaged file.
int OpenDataFile() {
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    // Not write-through: the writer makes each group of writes durable with one sync.
    mode.writeThrough = false;
    bool created = false;
    const int fd = OpenFile(kDataFileName, mode, &created);
    if (fd < 0) {
        ReportStep(kMsgOpeningDataFile, -fd, __LINE__, true);
        return QEL_EXIT_DATA_FILE;
    }
    gDataFile = fd;
    if (!created && FileSize(fd) != 0) {
        return 0;
    }
    if (!created) {
        WriteLogLine("Data file QEL.DAT is empty: it becomes a new data file.");
    }
    const int32_t rc = WriteDataFileHeader();   // a failure is reported by the writer
    if (rc == 0) {
        return 0;
    }
    // Removed while it is still open and locked, so that no other opener meets it half made.
    // Should the removal or the cut fail as well, the load of the next start tells the file
    // for what it is.
    if (created) {
        (void)DeleteFile(kDataFileName);
    } else {
        (void)TruncateFile(fd, 0);
    }
    CloseFile(fd);
    gDataFile = -1;
    char text[kLogLineSize];
    std::snprintf(text, sizeof text,
                  "Data file QEL.DAT could not be written (RC: %d, %s): %s, and the start ends.",
                  static_cast<int>(-rc), FileErrorText(rc),
                  created ? "the new file was removed" : "it is left empty");
    WriteLogLine(text);
    ErrorBox(text);
    return QEL_EXIT_DATA_FILE;
}

void RegisterAtStart() {
    FillSentrexRecord(gSentrexRecord, gMainTitle);
    const int32_t rc = RegisterWithSentrex(SX_REGISTER, &gSentrexRecord);
    if (rc == SX_RC_OK) {
        WriteLogLine(QelString(kMsgRegistered).c_str());
    } else if (rc == SX_RC_NOT_ACTIVE) {
        WriteLogLine(QelString(kMsgSentrexNotActive).c_str());
        if ((gParms2 & PARMS2_NO_SENTREX_WARNING) == 0) {
            WarningBox(QelString(kMsgSentrexNotActive).c_str());
        }
    } else {
        const std::string text = QelString(kMsgSentrexError) + " " + std::to_string(rc);
        WriteLogLine(text.c_str());
        WarningBox(text.c_str());
    }
}

// The five in-process event semaphores. Making one cannot fail (it is memory of this process),
// so this always returns 0; it returns a result all the same so that the start checks every
// step alike.
int CreateEventSemaphores() {
    gOwnedCheckJobQSem = std::make_unique<EventSem>("\\SEM32\\QEL\\CHECK\\JOBQ", false);
    gOwnedClockSem = std::make_unique<EventSem>("\\SEM32\\QEL\\CLOCK", false);
    gOwnedClockDelaySem = std::make_unique<EventSem>("\\SEM32\\QEL\\CLOCK\\DELAY", true);
    gOwnedFileSem = std::make_unique<EventSem>("\\SEM32\\QEL\\FILE", false);
    gOwnedFileDelaySem = std::make_unique<EventSem>("\\SEM32\\QEL\\FILE\\DELAY", true);
    gCheckJobQSem = gOwnedCheckJobQSem.get();
    gClockSem = gOwnedClockSem.get();
    gClockDelaySem = gOwnedClockDelaySem.get();
    gFileSem = gOwnedFileSem.get();
    gFileDelaySem = gOwnedFileDelaySem.get();
    return 0;
}

// The input queue (the socket other processes write to) and the termination queue.
int CreateQueues() {
    gOwnedInputQueue = std::make_unique<InputQueue>();
    gOwnedInputQueue->setLogHook([](const std::string& text) { WriteLogLine(text.c_str()); });
    std::string why;
    const int rc = gOwnedInputQueue->create(gMainSem, &why);
    if (rc != 0) {
        if (!why.empty()) {
            WriteLogLine(why.c_str());
        }
        ReportStep(kMsgCreatingInputQueue, rc, __LINE__, true);
        gOwnedInputQueue.reset();
        return QEL_EXIT_QUEUES;
    }
    gInputQueue = gOwnedInputQueue.get();
    gOwnedTerminationQueue = std::make_unique<TerminationQueue>();
    gTerminationQueue = gOwnedTerminationQueue.get();
    CreateSessionManager(*gTerminationQueue);
    return 0;
}

// The six worker threads, the request server last, so that no request is taken before the
// threads that carry it out run.
int StartWorkerThreads() {
    struct Start {
        WorkerThread* thread;
        void (*body)(StopSignal&);
        const char* name;
        const char* threadName;   // as the system shows it
    };
    const Start starts[] = {
        {&gObjectWindowThread, ObjectWindowThread, "ObjectWindowThread", "qel-objwindow"},
        {&gTerminationThread, TerminationQueueThread, "TerminationQueueThread", "qel-termination"},
        {&gClockThread, ClockCheckThread, "ClockCheckThread", "qel-clock"},
        {&gFileThread, FileCheckThread, "FileCheckThread", "qel-filecheck"},
        {&gJobQueueThread, JobQueueDispatchThread, "JobQueueDispatchThread", "qel-dispatch"},
        {&gServerThread, RequestServerThread, "RequestServerThread", "qel-requests"},
    };
    for (const Start& start : starts) {
        if (start.thread->start(start.body, start.threadName) != THREAD_STARTED) {
            const std::string text = std::string("Unable to start ") + start.name + ".";
            WriteLogLine(text.c_str());
            ErrorBox(text.c_str());
        }
    }
    return 0;
}

void PlaceMainWindow() {
    if ((gRestart & RESTART_SAVE_ENVIRONMENT) != 0) {
        gWindow->PlaceMainWindow(gConsoleCoordinates[0], gConsoleCoordinates[1], gConsoleCoordinates[2],
                                 gConsoleCoordinates[3]);
    } else {
        gWindow->PlaceMainWindow(gScreenCx / 2 - 265, gScreenCy / 2 - 180, 530, 360);
    }
}

// The close steps after the loop.
void CloseAfterLoop() {
    // A deregistration that fails (the service ended meanwhile, say) leaves the close nothing
    // to do about it.
    (void)RegisterWithSentrex(SX_DEREGISTER, &gSentrexRecord);
    if (gLogFile >= 0) {
        WriteLogLine(QelString(kMsgShutdown).c_str());
    }
    // Closing the input queue removes its socket file and releases every waiting sender.
    if (InputQueue* queue = gInputQueue.load(); queue != nullptr) {
        queue->close();
    }
    // Child sessions end with the scheduler; independent ones keep running.
    DestroySessionManager();
    if (gTerminationQueue != nullptr) {
        gTerminationQueue->close();
    }
    for (EventSem* sem : {gCheckJobQSem, gClockSem, gClockDelaySem, gFileSem, gFileDelaySem}) {
        if (sem != nullptr) {
            sem->close();
        }
    }
    gCheckJobQSem = gClockSem = gClockDelaySem = gFileSem = gFileDelaySem = nullptr;
    gWindow->DestroyHelpInstance();
    gHini = nullptr;
    gOwnedProfile.reset();
    if (gDataFile >= 0) {
        CloseDataFileJournal();
        const int rc = CloseFile(gDataFile);
        gDataFile = -1;
        if (rc < 0 && rc != -ERROR_INVALID_HANDLE) {
            ReportStep(kMsgClosingDataFile, -rc, __LINE__, true);
        }
    }
    DeleteFile(kStartupCopyName);
    const int rc = CloseLogFile();
    if (rc != 0) {
        ReportStep(kMsgClosingLog, -rc, __LINE__, false);
    }
    // The directory is free for the next scheduler once its files are closed.
    ReleaseSchedulerDirectory();
    gWindow->DestroyMainWindow();
}

int RunStart(int argc, char** argv) {
    // The single-instance semaphore: its name is taken by the first instance only.
    std::string why;
    const int semRc = gMainSem.create(kMainSemName, &why);
    // From here on every end of the process, early or late, runs the clean-up.
    std::atexit(MainExitRoutine);
    // One scheduler per directory, whatever its runtime directory: the hold is taken before
    // anything in the directory is touched, so a second start leaves the first one's files
    // as they are.
    const int directoryRc = semRc == 0 ? HoldSchedulerDirectory() : 0;
    // The start-up copy of the data file, kept when one is there already. Only the instance
    // that holds the semaphore and the directory takes it: a second start must leave the
    // running one's files alone. The copy is a safeguard only: without it (no data file yet, a
    // full disk) the start goes on.
    if (semRc == 0 && directoryRc == 0) {
        (void)CopyFile(kDataFileName, kStartupCopyName, false);
    }
    // The application comes before any box, so that the boxes below can be shown.
    gWindow->InitializeApplication(argc, argv);
    // A second instance says that one runs already and ends, touching nothing of it.
    if (semRc == ERROR_DUPLICATE_NAME) {
        ErrorBox(QelString(kMsgAlreadyActive).c_str());
        return QEL_EXIT_ALREADY_ACTIVE;
    }
    if (semRc != 0) {
        // The box carries the reason in words (a start from the desktop shows no standard
        // error): the report, then the sentence that names the directory and what is wrong.
        char report[kLogLineSize];
        FormatErrorReport(report, sizeof report, kMsgCreatingSemaphore, semRc, kModule, __LINE__);
        std::string text(report);
        if (!why.empty()) text.append("\n").append(why);
        ErrorBox(text.c_str());
        return QEL_EXIT_SEMAPHORES;
    }
    if (directoryRc != 0) {
        const std::string text = "Another scheduler uses this directory (" + CurrentDirectoryText() +
                                 "): only one qel can run in a directory. Stop it first, or start this "
                                 "one in another directory.";
        ErrorBox(text.c_str());
        return QEL_EXIT_ALREADY_ACTIVE;
    }
    // The program's name, version and title, which the profile, the log and the windows use.
    CopyText(gAppName, sizeof gAppName, QelString(775));
    CopyText(gVersionText, sizeof gVersionText, QelString(701));
    CopyText(gMainTitle, sizeof gMainTitle, QelString(776));
    gWindow->ScreenSize(&gScreenCx, &gScreenCy);
    // QEL.INI and the settings. A rewrite of QEL.INI that a crash cut short left its temporary
    // file beside it; it goes before the profile is read.
    RemoveAbandonedProfileFiles(kProfileName);
    gOwnedProfile = std::make_unique<Profile>();
    // A QEL.INI that cannot be read leaves the defaults in place, and the profile then refuses
    // every write, so the file is never overwritten with them.
    (void)gOwnedProfile->Open(kProfileName);
    gHini = gOwnedProfile.get();
    LoadSettings();
    // The options override the settings in memory (QEL.INI keeps its own values).
    const CommandLineOptions options = ReadCommandLineOptions(argc, argv);
    // The log file, before anything is logged.
    if (const int rc = OpenStartupLog(); rc != 0) {
        return rc;
    }
    // The custom controls, which the dialogs and notebooks need.
    if (const int rc = gWindow->RegisterCustomControls(); rc != 0) {
        ReportStep(kMsgCustomControls, -rc, __LINE__, true);
        return QEL_EXIT_CUSTOM_CONTROLS;
    }
    // The main window, which takes the boxes that worker threads ask for.
    gWindow->CreateMainWindow(gMainTitle);
    // Help; without it the scheduler runs on, after a warning.
    switch (gWindow->CreateHelpInstance(gMainTitle)) {
    case HELP_NOT_CREATED: WarningBox(QelString(kMsgHelpNotAvailable).c_str()); break;
    case HELP_REPORTED_ERROR:
        WarningBox(QelString(kMsgHelpTerminated).c_str());
        gWindow->DestroyHelpInstance();
        break;
    default: break;
    }
    // The status lines of the settings and the log's banner for this start.
    FillSettingStatusLines();
    WriteBanner();
    if (const int rc = OpenDataFile(); rc != 0) {
        return rc;
    }
    // The start time, the status lines of the start and the definitions from the data file.
    gStartTime = QueryDateTime();
    gCurrentClockReading = gStartTime;
    FillStartStatusLines();
    // A load that stops at a record ends the start with the record's data offset as the
    // program's exit code, a refused header with its own code.
    int32_t failedAt = 0;
    if (const int32_t rc = LoadDataFile(&failedAt); rc != 0) {
        return failedAt > 0 ? failedAt : rc;
    }
    // The registration with the Sentrex monitoring service, when it runs.
    RegisterAtStart();
    // The scheduler's own process id, kept with the engine's state.
    gProcessId = static_cast<int32_t>(getpid());
    // A word among the options that means nothing: the help panel of the options says which
    // there are.
    if (options.unknownWord) {
        gWindow->ShowHelpPanel(kHelpPanelOptions);
    }
    // The semaphores and queues the worker threads wait on, before the threads start. The
    // in-process mutexes need no step: they exist from the start of the process.
    if (const int rc = CreateEventSemaphores(); rc != 0) {
        return rc;
    }
    if (const int rc = CreateQueues(); rc != 0) {
        return rc;
    }
    StartWorkerThreads();
    // The main window appears, at its saved place or in the middle of the screen, once
    // everything behind it runs.
    PlaceMainWindow();
    if (gStartMinimized) {
        gWindow->MinimizeMainWindow();
    }
    return 0;
}

}  // namespace

void FillSettingStatusLines() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    std::snprintf(gStatusLines[3], kStatusLineSize, "%s %s", QelString(14000).c_str(), IntervalText(gClockCheck));
    std::snprintf(gStatusLines[4], kStatusLineSize, "%s %s", QelString(14001).c_str(), IntervalText(gFileCheck));
    std::snprintf(gStatusLines[5], kStatusLineSize, "%s %s", QelString(14132).c_str(), IntervalText(gIndSessCheck));
    std::snprintf(gStatusLines[6], kStatusLineSize, "%s %uK", QelString(14002).c_str(),
                  static_cast<unsigned>(gLogSize + 1));
    const std::string label = QelString(14003);
    const std::string name(gLogFileName, strnlen(gLogFileName, kStatusLogNameMax));
    CopyText(gStatusLines[7], kStatusLineSize, label + " " + name);
}

void FillStartStatusLines() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    char stamp[kStampBufferSize];
    if (FormatDateTime(gStartTime, stamp, sizeof stamp, DATE_MODE_LONG_YEAR, gIntlDates) != 0) {
        stamp[0] = '\0';
    }
    CopyText(gStatusLines[0], kStatusLineSize, QelString(14006) + stamp);
    CopyText(gStatusLines[1], kStatusLineSize, QelString(14007));
    CopyText(gStatusLines[2], kStatusLineSize, QelString(14008));
}

int QelMain(int argc, char** argv, MainWindowPort& window) {
    gWindow = &window;
    // The end of the user's session (SIGTERM, SIGHUP) stops the scheduler as the stop request
    // does, without the Exit question: nobody is left to answer it. A signal that comes during
    // the start waits until the message loop runs.
    // Without the handlers (no descriptor was left for their pipe) a signal ends the process
    // as it does by default; the scheduler runs all the same.
    (void)InstallSessionEndSignals();
    // A failed start leaves what it created to the end of the process.
    const int rc = RunStart(argc, argv);
    if (rc != 0) {
        RemoveSessionEndSignals();
        return rc;
    }
    // Fails only when the handlers could not be installed, which the start went on without.
    (void)WatchSessionEnd([] {
        UserMessage stop;
        stop.msg = UM_STOP;
        PostUserMessage(MainWindowHandle(), std::move(stop));
    });
    window.RunMessageLoop();
    CloseAfterLoop();
    RemoveSessionEndSignals();
    return 0;
}

int ProcessExitStatus(int code) {
    const int status = code & 0xFF;
    return code != 0 && status == 0 ? 1 : status;
}

void MainExitRoutine() {}

bool StopSequenceStarted() {
    return gStopStarted.load();
}

bool RunStopSequence(StopRequest how) {
    if (gStopStarted.exchange(true)) {
        return false;
    }
    if (how == StopRequest::Exit) {
        gParms2 |= PARMS2_NO_ONLINE_LOG;
    }
    const bool allEnded = StopWorkerThreads();
    SaveStateOnShutdown();
    // The lists are released only when no thread can use them any more.
    if (how == StopRequest::Exit && allEnded) {
        FreeAllData();
    }
    if (gWindow != nullptr) {
        gWindow->QuitMessageLoop();
    }
    return true;
}

bool StopWorkerThreads() {
    gShuttingDown = true;
    for (EventSem* sem : {gClockSem, gFileSem, gCheckJobQSem}) {
        if (sem != nullptr) {
            sem->post();
        }
    }
    // The empty element wakes the request server; a queue that is closed already has no
    // server left waiting on it.
    if (InputQueue* queue = gInputQueue.load(); queue != nullptr) {
        (void)queue->write(0, 0, 0, nullptr);
    }
    if (gTerminationQueue != nullptr) {
        gTerminationQueue->writeEmpty();
    }
    gObjectWindowThread.requestStop();
    EndPeriodicEventThreads();

    struct Join {
        WorkerThread* thread;
        const char* name;
    };
    const Join joins[] = {
        {&gObjectWindowThread, "ObjectWindowThread"}, {&gClockThread, "ClockCheckThread"},
        {&gFileThread, "FileCheckThread"},           {&gJobQueueThread, "JobQueueDispatchThread"},
        {&gServerThread, "RequestServerThread"},     {&gTerminationThread, "TerminationQueueThread"},
    };
    bool allEnded = true;
    for (const Join& join : joins) {
        if (!join.thread->join(kThreadStopBound)) {
            allEnded = false;
            const std::string text = std::string(join.name) + " did not end within " +
                                     std::to_string(kThreadStopBound.count() / 1000) + " seconds.";
            WriteLogLine(text.c_str());
        }
    }
    if (!WaitForPeriodicEventThreads(static_cast<int32_t>(kThreadStopBound.count()))) {
        allEnded = false;
        WriteLogLine("A periodic event timer thread did not end in time.");
    }
    return allEnded;
}

void ForgetFinishedRun() {
    gMainSem.close();
    ReleaseSchedulerDirectory();
    gStopStarted = false;
    gInputQueue = nullptr;
    gTerminationQueue = nullptr;
    gCheckJobQSem = gClockSem = gClockDelaySem = gFileSem = gFileDelaySem = nullptr;
    gOwnedInputQueue.reset();
    gOwnedTerminationQueue.reset();
    gOwnedCheckJobQSem.reset();
    gOwnedClockSem.reset();
    gOwnedClockDelaySem.reset();
    gOwnedFileSem.reset();
    gOwnedFileDelaySem.reset();
    gHini = nullptr;
    gOwnedProfile.reset();
    gWindow = nullptr;
}

void FreeAllData() {
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        FreeAllLists();
    }
    ReleaseOnlineLog();
}
