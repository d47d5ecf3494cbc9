// Lock files: the named objects that other processes must see (event semaphores, a mutex) are
// files in the runtime directory held with OFD write locks. A lock belongs to one open file
// description, so a second open in the same process conflicts like another process would, and
// it goes away with its holder however the holder ends. A lock file is never removed.
#pragma once
#include <string>
#include <string_view>

// Opens (creating when missing, mode 0600) the lock file of an OS/2 object name. Returns the
// descriptor (close-on-exec) or a negative code; a path that is no regular file is refused.
[[nodiscard]] int OpenLockFile(std::string_view os2Name, std::string& path, std::string* why);

// Takes a write lock on one byte of the file without waiting: 0, ERROR_DUPLICATE_NAME when
// another open file description holds it, or -errno.
[[nodiscard]] int TryLockByte(int fd, off_t byte);

// Drops this description's lock on one byte: 0 or -errno.
int UnlockByte(int fd, off_t byte);

// Asks whether anyone holds a write lock on one byte of the lock file of an OS/2 name, taking
// nothing: 1 held, 0 free (also when the file does not exist yet), negative when it cannot be
// asked.
[[nodiscard]] int QueryLockByte(std::string_view os2Name, off_t byte, std::string* why);
