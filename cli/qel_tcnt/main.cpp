// qel_tcnt: shows how many child sessions the scheduler runs and exits with that count, or
// with 255 for 255 and more (an exit status keeps only 8 bits: 256 would read as 0).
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
    return rc >= 255 ? 255 : qelcli::ExitStatus(rc);
}
