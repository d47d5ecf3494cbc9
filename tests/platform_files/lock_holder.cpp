// A second process for the lock tests: opens a file for writing with a share mode, says so
// by creating a ready file, and keeps it open until it is killed (at most 30 seconds).
//   files_lock_holder FILE READY-FILE deny-write|deny-none
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: files_lock_holder FILE READY-FILE deny-write|deny-none\n");
        return 2;
    }
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = std::strcmp(argv[3], "deny-write") == 0 ? FileShare::DenyWrite : FileShare::DenyNone;
    int fd = OpenFile(argv[1], mode);
    if (fd < 0) {
        std::printf("open failed: %d\n", fd);
        return 1;
    }
    FileOpenMode ready;
    ready.access = FileAccess::Write;
    ready.action = FileOpenAction::Replace;
    CloseFile(OpenFile(argv[2], ready));
    for (int i = 0; i < 300; ++i) usleep(100 * 1000);
    return 0;
}
