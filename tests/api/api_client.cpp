// A client process of the library's parallel test: sends `count` signal requests for the
// task/event link (p<id>, r<n>), one after the other, and prints how many were answered 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "include/qel_api.h"

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    std::string task = std::string("p") + argv[1];
    int count = std::atoi(argv[2]);
    int answered = 0, failed = 0;
    for (int n = 0; n < count; ++n) {
        std::string event = "r" + std::to_string(n);
        int32_t rc = QELSignalEvent(SIGNAL_TASK_EVENT, task.c_str(), event.c_str(), 0);
        if (rc == 0) ++answered;
        else ++failed;
    }
    std::printf("answered %d failed %d\n", answered, failed);
    return failed == 0 ? 0 : 1;
}
