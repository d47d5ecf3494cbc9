// Named pipes (the monitoring service's \PIPE\SENTREX.P and its clients' \PIPE\SX\<id>) as
// SOCK_SEQPACKET sockets in the runtime directory. A message-mode write is one datagram, a
// transaction one send and one receive. The owner creates the pipe (it listens) and connects it
// by accepting one peer of the same user; closing the owner removes its socket file. Every wait
// has a time-out in milliseconds.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/socket_file.h"

class NamedPipe {
public:
    NamedPipe() = default;
    ~NamedPipe();  // closes
    NamedPipe(NamedPipe&& other) noexcept;
    NamedPipe& operator=(NamedPipe&& other) noexcept;
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    // Owner: creates the pipe and listens. A socket file that nobody listens on (left by a
    // crash) is replaced; one that answers gives IPC_BUSY. 0 or a negative code with *why.
    [[nodiscard]] int create(std::string_view os2Name, std::string* why = nullptr);

    // Owner: waits at most timeoutMs for one peer and makes it the partner. A peer of another
    // user is refused and the wait goes on. 0, IPC_TIMEOUT, IPC_BAD_ARGUMENT when a partner is
    // connected already, or a negative code.
    [[nodiscard]] int connect(int timeoutMs);

    // Owner: hangs up on the partner; the pipe keeps listening. 0, or IPC_NOT_HELD.
    int disconnect();

    // Client: connects to another program's pipe, waiting at most timeoutMs when its backlog
    // is full. A pipe that does not exist fails at once (-ENOENT, or -ECONNREFUSED when nobody
    // listens). 0 or a negative code with *why.
    [[nodiscard]] int open(std::string_view os2Name, int timeoutMs, std::string* why = nullptr);

    // One message. 0; IPC_TIMEOUT; IPC_PEER_GONE; IPC_NOT_HELD without a partner.
    [[nodiscard]] int write(const void* data, size_t size, int timeoutMs);

    // One message into buffer: 0 with *received; IPC_MESSAGE_TRUNCATED when the message was
    // longer than capacity (the first capacity bytes are kept, the rest is lost);
    // IPC_PEER_GONE when the partner hung up; IPC_TIMEOUT.
    [[nodiscard]] int read(void* buffer, size_t capacity, size_t* received, int timeoutMs);

    // write, then read, within one time-out for the whole.
    [[nodiscard]] int transact(const void* data, size_t size, void* buffer, size_t capacity, size_t* received,
                               int timeoutMs);

    // Ends the pipe; the owner's socket file is removed. 0, or IPC_NOT_HELD for an empty pipe.
    int close();

    bool isOwner() const { return listenFd_ >= 0; }
    bool isConnected() const { return peerFd_ >= 0; }
    // The partner's process id (owner side, from SO_PEERCRED), 0 without one.
    pid_t partnerPid() const { return partnerPid_; }

private:
    int listenFd_ = -1;
    int peerFd_ = -1;
    pid_t partnerPid_ = 0;
    SocketFile socket_;
};
