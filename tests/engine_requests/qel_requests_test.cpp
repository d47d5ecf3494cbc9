// The real scheduler reached by real requests: each of the library's 21 request functions gets
// its answer from `qel`, malformed blocks and elements from another process are refused or cut
// within their fields while the scheduler goes on serving, and QEL.DAT loads afterwards.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"
#include "platform/input_queue.h"
#include "platform/shared_block.h"
#include "tests/engine_requests/requests_fixture.h"
#include "tests/support/test_kit.h"

namespace requests_test {
namespace {

using namespace std::chrono_literals;

class QelRequestsTest : public ::testing::Test {
protected:
    // The runtime directory must be set before StartQel, whose wait already sends library
    // requests. The program file must exist because adding a task with a missing program is
    // refused with RC_PROGRAM_NOT_FOUND.
    void SetUp() override {
        setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
        program_ = ws_.File("job.sh");
        ASSERT_TRUE(qeltest::WriteText(program_, "exit 0\n"));
        StartQel();
    }

    // Starts qel in the workspace (on the QEL.DAT a run before left) and waits until it serves.
    void StartQel() {
        qeltest::Program qel{qeltest::BinPath("qel"), {"NOSX"}};
        // The offscreen platform lets Qt open its windows without a display.
        qel.env = {{"QT_QPA_PLATFORM", "offscreen"}};
        qel.limit = 60s;
        scheduler_ = ws_.Start(qel);
        ASSERT_TRUE(scheduler_.started()) << scheduler_.startError();
        // A started process does not serve at once, so the count is asked again until it is 0. Any
        // other value, an error code included, counts as not ready for up to 30 s.
        ASSERT_TRUE(qeltest::WaitUntil([] { return QELQueryActiveTaskCount() == 0; }, 30s)) << scheduler_.Stderr();
    }

    // Stops the scheduler with the stop request and waits for its normal end.
    void Stop() {
        // The answer to the stop request comes before the process has ended. Waiting for the exit
        // makes sure that nothing still writes QEL.LOG or QEL.DAT when a test reads them.
        EXPECT_EQ(QELStop(0), 0);
        qeltest::RunResult end = scheduler_.Wait(30s);
        EXPECT_TRUE(end.exited) << end.err;
        EXPECT_EQ(end.exitCode, 0) << end.err;
    }

    // Searches the whole log for a substring, so a match may come from any line, also one written
    // before a restart in the same workspace.
    bool Logged(const std::string& text) const {
        return qeltest::ReadText(ws_.File("QEL.LOG")).find(text) != std::string::npos;
    }

    // Loads QEL.DAT into this process's lists (after the scheduler ended): LoadDataFile's result.
    int32_t LoadQelDat() { return LoadDataFileForTest(ws_.File("QEL.DAT")); }

