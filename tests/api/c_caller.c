/* Shows that the public header is C and that a C program links against libqel: fills a task
   record with its defaults, asks a scheduler that is not running, prints a message. */
#include <stdio.h>
#include <string.h>

#include "qel_api.h"

int main(void) {
    TaskData task;
    memset(&task, 0, sizeof task);
    if (QELInitTaskData(&task) != 0 || strcmp(task.jobQueueName, "Default") != 0) return 1;
    if (QELAddTask(&task, 0) != RC_NOT_ACTIVE) return 2;
    if (PrintQELAPIErrMsg(RC_NOT_ACTIVE) != (int32_t)strlen("\nQEL Not Active.\n")) return 3;
    return 0;
}
