// Named pipes over SOCK_SEQPACKET Unix sockets, with bounded waits throughout.
#include "platform/seqpacket_pipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/ipc_codes.h"
#include "platform/runtime_dir.h"
#include "platform/socket_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// A negative time-out counts as 0. Callers try their system call before they wait, so with 0 the
// call is still made once.
Clock::time_point DeadlineIn(int timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

// Rounds up, so 0.4 ms left gives 1: rounding down would give poll 0 and end the wait early. A
// deadline already past gives 0, since poll takes a negative number as no limit at all.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// Waits until fd has the events or the deadline passes: 0, IPC_TIMEOUT, or -errno.
int WaitFor(int fd, short events, Clock::time_point deadline, short* revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, MillisecondsLeft(deadline));
        // poll also returns for POLLHUP and POLLERR, which were not asked for. The callers leave
        // revents alone and repeat their system call, which then reports the real state.
        if (n > 0) {
            *revents = p.revents;
            return 0;
        }
        if (n == 0) return IPC_TIMEOUT;
        if (errno != EINTR) return -errno;
    }
}

}  // namespace

NamedPipe::~NamedPipe() {
    close();
}

// The source is left with -1 in both descriptors, so its destructor neither closes them nor
// removes the socket file that now belongs to this object.
NamedPipe::NamedPipe(NamedPipe&& other) noexcept
    : listenFd_(std::exchange(other.listenFd_, -1)),
      peerFd_(std::exchange(other.peerFd_, -1)),
      partnerPid_(std::exchange(other.partnerPid_, 0)),
      socket_(std::move(other.socket_)) {}

NamedPipe& NamedPipe::operator=(NamedPipe&& other) noexcept {
    if (this != &other) {
        // Lets go of the pipe held so far, socket file included, before its descriptors are
        // overwritten. An empty pipe only gives IPC_NOT_HELD here, which does not matter.
        close();
        listenFd_ = std::exchange(other.listenFd_, -1);
        peerFd_ = std::exchange(other.peerFd_, -1);
        partnerPid_ = std::exchange(other.partnerPid_, 0);
        socket_ = std::move(other.socket_);
    }
    return *this;
}

int NamedPipe::create(std::string_view os2Name, std::string* why) {
    if (listenFd_ >= 0 || peerFd_ >= 0) return IPC_BAD_ARGUMENT;
    SocketFile file;
    int fd = ListenAtObject(os2Name, 4, StaleSocket::ReplaceIfNobodyListens, file, why);
    if (fd < 0) return fd;
    listenFd_ = fd;
    // Kept only once listening succeeded; close() needs it to remove the file.
    socket_ = std::move(file);
    return 0;
}

int NamedPipe::connect(int timeoutMs) {
    if (listenFd_ < 0) return IPC_NOT_HELD;
    if (peerFd_ >= 0) return IPC_BAD_ARGUMENT;
    auto deadline = DeadlineIn(timeoutMs);
    for (;;) {
        int peer = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer >= 0) {
            ucred cred{};
            socklen_t len = sizeof cred;
            // Credentials that cannot be read refuse the peer just as a foreign user id does.
            if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                cred.uid == geteuid()) {
                peerFd_ = peer;
                partnerPid_ = cred.pid;
                return 0;
            }
            ::close(peer);  // another user's process: refused
            continue;
        }
        // These three mean that no peer is ready or that one gave up before it was accepted, so
        // the wait goes on until the same deadline.
        if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) return -errno;
        short revents = 0;
        int rc = WaitFor(listenFd_, POLLIN, deadline, &revents);
        if (rc != 0) return rc;
    }
}

// Also serves a client, which has no listener and is therefore empty afterwards. An owner can call
// connect() again.
int NamedPipe::disconnect() {
    if (peerFd_ < 0) return IPC_NOT_HELD;
    ::close(std::exchange(peerFd_, -1));
    partnerPid_ = 0;
    return 0;
}

