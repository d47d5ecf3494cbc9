// The run-state save in this process: each RESTART bit writes its part and nothing else, the
// records come back through the load in their order, and the window places reach QEL.INI
// only from a restored main window.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "engine/store/run_state.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "platform/profile.h"
#include "tests/engine_datafile/engine_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using datafile_test::Append;
using datafile_test::Bytes;
using datafile_test::Header;
using datafile_test::Record;

// Tests build definitions with LoadDefinitions, add run state by hand with Queue and Run, then
// call SaveStateOnShutdown directly with gRestart choosing the parts. The engine works on globals,
// so state set here outlives a test unless it is put back.
class SaveTest : public datafile_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::strcpy(gAppName, "QEL");
        ini_ = dir_ + "/QEL.INI";
    }
    void TearDown() override {
        // The order matters: gHini is a plain pointer into the Profile that profile_ owns, so it
        // is cleared before the reset destroys that object.
        SetWindowPlacesReader({});
        gHini = nullptr;
        profile_.reset();
        EngineTest::TearDown();
    }

    // A data file with queue 1, tasks 1 to 4 in it, event 1 and a link of task 1 to it, all
    // loaded into the lists, and QEL.INI open as gHini.
    void LoadDefinitions() {
        Bytes file = Header();
        Append(file, Record(RECORD_JOB_QUEUE, datafile_test::JobQueue(1, "Q1")));
        // The names follow the ids, T1 to T4, which is how the expected log lines tell the tasks
        // apart.
        for (int32_t id = 1; id <= 4; ++id)
            Append(file, Record(RECORD_TASK, datafile_test::Task(id, std::string("T").append(std::to_string(id)))));
        Append(file, Record(RECORD_EVENT, datafile_test::Event(1, "E1")));
        Append(file, Record(RECORD_LINK, datafile_test::Link(1, 1, 1, 1)));
        WriteAndOpen(file);
        // A failed ASSERT returns from this helper only, not from the calling test; the profile is
        // then not opened.
        ASSERT_EQ(LoadDataFile(), 0);
        OpenProfile();
    }
    // Called again in one test, as the loop over the restart bits does, this replaces the earlier
    // Profile, so gHini has to be set from the new one.
    void OpenProfile() {
        profile_ = std::make_unique<Profile>();
        ASSERT_EQ(profile_->Open(ini_), 0);
        ASSERT_EQ(profile_->WriteString("QEL", "LOG FILE", "QEL.LOG"), 0);
        gHini = profile_.get();
    }

    // Task id waits in queue 1, newest at the head as placement puts it.
    QueuedTaskNode* Queue(int32_t taskId) {
        QueuedTaskNode* entry = NewNode<QueuedTaskNode>();
        TaskNode* task = FindTaskById(taskId);
        entry->rec = datafile_test::Queued(1, taskId, FieldText(task->rec.name));
        // The id doubles as the seconds of the queue time, so entries of different tasks differ in
        // their bytes as well: task 2 gets second 2.
        entry->rec.queuedAt.seconds = static_cast<uint8_t>(taskId);
        entry->task = task;
        AddQueuedTaskAtHead(gJobQueueList, entry);
        return entry;
    }
    // The task may be null, which stands for one deleted while it was running; the active record
    // then has a stamp and a queue but no task.
    ActiveTaskRecord* Run(TaskNode* task, const char* stamp) {
        auto* active = NewNode<ActiveTaskRecord>();
        active->task = task;
        active->jobQueue = gJobQueueList;
        SetFieldText(active->startStamp, stamp);
        AddActiveTaskAtHead(active);
        return active;
    }

    // The argument is a LogTexts().size() taken earlier in the same test; the erase relies on the
    // log not having become shorter since.
    std::vector<std::string> LogSince(size_t before) const {
        std::vector<std::string> texts = LogTexts();
        texts.erase(texts.begin(), texts.begin() + static_cast<long>(before));
        return texts;
    }

    std::string ini_;
    std::unique_ptr<Profile> profile_;
};

// The records appended after `from`: their kinds in file order.
std::string KindsAfter(const Bytes& file, size_t from) {
    std::string kinds;
    for (size_t at = from; at + 8 <= file.size();) {
        DataRecordPrefix prefix{};
        std::memcpy(&prefix, file.data() + at, sizeof prefix);
        kinds += prefix.kind;
        at += 8 + static_cast<size_t>(prefix.length);
    }
    return kinds;
}

