/* Stands in for write(): a write to a descriptor of QEL.DAT fails with ENOSPC, or is carried out
   and the process killed at once, while the fault is on; every other write goes through.
   Linked into a test program it is set by qel_set_data_file_fault(); preloaded into a real qel it
   follows the control file named by QEL_DATA_FILE_FAULT (first word "fail" or "kill"). The data
   file's writer writes with write() only, so no other entry needs to be covered. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { FAULT_NONE = 0, FAULT_FAIL = 1, FAULT_KILL = 2 };

static atomic_int set_fault = FAULT_NONE;

void qel_set_data_file_fault(int fault) { atomic_store(&set_fault, fault); }

typedef ssize_t (*write_fn)(int, const void*, size_t);

static ssize_t real_write(int fd, const void* data, size_t size) {
    static _Atomic(write_fn) next = NULL;
    write_fn fn = atomic_load(&next);
    if (fn == NULL) {
        fn = (write_fn)dlsym(RTLD_NEXT, "write");
        atomic_store(&next, fn);
    }
    return fn(fd, data, size);
}

/* The fault named by the control file, read with the system's own calls. */
static int file_fault(void) {
    const char* control = getenv("QEL_DATA_FILE_FAULT");
    if (control == NULL || control[0] == '\0') return FAULT_NONE;
    int fd = open(control, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FAULT_NONE;
    char word[8] = {0};
    ssize_t n = read(fd, word, sizeof word - 1);
    close(fd);
    if (n <= 0) return FAULT_NONE;
    if (strncmp(word, "fail", 4) == 0) return FAULT_FAIL;
    if (strncmp(word, "kill", 4) == 0) return FAULT_KILL;
    return FAULT_NONE;
}

static int is_data_file(int fd) {
    char link[32], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = '\0';
    const char* name = strrchr(target, '/');
    return strcmp(name != NULL ? name + 1 : target, "QEL.DAT") == 0;
}

ssize_t write(int fd, const void* data, size_t size) {
    int fault = atomic_load(&set_fault);
    if (fault == FAULT_NONE) fault = file_fault();
    if (fault == FAULT_NONE || !is_data_file(fd)) return real_write(fd, data, size);
    if (fault == FAULT_FAIL) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t n = real_write(fd, data, size);
    kill(getpid(), SIGKILL);
    return n;
}