    // Declared before scheduler_ and so destroyed after it: the workspace outlives the process
    // handle that was started in it.
    qeltest::Workspace ws_;
    qeltest::Process scheduler_;
    std::string program_;
};

// The requests build on each other and their order matters. Job, Go and Other are removed again at
// the end, while Default, Keep and Stays are left for the data file to show.
TEST_F(QelRequestsTest, EveryLibraryRequestGetsTheSchedulersAnswer) {
    JobQueueData queue = NewQueue("Default");
    EXPECT_EQ(QELAddJobQueue(&queue, 0), 0);
    EXPECT_EQ(QELAddJobQueue(&queue, 0), RC_DUPLICATE_JOBQ);
    Put(queue.description, "the queue");
    // The flag marks the description as the field to change; the new text is looked for in QEL.DAT
    // at the end.
    queue.changeFlags.description = 1;
    EXPECT_EQ(QELModifyJobQueue(&queue, 0), 0);
    JobQueueData other = NewQueue("Other");
    EXPECT_EQ(QELAddJobQueue(&other, 0), 0);

    TaskData task = NewTask("Job", program_);
    EXPECT_EQ(QELAddTask(&task, 0), 0);
    TaskData keep = NewTask("Keep", program_);
    EXPECT_EQ(QELAddTask(&keep, 0), 0);
    task.priority = 3;
    task.changeFlags.priority = 1;
    EXPECT_EQ(QELModifyTask(&task, 0), 0);
    TaskData missing = NewTask("Missing", ws_.File("none"));
    EXPECT_EQ(QELAddTask(&missing, 0), RC_PROGRAM_NOT_FOUND);

    EventData event = NewEvent("Go", 'S');
    EXPECT_EQ(QELAddEvent(&event, 0), 0);
    EventData kept = NewEvent("Stays", 'S');
    EXPECT_EQ(QELAddEvent(&kept, 0), 0);
    TaskEventLinkData link = NewLink("Job", "Go");
    EXPECT_EQ(QELAddTaskEventLink(&link, 0), 0);
    TaskEventLinkData keptLink = NewLink("Keep", "Stays");
    EXPECT_EQ(QELAddTaskEventLink(&keptLink, 0), 0);
    EXPECT_EQ(QELSignalEvent(SIGNAL_EVENT, "Go", nullptr, 0), 0);
    // Both names are defined, but Job is linked to Go and only Keep to Stays, so the pair has no
    // link to signal.
    EXPECT_EQ(QELSignalEvent(SIGNAL_TASK_EVENT, "Job", "Stays", 0), RC_LINK_NOT_DEFINED);
    char job[] = "Job";
    EXPECT_EQ(QELResetEvent(RESET_TASK, job, nullptr, 0), 0);

    HolidayData holiday = NewHoliday("12/25/2024", "Christmas");
    EXPECT_EQ(QELAddHoliday(&holiday, 0), 0);
    char holidayDate[] = "12/25/2024";
    char monday[] = "01/15/2024";
    char noDate[] = "13/01/2024";
    // 12/25/2024 is a Wednesday, so the 0 comes from the holiday just added and not from a
    // weekend. The third date fails because there is no month 13.
    EXPECT_EQ(QELIsDateBusinessDay(holidayDate), 0);
    EXPECT_EQ(QELIsDateBusinessDay(monday), 1);
    EXPECT_EQ(QELIsDateBusinessDay(noDate), RC_INVALID_DATE);
    EXPECT_EQ(QELQueryActiveTaskCount(), 0);

    BlockData block{};
    Put(block.jobQueueName, "Default");
    // The block must reach the data file too: `blocked` is read back as 1 after the stop.
    block.action = 'B';
    EXPECT_EQ(QELBlockJobQueue(&block, 0), 0);
    FlushData flush{};
    Put(flush.jobQueueName, "Default");
    EXPECT_EQ(QELFlushQueue(&flush, 0), 0);
    Put(flush.taskName, "Job");
    // Job is still defined, since its removal below answers 0. The refusal is about a waiting
    // entry in the queue that was flushed just before, and its code differs from
    // RC_TASK_NOT_DEFINED.
    EXPECT_EQ(QELFlushTask(&flush, 0), RC_TASK_NOT_FOUND);
    EXPECT_EQ(QELAddToLog("from the test", 0), 0);

    EXPECT_EQ(QELRemoveTaskEventLink(&link, 0), 0);
    // The same removal sent twice shows that the first one really took the link out.
    EXPECT_EQ(QELRemoveTaskEventLink(&link, 0), RC_LINK_NOT_DEFINED);
    EXPECT_EQ(QELRemoveHoliday(&holiday, 0), 0);
    char go[] = "Go";
    EXPECT_EQ(QELRemoveEvent(go, 0), 0);
    EXPECT_EQ(QELRemoveTask(job, 0), 0);
    char otherName[] = "Other";
    EXPECT_EQ(QELRemoveJobQueue(otherName, 0), 0);
    char inUse[] = "Default";
    // Keep still names this queue, so it cannot go; Other, which no task names, could.
    EXPECT_EQ(QELRemoveJobQueue(inUse, 0), RC_JOB_QUEUE_IN_USE);
    Stop();

    for (const char* line : {"JobQ added: Default", "JobQ modified: Default", "Task added: Job", "Task modified: Job",
                             "Event added: Go", "Event Go added for Task Job", "Event Signal Received. Event Name: Go",
                             "Task Reset Received. Task Name: Job", "Holiday added: Christmas", "** from the test",
                             "Event Go Removed from Task Job", "Holiday deleted: Christmas", "Event deleted: Go",
                             "Task deleted: Job", "JobQ deleted: Other"}) {
        EXPECT_TRUE(Logged(line)) << line;
    }
    // What is left is what was added less what was removed: queues 2 - 1 = 1, tasks 2 - 1 = 1,
    // events 2 - 1 = 1, links 2 - 1 = 1, holidays 1 - 1 = 0.
    ASSERT_EQ(LoadQelDat(), 0);
    EXPECT_EQ(gJobQueueCount, 1);
    EXPECT_EQ(gTaskCount, 1);
    EXPECT_EQ(gEventCount, 1);
    EXPECT_EQ(gLinkCount, 1);
    EXPECT_EQ(gHolidayCount, 0);
    ASSERT_NE(FindJobQueueByName("Default"), nullptr);
    EXPECT_EQ(FieldText(FindJobQueueByName("Default")->rec.description), "the queue");
    EXPECT_EQ(FindJobQueueByName("Default")->rec.blocked, 1);
    ASSERT_NE(FindTaskByName("Keep"), nullptr);
    EXPECT_EQ(FindTaskByName("Keep")->rec.linkCount, 1);
}

// The second run knows these names only from QEL.DAT, so every answer below depends on tasks,
// events and links being joined again by the load.
TEST_F(QelRequestsTest, NamesAreFoundByTheirRequestsAfterARestartOnTheSameDataFile) {
    JobQueueData queue = NewQueue("Default");
    ASSERT_EQ(QELAddJobQueue(&queue, 0), 0);
    EventData event = NewEvent("Go", 'S');
    ASSERT_EQ(QELAddEvent(&event, 0), 0);
    for (const char* name : {"First", "Second", "Third"}) {
        TaskData task = NewTask(name, program_);
        ASSERT_EQ(QELAddTask(&task, 0), 0);
        TaskEventLinkData link = NewLink(name, "Go");
        ASSERT_EQ(QELAddTaskEventLink(&link, 0), 0);
    }
    char second[] = "Second";
    // Removing the middle one of three leaves a deleted record between live ones for the next run
    // to pass over.
    ASSERT_EQ(QELRemoveTask(second, 0), 0);
    Stop();
    StartQel();

    // The request is held as a function so that it is sent when the loop reaches its row and not
    // while the table is built.
    struct Case {
        const char* what;
        std::function<int32_t()> request;
        int32_t answer;
    };
    TaskData first = NewTask("First", program_);
    TaskData again = NewTask("Second", program_);
    TaskData third = NewTask("Third", program_);
    third.priority = 7;
    third.changeFlags.priority = 1;
    TaskEventLinkData firstGo = NewLink("First", "Go");
    TaskEventLinkData secondGo = NewLink("Second", "Go");
    char go[] = "Go";
    char defaultQueue[] = "Default";
    // The rows are a sequence. Second must be found missing before it is added again, and First's
    // link must go before it is asked for a second time. The event is removed near the end because
    // that also takes away Third's link, which an earlier row signals.
    const Case cases[] = {
        {"a loaded name is taken", [&] { return QELAddTask(&first, 0); }, RC_DUPLICATE_TASK},
        {"a loaded task is modified", [&] { return QELModifyTask(&third, 0); }, 0},
        {"a loaded link is signalled", [&] { return QELSignalEvent(SIGNAL_TASK_EVENT, "Third", "Go", 0); }, 0},
        {"a deleted task is gone", [&] { return QELRemoveTask(second, 0); }, RC_TASK_NOT_DEFINED},
        {"so is its link", [&] { return QELSignalEvent(SIGNAL_TASK_EVENT, "Second", "Go", 0); }, RC_LINK_NOT_DEFINED},
        {"its name is free", [&] { return QELAddTask(&again, 0); }, 0},
        {"without the old link", [&] { return QELRemoveTaskEventLink(&secondGo, 0); }, RC_LINK_NOT_DEFINED},
        {"a loaded link goes", [&] { return QELRemoveTaskEventLink(&firstGo, 0); }, 0},
        {"and is gone", [&] { return QELRemoveTaskEventLink(&firstGo, 0); }, RC_LINK_NOT_DEFINED},
        {"a queue its tasks name stays", [&] { return QELRemoveJobQueue(defaultQueue, 0); }, RC_JOB_QUEUE_IN_USE},
        {"a loaded event goes", [&] { return QELRemoveEvent(go, 0); }, 0},
        {"with its links", [&] { return QELSignalEvent(SIGNAL_TASK_EVENT, "Third", "Go", 0); }, RC_LINK_NOT_DEFINED},
    };
    for (const Case& c : cases) EXPECT_EQ(c.request(), c.answer) << c.what;
    Stop();
    ASSERT_EQ(LoadQelDat(), 0);
    // Three tasks, less Second, plus Second added again, make 3. Of three links one went with
    // Second, one was removed by request and one went with the event, which leaves 0.
    EXPECT_EQ(gTaskCount, 3);
    EXPECT_EQ(gLinkCount, 0);
    ASSERT_NE(FindTaskByName("Third"), nullptr);
    EXPECT_EQ(FindTaskByName("Third")->rec.priority, 7);
}

// One element written by hand over the queue's socket: the datagram's three words and the block
// descriptor. Returns the answer, or RC_PENDING when the scheduler hung up without one.
int32_t SendRaw(const std::string& socketPath, int blockFd, uint32_t length, uint32_t priority, RequestBlock* view) {
    // A SOCK_SEQPACKET socket keeps message boundaries, so one sendmsg arrives as one whole
    // element.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return RC_QUEUE_OPEN_FAILED;
    }
    // Length and priority are passed on unchecked, so that a test can declare values that do not
    // fit the block.
    QueueWireElement element{0, length, priority};
    iovec io{&element, sizeof element};
    // The buffer is aligned as a cmsghdr because the CMSG macros access it as one. CMSG_SPACE
    // counts the trailing padding, while cmsg_len below takes CMSG_LEN, which does not.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    // SCM_RIGHTS gives the receiver a descriptor of its own for the same memory. The one passed in
    // stays with the caller, who closes it.
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &blockFd, sizeof(int));
    // With MSG_NOSIGNAL a connection that is already closed makes the call fail here instead of
    // ending the test process with SIGPIPE.
    EXPECT_EQ(sendmsg(fd, &message, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof element));
    int32_t answer = RC_PENDING;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Any value other than RC_PENDING counts as the answer, so a block whose result word is
        // set beforehand needs a null view. With a null view the loop runs until the socket
        // reports something, and RC_PENDING is returned.
        if (view != nullptr && (answer = LoadResultWord(*view)) != RC_PENDING) break;
        pollfd p{fd, POLLIN, 0};
        // The answer may be stored between the load above and the hang-up, so leaving without a
        // second look could miss it.
        if (poll(&p, 1, 25) > 0) {   // the hang-up: one last look at the result word
            if (view != nullptr) answer = LoadResultWord(*view);
            break;
        }
    }
    close(fd);
    return answer;
}

