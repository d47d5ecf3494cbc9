// A stand-in for the scheduler's request server, for the library's tests and benchmark. It
// holds \SEM32\QEL\MAIN, opens the input queue with the platform's own server, records every
// request it receives and answers it with a result of the test's choosing.
//
//   api_fake_server [--record FILE] [--result N] [--results N,N,...] [--answer-code] [--hold]
//                   [--exit-on-stop]
//
// --record appends one entry per request to FILE: the priority (uint32, little-endian) and the
// 2056 bytes of the block as received, written before the answer. --result answers N (default
// 0); --results answers the first requests with the listed results in turn and those after
// them with the --result answer; --answer-code answers each request with its own request
// code; --hold queues requests and never answers them; --exit-on-stop answers REQ_STOP,
// closes the queue and ends.
// Prints "ready" once requests can arrive, and "queued N" for every request it holds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "include/request_codes.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/named_sem.h"

namespace {

// Nothing outlives a broken test for long.
constexpr auto kLifetime = std::chrono::seconds(60);

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool WriteAll(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool Record(int fd, const QueueElement& element) {
    if (fd < 0) return true;
    unsigned char entry[4 + sizeof(ApiRequest)];
    for (int i = 0; i < 4; ++i) entry[i] = static_cast<unsigned char>(element.priority >> (8 * i));
    std::memcpy(entry + 4, element.block.get(), sizeof(ApiRequest));
    return WriteAll(fd, entry, sizeof entry);
}

}  // namespace

int main(int argc, char** argv) {
    std::string recordPath;
    int32_t result = 0;
    std::vector<int32_t> results;
    bool answerCode = false, hold = false, exitOnStop = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--record" && i + 1 < argc) recordPath = argv[++i];
        else if (arg == "--result" && i + 1 < argc) result = std::atoi(argv[++i]);
        else if (arg == "--results" && i + 1 < argc) {
            std::string list = argv[++i];
            for (size_t from = 0; from <= list.size();) {
                size_t comma = std::min(list.find(',', from), list.size());
                results.push_back(std::atoi(list.substr(from, comma - from).c_str()));
                from = comma + 1;
            }
        } else if (arg == "--answer-code") answerCode = true;
        else if (arg == "--hold") hold = true;
        else if (arg == "--exit-on-stop") exitOnStop = true;
        else {
            std::fprintf(stderr, "api_fake_server: unknown argument %s\n", argv[i]);
            return 64;
        }
    }

    int recordFd = -1;
    if (!recordPath.empty()) {
        recordFd = open(recordPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (recordFd < 0) {
            Say("failed to open the record file");
            return 1;
        }
    }
    NamedEventSem mainSem;
    InputQueue queue;
    std::string why;
    if (mainSem.create(kMainSemName, &why) != 0 || queue.create(mainSem, &why) != 0) {
        Say("failed " + why);
        return 1;
    }
    queue.setLogHook([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    Say("ready");

    std::vector<QueueElement> held;
    size_t answered = 0;
    auto end = std::chrono::steady_clock::now() + kLifetime;
    while (std::chrono::steady_clock::now() < end) {
        QueueElement element;
        int rc = queue.read(element, 200);
        if (rc == IPC_TIMEOUT) continue;
        if (rc != 0) break;
        if (!element.block) continue;
        if (!Record(recordFd, element)) {
            Say("failed to record a request");
            return 1;
        }
        if (hold) {
            held.push_back(std::move(element));
            Say("queued " + std::to_string(held.size()));
            continue;
        }
        uint16_t code = element.block->requestCode;
        int32_t answer = answered < results.size() ? results[answered] : result;
        ++answered;
        queue.answer(element, answerCode ? static_cast<int32_t>(code) : answer);
        if (exitOnStop && code == REQ_STOP) break;
    }
    queue.close();
    if (recordFd >= 0) close(recordFd);
    return 0;
}
