// The input queue between real processes: order, peer checks, malformed elements, hang-ups;
// and its in-process side (writes, answers, waits, close).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ipc_fixture.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/named_sem.h"
#include "platform/queue_client.h"
#include "platform/runtime_dir.h"

namespace {

using namespace std::chrono_literals;

// A scheduler's side in this process: holds the main semaphore, opens the queue, and keeps
// every line the queue logs.
class InputQueueTest : public IpcTest {
protected:
    // The order matters: the base class sets the runtime directory first, the queue needs the held
    // semaphore, and the log hook is in place before create() so that its lines are kept too.
    void SetUp() override {
        IpcTest::SetUp();
        ASSERT_EQ(mainSem_.create(kMainSemName), 0);
        queue_.setLogHook([this](const std::string& text) {
            std::lock_guard guard(logLock_);
            logLines_.push_back(text);
        });
        std::string why;
        ASSERT_EQ(queue_.create(mainSem_, &why), 0) << why;
    }

    // Requests from other processes arrive at their own pace, so the size is polled. It must match
    // exactly: a queue that has already grown past the size makes this fail after 30 s.
    bool waitForSize(size_t size) {
        return qeltest::WaitUntil([&] { return queue_.size() == size; }, 30s);
    }

    std::string logText() {
        std::lock_guard guard(logLock_);
        std::string all;
        for (const auto& line : logLines_) all += line + "\n";
        return all;
    }

    // The length comes from the block, not from a terminating zero. The element must have a block,
    // so this is not for the empty element of a stop sequence.
    static std::string Tag(const QueueElement& element) {
        return std::string(element.block->data.text, element.block->dataLength);
    }

    // Declared before queue_, so it is destroyed after the queue that was created with it.
    NamedEventSem mainSem_;
    InputQueue queue_;
    std::mutex logLock_;
    std::vector<std::string> logLines_;
};

TEST_F(InputQueueTest, ClientsOfSeveralProcessesAreReadInPriorityOrder) {
    struct Sent {
        int priority;
        std::string tag;
    };
    // Higher priorities come first and equal ones keep their arrival order: 15 gives d, g; 5 gives
    // b, e; 3 gives h; 0 gives a, c, f.
    const std::vector<Sent> sent = {{0, "a"}, {5, "b"}, {0, "c"}, {15, "d"},
                                    {5, "e"}, {0, "f"}, {15, "g"}, {3, "h"}};
    std::vector<std::unique_ptr<Helper>> clients;
    for (const auto& s : sent) {
        clients.push_back(std::make_unique<Helper>(workspace_, std::vector<std::string>{
            "client", std::string(kMainSemName), std::to_string(s.priority), s.tag}));
        ASSERT_EQ(clients.back()->readLine(), "open 0");
        ASSERT_TRUE(waitForSize(clients.size()));  // one after the other: a known arrival order
    }

    const std::vector<std::string> expected = {"d", "g", "b", "e", "h", "a", "c", "f"};
    std::vector<std::string> order;
    for (size_t i = 0; i < sent.size(); ++i) {
        QueueElement element;
        // Nothing is read until all eight requests are queued; otherwise an early one could leave
        // before a more urgent one arrives.
        ASSERT_EQ(queue_.read(element, 30000), 0);
        EXPECT_TRUE(element.remote);
        EXPECT_EQ(element.length, kRequestBlockSize);
        EXPECT_EQ(element.block->requestCode, 4109);
        EXPECT_EQ(element.block->result, RC_PENDING);
        std::string tag = Tag(element);
        order.push_back(tag);
        // The tags follow the order of sent, so a letter leads back to its sender: "d" gives index
        // 3, with priority 15 and the answer 1003.
        size_t index = static_cast<size_t>(tag[0] - 'a');
        EXPECT_EQ(element.senderPid, clients[index]->pid());
        EXPECT_EQ(element.priority, static_cast<uint32_t>(sent[index].priority));
        // Each client gets a different number, so an answer sent to the wrong connection shows up
        // in the lines checked below.
        ASSERT_EQ(queue_.answer(element, 1000 + static_cast<int32_t>(index)), 0);
    }
    EXPECT_EQ(order, expected);
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i]->readLine(), "send 0 " + std::to_string(1000 + i));
        EXPECT_EQ(clients[i]->readLine(), "close 0");
        EXPECT_EQ(clients[i]->wait(), 0);
    }
}

