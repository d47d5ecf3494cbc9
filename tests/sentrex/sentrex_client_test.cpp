// The Sentrex client in this process against the stand-in service in another: no service, a
// probe semaphore without a pipe, a failing probe, the registration and its release, the flag
// checks, a service that never answers or never calls back, and a socket file left by a crash.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/sentrex.h"
#include "include/fixed_text.h"
#include "platform/lock_mutex.h"
#include "tests/sentrex/sentrex_fixture.h"
#include "tests/support/test_kit.h"

// POSIX leaves the declaration of environ to the program. The diagnostics test swaps this pointer
// so that the client sees an environment made for it.
extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string kMutexName = SentrexClientMutexName(kSentrexQelId);

// Googletest builds a new fixture object for each test, so the workspace and the record start
// fresh. The client's context list and its wait bound are globals of this process, so TearDown has
// to reset them.
class SentrexClient : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
        FillSentrexRecord(record_, "QEL for OS/2 - Version 3");
        record_.flags &= ~SX_FLAG_DIAGNOSTICS;   // quiet unless a test asks for them
    }
    void TearDown() override {
        // A test that registered leaves its context in the global list, and with it the mutex
        // handle that would spoil the next test. The loop relies on each call taking at least one
        // context off the list.
        while (gSentrexClients != nullptr) {
            SentrexExitRoutine(0);
        }
        // The bounds of 400 and 600 ms set by the timeout tests would otherwise carry over into
        // later tests.
        SetSentrexWaitBoundForTesting(0);
    }

    // A query that fails is recorded as a test failure, so it can't pass unnoticed as a missing
    // mutex.
    bool MutexExists() const {
        bool exists = false;
        bool owned = false;
        EXPECT_EQ(QueryNamedMutexSem(kMutexName, &exists, &owned), 0);
        return exists;
    }
    // Tells whether anyone holds the mutex, this process included: the tests ask right after
    // registering themselves.
    bool MutexOwned() const {
        bool exists = false;
        bool owned = false;
        EXPECT_EQ(QueryNamedMutexSem(kMutexName, &exists, &owned), 0);
        return owned;
    }
    bool OwnPipeFileExists() const {
        // symlink_status looks at the name itself and does not follow a link, so even a dangling
        // link would count as left behind.
        return std::filesystem::exists(std::filesystem::symlink_status(ws_.runtimeDir() + "/PIPE.SX.QEL4OS2v210"));
    }
    // Nothing of a registration is left: no context, no exit routine, no mutex, no own pipe.
    void ExpectNothingLeft() const {
        EXPECT_EQ(gSentrexClients, nullptr);
        EXPECT_FALSE(SentrexExitRoutineListed());
        EXPECT_FALSE(MutexExists());
        EXPECT_FALSE(OwnPipeFileExists());
    }

    qeltest::Workspace ws_;
    SentrexRegistration record_{};
};

TEST_F(SentrexClient, NoServiceGivesOneForTheRegistrationAndTheReleaseAndTouchesNothing) {
    // The field starts at a value the client would not write, so the 0 below proves that the
    // client stored it.
    record_.result = -77;
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_NOT_ACTIVE);
    EXPECT_EQ(record_.result, 0) << "the probe takes nothing, so closing it returns 0";
    ExpectNothingLeft();
    // Asking for a semaphore nobody made must not create its lock file, or the next probe could
    // find traces of a service that never ran.
    EXPECT_FALSE(std::filesystem::exists(ws_.runtimeDir() + "/SEM32.SENTREX.S4"));
    record_.result = -77;
    EXPECT_EQ(RegisterWithSentrex(SX_DEREGISTER, &record_), SX_RC_NOT_ACTIVE);
    EXPECT_EQ(record_.result, 0);
    // The probe comes before the operation is looked at, so an unknown operation gets the same
    // answer when no service runs.
    EXPECT_EQ(RegisterWithSentrex(7, &record_), SX_RC_NOT_ACTIVE);
}

TEST_F(SentrexClient, AProbeThatCannotBeMadeGivesItsCodeInTheResultField) {
    // A directory where the probe semaphore's lock file belongs cannot be asked.
    ASSERT_EQ(mkdir((ws_.runtimeDir() + "/SEM32.SENTREX.S4").c_str(), 0700), 0);
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_PROBE_FAILED);
    // Only the sign is checked, because the exact code depends on how the lock file could not be
    // opened.
    EXPECT_LT(record_.result, 0);
    EXPECT_EQ(RegisterWithSentrex(SX_DEREGISTER, &record_), SX_RC_PROBE_FAILED);
    // Without a record there is nowhere to store the probe's code, and the return value alone has
    // to report the failure.
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, nullptr), SX_RC_PROBE_FAILED);
    ExpectNothingLeft();
}

