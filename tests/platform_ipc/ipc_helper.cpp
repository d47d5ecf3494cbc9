// The second process of the named-object tests. Each mode does one thing with the layer and
// prints its results one per line, so the test can follow it; modes that hold something keep
// it until they are killed (at most 30 s, so nothing outlives a broken test for long).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/lock_mutex.h"
#include "platform/named_sem.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void HoldUntilKilled() {
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    std::string mode = argv[1];
    std::string name = argv[2];

    if (mode == "create-sem" || mode == "hold-sem") {
        NamedEventSem sem;
        int rc = sem.create(name);
        Say("create " + std::to_string(rc));
        if (mode == "hold-sem" && rc == 0) HoldUntilKilled();
        return 0;
    }
    if (mode == "probe-sem") {
        Say("probe " + std::to_string(QueryNamedEventSem(name)));
        return 0;
    }
    if (mode == "hold-mutex") {
        NamedMutexSem mutex;
        Say("create " + std::to_string(mutex.create(name, true)));
        HoldUntilKilled();
        return 0;
    }
    return 64;
}
