// The input queue: the socket server on its accept thread, the checks of every element that
// arrives, and the in-process priority queue that the request server reads.
#include "platform/input_queue.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/ipc_codes.h"
#include "platform/socket_file.h"
#include "platform/stop_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// A connection that has sent nothing after this long is closed, so idle peers cannot hold
// descriptors of the scheduler. A client sends its element right after it connects.
constexpr auto kElementDeadline = std::chrono::seconds(2);
constexpr const char* kElementDeadlineText = "2 seconds";
// The idle connections closed are logged in one line with their count, at most this often.
constexpr auto kIdleLogInterval = std::chrono::minutes(1);
// Descriptors accepted in one datagram's control data before it counts as truncated.
constexpr size_t kMostDescriptors = 8;

// How many connections may wait for their element at once: a quarter of the descriptors the
// process may open, so that a flood of idle connections leaves the scheduler the rest. When
// more arrive, the oldest waiting one is closed: a new client is never refused.
size_t MostPendingConnections() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
    return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur / 4), 16, 4096);
}

uint32_t LoadLittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

}  // namespace

bool PeerMaySend(const ucred& peer) {
    return peer.uid == geteuid();
}

// The far end of a remote element: its connection and the mapping of its block.
class RemoteSender {
public:
    RemoteSender(int connection, MappedRequestBlock block)
        : connection_(connection), block_(std::move(block)) {}
    ~RemoteSender() {
        block_.release();
        ::close(connection_);  // the sender sees the hang-up and stops waiting
    }
    RemoteSender(const RemoteSender&) = delete;
    RemoteSender& operator=(const RemoteSender&) = delete;
    void storeResult(int32_t value) { block_.storeResult(value); }

private:
    int connection_;
    MappedRequestBlock block_;
};

QueueElement::QueueElement() = default;
QueueElement::~QueueElement() = default;
QueueElement::QueueElement(QueueElement&&) noexcept = default;
QueueElement& QueueElement::operator=(QueueElement&&) noexcept = default;

struct InputQueue::Queued {
    uint64_t sequence;
    QueueElement element;
};

struct InputQueue::Pending {
    int fd;
    ucred peer;
    Clock::time_point deadline;
};

namespace {
// Heap order: the top is the highest priority, and within it the lowest sequence number.
struct LaterOut {
    template <class Q>
    bool operator()(const Q& a, const Q& b) const {
        if (a.element.priority != b.element.priority)
            return a.element.priority < b.element.priority;
        return a.sequence > b.sequence;
    }
};
}  // namespace

InputQueue::InputQueue() = default;

InputQueue::~InputQueue() {
    close();
}

void InputQueue::setLogHook(QueueLogHook hook) {
    std::lock_guard guard(hookLock_);
    hook_ = std::move(hook);
}

void InputQueue::log(const std::string& text) {
    std::lock_guard guard(hookLock_);
    if (hook_) hook_(text);
}

int InputQueue::create(const NamedEventSem& mainSem, std::string* why, std::string_view os2Name) {
    {
        std::lock_guard guard(lock_);
        if (state_ != State::NotCreated) return IPC_BAD_ARGUMENT;
    }
    if (!mainSem.isHeld()) {
        if (why) *why = "The input queue is opened only by the holder of the main semaphore.";
        return IPC_NOT_HELD;
    }
    // Holding the main semaphore means no other scheduler listens here: a socket file that is
    // left over from a crash is replaced.
    SocketFile file;
    int fd = ListenAtObject(os2Name, SOMAXCONN, StaleSocket::Replace, file, why);
    if (fd < 0) return fd;
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        int err = errno;
        RemoveSocketFile(file);
        ::close(fd);
        return -err;
    }
    listenFd_ = fd;
    wakeFd_ = wake;
    socket_ = std::move(file);
    {
        std::lock_guard guard(lock_);
        state_ = State::Open;
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return 0;
}