TEST_F(SentrexClient, AProbeSemaphoreWithoutAPipeGivesMinusThreeAndLeavesNothingBehind) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_, "no-pipe");
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_PIPE_FAILED);
    ExpectNothingLeft();
    EXPECT_EQ(RegisterWithSentrex(SX_DEREGISTER, &record_), SX_RC_OK) << "nothing to release";
}

TEST_F(SentrexClient, RegistersWithTheRecordItWasGivenAndHoldsItsMutexUntilTheRelease) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_);
    // Fields without their terminators and a stale result: the client forces both.
    std::memset(record_.workingDirectory, 'W', sizeof record_.workingDirectory);
    // The fill leaves these texts without any NUL. The registration id is left alone because the
    // names of the client's mutex and pipe are built from it.
    std::memset(record_.parameters, 'P', sizeof record_.parameters);
    std::memset(record_.programPath, 'X', sizeof record_.programPath);
    std::memset(record_.title, 'T', sizeof record_.title);
    record_.result = 1234;
    // The copy is taken after the fill, so it differs from what the client is given only in the
    // bytes set below.
    SentrexRegistration expected = record_;
    // These are the last bytes of their fields: index 63 in a field of 64 bytes, 71 in one of 72
    // and 35 in one of 36.
    expected.workingDirectory[63] = expected.parameters[63] = expected.programPath[71] = expected.title[35] = '\0';
    expected.result = 0;

    ASSERT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_OK) << standIn.Stdout();
    EXPECT_EQ(std::memcmp(&record_, &expected, sizeof expected), 0) << "the caller's record is forced too";
    ASSERT_TRUE(sxtest::WaitForLine(standIn, "CONNECTED ")) << standIn.Stdout();
    const auto records = sxtest::ReceivedRecords(standIn);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::memcmp(&records[0], &expected, sizeof expected), 0);
    EXPECT_EQ(sxtest::LinesAfter(standIn, "ACK ").at(0), "OK");
    EXPECT_EQ(sxtest::LinesAfter(standIn, "MUTEX ").at(0), "OWNED") << "owned while the service looks";
    EXPECT_EQ(sxtest::LinesAfter(standIn, "PEER ").at(0), std::to_string(getpid()));

    // Registered: the context in the list, the mutex owned, the exit routine listed, the own
    // pipe closed and its socket file gone.
    ASSERT_NE(gSentrexClients, nullptr);
    EXPECT_EQ(gSentrexClients->processId, static_cast<int32_t>(getpid()));
    EXPECT_EQ(gSentrexClients->next, nullptr);
    EXPECT_EQ(std::memcmp(&gSentrexClients->registration, &expected, sizeof expected), 0);
    EXPECT_TRUE(MutexOwned());
    EXPECT_TRUE(SentrexExitRoutineListed());
    EXPECT_FALSE(OwnPipeFileExists());
    EXPECT_FALSE(gSentrexClients->ownPipe.isOwner());

    // Released: the service sees the mutex go; the context and the mutex handle stay.
    EXPECT_EQ(RegisterWithSentrex(SX_DEREGISTER, &record_), SX_RC_OK);
    EXPECT_TRUE(sxtest::WaitForLine(standIn, "RELEASED QEL4OS2v210")) << standIn.Stdout();
    EXPECT_FALSE(MutexOwned());
    EXPECT_TRUE(MutexExists());
    EXPECT_FALSE(SentrexExitRoutineListed());
    EXPECT_NE(gSentrexClients, nullptr);
    EXPECT_EQ(sxtest::ReceivedRecords(standIn).size(), 1u) << "the release sends nothing";
    EXPECT_EQ(RegisterWithSentrex(SX_DEREGISTER, &record_), SX_RC_OK) << "a second release";
}

TEST_F(SentrexClient, TheExitRoutineReleasesAndClosesTheMutexAndFreesTheContext) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_);
    ASSERT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_OK) << standIn.Stdout();
    // Called directly, as if the process were ending. Unlike the release by SX_DEREGISTER, which
    // keeps the context and the mutex handle, it must leave nothing.
    SentrexExitRoutine(0);
    ExpectNothingLeft();
    EXPECT_TRUE(sxtest::WaitForLine(standIn, "RELEASED QEL4OS2v210")) << standIn.Stdout();
    EXPECT_EQ(RegisterWithSentrex(SX_DEREGISTER, &record_), SX_RC_OK);
}

