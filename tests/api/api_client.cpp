// A client process of the library's parallel tests: sends `count` requests one after the
// other and prints how many were answered 0. By default signal requests for the task/event
// link (p<id>, r<n>); with a third argument "log", log lines "client <id> line <n>".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "include/qel_api.h"

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    std::string task = std::string("p") + argv[1];
    int count = std::atoi(argv[2]);
    const bool log = argc > 3 && std::string(argv[3]) == "log";
    int answered = 0, failed = 0;
    for (int n = 0; n < count; ++n) {
        int32_t rc;
        if (log) {
            const std::string line = std::string("client ") + argv[1] + " line " + std::to_string(n);
            rc = QELAddToLog(line.c_str(), 0);
        } else {
            std::string event = std::string("r").append(std::to_string(n));
            rc = QELSignalEvent(SIGNAL_TASK_EVENT, task.c_str(), event.c_str(), 0);
        }
        if (rc == 0) ++answered;
        else ++failed;
    }
    std::printf("answered %d failed %d\n", answered, failed);
    return failed == 0 ? 0 : 1;
}
