// The runtime directory that holds the named objects (lock files and sockets), and the mapping
// of an OS/2 object name onto a file name in it.
#pragma once
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>

// The runtime directory: $QEL_RUNTIME_DIR, else $XDG_RUNTIME_DIR/qel, else /tmp/qel-<uid>.
// With create set it is made (mode 0700) when missing. A directory that is not owned by this
// user, is open to group or others, is a symbolic link or is no directory at all is refused
// with IPC_RUNTIME_DIR_REFUSED; *why then holds a sentence that names the directory.
// A missing directory without create gives -ENOENT.
[[nodiscard]] int QueryRuntimeDir(std::string& dir, std::string* why = nullptr, bool create = true);

// "\SEM32\QEL\MAIN" -> "SEM32.QEL.MAIN": the leading backslash is dropped and every other
// backslash becomes a dot. A name that is empty, holds '/' or NUL, or would give "." or ".."
// gives IPC_NAME_INVALID.
[[nodiscard]] int ObjectFileName(std::string_view os2Name, std::string& fileName);

// The full path of a named object in the runtime directory (created when create is set).
[[nodiscard]] int ObjectPath(std::string_view os2Name, std::string& path, std::string* why = nullptr,
                             bool create = true);

// Fills a Unix socket address for path; a path over 107 bytes gives IPC_PATH_TOO_LONG and a
// sentence in *why, never a truncated address.
[[nodiscard]] int SocketAddress(const std::string& path, sockaddr_un& address, socklen_t& length,
                                std::string* why = nullptr);