TEST_F(SentrexClient, AReleaseWithoutARegistrationReleasesNothing) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_);
    EXPECT_EQ(RegisterWithSentrex(SX_DEREGISTER, &record_), SX_RC_OK);
    EXPECT_EQ(RegisterWithSentrex(99, &record_), SX_RC_OK) << "another operation only probes";
    ExpectNothingLeft();
    EXPECT_TRUE(sxtest::LinesAfter(standIn, "RECORD ").empty());
}

TEST(SentrexFlags, InconsistentFlagWordsAreRefused) {
    struct Row {
        uint32_t flags;
        int32_t expected;
    };
    // Bits 0x04 and 0x08 pass alone but are refused together as 0x0C, and the pairs in 0x18000 and
    // 0x180000 are refused likewise. Of bits 5 to 13 at most one may be set: 0x20 and 0x2000 pass,
    // 0x60 and 0x2020 do not. The last row shows that bits 21 to 31 may all be set together.
    const Row rows[] = {
        {0x80000090u, 0},           {0x00000000u, 0},          {0x00000004u, 0},
        {0x00000008u, 0},           {0x0000000Cu, SX_RC_BAD_FLAGS}, {0x00008000u, 0},
        {0x00018000u, SX_RC_BAD_FLAGS}, {0x00080000u, 0},      {0x00180000u, SX_RC_BAD_FLAGS},
        {0x00000020u, 0},           {0x00002000u, 0},          {0x00000060u, SX_RC_BAD_FLAGS},
        {0x00002020u, SX_RC_BAD_FLAGS}, {0x00003FE0u, SX_RC_BAD_FLAGS}, {0x00004010u, 0},
        {0xFFE00013u, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CheckSentrexFlags(row.flags), row.expected) << std::hex << row.flags;
    }
}

TEST_F(SentrexClient, AnInconsistentFlagWordIsRefusedBeforeAnythingIsSent) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_);
    const uint32_t consistent = record_.flags;
    // Each word has one conflict. The first three add 0x0C, 0x18000 and 0x180000 to the usual
    // 0x80000090; the last has bits 5 and 6 set together in place of bit 7.
    for (const uint32_t flags : {0x8000009Cu, 0x80018090u, 0x80180090u, 0x80000070u}) {
        record_.flags = flags;
        EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_BAD_FLAGS) << std::hex << flags;
        ExpectNothingLeft();
    }
    // The service takes one registration after the other: once a consistent one has come
    // through, it would have had any refused one before it.
    record_.flags = consistent;
    ASSERT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_OK) << standIn.Stdout();
    ASSERT_TRUE(sxtest::WaitForLine(standIn, "CONNECTED ")) << standIn.Stdout();
    const auto records = sxtest::ReceivedRecords(standIn);
    ASSERT_EQ(records.size(), 1u) << standIn.Stdout();
    EXPECT_EQ(records[0].flags, consistent);
}

TEST_F(SentrexClient, AServiceThatNeverAnswersTimesOutWithMinusThree) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_, "silent");
    SetSentrexWaitBoundForTesting(400);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_PIPE_FAILED);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 350ms);
    EXPECT_LT(took, 10s);
    ExpectNothingLeft();
}

TEST_F(SentrexClient, AServiceThatNeverOpensTheOwnPipeGivesMinusFourAndItsMutexGoes) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_, "no-callback");
    SetSentrexWaitBoundForTesting(600);
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_CONNECT_FAILED);
    ASSERT_TRUE(sxtest::WaitForLine(standIn, "MUTEX ")) << standIn.Stdout();
    EXPECT_EQ(sxtest::LinesAfter(standIn, "MUTEX ").at(0), "OWNED");
    ExpectNothingLeft();
}

TEST_F(SentrexClient, AServiceThatOpensTheOwnPipeAndWritesNothingGivesMinusTwentyFive) {
    // Here the client's pipe does get opened, so the wait for a connection succeeds and the wait
    // for a message runs out. That is why the code differs from the one in the test above.
    qeltest::Process standIn = sxtest::StartStandIn(ws_, "mute-callback");
    SetSentrexWaitBoundForTesting(600);
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_READ_FAILED);
    EXPECT_TRUE(sxtest::WaitForLine(standIn, "CALLED BACK MUTE")) << standIn.Stdout();
    ExpectNothingLeft();
}

