// A stand-in for the Sentrex monitoring service, for the tests of its client. It keeps the
// probe semaphore and answers registrations on the service pipe as the protocol says: it
// reads the 256-byte record, replies, checks the acknowledgement, looks at the client's own
// mutex, opens the client's own pipe once and writes it one message; afterwards it watches
// the client's mutex and says when it is released. Every event is one line on standard output:
//   READY | RECORD <512 hex digits> | PEER <pid> | ACK OK | ACK BAD | MUTEX OWNED |
//   MUTEX NOT OWNED | CONNECTED <id> | CONNECT FAILED <rc> | RELEASED <id> | FAILED <what> <rc>
// Modes (first argument): serve (the default); no-pipe (only the probe semaphore); silent
// (reads each record and never answers); no-callback (answers and checks the acknowledgement
// but never opens the client's pipe); mute-callback (opens the client's pipe and writes
// nothing for two seconds). It ends on SIGTERM or after 30 seconds.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "include/sentrex_protocol.h"
#include "platform/lock_mutex.h"
#include "platform/named_sem.h"
#include "platform/seqpacket_pipe.h"

namespace {

using namespace std::chrono_literals;

volatile sig_atomic_t gStop = 0;

void OnTerm(int) {
    gStop = 1;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Hex(const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

bool MutexOwned(const std::string& id) {
    bool exists = false;
    bool owned = false;
    return QueryNamedMutexSem(SentrexClientMutexName(id), &exists, &owned) == 0 && exists && owned;
}

struct Options {
    bool pipe = true;
    bool answer = true;
    bool callBack = true;
    bool callBackMessage = true;
};

// One registration on a connected service pipe. Returns the client's id when it registered.
std::string ServeOne(NamedPipe& service, const Options& options) {
    SentrexRegistration record{};
    size_t received = 0;
    int rc = service.read(&record, sizeof record, &received, 2000);
    if (rc != 0 || received != sizeof record) {
        Say("FAILED record " + std::to_string(rc) + " " + std::to_string(received));
        service.disconnect();
        return {};
    }
    Say("RECORD " + Hex(&record, sizeof record));
    Say("PEER " + std::to_string(service.partnerPid()));
    if (!options.answer) {
        return {};   // the client's connection stays open without a word
    }
    const char reply[] = "SENTREX REGISTRATION RECEIVED";
    rc = service.write(reply, sizeof reply, 2000);
    if (rc != 0) {
        Say("FAILED reply " + std::to_string(rc));
        service.disconnect();
        return {};
    }
    char ack[kSentrexReplyMax];
    rc = service.read(ack, sizeof ack, &received, 2000);
    const bool genuine =
        rc == 0 && received == kSentrexAckSize && std::memcmp(ack, kSentrexAckText, kSentrexAckSize) == 0;
    service.disconnect();
    Say(genuine ? "ACK OK" : "ACK BAD");
    if (!genuine) {
        return {};
    }
    const std::string id(record.registrationId, strnlen(record.registrationId, sizeof record.registrationId));
    Say(MutexOwned(id) ? "MUTEX OWNED" : "MUTEX NOT OWNED");
    if (!options.callBack) {
        return {};
    }
    NamedPipe client;
    rc = client.open(SentrexClientPipeName(id), 2000);
    if (rc == 0 && !options.callBackMessage) {
        Say("CALLED BACK MUTE");
        // Holds the connection open without a word until it is stopped (at most 30 s), so
        // that the client's wait for the message runs out whatever the machine's pace.
        for (int i = 0; i < 1500 && gStop == 0; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }
    if (rc == 0) {
        const char hello[] = "SENTREX WATCHING";
        rc = client.write(hello, sizeof hello, 2000);
    }
    client.close();
    if (rc != 0) {
        Say("CONNECT FAILED " + std::to_string(rc));
        return {};
    }
    Say("CONNECTED " + id);
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "serve";
    Options options;
    if (mode == "no-pipe") {
        options.pipe = false;
    } else if (mode == "silent") {
        options.answer = false;
    } else if (mode == "no-callback") {
        options.callBack = false;
    } else if (mode == "mute-callback") {
        options.callBackMessage = false;
    } else if (mode != "serve") {
        std::fprintf(stderr, "usage: sentrex_standin [serve|no-pipe|silent|no-callback|mute-callback]\n");
        return 2;
    }
    struct sigaction action{};
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    NamedEventSem probe;
    std::string why;
    if (const int rc = probe.create(kSentrexProbeSemName, &why); rc != 0) {
        Say("FAILED probe " + std::to_string(rc) + " " + why);
        return 1;
    }
    NamedPipe service;
    if (options.pipe) {
        if (const int rc = service.create(kSentrexPipeName, &why); rc != 0) {
            Say("FAILED pipe " + std::to_string(rc) + " " + why);
            return 1;
        }
    }
    Say("READY");

    std::vector<std::string> watched;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (gStop == 0 && std::chrono::steady_clock::now() < end) {
        if (options.pipe && !service.isConnected() && service.connect(20) == 0) {
            const std::string id = ServeOne(service, options);
            if (!id.empty()) {
                watched.push_back(id);
            }
        } else if (!options.pipe || service.isConnected()) {
            std::this_thread::sleep_for(20ms);
        }
        for (auto it = watched.begin(); it != watched.end();) {
            if (!MutexOwned(*it)) {
                Say("RELEASED " + *it);
                it = watched.erase(it);
            } else {
                ++it;
            }
        }
    }
    return 0;
}
