// Lock-file event semaphores and mutexes, seen from this process and from a second one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <signal.h>

#include "ipc_fixture.h"
#include "platform/ipc_codes.h"
#include "platform/lock_mutex.h"
#include "platform/named_sem.h"

namespace {

// As a file name this becomes SEM32.QEL.MAIN in the runtime directory.
const std::string kName = "\\SEM32\\QEL\\MAIN";

using NamedSem = IpcTest;

TEST_F(NamedSem, SecondCreateFromAnotherProcessGives285) {
    NamedEventSem sem;
    ASSERT_EQ(sem.create(kName), 0);
    EXPECT_TRUE(std::filesystem::exists(runtimeDir_ + "/SEM32.QEL.MAIN"));

    Helper second(workspace_, {"create-sem", kName});
    EXPECT_EQ(second.readLine(), "create 285");
    EXPECT_EQ(second.wait(), 0);

    NamedEventSem sameProcess;
    std::string why;
    // A second object in the same process must be refused too. A lock that belongs to the process,
    // as fcntl record locks do, would not by itself keep it out.
    EXPECT_EQ(sameProcess.create(kName, &why), ERROR_DUPLICATE_NAME);
    EXPECT_NE(why.find("exists already"), std::string::npos);
}

TEST_F(NamedSem, CloseEndsItButKeepsTheFile) {
    NamedEventSem sem;
    ASSERT_EQ(sem.create(kName), 0);
    EXPECT_EQ(sem.close(), 0);
    EXPECT_EQ(sem.close(), IPC_NOT_HELD);
    // The file outlives the close, so its presence says nothing about a holder. The helper's
    // successful create below shows that a leftover file does not block the name.
    EXPECT_TRUE(std::filesystem::exists(runtimeDir_ + "/SEM32.QEL.MAIN"));

    Helper other(workspace_, {"create-sem", kName});
    EXPECT_EQ(other.readLine(), "create 0");
    EXPECT_EQ(other.wait(), 0);  // its end gives the semaphore up again
    EXPECT_EQ(QueryNamedEventSem(kName), 0);
}

TEST_F(NamedSem, ProbeTakesNothing) {
    // Nobody holds it: the probe says so, and leaves no file behind.
    EXPECT_EQ(QueryNamedEventSem(kName), 0);
    EXPECT_FALSE(std::filesystem::exists(runtimeDir_ + "/SEM32.QEL.MAIN"));
    Helper firstProbe(workspace_, {"probe-sem", kName});
    EXPECT_EQ(firstProbe.readLine(), "probe 0");
    EXPECT_EQ(firstProbe.wait(), 0);

    // A holder in another process is seen, and probing it takes nothing from it.
    Helper holder(workspace_, {"hold-sem", kName});
    ASSERT_EQ(holder.readLine(), "create 0");
    // Asking three times shows that a probe does not disturb the holder: if one probe took or
    // dropped the lock, a later answer or the create at the end would differ.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(QueryNamedEventSem(kName), 1);
    Helper probe(workspace_, {"probe-sem", kName});
    EXPECT_EQ(probe.readLine(), "probe 1");
    NamedEventSem mine;
    EXPECT_EQ(mine.create(kName), ERROR_DUPLICATE_NAME);
}

TEST_F(NamedSem, KilledHolderLeavesItFree) {
    Helper holder(workspace_, {"hold-sem", kName});
    ASSERT_EQ(holder.readLine(), "create 0");
    EXPECT_EQ(QueryNamedEventSem(kName), 1);
    // SIGKILL gives the holder no chance to run its own close, so the semaphore can come free only
    // because the system drops a dead process's locks. wait() reports such an end as 128 plus the
    // signal number, here 137.
    holder.kill(SIGKILL);
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);

    EXPECT_EQ(QueryNamedEventSem(kName), 0);
    NamedEventSem sem;
    EXPECT_EQ(sem.create(kName), 0);
}

TEST_F(NamedSem, RefusedRuntimeDirectoryIsReported) {
    std::string open = runtimeDir_ + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    // mkdir's mode is cut by the umask, so chmod sets 0755 exactly. The read and search bits for
    // group and others are what gets the directory refused.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    setenv("QEL_RUNTIME_DIR", open.c_str(), 1);
    NamedEventSem sem;
    std::string why;
    EXPECT_EQ(sem.create(kName, &why), IPC_RUNTIME_DIR_REFUSED);
    EXPECT_FALSE(sem.isHeld());
    EXPECT_NE(why.find(open), std::string::npos);
    // The query must pass the refusal on; an answer of 0 would read as "nobody holds it".
    EXPECT_EQ(QueryNamedEventSem(kName), IPC_RUNTIME_DIR_REFUSED);
}

const std::string kMutex = "\\SEM32\\SX\\QEL4OS2v210";

using NamedMutex = IpcTest;

TEST_F(NamedMutex, OwnedByAnotherProcessIsSeenAndGoesWithIt) {
    Helper holder(workspace_, {"hold-mutex", kMutex});
    ASSERT_EQ(holder.readLine(), "create 0");
    bool exists = false, owned = false;
    ASSERT_EQ(QueryNamedMutexSem(kMutex, &exists, &owned), 0);
    EXPECT_TRUE(exists);
    EXPECT_TRUE(owned);
    NamedMutexSem mine;
    // A refused create leaves the object usable: the same one succeeds at the end, once the holder
    // has been killed.
    EXPECT_EQ(mine.create(kMutex, true), ERROR_DUPLICATE_NAME);

    holder.kill(SIGKILL);
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);
    ASSERT_EQ(QueryNamedMutexSem(kMutex, &exists, &owned), 0);
    EXPECT_FALSE(exists);
    EXPECT_FALSE(owned);
    EXPECT_EQ(mine.create(kMutex, true), 0);
}

TEST_F(NamedMutex, RequestsNestAndReleaseEndsOwnership) {
    NamedMutexSem mutex;
    ASSERT_EQ(mutex.create(kMutex, false), 0);
    // Created with false, the mutex exists but has no owner, so there is nothing to release yet.
    EXPECT_EQ(mutex.release(), IPC_NOT_OWNER);
    // owned starts as true, so the false expected below proves that the query wrote it.
    bool exists = false, owned = true;
    ASSERT_EQ(QueryNamedMutexSem(kMutex, &exists, &owned), 0);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(owned);

    // Two requests by the owner nest to a depth of 2. The first release brings it to 1, still
    // owned; the second brings it to 0 and frees the mutex; a third is refused rather than counted
    // below zero.
    EXPECT_EQ(mutex.request(0), 0);
    EXPECT_EQ(mutex.request(0), 0);
    EXPECT_EQ(mutex.release(), 0);
    ASSERT_EQ(QueryNamedMutexSem(kMutex, &exists, &owned), 0);
    EXPECT_TRUE(owned);
    EXPECT_EQ(mutex.release(), 0);
    ASSERT_EQ(QueryNamedMutexSem(kMutex, &exists, &owned), 0);
    EXPECT_FALSE(owned);
    EXPECT_EQ(mutex.release(), IPC_NOT_OWNER);

    EXPECT_EQ(mutex.close(), 0);
    // Unlike a release, close() ends the mutex itself, so exists turns false as well.
    ASSERT_EQ(QueryNamedMutexSem(kMutex, &exists, &owned), 0);
    EXPECT_FALSE(exists);
}

}  // namespace
