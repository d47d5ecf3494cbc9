// An idle real qel sleeps: once its start has settled, none of its threads wakes while nothing
// is due (no request, no session, no tick). The clock and file checks run every 10 minutes
// here, and a window that would hold a 10-minute instant of the wall clock is not used, so no
// tick falls into the time watched.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t kTenMinutes = 19;   // the interval index of 10:00

struct ThreadLook {
    std::string name;
    uint64_t switches = 0;   // voluntary and involuntary context switches
    std::string waitsIn;
};

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Every thread of the process, by thread id.
std::map<int, ThreadLook> LookAtThreads(pid_t pid) {
    std::map<int, ThreadLook> threads;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (tasks == nullptr) return threads;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = dir + "/" + entry->d_name;
        ThreadLook look;
        look.name = FirstLine(task + "/comm");
        look.waitsIn = FirstLine(task + "/wchan");
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") == std::string::npos) continue;
            look.switches += std::stoull(line.substr(line.find(':') + 1));
        }
        threads[std::stoi(entry->d_name)] = look;
    }
    closedir(tasks);
    return threads;
}

// The threads that woke (or came or went) between two looks, with their names and waits.
std::string Woken(const std::map<int, ThreadLook>& before, const std::map<int, ThreadLook>& after) {
    std::ostringstream out;
    for (const auto& [tid, look] : after) {
        const auto was = before.find(tid);
        const uint64_t earlier = was != before.end() ? was->second.switches : 0;
        if (was == before.end() || look.switches != earlier) {
            out << tid << " " << look.name << " woke " << look.switches - earlier << " times, waits in "
                << look.waitsIn << "\n";
        }
    }
    for (const auto& [tid, look] : before) {
        if (after.count(tid) == 0) out << tid << " " << look.name << " ended\n";
    }
    return out.str();
}

// Seconds since the last wall-clock instant that is a multiple of 10 minutes (local time).
int SecondsIntoTenMinutes() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_min * 60 + local.tm_sec) % 600;
}

TEST(QelIdle, NoThreadWakesWhileNothingIsDue) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's own thread in the scheduler wakes by itself";
#endif
    qeltest::Workspace ws;
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}},
                            {"CLOCK CHECK", "", {kTenMinutes, 0, 0, 0}},
                            {"FILE CHECK", "", {kTenMinutes, 0, 0, 0}}});
    qeltest::Process qel = ws.Start(qelstart::QelProgram());
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();

    // Settled: a whole second in which no thread woke (the start's last lines made durable, the
    // answered query gone). A thread that wakes every few milliseconds never settles.
    const pid_t pid = qel.pid();
    std::map<int, ThreadLook> settled;
    const bool quiet = qeltest::WaitUntil(
        [&] {
            settled = LookAtThreads(pid);
            return !qeltest::WaitUntil([&] { return !Woken(settled, LookAtThreads(pid)).empty(); }, 1s);
        },
        30s);
    ASSERT_TRUE(quiet) << Woken(settled, LookAtThreads(pid));
    // Three seconds that hold no 10-minute instant (with a second's margin either side).
    ASSERT_TRUE(qeltest::WaitUntil([] { return SecondsIntoTenMinutes() >= 1 && SecondsIntoTenMinutes() < 595; },
                                   30s));
    const std::map<int, ThreadLook> before = LookAtThreads(pid);
    ASSERT_GE(before.size(), 8u) << "the scheduler's threads are there to be watched";
    EXPECT_FALSE(qeltest::WaitUntil([&] { return !Woken(before, LookAtThreads(pid)).empty(); }, 3s))
        << Woken(before, LookAtThreads(pid));

    EXPECT_EQ(qelstart::SendStopRequest(ws), 0);
    const qeltest::RunResult end = qel.Wait(30s);
    EXPECT_TRUE(end.exited) << end.err;
}

}  // namespace