// A memfd block of a given size, sealed or not, mapped when it has the block's size.
struct RawBlock {
    int fd = -1;
    RequestBlock* view = nullptr;
    RawBlock(size_t size, bool seal) {
        // Without MFD_ALLOW_SEALING the later F_ADD_SEALS would be refused.
        fd = memfd_create("qel-test-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        if (size == sizeof(RequestBlock)) {
            // The mapping has to be shared: the answer is written through another process's
            // mapping and must show up in this one.
            view = static_cast<RequestBlock*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            std::memset(view, 0, size);
            // Zeroing the block does not mark it as unanswered; the pending value does, and
            // SendRaw waits for it to change.
            view->result = RC_PENDING;
        }
        if (seal) {
            // Both seals together fix the size, so pages of a mapping cannot vanish by a shrink,
            // which would raise SIGBUS on access. They come after ftruncate because they forbid
            // any further change of size.
            EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
        }
    }
    ~RawBlock() {
        if (view != nullptr) munmap(view, sizeof(RequestBlock));
        close(fd);
    }
};

// All cases go to one running scheduler, so each also shows that it survived the ones before.
TEST_F(QelRequestsTest, MalformedBlocksAreRefusedOrCutAndTheSchedulerGoesOnServing) {
    const std::string socketPath = ws_.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT";
    {   // An element that declares another length, a priority over 15, an unsealed and a short block.
        RawBlock good(sizeof(RequestBlock), true);
        // The request itself is valid, so only the element around it can be the reason for a
        // refusal. Its text is searched for in the log at the end.
        good.view->requestCode = REQ_ADD_TO_LOG;
        std::memcpy(good.view->data.text, "dropped", 7);
        good.view->dataLength = 7;
        EXPECT_EQ(SendRaw(socketPath, good.fd, 100, 0, good.view), RC_PENDING);
        // 16 is the first priority over the limit; 15 is accepted further down.
        EXPECT_EQ(SendRaw(socketPath, good.fd, kRequestBlockSize, 16, good.view), RC_PENDING);
        RawBlock unsealed(sizeof(RequestBlock), false);
        // The refused sends left the result at RC_PENDING, so the copy is a fresh, valid request
        // that lacks only the seals.
        std::memcpy(unsealed.view, good.view, sizeof(RequestBlock));
        EXPECT_EQ(SendRaw(socketPath, unsealed.fd, kRequestBlockSize, 0, unsealed.view), RC_PENDING);
        RawBlock shortBlock(100, true);
        // A block of 100 bytes is never mapped here, so there is no word to read. What counts is
        // that the scheduler still serves the next cases.
        EXPECT_EQ(SendRaw(socketPath, shortBlock.fd, kRequestBlockSize, 0, nullptr), RC_PENDING);
    }
    {   // An event whose every text fills its field without a terminator: cut within the fields.
        RawBlock block(sizeof(RequestBlock), true);
        block.view->requestCode = REQ_ADD_EVENT;
        block.view->dataLength = 0xFFFF;
        std::memset(block.view->data.bytes, 'A', sizeof block.view->data.bytes);
        // Set after the fill, which would otherwise leave 'A' as the event's type.
        block.view->data.event.typeLetter = 'S';
        EXPECT_EQ(SendRaw(socketPath, block.fd, kRequestBlockSize, 0, block.view), 0);
    }
    {   // A log text with no terminator in all its data and a length over the data.
        RawBlock block(sizeof(RequestBlock), true);
        block.view->requestCode = REQ_ADD_TO_LOG;
        block.view->dataLength = 0xFFFF;
        std::memset(block.view->data.bytes, 'L', sizeof block.view->data.bytes);
        EXPECT_EQ(SendRaw(socketPath, block.fd, kRequestBlockSize, 15, block.view), 0);
    }
    {   // A task of nothing but 'T' bytes: its counts are out of range, nothing is added.
        RawBlock block(sizeof(RequestBlock), true);
        block.view->requestCode = REQ_ADD_TASK;
        std::memset(block.view->data.bytes, 'T', sizeof block.view->data.bytes);
        // Only the data is filled with 'T', so the result word is still pending and the refusal
        // read here is the scheduler's.
        EXPECT_EQ(SendRaw(socketPath, block.fd, kRequestBlockSize, 0, block.view), RC_OUT_OF_RANGE);
    }
    {   // A result word that already holds an answer is answered all the same.
        RawBlock block(sizeof(RequestBlock), true);
        block.view->requestCode = REQ_ACTIVE_TASK_COUNT;
        block.view->result = 777;
        // The null view keeps SendRaw from taking 777 for the answer. It returns after the
        // hang-up, and the word is read only then.
        SendRaw(socketPath, block.fd, kRequestBlockSize, 0, nullptr);
        EXPECT_EQ(LoadResultWord(*block.view), 0);
    }
    EXPECT_EQ(QELAddToLog("still serving", 0), 0);
    Stop();

    EXPECT_FALSE(Logged("** dropped"));
    EXPECT_TRUE(Logged("** still serving"));
    // The line end is part of the search, so this proves the text stopped at exactly 112 letters;
    // the name below is checked in the same way at 12.
    EXPECT_TRUE(Logged("** " + std::string(112, 'L') + "\r\n"));
    EXPECT_TRUE(Logged("Event added: AAAAAAAAAAAA\r\n"));
    ASSERT_EQ(LoadQelDat(), 0);
    EXPECT_EQ(gEventCount, 1);
    EXPECT_EQ(gTaskCount, 0);
    ASSERT_NE(FindEventByName("AAAAAAAAAAAA"), nullptr);
    // The description is cut at 99 characters, and the stored record shows the same cut as the log
    // did for the name.
    EXPECT_EQ(FieldText(FindEventByName("AAAAAAAAAAAA")->rec.description), std::string(99, 'A'));
}

}  // namespace
}  // namespace requests_test
