// Finding (and making) the runtime directory, and naming the objects inside it.
#include "platform/runtime_dir.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc_codes.h"

namespace {

void SetWhy(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Keeps the permission bits plus set-id and sticky, without the file type: a directory of mode
// 040755 gives "0755".
std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A variable that is set but empty counts as unset. The fallback uses the effective user id, the
// same id the ownership check in QueryRuntimeDir compares with.
std::string ChosenRuntimeDir() {
    const char* own = std::getenv("QEL_RUNTIME_DIR");
    if (own && *own) return own;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) return std::string(xdg) + "/qel";
    return "/tmp/qel-" + std::to_string(geteuid());
}

}  // namespace

int QueryRuntimeDir(std::string& dir, std::string* why, bool create) {
    // Trailing slashes are stripped because lstat on "dir/" would follow a symbolic link, and the
    // link test below would never see it. A lone "/" stays.
    std::string path = ChosenRuntimeDir();
    while (path.size() > 1 && path.back() == '/') path.pop_back();

    // Only the last component is made, so a missing parent ends here with -ENOENT. EEXIST is no
    // proof of a usable directory; the checks below judge whatever is there.
    if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        // Saved first, since building the message may change errno.
        int err = errno;
        SetWhy(why, "The runtime directory " + path + " cannot be created: " + std::strerror(err));
        return -err;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        int err = errno;
        SetWhy(why, "The runtime directory " + path + " cannot be used: " + std::strerror(err));
        return -err;
    }
    if (S_ISLNK(st.st_mode)) {
        SetWhy(why, "The runtime directory " + path + " is a symbolic link; it is refused.");
        return IPC_RUNTIME_DIR_REFUSED;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetWhy(why, "The runtime directory " + path + " is not a directory; it is refused.");
        return IPC_RUNTIME_DIR_REFUSED;
    }
    if (st.st_uid != geteuid()) {
        SetWhy(why, "The runtime directory " + path + " belongs to user " +
                        std::to_string(st.st_uid) + ", not to this user (" +
                        std::to_string(geteuid()) + "); it is refused.");
        return IPC_RUNTIME_DIR_REFUSED;
    }
    // Any single group or other bit is enough: 0750 & 077 leaves 050 and is refused, 0700 leaves
    // 0.
    if ((st.st_mode & 077) != 0) {
        SetWhy(why, "The runtime directory " + path + " is open to group or others (mode " +
                        ModeText(st.st_mode) + "); it is refused. Use mode 0700.");
        return IPC_RUNTIME_DIR_REFUSED;
    }
    // Set only after every check has passed; on failure the caller's string keeps its old value.
    dir = path;
    return 0;
}

int ObjectFileName(std::string_view os2Name, std::string& fileName) {
    std::string_view rest = os2Name;
    if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    std::string name;
    name.reserve(rest.size());
    for (char c : rest) {
        if (c == '/' || c == '\0') return IPC_NAME_INVALID;
        name.push_back(c == '\\' ? '.' : c);
    }
    // Tested after the mapping, because backslashes can produce these names: of two backslashes
    // the first is dropped and the second becomes ".".
    if (name.empty() || name == "." || name == "..") return IPC_NAME_INVALID;
    fileName = std::move(name);
    return 0;
}

int ObjectPath(std::string_view os2Name, std::string& path, std::string* why, bool create) {
    std::string fileName;
    // The name is checked before the directory, so a bad name never creates one.
    if (ObjectFileName(os2Name, fileName) != 0) {
        // Built by appending: GCC 12 at -O2 and above takes the insert of "text" + string&&
        // for an overlapping copy and warns (-Wrestrict) inside the standard library.
        SetWhy(why, std::string("\"").append(os2Name).append("\" is not a usable object name."));
        return IPC_NAME_INVALID;
    }
    std::string dir;
    int rc = QueryRuntimeDir(dir, why, create);
    if (rc != 0) return rc;
    path = dir + "/" + fileName;
    return 0;
}

int SocketAddress(const std::string& path, sockaddr_un& address, socklen_t& length,
                  std::string* why) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty()) {
        SetWhy(why, "A socket needs a path.");
        return IPC_BAD_ARGUMENT;
    }
    // One byte is kept back for the terminating NUL.
    if (path.size() > sizeof(address.sun_path) - 1) {
        SetWhy(why, "The socket path " + path + " is " + std::to_string(path.size()) +
                        " bytes long; at most " + std::to_string(sizeof(address.sun_path) - 1) +
                        " bytes fit. Choose a shorter runtime directory (QEL_RUNTIME_DIR).");
        return IPC_PATH_TOO_LONG;
    }
    // Copies no NUL; the memset above already supplies it.
    std::memcpy(address.sun_path, path.data(), path.size());
    // Counts the bytes before sun_path, the path and its NUL: with an offset of 2, a 20-byte path
    // gives 23.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return 0;
}
