// \QUEUES\QEL\SHARED\INPUT: the scheduler's input queue. Other processes reach it through a
// SOCK_SEQPACKET socket in the runtime directory; the scheduler's own senders (dialogs, session
// start, periodic-event threads, the stop sequence) write straight onto the same in-process
// queue. Elements leave highest priority first (15 down to 0), first in first out within one
// priority.
//
// On the wire an element is one datagram of 12 bytes, three little-endian uint32 (request word,
// length, priority) with exactly one descriptor: the sender's request block, a memfd of 2056
// bytes sealed against shrinking and growing. The server checks the peer's user, the datagram,
// the seals, the size, the declared length and the priority before it maps the block; an
// element that fails a check is dropped with a log line and its connection closed, which
// releases its sender. A good element's block is copied into the server's memory, and only the
// result word is ever written back. Each connection carries one element; the connection stays
// open until the element is answered or dropped. A connection that sends nothing for 2 seconds
// is closed, and so is the oldest silent one when too many wait at once (a quarter of the
// process's descriptors), so a flood of idle connections never keeps a client out; the closes
// are logged with their count at most once a minute.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/types.h>

#include "platform/named_sem.h"
#include "platform/shared_block.h"
#include "platform/socket_file.h"

inline constexpr std::string_view kInputQueueName = "\\QUEUES\\QEL\\SHARED\\INPUT";
inline constexpr uint32_t kHighestQueuePriority = 15;

// The 12-byte datagram (all three words little-endian).
struct QueueWireElement {
    uint32_t requestWord;
    uint32_t length;    // kRequestBlockSize
    uint32_t priority;  // 0 to 15
};
static_assert(sizeof(QueueWireElement) == 12);
static_assert(offsetof(QueueWireElement, requestWord) == 0);
static_assert(offsetof(QueueWireElement, length) == 4);
static_assert(offsetof(QueueWireElement, priority) == 8);

// Only the user who runs the scheduler may send it requests.
bool PeerMaySend(const ucred& peer);

class RemoteSender;

// One element as the reader gets it. Move-only: a remote element owns its sender's connection
// and the mapping of its block, both released when it is answered or destroyed unanswered
// (which hangs up on the sender, so it stops waiting).
struct QueueElement {
    uint32_t requestWord = 0;
    uint32_t length = 0;
    uint32_t priority = 0;
    pid_t senderPid = 0;  // from SO_PEERCRED for remote elements, never from the message
    bool remote = false;  // came over the socket from a sender's shared block
    // The request, always the server's own copy (taken when the element arrived), so the
    // server may change it freely; empty for the stop sequence's empty element. The sender's
    // block is written only by InputQueue::answer().
    std::shared_ptr<RequestBlock> block;

    QueueElement();
    ~QueueElement();
    QueueElement(QueueElement&&) noexcept;
    QueueElement& operator=(QueueElement&&) noexcept;

private:
    friend class InputQueue;
    std::unique_ptr<RemoteSender> sender_;         // remote: connection and mapped block
    std::shared_ptr<RequestBlock> senderBlock_;    // in-process: the sender's own block
};

// Receives one sentence for every element or connection the queue refuses (the engine writes
// it to its log). Called on the queue's accept thread.
using QueueLogHook = std::function<void(const std::string& text)>;

class InputQueue {
public:
    InputQueue();
    ~InputQueue();  // closes
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // Opens the queue: binds its socket and starts accepting on a thread of the layer. The
    // caller proves that it holds the scheduler's single-instance semaphore, so a socket file
    // left by a crash can be replaced safely. 0; IPC_NOT_HELD when mainSem holds nothing;
    // IPC_BAD_ARGUMENT when the queue was opened before; otherwise a negative code and *why.
    [[nodiscard]] int create(const NamedEventSem& mainSem, std::string* why = nullptr,
                             std::string_view os2Name = kInputQueueName);

    void setLogHook(QueueLogHook hook);

    // Writes an element from inside the scheduler; block may be empty (the stop's empty
    // element). The queue shares the block until the element is answered or dropped, so a
    // sender that stops meanwhile never frees a queued block. 0; IPC_BAD_ARGUMENT for a
    // priority over 15; IPC_CLOSED when the queue is not open.
    [[nodiscard]] int write(uint32_t requestWord, uint32_t length, uint32_t priority,
                            std::shared_ptr<RequestBlock> block);

    // Takes the next element, waiting until one arrives, timeoutMs passes (negative: no
    // limit) or the queue is closed. 0, IPC_TIMEOUT or IPC_CLOSED.
    [[nodiscard]] int read(QueueElement& out, int timeoutMs = -1);

    // Stores the answer in the element's copy and in the sender's block, as an atomic 32-bit
    // write: for a remote element in its shared block (then its mapping and connection are
    // released), for an in-process one in the sender's block (and waitForAnswer wakes).
    // 0, or IPC_NOT_HELD for an element without a block.
    int answer(QueueElement& element, int32_t result);

    // For in-process senders: waits until the block's result word is no longer RC_PENDING
    // (0, *result set), the queue is closed or not open (IPC_CLOSED), or timeoutMs passes
    // (IPC_TIMEOUT; negative: no limit).
    [[nodiscard]] int waitForAnswer(const RequestBlock& block, int32_t* result, int timeoutMs = -1);

    // Stops accepting, removes the socket file, and drops every queued element, closing its
    // connection so that every waiting sender is released. Later writes fail; readers and
    // in-process waiters are woken with IPC_CLOSED.
    void close();

    bool isOpen() const;
    size_t size() const;
    const std::string& socketPath() const { return socket_.path; }

private:
    struct Queued;
    struct Pending;
    void acceptLoop();
    void acceptOne();
    // false when the connection is finished with (element queued, dropped or hung up).
    bool receiveElement(Pending& pending);
    void push(QueueElement element);
    void log(const std::string& text);

    enum class State { NotCreated, Open, Closed };

    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::condition_variable answered_;
    std::vector<Queued> heap_;
    uint64_t nextSequence_ = 0;
    State state_ = State::NotCreated;

    std::mutex hookLock_;
    QueueLogHook hook_;

    int listenFd_ = -1;
    int wakeFd_ = -1;
    SocketFile socket_;
    std::thread acceptThread_;
};
