// SIGTERM and SIGHUP turned into a call on the main thread through a self-pipe.
#include "platform/pm/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <memory>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe lives for the whole process, so a handler never writes to a closed descriptor.
int gPipe[2] = {-1, -1};
bool gInstalled = false;
bool gHandled[2] = {false, false};
struct sigaction gPrevious[2];
std::unique_ptr<QSocketNotifier> gNotifier;

extern "C" void OnSessionEndSignal(int /*signal*/) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; the result does not matter.
    [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
    errno = saved;
}

void DrainPipe() {
    char bytes[64];
    while (read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

int InstallSessionEndSignals() {
    if (gInstalled) {
        return 0;
    }
    if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return -errno;
    }
    DrainPipe();
    struct sigaction action {};
    action.sa_handler = OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        gHandled[i] = false;
        struct sigaction current {};
        // Reading a disposition of a valid signal cannot fail.
        (void)sigaction(kSignals[i], nullptr, &current);
        if (kSignals[i] == SIGHUP && current.sa_handler == SIG_IGN) continue;
        if (sigaction(kSignals[i], &action, &gPrevious[i]) != 0) {
            const int error = errno;
            for (int j = 0; j < i; ++j) {
                if (gHandled[j]) sigaction(kSignals[j], &gPrevious[j], nullptr);
                gHandled[j] = false;
            }
            return -error;
        }
        gHandled[i] = true;
    }
    gInstalled = true;
    return 0;
}

int WatchSessionEnd(std::function<void()> onEnd) {
    if (!gInstalled) {
        return -1;
    }
    gNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(gNotifier.get(), &QSocketNotifier::activated, [onEnd = std::move(onEnd)] {
        DrainPipe();
        onEnd();
    });
    return 0;
}

void RemoveSessionEndSignals() {
    gNotifier.reset();
    if (!gInstalled) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (gHandled[i]) sigaction(kSignals[i], &gPrevious[i], nullptr);
        gHandled[i] = false;
    }
    gInstalled = false;
}
