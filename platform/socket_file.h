// The listening sockets of the input queue and the named pipes: bound at a file in the runtime
// directory, and removed again only while that file is still the one they bound.
#pragma once
#include <string>
#include <string_view>

#include <sys/types.h>

struct SocketFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

enum class StaleSocket {
    Replace,                 // the caller holds the object's lock: any socket file is left over
    ReplaceIfNobodyListens,  // a socket file someone listens on gives IPC_BUSY
};

// Binds a close-on-exec, non-blocking SOCK_SEQPACKET socket at the object's file (mode 0600)
// and listens. A file of that name that is no socket is never removed (-EEXIST). Returns the
// descriptor, or a negative code with *why.
[[nodiscard]] int ListenAtObject(std::string_view os2Name, int backlog, StaleSocket stale, SocketFile& file,
                                 std::string* why);

// Removes the socket file unless something else has taken its name meanwhile.
void RemoveSocketFile(const SocketFile& file);
