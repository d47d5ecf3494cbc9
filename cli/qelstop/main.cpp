// qelstop: asks the running scheduler to stop. Words after the program name are ignored.
#include "cli/common/front_end.h"
#include "include/qel_api.h"

int main() {
    const int32_t rc = QELStop(0);
    return qelcli::EndRun("QELStop", rc);
}
