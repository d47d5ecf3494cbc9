/* The task of the scheduler benchmark: appends its own start time, the wall clock
 * (CLOCK_REALTIME) as one line "SSSSSSSSSS.NNNNNNNNN\n" of 21 bytes, to the file named by its
 * first argument, with one write, and ends. Many of them append to one file at once: each
 * line lands whole. */
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (argc < 2) return 2;
    char line[32];
    int length = snprintf(line, sizeof line, "%010lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    int fd = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 1;
    int written = (int)write(fd, line, (size_t)length) == length;
    return close(fd) == 0 && written ? 0 : 1;
}
