/* Stands in for write(): while the fault is on, a write to a descriptor of QEL.DAT fails with
   ENOSPC; or is carried out and the process killed at once; or reaches the file in part (the
   first half of its bytes) and then fails with EIO, as an I/O error, a quota or a network file
   system can do: once ("short": the next write only) or every time ("torn"); or reaches it in
   part and the process is killed at once ("cut"), as a crash in the middle of a write.
   Linked into a test program it is set by qel_set_data_file_fault() (a "short" fault is armed
   again by every call); preloaded into a real qel it follows the control file named by
   QEL_DATA_FILE_FAULT (first word "fail", "kill", "short", "torn" or "cut"; a "short" fault fires once
   for each different text of the file, so "short 1", "short 2", ... arm it again). The data
   file's writer writes with write() only, so no other entry needs to be covered. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { FAULT_NONE = 0, FAULT_FAIL = 1, FAULT_KILL = 2, FAULT_SHORT = 3, FAULT_TORN = 4, FAULT_CUT = 5 };

static atomic_int set_fault = FAULT_NONE;

/* Writes to QEL.DAT that go through before the fault set in the test program strikes. */
static atomic_int pass_first = 0;

void qel_set_data_file_fault(int fault) {
    atomic_store(&pass_first, 0);
    atomic_store(&set_fault, fault);
}

void qel_set_data_file_fault_after(int fault, int writes) {
    atomic_store(&pass_first, writes);
    atomic_store(&set_fault, fault);
}

/* The control file's text that last fired a "short" fault. */
static char fired_text[64];
static pthread_mutex_t fired_lock = PTHREAD_MUTEX_INITIALIZER;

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

/* The fault named by the control file, read with the system's own calls. A "short" fault
   counts only when the file's text is not the one that fired the last. */
static int file_fault(void) {
    const char* control = getenv("QEL_DATA_FILE_FAULT");
    if (control == NULL || control[0] == '\0') return FAULT_NONE;
    int fd = open(control, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FAULT_NONE;
    char word[sizeof fired_text] = {0};
    ssize_t n = read(fd, word, sizeof word - 1);
    close(fd);
    if (n <= 0) return FAULT_NONE;
    if (strncmp(word, "fail", 4) == 0) return FAULT_FAIL;
    if (strncmp(word, "kill", 4) == 0) return FAULT_KILL;
    if (strncmp(word, "torn", 4) == 0) return FAULT_TORN;
    if (strncmp(word, "cut", 3) == 0) return FAULT_CUT;
    if (strncmp(word, "short", 5) == 0) {
        int fire = 0;
        pthread_mutex_lock(&fired_lock);
        if (strcmp(word, fired_text) != 0) {
            strcpy(fired_text, word);
            fire = 1;
        }
        pthread_mutex_unlock(&fired_lock);
        return fire ? FAULT_SHORT : FAULT_NONE;
    }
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

/* Writes the first half of the bytes (none of a single byte) and fails as an I/O error. */
static ssize_t write_part(int fd, const void* data, size_t size) {
    size_t half = size / 2;
    if (half > 0 && real_write(fd, data, half) < 0) return -1;
    errno = EIO;
    return -1;
}

ssize_t write(int fd, const void* data, size_t size) {
    int fault = atomic_load(&set_fault);
    if (fault == FAULT_NONE && getenv("QEL_DATA_FILE_FAULT") == NULL) return real_write(fd, data, size);
    if (!is_data_file(fd)) return real_write(fd, data, size);
    if (fault == FAULT_NONE) fault = file_fault();
    if (fault == FAULT_NONE) return real_write(fd, data, size);
    if (atomic_load(&pass_first) > 0 && atomic_fetch_sub(&pass_first, 1) > 0) return real_write(fd, data, size);
    if (fault == FAULT_FAIL) {
        errno = ENOSPC;
        return -1;
    }
    if (fault == FAULT_SHORT) {
        /* Once: the next write goes through unless the fault is set again. */
        int expected = FAULT_SHORT;
        atomic_compare_exchange_strong(&set_fault, &expected, FAULT_NONE);
        return write_part(fd, data, size);
    }
    if (fault == FAULT_TORN) return write_part(fd, data, size);
    if (fault == FAULT_CUT) {
        /* A crash in the middle of the write: half of it is in the file. */
        if (size / 2 > 0) (void)real_write(fd, data, size / 2);
        kill(getpid(), SIGKILL);
    }
    ssize_t n = real_write(fd, data, size);
    kill(getpid(), SIGKILL);
    return n;
}
