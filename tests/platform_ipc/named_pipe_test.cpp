// Named pipes: one partner per owner, message boundaries, bounded waits, the socket file's life.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ipc_fixture.h"
#include "platform/ipc_codes.h"
#include "platform/seqpacket_pipe.h"

namespace {

using namespace std::chrono_literals;
using NamedPipes = IpcTest;

// The leading backslash is dropped and the inner one becomes a dot, so this name has its socket
// file at runtimeDir_ + "/PIPE.SENTREX.P", the path the tests below look for.
const std::string kPipe = "\\PIPE\\SENTREX.P";

TEST_F(NamedPipes, TransactionWithAnOwnerInAnotherProcess) {
    Helper owner(workspace_, {"pipe-echo", kPipe});
    // Waiting for the helper's line makes sure the pipe exists before the client opens it; a name
    // without an owner gives -ENOENT.
    ASSERT_EQ(owner.readLine(), "create 0");
    NamedPipe client;
    ASSERT_EQ(client.open(kPipe, 1000), 0);
    EXPECT_EQ(owner.readLine(), "connect 0");

    char reply[64];
    size_t got = 0;
    ASSERT_EQ(client.transact("hello", 5, reply, sizeof reply, &got, 30000), 0);
    EXPECT_EQ(std::string(reply, got), "re:hello");
    ASSERT_EQ(client.transact("two", 3, reply, sizeof reply, &got, 30000), 0);
    EXPECT_EQ(std::string(reply, got), "re:two");

    EXPECT_EQ(client.close(), 0);
    // The client's close is what ends the helper's pending read. The file is looked for only after
    // wait(), once the owning process is gone.
    EXPECT_EQ(owner.readLine(), "read " + std::to_string(IPC_PEER_GONE));
    EXPECT_EQ(owner.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(runtimeDir_ + "/PIPE.SENTREX.P"));
}

TEST_F(NamedPipes, MessagesKeepTheirBoundaries) {
    NamedPipe owner, client;
    ASSERT_EQ(owner.create(kPipe), 0);
    // One thread plays both ends, so open() has to succeed before the owner calls connect(); the
    // owner then picks up the partner already waiting.
    ASSERT_EQ(client.open(kPipe, 1000), 0);
    ASSERT_EQ(owner.connect(1000), 0);
    EXPECT_EQ(owner.partnerPid(), getpid());

    ASSERT_EQ(client.write("first", 5, 1000), 0);
    ASSERT_EQ(client.write("second message", 14, 1000), 0);
    // Eight bytes hold "first" whole but not the 14 bytes of the second message. That read fills
    // the buffer, sets got to 8 and reports the cut through its return code.
    char buffer[8];
    size_t got = 0;
    EXPECT_EQ(owner.read(buffer, sizeof buffer, &got, 30000), 0);
    EXPECT_EQ(std::string(buffer, got), "first");
    EXPECT_EQ(owner.read(buffer, sizeof buffer, &got, 30000), IPC_MESSAGE_TRUNCATED);
    EXPECT_EQ(std::string(buffer, got), "second m");

    // The owner hangs up on its partner and can take another.
    EXPECT_EQ(owner.disconnect(), 0);
    EXPECT_EQ(client.read(buffer, sizeof buffer, &got, 30000), IPC_PEER_GONE);
    EXPECT_EQ(client.write("x", 1, 1000), IPC_PEER_GONE);
    NamedPipe second;
    // disconnect() drops the partner but not the name, so a new client gets in without another
    // create().
    ASSERT_EQ(second.open(kPipe, 1000), 0);
    EXPECT_EQ(owner.connect(1000), 0);
}

TEST_F(NamedPipes, EveryWaitIsBounded) {
    NamedPipe owner;
    ASSERT_EQ(owner.create(kPipe), 0);
    // The three timeouts ask for 150 ms together. The 10 s ceiling leaves room for a slow machine
    // and still catches a wait that ignores its bound.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(owner.connect(50), IPC_TIMEOUT);

    NamedPipe client;
    ASSERT_EQ(client.open(kPipe, 1000), 0);
    ASSERT_EQ(owner.connect(1000), 0);
    char buffer[16];
    size_t got = 0;
    EXPECT_EQ(client.read(buffer, sizeof buffer, &got, 50), IPC_TIMEOUT);
    // The owner is connected but never reads or answers, so it is the wait for the reply that has
    // to run out.
    EXPECT_EQ(client.transact("q", 1, buffer, sizeof buffer, &got, 50), IPC_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    NamedPipe missing;
    EXPECT_EQ(missing.open("\\PIPE\\SX\\NOBODY", 1000), -ENOENT);
}

TEST_F(NamedPipes, OneOwnerPerNameAndAStaleFileIsReplaced) {
    NamedPipe owner;
    ASSERT_EQ(owner.create(kPipe), 0);
    NamedPipe second;
    EXPECT_EQ(second.create(kPipe), IPC_BUSY);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_EQ(owner.close(), IPC_NOT_HELD);

    // A socket file nobody listens on, as a crash leaves it.
    std::string path = runtimeDir_ + "/PIPE.SENTREX.P";
    // The earlier close freed the name, so the leftover file is made by hand. It turns the
    // client's error from -ENOENT into -ECONNREFUSED: the path is there, but nobody accepts.
    // create() must then replace the file instead of taking it for a living owner and answering
    // IPC_BUSY.
    MakeStaleSocketFile(path);
    NamedPipe client;
    EXPECT_EQ(client.open(kPipe, 100), -ECONNREFUSED);
    EXPECT_EQ(second.create(kPipe), 0);
    EXPECT_EQ(client.open(kPipe, 100), 0);
}

TEST_F(NamedPipes, ClosingTheOwnerRemovesOnlyItsOwnSocketFile) {
    NamedPipe owner;
    ASSERT_EQ(owner.create(kPipe), 0);
    std::string path = runtimeDir_ + "/PIPE.SENTREX.P";
    // Someone replaced the file meanwhile: the owner's close must leave the new one alone.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // Unlinking takes away only the path, and the first owner still has its socket. The second
    // create() therefore finds the name free and puts a new file at the same path, which a close
    // that removed by path alone would delete.
    NamedPipe other;
    ASSERT_EQ(other.create(kPipe), 0);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(other.close(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