TEST_F(InputQueueTest, InProcessWritesShareTheOrderAndTheirWaitersGetTheAnswer) {
    auto low = std::make_shared<RequestBlock>();
    auto high = std::make_shared<RequestBlock>();
    low->result = RC_PENDING;
    high->result = RC_PENDING;
    high->requestCode = 7;
    ASSERT_EQ(queue_.write(0, kRequestBlockSize, 0, low), 0);
    ASSERT_EQ(queue_.write(0, kRequestBlockSize, 7, high), 0);
    ASSERT_EQ(queue_.write(0, 0, 0, nullptr), 0);  // the stop sequence's empty element
    // Priorities end at 15. The refused element must not enter the queue, or the last read of this
    // test would find it.
    EXPECT_EQ(queue_.write(0, 0, 16, nullptr), IPC_BAD_ARGUMENT);

    int32_t answer = 0;
    // Starts at a value other than 0, so a wait that never stored its result cannot pass for a
    // success.
    int waited = 1;
    std::thread waiter([&] { waited = queue_.waitForAnswer(*high, &answer, 5000); });

    QueueElement first, second, third;
    ASSERT_EQ(queue_.read(first, 30000), 0);
    EXPECT_EQ(first.block->requestCode, 7);  // the server's own copy of the block
    EXPECT_NE(first.block, high);
    EXPECT_FALSE(first.remote);
    EXPECT_EQ(first.senderPid, getpid());
    first.block->result = 99;                // serving the copy leaves the sender's block alone
    // The 99 above went into the copy only. The sender's block stays pending until answer() stores
    // 42 there, which is what the waiter sees.
    EXPECT_EQ(LoadResultWord(*high), RC_PENDING);
    ASSERT_EQ(queue_.answer(first, 42), 0);
    // Joined before waited and answer are read, as the other thread writes both.
    waiter.join();
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(answer, 42);

    ASSERT_EQ(queue_.read(second, 30000), 0);
    EXPECT_EQ(second.block->requestCode, 0);
    ASSERT_EQ(queue_.read(third, 30000), 0);
    EXPECT_EQ(third.block, nullptr);
    // Without a block there is no one to answer, and the call says so with an error.
    EXPECT_EQ(queue_.answer(third, 0), IPC_NOT_HELD);
    EXPECT_EQ(queue_.read(third, 20), IPC_TIMEOUT);
}

TEST_F(InputQueueTest, AStoppedWriterNeverFreesAQueuedBlock) {
    auto block = std::make_shared<RequestBlock>();
    block->result = RC_PENDING;
    // A weak pointer watches the block without keeping it alive, so the checks below see exactly
    // when the last owner lets go.
    std::weak_ptr<RequestBlock> watch = block;
    ASSERT_EQ(queue_.write(0, kRequestBlockSize, 0, block), 0);
    block.reset();  // the periodic-event thread ended while its request waits
    EXPECT_FALSE(watch.expired());

    QueueElement element;
    ASSERT_EQ(queue_.read(element, 30000), 0);
    // The element handed out holds a copy of the block, yet the sender's block must live on until
    // the answer has been written into it.
    EXPECT_FALSE(watch.expired());
    ASSERT_EQ(queue_.answer(element, 0), 0);  // writes into the block that is still there
    // The answer ends the queue's hold, and as the writer's pointer is already gone, the block is
    // freed here.
    EXPECT_TRUE(watch.expired());
}