TEST_F(SentrexClient, ASocketFileLeftByACrashIsReplacedOnceTheMutexIsHeld) {
    // A socket bound at the own pipe's name and closed without removing its file.
    const std::string path = ws_.runtimeDir() + "/PIPE.SX.QEL4OS2v210";
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated even if it
    // has to be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a Unix socket does not remove its file. A later bind to the same name fails while
    // the file exists, so the client has to remove it first.
    close(fd);
    ASSERT_TRUE(OwnPipeFileExists());

    qeltest::Process standIn = sxtest::StartStandIn(ws_);
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_OK) << standIn.Stdout();
    EXPECT_TRUE(sxtest::WaitForLine(standIn, "CONNECTED ")) << standIn.Stdout();
    EXPECT_FALSE(OwnPipeFileExists());
}

TEST_F(SentrexClient, ASecondRegistrationOfTheSameIdFindsItsMutexTaken) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_);
    ASSERT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_OK) << standIn.Stdout();
    SentrexClientContext* first = gSentrexClients;
    // The mutex counts as taken even though this same process holds it, so one process can't
    // register an id twice.
    EXPECT_EQ(RegisterWithSentrex(SX_REGISTER, &record_), SX_RC_MUTEX_FAILED);
    // The failed attempt must take back only its own context; the first registration stays in the
    // list and keeps its mutex.
    EXPECT_EQ(gSentrexClients, first);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_TRUE(MutexOwned());
    EXPECT_FALSE(SentrexExitRoutineListed()) << "a failed registration takes the exit routine off";
}

TEST_F(SentrexClient, DiagnosticsNameTheFirstEnvironmentStringButNeverShowItsValue) {
    qeltest::Process standIn = sxtest::StartStandIn(ws_, "no-pipe");
    char secret[] = "QEL_SENTREX_SECRET=hunter2";
    std::string runtime = "QEL_RUNTIME_DIR=" + ws_.runtimeDir();
    char* environment[] = {secret, runtime.data(), nullptr};
    char** saved = environ;
    record_.flags |= SX_FLAG_DIAGNOSTICS;
    testing::internal::CaptureStdout();
    environ = environment;
    const int32_t rc = RegisterWithSentrex(SX_REGISTER, &record_);
    environ = saved;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, SX_RC_PIPE_FAILED);
    EXPECT_NE(out.find("pPIB->pib_pchcmd: "), std::string::npos) << out;
    // The line break right behind the name shows that neither the equals sign nor the value was
    // printed.
    EXPECT_NE(out.find("pPIB->pib_pchenv: QEL_SENTREX_SECRET\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    EXPECT_NE(out.find("Open Name Pipe RC: "), std::string::npos) << out;
}

TEST(SentrexRecord, TheSchedulersRecordIsBlankFilledWithTerminatedTexts) {
    SentrexRegistration record{};
    FillSentrexRecord(record, "QEL for OS/2 - Version 3");
    EXPECT_EQ(FieldText(record.registrationId), "QEL4OS2v210");
    EXPECT_EQ(FieldText(record.workingDirectory), std::filesystem::current_path().string().substr(0, 63));
    EXPECT_EQ(FieldText(record.parameters), "");
    EXPECT_EQ(FieldText(record.programPath),
              std::filesystem::read_symlink("/proc/self/exe").string().substr(0, 71));
    EXPECT_EQ(FieldText(record.title), "QEL for OS/2 - Version 3");
    EXPECT_TRUE(sxtest::BlankBehindText(record.registrationId));
    EXPECT_TRUE(sxtest::BlankBehindText(record.workingDirectory));
    EXPECT_TRUE(sxtest::BlankBehindText(record.parameters));
    EXPECT_TRUE(sxtest::BlankBehindText(record.programPath));
    EXPECT_TRUE(sxtest::BlankBehindText(record.title));
    EXPECT_EQ(record.workingDirectory[63], ' ') << "the terminators are forced only when it is sent";
    EXPECT_EQ(record.flags, 0x80000090u);
    EXPECT_EQ(record.result, 0);
}

TEST(SentrexRecord, LongTextsAreCutToTheirFields) {
    SentrexRegistration record;
    // With the whole record blank, any byte written past the end of a field shows up in the next
    // one.
    std::memset(&record, ' ', sizeof record);
    // The path has 201 characters and the field takes 63 of them plus a terminator, so the text is
    // cut and the call returns false.
    const std::string longPath = "/" + std::string(200, 'd');
    EXPECT_FALSE(SetSentrexText(record.workingDirectory, longPath));
    EXPECT_EQ(FieldText(record.workingDirectory), longPath.substr(0, 63));
    EXPECT_EQ(record.parameters[0], ' ') << "the next field is untouched";
    EXPECT_TRUE(SetSentrexText(record.title, "short"));
    EXPECT_TRUE(sxtest::BlankBehindText(record.title));
}

}  // namespace
