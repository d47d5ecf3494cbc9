// qel_tcnt: shows how many child sessions the scheduler runs and exits with that count.
#include <cinttypes>
#include <cstdio>

#include "cli/common/front_end.h"
#include "include/qel_api.h"

int main() {
    const int32_t rc = QELQueryActiveTaskCount();
    if (rc < 0) {
        PrintQELAPIErrMsg(rc);
        qelcli::PrintResultLine("QELQueryActiveTaskCount", rc);
    } else {
        std::printf("QEL Active Tasks: %" PRId32 "\n", rc);
    }
    std::fflush(stdout);
    return qelcli::ExitStatus(rc);
}