// The flag is captured by value, since the reader is called long after this function has returned.
// Returning true reports that a main window exists; the consoles not mentioned stay as the caller
// passed them.
WindowPlacesReader Places(bool restored) {
    return [restored](WindowPlaces* places) {
        places->mainWindowRestored = restored;
        places->mainWindow = {10, 20, 600, 400};
        places->consoleOpen[0] = true;   // Log
        places->console[0] = {1, 2, 300, 200};
        places->consoleOpen[2] = true;   // Running Tasks
        places->console[2] = {5, 6, 310, 210};
        return true;
    };
}

TEST_F(SaveTest, RestartZeroLeavesTheDataFileAndTheProfileAsTheyWereAndLogsNothing) {
    LoadDefinitions();
    Queue(2);
    Run(FindTaskById(3), "12/27/26 10:00:00");
    // The loaded link has a nonzero state, so a save of the dependency state would show up as a
    // changed byte in the file.
    gLinkList->rec.state = 0;
    SetWindowPlacesReader(Places(true));
    const Bytes data = FileBytes();
    const std::string ini = qeltest::ReadText(ini_);
    const size_t lines = LogTexts().size();

    gRestart = 0;
    EXPECT_EQ(SaveStateOnShutdown(), 0);
    EXPECT_EQ(FileBytes(), data);
    EXPECT_EQ(qeltest::ReadText(ini_), ini);
    EXPECT_EQ(LogTexts().size(), lines);
}

TEST_F(SaveTest, EachRestartBitWritesItsOwnPartOnly) {
    struct Case {
        uint8_t restart;
        std::string appended;                 // kinds of the records appended, in file order
        std::vector<std::string> lines;
        bool eventRewritten, linkRewritten;
    };
    // Waiting tasks are written from the head, so T2, queued last, comes first. The interrupted
    // case expects one A although two active records exist, because the one without a task is
    // skipped.
    const Case cases[] = {
        {RESTART_SAVE_JOB_QUEUES, "WW",
         {"Queued item saved. Task name: T2", "Queued item saved. Task name: T1"}, false, false},
        {RESTART_REQUEUE_INTERRUPTED, "A", {"Active Task saved. Task name: T3"}, false, false},
        {RESTART_SAVE_FILE_STATISTICS, "", {}, true, false},
        {RESTART_SAVE_DEPENDENCY_STATE, "", {}, false, true},
        {BLOCKED_QUEUE_ADD | RESTART_SAVE_ENVIRONMENT, "", {}, false, false},
    };
    for (const Case& c : cases) {
        // Each pass starts from fresh lists and a fresh file, so that one bit's writes can't show
        // up in the results of the next. Node pointers from the previous pass are invalid from
        // here on.
        FreeAllLists();
        LoadDefinitions();
        Queue(1);
        Queue(2);
        Run(FindTaskById(3), "12/27/26 10:00:00");
        // A delete-when-run task removed while it ran: nothing left to save.
        Run(nullptr, "12/27/26 10:00:01");
        EventNode* event = gEventList;
        LinkNode* link = gLinkList;
        // Memory now differs from the stored event. Without this change the comparison below would
        // find them equal even when nothing was rewritten.
        reinterpret_cast<uint8_t*>(&event->rec.snapshot)[16] = 0x5A;   // the file check saw a new size
        link->rec.state = 0;
        const Bytes before = FileBytes();
        const size_t lines = LogTexts().size();

        gRestart = c.restart;
        EXPECT_EQ(SaveStateOnShutdown(), 0);
        const Bytes after = FileBytes();
        // This has to be an ASSERT: the comparisons below read before.size() bytes out of the new
        // contents.
        ASSERT_GE(after.size(), before.size());
        EXPECT_EQ(KindsAfter(after, before.size()), c.appended) << int(c.restart);
        EXPECT_EQ(LogSince(lines), c.lines) << int(c.restart);
        const auto stored = [&](const Bytes& file, int32_t offset, size_t size) {
            return Bytes(file.begin() + offset, file.begin() + offset + static_cast<long>(size));
        };
        const auto* eventBytes = reinterpret_cast<const uint8_t*>(&event->rec);
        EXPECT_EQ(stored(after, event->dataOffset, sizeof event->rec) ==
                      Bytes(eventBytes, eventBytes + sizeof event->rec),
                  c.eventRewritten)
            << int(c.restart);
        // The file holds a nonzero state until the link is rewritten, so a zero byte at this place
        // proves the write.
        EXPECT_EQ(after[static_cast<size_t>(link->dataOffset) + offsetof(LinkRecord, state)] == 0, c.linkRewritten)
            << int(c.restart);
        // Everything before the appended records is the old file but the rewritten records.
        if (!c.eventRewritten && !c.linkRewritten) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << int(c.restart);
        }
        CloseData();
    }
}