void InputQueue::acceptLoop() {
    NameThisThread("qel-accept");
    const size_t mostPending = MostPendingConnections();
    std::vector<Pending> pending;  // oldest first
    std::vector<pollfd> polled;
    // Idle connections closed since the last line about them, and when that line was written.
    uint64_t idleClosed = 0;
    auto idleLogged = Clock::time_point::min();
    auto logIdle = [&](Clock::time_point now) {
        if (idleClosed == 0) return;
        if (idleLogged != Clock::time_point::min() && now - idleLogged < kIdleLogInterval) return;
        log("Input queue: idle connections closed without a request: " + std::to_string(idleClosed) +
            " (each silent for " + kElementDeadlineText + ", or the oldest of " + std::to_string(mostPending) +
            " waiting when another arrived).");
        idleClosed = 0;
        idleLogged = now;
    };
    auto closeIdle = [&](const Pending& p, Clock::time_point now) {
        ::close(p.fd);
        ++idleClosed;
        logIdle(now);
    };
    for (;;) {
        polled.clear();
        polled.push_back({wakeFd_, POLLIN, 0});
        polled.push_back({listenFd_, POLLIN, 0});
        auto now = Clock::now();
        auto nearest = Clock::time_point::max();
        for (const auto& p : pending) {
            polled.push_back({p.fd, POLLIN, 0});
            nearest = std::min(nearest, p.deadline);
        }
        if (idleClosed != 0) nearest = std::min(nearest, idleLogged + kIdleLogInterval);
        int timeoutMs = -1;  // the wake descriptor ends this wait at close
        if (nearest != Clock::time_point::max()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        int n = poll(polled.data(), polled.size(), timeoutMs);
        if (n < 0 && errno != EINTR) break;
        if (polled[0].revents) break;

        now = Clock::now();
        std::vector<Pending> still;
        for (size_t i = 0; i < pending.size(); ++i) {
            Pending& p = pending[i];
            if (polled[i + 2].revents != 0) {
                if (receiveElement(p)) still.push_back(p);
            } else if (now >= p.deadline) {
                closeIdle(p, now);
            } else {
                still.push_back(p);
            }
        }
        pending.swap(still);
        logIdle(now);

        if (polled[1].revents & POLLIN) {
            for (int i = 0; i < 64; ++i) {  // drain the backlog a slice at a time
                int conn = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (conn < 0 && (errno == EMFILE || errno == ENFILE) && !pending.empty()) {
                    // Out of descriptors: the oldest idle connection makes room.
                    closeIdle(pending.front(), Clock::now());
                    pending.erase(pending.begin());
                    conn = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                }
                if (conn < 0) break;
                ucred peer{};
                socklen_t len = sizeof peer;
                if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) {
                    log("Input queue: a connection without credentials is refused.");
                    ::close(conn);
                    continue;
                }
                if (!PeerMaySend(peer)) {
                    log("Input queue: connection from process " + std::to_string(peer.pid) +
                        " of user " + std::to_string(peer.uid) + " refused: only user " +
                        std::to_string(geteuid()) + " may send requests.");
                    ::close(conn);
                    continue;
                }
                // A client sends its element right after connecting: it is often here already.
                Pending arrived{conn, peer, Clock::now() + kElementDeadline};
                if (!receiveElement(arrived)) continue;
                if (pending.size() >= mostPending) {
                    closeIdle(pending.front(), Clock::now());
                    pending.erase(pending.begin());
                }
                pending.push_back(arrived);
            }
        }
    }
    for (const auto& p : pending) ::close(p.fd);
}

bool InputQueue::receiveElement(Pending& pending) {
    uint8_t bytes[sizeof(QueueWireElement) + 4];
    iovec io{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = recvmsg(pending.fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;

    std::vector<int> fds;
    if (n >= 0) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                fds.push_back(fd);
            }
        }
    }
    auto drop = [&](const std::string& reason) {
        log("Input queue: request from process " + std::to_string(pending.peer.pid) +
            " dropped: " + reason + ".");
        for (int fd : fds) ::close(fd);
        ::close(pending.fd);
        return false;
    };
    if (n == 0 && fds.empty()) {  // hung up without a request
        ::close(pending.fd);
        return false;
    }
    if (n < 0) return drop(std::string("the connection failed: ") + strerrordesc_np(errno));
    if (message.msg_flags & MSG_CTRUNC) return drop("it carries too many descriptors");
    if (static_cast<size_t>(n) != sizeof(QueueWireElement) || (message.msg_flags & MSG_TRUNC))
        return drop("its datagram is not 12 bytes long");
    if (fds.size() != 1)
        return drop("it carries " + std::to_string(fds.size()) +
                    " descriptors, not exactly one");

    QueueElement element;
    element.requestWord = LoadLittleEndian32(bytes);
    element.length = LoadLittleEndian32(bytes + 4);
    element.priority = LoadLittleEndian32(bytes + 8);
    if (element.priority > kHighestQueuePriority)
        return drop("its priority " + std::to_string(element.priority) + " is not 0 to 15");
    if (element.length != kRequestBlockSize)
        return drop("its declared length " + std::to_string(element.length) + " is not 2056");

    MappedRequestBlock mapped;
    std::string why;
    int blockFd = fds.front();
    fds.clear();  // adopt() closes it on every path
    if (mapped.adopt(blockFd, &why) != 0) return drop(why);

    element.senderPid = pending.peer.pid;
    element.remote = true;
    element.block = std::make_shared<RequestBlock>();
    mapped.copyTo(*element.block);
    element.sender_ = std::make_unique<RemoteSender>(pending.fd, std::move(mapped));
    push(std::move(element));
    return false;
}

