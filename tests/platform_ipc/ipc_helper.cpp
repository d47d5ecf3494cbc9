// The second process of the named-object tests. Each mode does one thing with the layer and
// prints its results one per line, so the test can follow it; modes that hold something keep
// it until they are killed (at most 30 s, so nothing outlives a broken test for long).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/input_queue.h"
#include "platform/lock_mutex.h"
#include "platform/named_sem.h"
#include "platform/queue_client.h"
#include "platform/seqpacket_pipe.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void HoldUntilKilled() {
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

// Waits up to timeoutMs for the server to hang up on fd; true when it did.
bool ReleasedWithin(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

int ConnectRaw(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Say("connect " + std::to_string(-errno));
        return -1;
    }
    return fd;
}

// A memfd block of the given size and seals.
int MakeBlock(off_t size, int seals) {
    int fd = memfd_create("test-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (ftruncate(fd, size) != 0) return -1;
    if (seals && fcntl(fd, F_ADD_SEALS, seals) != 0) return -1;
    return fd;
}

// Sends one datagram of `size` bytes (request word 0, length, priority) with the descriptors.
bool SendDatagram(int conn, size_t size, uint32_t length, uint32_t priority, const int* fds,
                  int count) {
    uint32_t words[4] = {0, length, priority, 0};
    iovec io{words, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    if (count > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * count);
        std::memcpy(CMSG_DATA(c), fds, sizeof(int) * count);
    }
    return sendmsg(conn, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// One malformed (or, for "good", well-formed) element on a raw connection; then reports whether
// the server hung up on it.
int BadClient(const std::string& kind, const std::string& path) {
    int conn = ConnectRaw(path);
    if (conn < 0) return 1;
    const int sealed = F_SEAL_SHRINK | F_SEAL_GROW;
    int good = MakeBlock(2056, sealed);
    int fds[2] = {good, MakeBlock(2056, sealed)};
    bool sent = false;
    if (kind == "good") sent = SendDatagram(conn, 12, 2056, 0, fds, 1);
    else if (kind == "short") sent = SendDatagram(conn, 11, 2056, 0, fds, 1);
    else if (kind == "long") sent = SendDatagram(conn, 16, 2056, 0, fds, 1);
    else if (kind == "no-block") sent = SendDatagram(conn, 12, 2056, 0, fds, 0);
    else if (kind == "two-blocks") sent = SendDatagram(conn, 12, 2056, 0, fds, 2);
    else if (kind == "priority-16") sent = SendDatagram(conn, 12, 2056, 16, fds, 1);
    else if (kind == "length-2048") sent = SendDatagram(conn, 12, 2048, 0, fds, 1);
    else if (kind == "unsealed") {
        int fd = MakeBlock(2056, 0);
        sent = SendDatagram(conn, 12, 2056, 0, &fd, 1);
    } else if (kind == "shrink-only") {
        int fd = MakeBlock(2056, F_SEAL_SHRINK);
        sent = SendDatagram(conn, 12, 2056, 0, &fd, 1);
    } else if (kind == "short-block") {
        int fd = MakeBlock(1024, sealed);
        sent = SendDatagram(conn, 12, 2056, 0, &fd, 1);
    } else if (kind == "write-sealed") {
        int fd = MakeBlock(2056, sealed | F_SEAL_WRITE);
        sent = SendDatagram(conn, 12, 2056, 0, &fd, 1);
    } else if (kind == "not-memfd") {
        int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        sent = SendDatagram(conn, 12, 2056, 0, &fd, 1);
    } else if (kind == "nothing") {
        sent = true;
    }
    Say(sent ? "sent" : "not sent");
    // An idle connection is closed after 5 s; every other kind at once.
    Say(ReleasedWithin(conn, kind == "nothing" ? 8000 : 3000) ? "released" : "still connected");
    return 0;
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
    if (mode == "serve") {
        // A scheduler that queues requests and never answers; prints the queue's size.
        NamedEventSem sem;
        InputQueue queue;
        std::string why;
        if (sem.create(name) != 0 || queue.create(sem, &why) != 0) {
            Say("failed " + why);
            return 1;
        }
        Say("ready");
        size_t seen = 0;
        for (int i = 0; i < 6000; ++i) {
            if (queue.size() != seen) Say("queued " + std::to_string(seen = queue.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }
    if (mode == "client") {
        // client <priority> <tag>: one request whose data starts with the tag.
        int32_t priority = argc > 3 ? std::atoi(argv[3]) : 0;
        std::string tag = argc > 4 ? argv[4] : "";
        RequestChannel channel;
        int rc = channel.open(name);
        Say("open " + std::to_string(rc));
        if (rc != 0) return 0;
        RequestBlock* block = channel.block();
        block->requestCode = 4109;
        block->dataLength = static_cast<uint16_t>(tag.size());
        std::memcpy(block->data.text, tag.data(), tag.size());
        int32_t result = 0;
        rc = channel.sendAndWait(priority, &result);
        Say("send " + std::to_string(rc) + " " + std::to_string(rc == 0 ? result : 0));
        Say("close " + std::to_string(channel.close()));
        return 0;
    }
    if (mode == "client-loop") {
        // client-loop <count>: one request after the other, each asking for its own number
        // back; prints how many came back wrong.
        int count = argc > 3 ? std::atoi(argv[3]) : 1;
        int wrong = 0;
        for (int i = 0; i < count; ++i) {
            RequestChannel channel;
            int32_t result = -1;
            std::string number = std::to_string(i);
            if (channel.open(name) != 0) {
                ++wrong;
                continue;
            }
            std::memcpy(channel.block()->data.text, number.data(), number.size());
            if (channel.sendAndWait(i % 16, &result, 5000) != 0 || result != i) ++wrong;
        }
        Say("wrong " + std::to_string(wrong));
        return 0;
    }
    if (mode == "bad-client") {
        // bad-client <socket path> <kind>
        return BadClient(argc > 3 ? argv[3] : "", name);
    }
    if (mode == "foreign-client") {
        // foreign-client <socket path>: a well-formed element sent as user nobody.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            Say("setuid failed");
            return 1;
        }
        return BadClient("good", name);
    }
    if (mode == "pipe-echo") {
        // Owns a pipe, accepts one partner, answers each message with "re:" + message, and
        // reports when the partner hangs up.
        NamedPipe pipe;
        std::string why;
        int rc = pipe.create(name, &why);
        Say("create " + std::to_string(rc));
        if (rc != 0) return 1;
        Say("connect " + std::to_string(pipe.connect(5000)));
        for (;;) {
            char buffer[256];
            size_t got = 0;
            rc = pipe.read(buffer, sizeof buffer, &got, 30000);
            if (rc != 0) {
                Say("read " + std::to_string(rc));
                break;
            }
            std::string reply = "re:" + std::string(buffer, got);
            // A partner that hung up is reported by the next read.
            (void)pipe.write(reply.data(), reply.size(), 5000);
        }
        return 0;
    }
    return 64;
}