TEST_F(InputQueueTest, CloseReleasesEveryWaiter) {
    // A remote request already answered (the stop request) keeps its answer; one still queued
    // and one read but never answered are released with RC_NOT_ACTIVE; an in-process waiter
    // stops waiting, and reads end at once.
    Helper answered(workspace_, {"client", std::string(kMainSemName), "0", "answered"});
    // Waiting after each start fixes the arrival order. All three have priority 0, so the reads
    // below take "answered" first and "read" second.
    ASSERT_TRUE(waitForSize(1));
    Helper readOnly(workspace_, {"client", std::string(kMainSemName), "0", "read"});
    ASSERT_TRUE(waitForSize(2));
    Helper queued(workspace_, {"client", std::string(kMainSemName), "0", "queued"});
    ASSERT_TRUE(waitForSize(3));

    QueueElement stop, unanswered;
    ASSERT_EQ(queue_.read(stop, 30000), 0);
    ASSERT_EQ(Tag(stop), "answered");
    ASSERT_EQ(queue_.read(unanswered, 30000), 0);
    queue_.answer(stop, 0);

    auto own = std::make_shared<RequestBlock>();
    own->result = RC_PENDING;
    // Priority 1 puts this block ahead of "queued", which has 0, so the next in-process read takes
    // this one and leaves the remote request in the queue.
    ASSERT_EQ(queue_.write(0, kRequestBlockSize, 1, own), 0);
    int waited = 0;
    qeltest::Waiters waiting;
    std::thread waiter([&] {
        waiting.Add();
        waited = queue_.waitForAnswer(*own, nullptr);
    });
    QueueElement ownElement;
    ASSERT_EQ(queue_.read(ownElement, 30000), 0);  // read, never answered
    ASSERT_FALSE(ownElement.remote);
    ASSERT_EQ(queue_.size(), 1u);                 // "queued" is still waiting
    // The waiter must really be asleep before close(), or the test would only show that a wait
    // begun after closing returns at once.
    EXPECT_TRUE(waiting.WaitUntilAllAsleep(1, 30s));

    queue_.close();
    unanswered = QueueElement();  // the server drops what it read without answering
    waiter.join();
    EXPECT_EQ(waited, IPC_CLOSED);
    QueueElement none;
    EXPECT_EQ(queue_.read(none), IPC_CLOSED);
    EXPECT_EQ(queue_.write(0, 0, 0, nullptr), IPC_CLOSED);
    EXPECT_FALSE(std::filesystem::exists(queue_.socketPath()));

    // The helpers' output is kept until it is read, so the "open 0" from their start has to be
    // consumed before the line with the result.
    for (Helper* client : {&answered, &readOnly, &queued}) EXPECT_EQ(client->readLine(), "open 0");
    EXPECT_EQ(answered.readLine(), "send 0 0");
    // The helper prints the return code and then the result, which it replaces by 0 whenever the
    // code is not 0.
    EXPECT_EQ(readOnly.readLine(), "send -53 0");
    EXPECT_EQ(queued.readLine(), "send -53 0");
}

TEST_F(InputQueueTest, CloseWakesABlockedReader) {
    int readRc = 0;
    qeltest::Waiters reading;
    std::thread reader([&] {
        reading.Add();
        QueueElement element;
        // Called without a time limit, so only an element or close() can end this read.
        readRc = queue_.read(element);
    });
    // Makes sure that close() meets a reader already blocked, not one that is about to call
    // read().
    EXPECT_TRUE(reading.WaitUntilAllAsleep(1, 30s));
    queue_.close();
    reader.join();
    EXPECT_EQ(readRc, IPC_CLOSED);
}

TEST_F(InputQueueTest, MalformedElementsAreDroppedAndTheirSendersReleased) {
    struct Case {
        std::string kind;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"short", "its datagram is not 12 bytes long"},
        {"long", "its datagram is not 12 bytes long"},
        {"no-block", "it carries 0 descriptors, not exactly one"},
        {"two-blocks", "it carries 2 descriptors, not exactly one"},
        {"priority-16", "its priority 16 is not 0 to 15"},
        {"length-2048", "its declared length 2048 is not 2056"},
        {"unsealed", "the block is not sealed against shrinking and growing"},
        {"shrink-only", "the block is not sealed against shrinking and growing"},
        {"short-block", "the block is not 2056 bytes long"},
        {"write-sealed", "the block cannot be mapped for reading and writing"},
        {"not-memfd", "the block is no sealable shared memory"},
    };
    // Each kind differs from a good element in one respect. "short", for example, sends 11 of the
    // 12 bytes that the three 4-byte words need, with everything else valid.
    for (const auto& c : cases) {
        Helper bad(workspace_, {"bad-client", queue_.socketPath(), c.kind});
        // Sending succeeds even for a malformed element, because the checks happen on the
        // receiving side.
        EXPECT_EQ(bad.readLine(), "sent") << c.kind;
        EXPECT_EQ(bad.readLine(), "released") << c.kind;
        // The log is read without waiting once the hang-up was seen, so the queue has to log the
        // reason before it closes the connection. The pid ties the line to this helper.
        EXPECT_NE(logText().find("process " + std::to_string(bad.pid()) + " dropped: " +
                                 c.logged),
                  std::string::npos)
            << c.kind << "\n"
            << logText();
        EXPECT_EQ(queue_.size(), 0u) << c.kind;
    }

    // The queue goes on serving well-formed requests.
    Helper good(workspace_, {"client", std::string(kMainSemName), "2", "good"});
    ASSERT_TRUE(waitForSize(1));
    QueueElement element;
    ASSERT_EQ(queue_.read(element, 30000), 0);
    EXPECT_EQ(Tag(element), "good");
    queue_.answer(element, 7);
    EXPECT_EQ(good.readLine(), "open 0");
    EXPECT_EQ(good.readLine(), "send 0 7");
}

