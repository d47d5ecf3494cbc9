// Binding listening sockets at object files, replacing what a crash left, and removing them.
#include "platform/socket_file.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ipc_codes.h"
#include "platform/runtime_dir.h"

namespace {

// true when a process accepts connections at the address.
bool SomeoneListens(const sockaddr_un& address, socklen_t length) {
    // Non-blocking, so that a full backlog gives EAGAIN at once instead of holding up the probe.
    // EAGAIN therefore counts as a listener below.
    int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return true;  // cannot tell: leave the file alone
    int rc = connect(probe, reinterpret_cast<const sockaddr*>(&address), length);
    int err = errno;
    close(probe);
    return rc == 0 || err == EAGAIN;
}

}  // namespace

int ListenAtObject(std::string_view os2Name, int backlog, StaleSocket stale, SocketFile& file,
                   std::string* why) {
    std::string path;
    int rc = ObjectPath(os2Name, path, why, true);
    if (rc != 0) return rc;
    sockaddr_un address{};
    socklen_t length = 0;
    rc = SocketAddress(path, address, length, why);
    if (rc != 0) return rc;

    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path is refused as no socket, even
    // if it points to one.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            if (why) *why = "The path " + path + " is taken by something that is no socket.";
            return -EEXIST;
        }
        // With StaleSocket::Replace the probe is skipped and the socket file is removed at once.
        if (stale == StaleSocket::ReplaceIfNobodyListens && SomeoneListens(address, length)) {
            if (why) *why = "Someone listens at " + path + " already.";
            return IPC_BUSY;
        }
        // bind() fails with EADDRINUSE while the name exists, so the old file has to go first.
        unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -errno;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        int err = errno;
        if (why) *why = "No socket can be bound at " + path + ": " + strerrordesc_np(err);
        close(fd);
        return -err;
    }
    // The mode is set before listen(), as no client can connect until then. lstat records the
    // identity of the new file for RemoveSocketFile.
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 ||
        listen(fd, backlog) != 0) {
        int err = errno;
        if (why) *why = "The socket at " + path + " cannot listen: " + strerrordesc_np(err);
        unlink(path.c_str());
        close(fd);
        return -err;
    }
    // Filled in only on success; after a failure the caller's SocketFile is unchanged.
    file.path = path;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    return fd;
}

void RemoveSocketFile(const SocketFile& file) {
    struct stat st {};
    // Device and inode must both match, so a socket that a successor bound at the same path stays.
    // An empty path means nothing was bound.
    if (!file.path.empty() && lstat(file.path.c_str(), &st) == 0 && st.st_dev == file.device &&
        st.st_ino == file.inode)
        unlink(file.path.c_str());
}