int NamedPipe::open(std::string_view os2Name, int timeoutMs, std::string* why) {
    if (listenFd_ >= 0 || peerFd_ >= 0) return IPC_BAD_ARGUMENT;
    std::string path;
    sockaddr_un address{};
    socklen_t length = 0;
    int rc = ObjectPath(os2Name, path, why, false);
    if (rc == 0) rc = SocketAddress(path, address, length, why);
    if (rc != 0) return rc;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // At least 1 ms, because a send time-out of zero means waiting without limit.
    if (fd < 0) return -errno;
    // A blocking connect waits only while the backlog is full, bounded by the send time-out.
    int bound = std::max(timeoutMs, 1);
    // Whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us.
    timeval limit{bound / 1000, (bound % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // Saved first, since the close and the building of the text may change errno.
        int err = errno;
        ::close(fd);
        if (why) *why = "The pipe " + path + " cannot be opened: " + strerrordesc_np(err);
        return err == EAGAIN || err == EINPROGRESS ? IPC_TIMEOUT : -err;
    }
    // This socket stays in blocking mode; write() and read() pass MSG_DONTWAIT on each call, so
    // their deadlines hold here too. partnerPid_ stays 0 on the client side.
    peerFd_ = fd;
    return 0;
}

int NamedPipe::write(const void* data, size_t size, int timeoutMs) {
    if (peerFd_ < 0) return IPC_NOT_HELD;
    auto deadline = DeadlineIn(timeoutMs);
    for (;;) {
        // MSG_NOSIGNAL turns a vanished partner into EPIPE instead of a SIGPIPE that could end the
        // process.
        ssize_t sent = send(peerFd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        // Covers an empty message too: 0 bytes sent equals size 0.
        if (sent == static_cast<ssize_t>(size)) return 0;
        if (sent >= 0) return IPC_BAD_MESSAGE;  // a datagram is sent whole or not at all
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return IPC_PEER_GONE;
        if (errno != EAGAIN && errno != EINTR) return -errno;
        short revents = 0;
        int rc = WaitFor(peerFd_, POLLOUT, deadline, &revents);
        if (rc != 0) return rc;
    }
}

int NamedPipe::read(void* buffer, size_t capacity, size_t* received, int timeoutMs) {
    if (peerFd_ < 0) return IPC_NOT_HELD;
    auto deadline = DeadlineIn(timeoutMs);
    for (;;) {
        // recvmsg rather than recv, because only msg_flags tells that a message was cut. With a
        // capacity of 512, a message of 600 bytes gives *received = 512 and IPC_MESSAGE_TRUNCATED.
        iovec io{buffer, capacity};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        ssize_t n = recvmsg(peerFd_, &message, MSG_DONTWAIT);
        if (n > 0) {
            *received = static_cast<size_t>(n);
            return (message.msg_flags & MSG_TRUNC) ? IPC_MESSAGE_TRUNCATED : 0;
        }
        if (n == 0) {
            // A zero-length message and a hang-up read alike; a hang-up also reports POLLHUP.
            pollfd p{peerFd_, POLLIN, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) return IPC_PEER_GONE;
            *received = 0;
            return 0;
        }
        if (errno == ECONNRESET || errno == ENOTCONN) return IPC_PEER_GONE;
        if (errno != EAGAIN && errno != EINTR) return -errno;
        short revents = 0;
        int rc = WaitFor(peerFd_, POLLIN, deadline, &revents);
        if (rc != 0) return rc;
    }
}

int NamedPipe::transact(const void* data, size_t size, void* buffer, size_t capacity,
                        size_t* received, int timeoutMs) {
    auto deadline = DeadlineIn(timeoutMs);
    int rc = write(data, size, timeoutMs);
    if (rc != 0) return rc;
    // The read gets what the write left over: after 300 of 1000 ms, about 700. With nothing left,
    // a reply that has already arrived is still taken.
    return read(buffer, capacity, received, MillisecondsLeft(deadline));
}

int NamedPipe::close() {
    if (listenFd_ < 0 && peerFd_ < 0) return IPC_NOT_HELD;
    if (peerFd_ >= 0) ::close(std::exchange(peerFd_, -1));
    partnerPid_ = 0;
    if (listenFd_ >= 0) {
        // The file goes while the listener is still open, so another creator cannot find it
        // abandoned and replace it just before this removal. A client never gets here and leaves
        // the owner's file alone.
        RemoveSocketFile(socket_);
        ::close(std::exchange(listenFd_, -1));
    }
    return 0;
}
