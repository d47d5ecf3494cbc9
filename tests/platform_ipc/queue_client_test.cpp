// The library's transport: the running test, its failures, and waits that always end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

#include "ipc_fixture.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/named_sem.h"
#include "platform/queue_client.h"

namespace {

using namespace std::chrono_literals;
using QueueClient = IpcTest;

TEST_F(QueueClient, OpenFailuresGiveTheLibrarysCodes) {
    RequestChannel channel;
    // The result tells how far the start has come: with no holder of the main semaphore there is
    // no scheduler, and with the semaphore held but no queue it is the opening of the queue that
    // fails. A failed open() leaves block() null.
    EXPECT_EQ(channel.open(), RC_NOT_ACTIVE);
    EXPECT_EQ(channel.block(), nullptr);

    NamedEventSem sem;  // the scheduler is starting: semaphore held, queue not yet there
    ASSERT_EQ(sem.create(kMainSemName), 0);
    EXPECT_EQ(channel.open(), RC_QUEUE_OPEN_FAILED);

    // The semaphore is still held here, yet the code changes: with the directory open to others,
    // the question whether a scheduler runs cannot be answered, and that is reported apart from
    // "not active".
    ASSERT_EQ(chmod(runtimeDir_.c_str(), 0755), 0);
    EXPECT_EQ(channel.open(), RC_RUNNING_TEST_FAILED);
}

TEST_F(QueueClient, NoSchedulerAndNoRuntimeDirectoryIsNotActive) {
    std::string missing = runtimeDir_ + "/never-made";
    setenv("QEL_RUNTIME_DIR", missing.c_str(), 1);
    RequestChannel channel;
    // A directory that does not exist is no error for a client, since without it no scheduler can
    // hold the semaphore. Compare the refused directory above, which gives RC_RUNNING_TEST_FAILED.
    EXPECT_EQ(channel.open(), RC_NOT_ACTIVE);
    struct stat st {};
    EXPECT_NE(stat(missing.c_str(), &st), 0);  // the test takes nothing, makes nothing
}

// The queue is created against a held semaphore, so SetUp makes the semaphore first. The members
// are declared in the same order, so the queue is destroyed before the semaphore.
class QueueClientWithServer : public IpcTest {
protected:
    void SetUp() override {
        IpcTest::SetUp();
        ASSERT_EQ(sem_.create(kMainSemName), 0);
        ASSERT_EQ(queue_.create(sem_), 0);
    }
    NamedEventSem sem_;
    InputQueue queue_;
};

TEST_F(QueueClientWithServer, AnswerArrivesAndBlockStartsZeroed) {
    // The server thread puts its verdict into the answer, 2 for a zeroed block with the right
    // request code and -1 otherwise, so the main thread checks both with one comparison. Its read
    // is bounded, so join() returns even if no request comes.
    std::thread server([&] {
        QueueElement element;
        if (queue_.read(element, 30000) == 0) {
            bool zero = element.block->data.bytes[0] == 0 && element.block->data.bytes[2047] == 0;
            queue_.answer(element, zero && element.block->requestCode == 4134 ? 2 : -1);
        }
    });
    RequestChannel channel;
    ASSERT_EQ(channel.open(), 0);
    // The request code is not passed to sendAndWait(); the server finds it in the block that the
    // channel and the queue element both reach.
    channel.block()->requestCode = 4134;
    int32_t result = 0;
    EXPECT_EQ(channel.sendAndWait(0, &result, 5000), 0);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(channel.close(), 0);
    server.join();
}

TEST_F(QueueClientWithServer, PriorityOutsideTheRangeIsAWriteFailure) {
    RequestChannel channel;
    ASSERT_EQ(channel.open(), 0);
    int32_t result = 0;
    // Nobody answers in this test, so a bad priority must be refused before the wait begins.
    for (int32_t priority : {-1, 16, 1000}) {
        EXPECT_EQ(channel.sendAndWait(priority, &result), RC_QUEUE_WRITE_FAILED) << priority;
    }
    // A connection's elements arrive in order: the first the queue gets is the valid one.
    EXPECT_EQ(channel.sendAndWait(7, &result, 0), IPC_TIMEOUT);
    // The bound of 0 gave up only the waiting: the request with priority 7 is still in the queue.
    // Once it is read, size 0 shows that none of the three refused ones got in.
    QueueElement first;
    ASSERT_EQ(queue_.read(first, 30000), 0);
    EXPECT_EQ(first.priority, 7u);
    EXPECT_EQ(queue_.size(), 0u);
}

TEST_F(QueueClientWithServer, BoundedWaitEnds) {
    RequestChannel channel;
    ASSERT_EQ(channel.open(), 0);
    int32_t result = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel.sendAndWait(0, &result, 100), IPC_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(QueueClientWithServer, ManyClientProcessesAtOnceAreAllAnswered) {
    // The loop sends back the number each client wrote as text, so a client can tell its own
    // answer from another's. It ends when read() gives a code other than 0.
    std::thread server([&] {
        QueueElement element;
        while (queue_.read(element) == 0) queue_.answer(element, std::atoi(element.block->data.text));
    });
    std::vector<std::unique_ptr<Helper>> clients;
    for (int i = 0; i < 12; ++i)
        clients.push_back(std::make_unique<Helper>(
            workspace_, std::vector<std::string>{"client-loop", std::string(kMainSemName), "40"}));
    for (auto& client : clients) EXPECT_EQ(client->readLine(60000), "wrong 0");
    // Closing the queue makes the server's unbounded read fail, which ends its loop. It has to
    // come after the clients have reported and before join(), which would otherwise wait forever.
    queue_.close();
    server.join();
}

TEST_F(IpcTest, AKilledServerReleasesItsWaitingClients) {
    Helper server(workspace_, {"serve", std::string(kMainSemName)});
    ASSERT_EQ(server.readLine(), "ready");
    std::vector<std::unique_ptr<Helper>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Helper>(
            workspace_, std::vector<std::string>{"client", std::string(kMainSemName), "0", "x"}));
        ASSERT_EQ(clients.back()->readLine(), "open 0");
        // Waiting for "queued" before starting the next client makes sure that the three requests
        // are with the server when it is killed, so no client fails earlier, in its open.
        ASSERT_EQ(server.readLine(), "queued " + std::to_string(i + 1));
    }
    server.kill(SIGKILL);
    // The clients wait without a bound: only the server's hang-up can end their waits.
    for (auto& client : clients) {
        EXPECT_EQ(client->readLine(30000), "send -53 0");
        EXPECT_EQ(client->wait(30000), 0);
    }
    // The semaphore went with the killed process, so a new scheduler could start.
    EXPECT_EQ(QueryNamedEventSem(kMainSemName), 0);
}

}  // namespace