TEST_F(SaveTest, WaitingTasksComeBackInTheirOrderWithTheInterruptedTaskBehindThem) {
    LoadDefinitions();
    // Queue 1 from its head: T3, T1, T2 (T2 waited longest).
    Queue(2);
    Queue(1);
    Queue(3);
    Run(FindTaskById(4), "12/27/26 10:00:00");
    gRestart = RESTART_SAVE_JOB_QUEUES | RESTART_REQUEUE_INTERRUPTED | BLOCKED_QUEUE_ADD;
    ASSERT_EQ(SaveStateOnShutdown(), 0);
    for (QueuedTaskNode* e = gJobQueueList->firstWaiting; e; e = e->next) EXPECT_GT(e->dataOffset, 24);
    const size_t savedLength = FileBytes().size();

    struct Case {
        bool noRequeue, noRestart;
        std::vector<int32_t> queue;   // task ids from the head of queue 1
    };
    // The two flags act on different records: gNoRequeue drops the three waiting ones and leaves
    // T4, gNoRestart drops the interrupted T4 and leaves the three. With neither set, T4 goes to
    // the tail.
    const Case cases[] = {
        {false, false, {3, 1, 2, 4}},
        {true, false, {4}},
        {false, true, {3, 1, 2}},
    };
    const Bytes saved = FileBytes();
    for (const Case& c : cases) {
        FreeAllLists();
        // Loading changes the file, so each case gets the saved bytes anew.
        WriteAndOpen(saved);
        gNoRequeue = c.noRequeue;
        gNoRestart = c.noRestart;
        ASSERT_EQ(LoadDataFile(), 0);
        std::vector<int32_t> ids;
        for (QueuedTaskNode* e = gJobQueueList->firstWaiting; e; e = e->next) {
            ids.push_back(e->rec.taskId);
            EXPECT_EQ(e->task, FindTaskById(e->rec.taskId));
        }
        EXPECT_EQ(ids, c.queue) << c.noRequeue << c.noRestart;
        EXPECT_EQ(gQueuedTaskCount, static_cast<int32_t>(c.queue.size()));
        EXPECT_EQ(gJobQueueList->waitingTasks, static_cast<int32_t>(c.queue.size()));
        // Every saved record is free space now, whatever became of it.
        const Bytes after = FileBytes();
        EXPECT_EQ(after.size(), savedLength);
        // The four saved records are the last 3 * 844 + 32 = 2564 bytes: three waiting ones of 836
        // bytes and an active one of 24, each with its 8-byte prefix. They are freed in place, so
        // the length stays the same.
        EXPECT_EQ(KindsAfter(after, saved.size() - 3 * (8 + 836) - (8 + 24)), "FFFF");
    }

    // Saved again, the restored queue gives the same records as the first save.
    gNoRequeue = gNoRestart = false;
    FreeAllLists();
    WriteAndOpen(saved);
    ASSERT_EQ(LoadDataFile(), 0);
    // Taken after the load, so the four freed records lie before this point and only the new ones
    // are counted.
    const Bytes loaded = FileBytes();
    const size_t lines = LogTexts().size();
    gRestart = RESTART_SAVE_JOB_QUEUES | RESTART_REQUEUE_INTERRUPTED;
    ASSERT_EQ(SaveStateOnShutdown(), 0);
    EXPECT_EQ(LogSince(lines),
              (std::vector<std::string>{"Queued item saved. Task name: T3", "Queued item saved. Task name: T1",
                                        "Queued item saved. Task name: T2", "Queued item saved. Task name: T4"}));
    // No A this time: T4 came back as a waiting entry and is saved like the others.
    EXPECT_EQ(KindsAfter(FileBytes(), loaded.size()), "WWWW");
}