TEST_F(InputQueueTest, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    // Let user nobody reach the socket; only the credential check stands in its way.
    ASSERT_EQ(chmod(workspace_.root().c_str(), 0711), 0);
    // Mode 0711 lets other users pass through the directory to a name they know, but not list it.
    ASSERT_EQ(chmod(runtimeDir_.c_str(), 0711), 0);
    // Connecting to a Unix socket needs write permission on its file.
    ASSERT_EQ(chmod(queue_.socketPath().c_str(), 0777), 0);
    Helper foreign(workspace_, {"foreign-client", queue_.socketPath()});
    std::string sent = foreign.readLine();  // the refusal may come before the element is sent
    EXPECT_TRUE(sent == "sent" || sent == "not sent") << sent;
    EXPECT_EQ(foreign.readLine(), "released");
    EXPECT_NE(logText().find("of user 65534 refused: only user 0 may send requests"),
              std::string::npos)
        << logText();
    EXPECT_EQ(queue_.size(), 0u);
}

TEST(PeerCheck, OnlyTheSchedulersUser) {
    ucred same{getpid(), geteuid(), getegid()};
    // Differs from the accepted peer in the user id alone, so that id must decide.
    ucred other{getpid(), geteuid() + 1, getegid()};
    ucred nobody{1, 65534, 65534};
    EXPECT_TRUE(PeerMaySend(same));
    EXPECT_FALSE(PeerMaySend(other));
    // User 65534 is refused unless the tests themselves run as that user.
    EXPECT_EQ(PeerMaySend(nobody), geteuid() == 65534);
}

TEST_F(InputQueueTest, IdleConnectionIsClosedAfterItsBound) {
    // The kind "nothing" connects and prints "sent" without sending any element.
    Helper idle(workspace_, {"bad-client", queue_.socketPath(), "nothing"});
    EXPECT_EQ(idle.readLine(), "sent");
    // The helper gives up after 8 s by itself, so within 60 s it prints either "released" or
    // "still connected", and a failure shows which.
    EXPECT_EQ(idle.readLine(60000), "released");
    // The space after the 1 keeps a count such as 12 from matching.
    EXPECT_NE(logText().find("idle connections closed without a request: 1 "), std::string::npos) << logText();
}

using InputQueueOpen = IpcTest;

TEST_F(InputQueueOpen, OnlyTheMainSemaphoresHolderBindsAndAStaleSocketIsReplaced) {
    NamedEventSem notHeld;
    InputQueue first;
    // This semaphore was never created, so it is not held and the queue must not touch the socket
    // path.
    EXPECT_EQ(first.create(notHeld), IPC_NOT_HELD);

    // A socket file left by a crashed scheduler.
    std::string path = runtimeDir_ + "/QUEUES.QEL.SHARED.INPUT";
    // bind() fails on a path that already exists, so create() has to remove the old socket file
    // first.
    MakeStaleSocketFile(path);
    NamedEventSem sem;
    ASSERT_EQ(sem.create(kMainSemName), 0);
    InputQueue queue;
    std::string why;
    ASSERT_EQ(queue.create(sem, &why), 0) << why;
    // A queue that is already open refuses a second create() and keeps working until it is closed.
    EXPECT_EQ(queue.create(sem), IPC_BAD_ARGUMENT);
    queue.close();
    EXPECT_FALSE(std::filesystem::exists(path));

    // Something that is not a socket is never removed.
    ASSERT_EQ(close(creat(path.c_str(), 0600)), 0);
    InputQueue blocked;
    // The semaphore is still held after the first queue closed, so the regular file at the path is
    // the only obstacle. It is reported as a negative errno value.
    EXPECT_EQ(blocked.create(sem, &why), -EEXIST);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(InputQueueOpen, TooLongSocketPathIsAnError) {
    // The 100 letters, a slash and the 23 characters of the socket's name already make 124, more
    // than the 107 allowed, however short the runtime directory is.
    std::string deep = runtimeDir_ + "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    // Replaces the directory that SetUp chose, and must come before the semaphore and the queue
    // are created. The next test's SetUp sets it again.
    setenv("QEL_RUNTIME_DIR", deep.c_str(), 1);
    NamedEventSem sem;
    ASSERT_EQ(sem.create(kMainSemName), 0);
    InputQueue queue;
    std::string why;
    EXPECT_EQ(queue.create(sem, &why), IPC_PATH_TOO_LONG);
    // A Unix socket address on Linux has room for 108 bytes, one of them for the terminating zero.
    EXPECT_NE(why.find("at most 107"), std::string::npos) << why;
}

}  // namespace
