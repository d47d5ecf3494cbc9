// The library's transport: running test, connection, sealed block, element, polling.
#include "platform/queue_client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/ipc_codes.h"
#include "platform/runtime_dir.h"

namespace {

// How long connect and send may block on a scheduler that does not accept (backlog full).
constexpr int kTransferTimeoutMs = 5000;

// Shifting instead of copying memory fixes the byte order on any host: 0x01020304 is stored as 04
// 03 02 01.
void StoreLittleEndian32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

RequestChannel::~RequestChannel() {
    // close() also copes with a channel that was never opened; its result is lost here, so call it
    // directly to see a failed hang-up.
    close();
}

int RequestChannel::open(std::string_view semName, std::string_view queueName) {
    // Drops an earlier connection and block, so a channel can be opened again.
    close();
    int running = QueryNamedEventSem(semName);
    if (running == 0) return RC_NOT_ACTIVE;
    if (running != 1) return RC_RUNNING_TEST_FAILED;

    std::string path;
    // With create false the client never makes the runtime directory; a missing one ends as
    // RC_QUEUE_OPEN_FAILED.
    if (ObjectPath(queueName, path, nullptr, false) != 0) return RC_QUEUE_OPEN_FAILED;
    sockaddr_un address{};
    socklen_t length = 0;
    if (SocketAddress(path, address, length) != 0) return RC_QUEUE_OPEN_FAILED;
    // The block is made before the connection, so that the element follows the connect at
    // once: the scheduler closes connections that stay silent.
    int rc = block_.create();
    if (rc != 0) {
        close();
        return rc == IPC_SEAL_FAILED ? RC_GIVE_MEMORY_FAILED : RC_ALLOC_MEMORY_FAILED;
    }
    // SOCK_SEQPACKET keeps message boundaries, so one sendmsg is one whole element.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        close();
        return RC_QUEUE_OPEN_FAILED;
    }
    timeval bound{kTransferTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        // The descriptor is not in socket_ yet, so it was closed by hand above; this call only
        // releases the block.
        close();
        return RC_QUEUE_OPEN_FAILED;
    }
    socket_ = fd;
    return 0;
}

int RequestChannel::sendAndWait(int32_t priority, int32_t* result, int timeoutMs) {
    RequestBlock* block = block_.block();
    if (socket_ < 0 || !block) return RC_QUEUE_WRITE_FAILED;
    if (priority < 0 || priority > static_cast<int32_t>(kHighestQueuePriority))
        return RC_QUEUE_WRITE_FAILED;
    // Must come before the send: stored later, it could overwrite an answer already given, and the
    // loop would go on waiting.
    StoreResultWord(*block, RC_PENDING);

    uint8_t datagram[sizeof(QueueWireElement)];
    StoreLittleEndian32(datagram, 0);
    StoreLittleEndian32(datagram + 4, kRequestBlockSize);
    StoreLittleEndian32(datagram + 8, static_cast<uint32_t>(priority));
    iovec io{datagram, sizeof datagram};
    // CMSG_SPACE counts the trailing padding the buffer needs, while cmsg_len below takes
    // CMSG_LEN, which leaves it out.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    // SCM_RIGHTS gives the receiver its own duplicate of the descriptor; this one stays with
    // block_.
    int fd = block_.fd();
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a hung-up peer into an error return instead of a SIGPIPE that could
        // end the calling program.
        sent = sendmsg(socket_, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof datagram)) return RC_QUEUE_WRITE_FAILED;

    using Clock = std::chrono::steady_clock;
    // For a negative timeout the deadline is never consulted.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int32_t word = LoadResultWord(*block);
        if (word != RC_PENDING) {
            *result = word;
            return 0;
        }
        // Tested after the word, so an answer already there wins even with timeoutMs 0. The poll
        // is not shortened to the deadline, so the wait can overrun by about one interval.
        if (timeoutMs >= 0 && Clock::now() >= deadline) return IPC_TIMEOUT;
        pollfd p{socket_, POLLIN, 0};
        int n = poll(&p, 1, kAnswerPollMs);
        // Nothing readable, or a signal came: look at the word again.
        if (n <= 0) continue;
        // The server never writes to the connection: anything readable is its hang-up.
        char ignored;
        ssize_t got = recv(socket_, &ignored, sizeof ignored, MSG_DONTWAIT);
        if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) continue;
        // Hung up: the stop request is answered just before the scheduler closes everything.
        word = LoadResultWord(*block);
        if (word != RC_PENDING) {
            *result = word;
            return 0;
        }
        return RC_NOT_ACTIVE;
    }
}

int RequestChannel::close() {
    block_.release();
    if (socket_ < 0) return 0;
    // socket_ becomes -1 whatever ::close returns, so a second call cannot close a descriptor
    // number that has since been reused.
    int rc = ::close(std::exchange(socket_, -1));
    return rc == 0 ? 0 : RC_QUEUE_CLOSE_FAILED;
}