TEST_F(SaveTest, LinksOfAnUnsavedTaskAreNotWrittenAndALinkWithoutAPlaceIsAppended) {
    LoadDefinitions();
    // An unsaved copy of task 1, as a notebook holds it: id 0, with its own link to E1.
    TaskNode* copy = nullptr;
    ASSERT_EQ(CopyTask(FindTaskById(1), &copy), 0);
    ASSERT_NE(copy->firstLink, nullptr);
    LinkNode* unsaved = copy->firstLink;
    // A link of task 2 whose first write failed: it has no place yet.
    LinkNode* placeless = NewNode<LinkNode>();
    placeless->rec = datafile_test::Link(2, 1, 1, 0);
    placeless->task = FindTaskById(2);
    AddLinkAtHead(placeless);
    const Bytes before = FileBytes();

    gRestart = RESTART_SAVE_DEPENDENCY_STATE;
    ASSERT_EQ(SaveStateOnShutdown(), 0);
    const Bytes after = FileBytes();
    EXPECT_EQ(KindsAfter(after, before.size()), "L");
    // A record's place is that of its body, 8 bytes past the old end of the file where its prefix
    // starts.
    EXPECT_EQ(placeless->dataOffset, static_cast<int32_t>(before.size() + 8));
    EXPECT_EQ(unsaved->dataOffset, 0);
    FreeNode(copy);
}

TEST_F(SaveTest, WindowPlacesReachTheProfileOnlyFromARestoredMainWindow) {
    LoadDefinitions();
    // Each window has four numbers: the main window 0 to 3, console i from 4 + 4 * i. Status is
    // console 1 and so has 8 to 11, Running Tasks is console 2 with 12 to 15.
    for (int32_t& v : gConsoleCoordinates) v = -1;
    gConsoleCoordinates[8] = 7;   // the Status console closed during the run wrote its place
    gConsoleCoordinates[9] = 8;
    gConsoleCoordinates[10] = 320;
    gConsoleCoordinates[11] = 220;
    std::memset(gFontDlg, 0, sizeof gFontDlg);
    gFontDlg[0] = 'F';
    gRestart = RESTART_SAVE_ENVIRONMENT;
    const std::string ini = qeltest::ReadText(ini_);

    // Minimised or maximised, or no main window at all: nothing changes.
    SetWindowPlacesReader(Places(false));
    ASSERT_EQ(SaveStateOnShutdown(), 0);
    EXPECT_EQ(qeltest::ReadText(ini_), ini);
    SetWindowPlacesReader([](WindowPlaces*) { return false; });
    ASSERT_EQ(SaveStateOnShutdown(), 0);
    EXPECT_EQ(qeltest::ReadText(ini_), ini);

    SetWindowPlacesReader(Places(true));
    ASSERT_EQ(SaveStateOnShutdown(), 0);
    // A second Profile reads the file again, so the values checked are those that reached the
    // disk.
    Profile written;
    ASSERT_EQ(written.Open(ini_), 0);
    int32_t rects[16] = {};
    ASSERT_EQ(written.QueryData("QEL", "CONSOLE COORDINATES", rects, sizeof rects), 0);
    // Numbers 8 to 11 are the ones set by hand above: the reader reports no open Status console,
    // so its earlier place is kept.
    const int32_t expected[16] = {10, 20, 600, 400, 1, 2, 300, 200, 7, 8, 320, 220, 5, 6, 310, 210};
    EXPECT_TRUE(std::equal(std::begin(rects), std::end(rects), std::begin(expected)));
    uint8_t font[kFontDlgSize] = {};
    ASSERT_EQ(written.QueryData("QEL", "FONTDLG", font, sizeof font), 0);
    EXPECT_EQ(font[0], 'F');
}

TEST_F(SaveTest, ALockThatStaysTakenLeavesTheRecordsAloneWithinTheBound) {
    LoadDefinitions();
    Queue(1);
    const Bytes before = FileBytes();
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // The lock must be held by another thread: gEngineLock is recursive, so this thread could
    // simply take it a second time. Waiting on cv gives up m but keeps the engine lock.
    std::thread worker([&] {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        std::unique_lock<std::mutex> lock(m);
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    SetRunStateLockBoundForTesting(std::chrono::milliseconds(100));
    gRestart = RESTART_SAVE_JOB_QUEUES;
    const auto start = std::chrono::steady_clock::now();
    // A save given up for the lock still returns 0; only the log line tells. EXPECT is used while
    // the worker runs, because leaving early would destroy a joinable thread and end the program.
    EXPECT_EQ(SaveStateOnShutdown(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "it waited for the usual 5-second bound";
    // The bound is global, so the usual value is put back for later tests.
    SetRunStateLockBoundForTesting(std::chrono::milliseconds(5000));
    {
        // Setting the flag under m keeps the worker from testing it, missing the notify and then
        // sleeping for good.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    worker.join();
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(Logged("Run state not saved: the lists are still in use."));
}

}  // namespace