void InputQueue::push(QueueElement element) {
    std::unique_lock guard(lock_);
    if (state_ != State::Open) {
        guard.unlock();
        return;  // destroying the element releases its sender
    }
    heap_.push_back({nextSequence_++, std::move(element)});
    std::push_heap(heap_.begin(), heap_.end(), LaterOut{});
    arrived_.notify_one();
}

int InputQueue::write(uint32_t requestWord, uint32_t length, uint32_t priority,
                      std::shared_ptr<RequestBlock> block) {
    if (priority > kHighestQueuePriority) return IPC_BAD_ARGUMENT;
    QueueElement element;
    element.requestWord = requestWord;
    element.length = length;
    element.priority = priority;
    element.senderPid = getpid();
    if (block) {
        element.block = std::make_shared<RequestBlock>(*block);
        element.senderBlock_ = std::move(block);
    }
    std::lock_guard guard(lock_);
    if (state_ != State::Open) return IPC_CLOSED;
    heap_.push_back({nextSequence_++, std::move(element)});
    std::push_heap(heap_.begin(), heap_.end(), LaterOut{});
    arrived_.notify_one();
    return 0;
}

int InputQueue::read(QueueElement& out, int timeoutMs) {
    std::unique_lock guard(lock_);
    auto ready = [&] { return !heap_.empty() || state_ == State::Closed; };
    if (timeoutMs < 0) {
        arrived_.wait(guard, ready);
    } else if (!arrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) {
        return IPC_TIMEOUT;
    }
    if (heap_.empty()) return IPC_CLOSED;
    std::pop_heap(heap_.begin(), heap_.end(), LaterOut{});
    out = std::move(heap_.back().element);
    heap_.pop_back();
    return 0;
}

int InputQueue::answer(QueueElement& element, int32_t result) {
    if (!element.block) return IPC_NOT_HELD;
    StoreResultWord(*element.block, result);
    if (element.sender_) {
        element.sender_->storeResult(result);
        element.sender_.reset();
        return 0;
    }
    if (element.senderBlock_) {
        StoreResultWord(*element.senderBlock_, result);
        element.senderBlock_.reset();
        std::lock_guard guard(lock_);  // pairs with the check in waitForAnswer
        answered_.notify_all();
    }
    return 0;
}

int InputQueue::waitForAnswer(const RequestBlock& block, int32_t* result, int timeoutMs) {
    std::unique_lock guard(lock_);
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int32_t word = LoadResultWord(block);
        if (word != RC_PENDING) {
            if (result) *result = word;
            return 0;
        }
        if (state_ != State::Open) return IPC_CLOSED;
        if (timeoutMs < 0) {
            answered_.wait(guard);
        } else if (answered_.wait_until(guard, deadline) == std::cv_status::timeout) {
            word = LoadResultWord(block);
            if (word != RC_PENDING) continue;
            return IPC_TIMEOUT;
        }
    }
}

void InputQueue::close() {
    std::vector<Queued> dropped;
    {
        std::lock_guard guard(lock_);
        if (state_ == State::Closed) return;
        bool wasOpen = state_ == State::Open;
        state_ = State::Closed;
        dropped.swap(heap_);
        arrived_.notify_all();
        answered_.notify_all();
        if (!wasOpen) return;
    }
    uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // An eventfd write fails only when the counter would overflow; it is then readable.
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    RemoveSocketFile(socket_);
    ::close(std::exchange(listenFd_, -1));
    ::close(std::exchange(wakeFd_, -1));
    dropped.clear();  // closes every connection: their senders are released
}

bool InputQueue::isOpen() const {
    std::lock_guard guard(lock_);
    return state_ == State::Open;
}

size_t InputQueue::size() const {
    std::lock_guard guard(lock_);
    return heap_.size();
}
