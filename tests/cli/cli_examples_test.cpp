// The front-ends' command lines as a table, each run as the real program against the fake
// request server: what it writes, how it exits (code & 0xFF), and which requests it sends.
// Usage errors send nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "include/qel_api.h"
#include "tests/cli/cli_fixture.h"

namespace {

// One command line and all that may be seen of it. The rows below fill the fields by position, so
// a new field belongs at the end or every row changes. In TaskSecondLinkRefused the server answers
// 0 to the added task, 0 to the link with EV1 and -58 to the link with EV2; the output names both
// links, the result line says -58, the process exits with 198 (-58 & 0xFF), and three request
// codes are expected.
struct Example {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* label;
    // Handed to RunFrontEnd as it stands, without a directory.
    std::string program;
    // The words after the program's name. An empty list runs the program without any, which is a
    // different case from one empty word: qeltolog answers -55 to the first and -45 to the second.
    std::vector<std::string> words;
    // Counted by request, not by word. Rows that expect no request leave it empty, as there is
    // nothing to answer, and a row that leaves it empty but does send requests expects success for
    // each of them.
    std::vector<int32_t> answers;      // the server's answers in turn; 0 after them
    // Newlines count: some refusals begin with one and others do not, and the rows keep that
    // difference. Standard error is not compared; it appears in the message when the program did
    // not exit normally.
    std::string out;                   // standard output, exactly
    // Written as the signed result and cut to one byte only when compared, so a row can show -90
    // although the process reports 166. For the task count the row gives the capped value: 256
    // active tasks print as 256 but exit with 255, because 256 & 0xFF would be 0 and look like an
    // idle scheduler.
    int32_t exitCode;
    // An empty list is a check of its own: the front-end must refuse the line before it contacts
    // the server. The codes do not tell two links of one task apart; which event came first shows
    // in the output text, as in TaskFirstFailedLinkDecides, where EV1 is linked before EV2
    // although /E2 was given first.
    std::vector<uint16_t> requests;    // the request codes, in order
};

// Test names print the label, not the bytes of the row.
void PrintTo(const Example& example, std::ostream* os) { *os << example.label; }

// The usage text expected after a refused qel_task line. This and the next three constants have to
// stay above kExamples: objects of one source file are initialised from top to bottom, and the
// rows join these strings while the table is being built. Being a std::string, it can also be
// added to a plain literal on its left.
const std::string T = kTaskSyntax;
// The same for qel_jobq. The rows of the other front-ends expect no usage text, not even for a bad
// action code.
const std::string J = kJobQueueSyntax;
// The sentence runs straight into the result line, with no newline before or between them. That
// holds for qel_task without words and for an add without a name; a delete without a name prints
// the same sentence between newlines, so its row spells the text out instead of using this
// constant.
const std::string kTaskNotEnough = "Invalid syntax, not enough parameters.QEL_TASK RC: -75\n";
// Starts and ends with a newline, and the row adds the result line of its own program. For
// qel_task and qel_jobq the usage text comes before this message, while after other errors it
// comes last, as in TaskDeleteNoName.
const std::string kBadAction = "\nAn invalid action code was found. No action taken.\n";

// clang-format off
const std::vector<Example> kExamples = {
    // The task front-end.
    {"TaskAdd", "qel_task", {"A", "NIGHTLY", "/PN:/bin/backup.sh", "/C", "/D:nightly", "backup", "run", "/Q:Default"},
     {}, "Task added.\nQEL_TASK RC: 0\n", 0, {REQ_ADD_TASK}},
    {"TaskAddNoProgram", "qel_task", {"A", "NIGHTLY", "/C"},
     {}, "\nProgram name required.\nQEL_TASK RC: -92\n", -92, {}},
    {"TaskModifySmallLetters", "qel_task", {"M", "NIGHTLY", "/pn:/bin/x"},
     {}, "Task modified.\nQEL_TASK RC: 0\n", 0, {REQ_MODIFY_TASK}},
    {"TaskDashPrefix", "qel_task", {"m", "NIGHTLY", "-pn:/bin/x", "-sD:DDDDD", "-i"},
     {}, "Task modified.\nQEL_TASK RC: 0\n", 0, {REQ_MODIFY_TASK}},
    {"TaskBadSessionType", "qel_task", {"M", "NIGHTLY", "/S:vio"},
     {}, "Invalid Session Type parameter found: vio\n" + T, -90, {}},
    {"TaskUnknownLetter", "qel_task", {"A", "T1", "/PN:X.EXE", "/Z"},
     {}, "\nInvalid parameter found: /Z\n" + T, -90, {}},
    {"TaskWordWithoutPrefix", "qel_task", {"A", "T1", "/PN:X.EXE", "extra"},
     {}, "\nInvalid parameter found: extra\n" + T, -90, {}},
    {"TaskUnknownForm", "qel_task", {"A", "T1", "/PN:X.EXE", "/MX:5"},
     {}, "Invalid parameter found: /MX:5\n" + T, -90, {}},
    {"TaskMissingColon", "qel_task", {"A", "T1", "/PN"},
     {}, "Invalid parameter found: /PN\n" + T, -90, {}},
    {"TaskSixthEvent", "qel_task", {"A", "T1", "/PN:X", "/E6:EV"},
     {}, "Invalid parameter found: /E6:EV\n" + T, -90, {}},
    {"TaskFlagWithValue", "qel_task", {"A", "T1", "/PN:X", "/C:1"},
     {}, "Invalid parameter found: /C:1\n" + T, -90, {}},
    // A number that is no whole number of its range is refused before anything is sent.
    {"TaskNumberNotANumber", "qel_task", {"A", "T1", "/PN:X", "/MC:abc"},
     {}, "Invalid parameter found: /MC:abc\n" + T, -90, {}},
    {"TaskNumberEmpty", "qel_task", {"A", "T1", "/PN:X", "/MC:"},
     {}, "Invalid parameter found: /MC:\n" + T, -90, {}},
    {"TaskNumberTrailingText", "qel_task", {"M", "T1", "/QP:5x"},
     {}, "Invalid parameter found: /QP:5x\n" + T, -90, {}},
    {"TaskNumberFraction", "qel_task", {"M", "T1", "/MC:1.5"},
     {}, "Invalid parameter found: /MC:1.5\n" + T, -90, {}},
    {"TaskNumberAboveRange", "qel_task", {"M", "T1", "/QP:16"},
     {}, "Invalid parameter found: /QP:16\n" + T, -90, {}},
    {"TaskNumberBelowRange", "qel_task", {"M", "T1", "/MC:-1"},
     {}, "Invalid parameter found: /MC:-1\n" + T, -90, {}},
    {"TaskNumberFarOutOfRange", "qel_task", {"M", "T1", "/OQ:99999999999"},
     {}, "Invalid parameter found: /OQ:99999999999\n" + T, -90, {}},
    {"TaskNumberEdgesTaken", "qel_task", {"M", "T1", "/MC:0", "/MC:99", "/QP:0", "/QP:15", "/OQ:99"},
     {}, "Task modified.\nQEL_TASK RC: 0\n", 0, {REQ_MODIFY_TASK}},
    // A malformed option among the words of /P: and /D: ends them and is refused.
    {"TaskDescriptionEndsAtMalformedEvent", "qel_task", {"A", "T1", "/PN:X", "/D:my", "job", "/E1EV1"},
     {}, "Invalid parameter found: /E1EV1\n" + T, -90, {}},
    {"TaskParametersEndAtMalformedNumber", "qel_task", {"A", "T1", "/PN:X", "/P:-v", "/MC5"},
     {}, "Invalid parameter found: /MC5\n" + T, -90, {}},
    {"TaskParametersEndAtMalformedFlag", "qel_task", {"A", "T1", "/PN:X", "/P:-v", "/Cx"},
     {}, "Invalid parameter found: /Cx\n" + T, -90, {}},
    {"TaskParametersEndAtOptionWithoutColon", "qel_task", {"A", "T1", "/PN:X", "/P:-v", "/t102:00:00"},
     {}, "Invalid parameter found: /t102:00:00\n" + T, -90, {}},
    {"TaskParametersKeepPathsAndDashes", "qel_task", {"A", "T1", "/PN:X", "/P:/etc/a", "-MC5", "/dev", "/srv/x"},
     {}, "Task added.\nQEL_TASK RC: 0\n", 0, {REQ_ADD_TASK}},
    {"TaskOtherAction", "qel_task", {"X", "T1"},
     {}, T + kBadAction + "QEL_TASK RC: -63\n", -63, {}},
    {"TaskNoWords", "qel_task", {},
     {}, kTaskNotEnough + T, -75, {}},
    {"TaskAddNoName", "qel_task", {"a"},
     {}, kTaskNotEnough + T, -75, {}},
    {"TaskDeleteNoName", "qel_task", {"D"},
     {}, "\nInvalid syntax, not enough parameters.\nQEL_TASK RC: -75\n" + T, -75, {}},
    {"TaskDeleteIgnoresOptions", "qel_task", {"d", "NIGHTLY", "/Z"},
     {}, "Task deleted.\nQEL_TASK RC: 0\n", 0, {REQ_REMOVE_TASK}},
    {"TaskRefused", "qel_task", {"A", "T1", "/PN:/bin/none"},
     {-93}, "\nProgram does not exist.\nQEL_TASK RC: -93\n", -93, {REQ_ADD_TASK}},
    {"TaskSecondLinkRefused", "qel_task", {"A", "T1", "/PN:X.EXE", "/E1:EV1", "/E2:EV2"},
     {0, 0, -58},
     "Task added.\nEvent EV1 added as a dependency for Task T1\n"
     "Error adding Event EV2 as a dependency for Task T1, RC: -58\nQEL_TASK RC: -58\n",
     -58, {REQ_ADD_TASK, REQ_ADD_TASK_EVENT_LINK, REQ_ADD_TASK_EVENT_LINK}},
    {"TaskFirstFailedLinkDecides", "qel_task", {"A", "T1", "/PN:X.EXE", "/E2:EV2", "/E1:EV1"},
     {0, -86, 0},
     "Task added.\nError adding Event EV1 as a dependency for Task T1, RC: -86\n"
     "Event EV2 added as a dependency for Task T1\nQEL_TASK RC: -86\n",
     -86, {REQ_ADD_TASK, REQ_ADD_TASK_EVENT_LINK, REQ_ADD_TASK_EVENT_LINK}},
    // A refused queue is named, with the line that defines it: Default when the task names none.
    {"TaskWithoutQueueRefusedNamesDefault", "qel_task", {"A", "T1", "/PN:/bin/x"},
     {-98}, "\nJob Queue does not exist.\nThe job queue Default is not defined; define it first: qel_jobq A Default\n"
     "QEL_TASK RC: -98\n", -98, {REQ_ADD_TASK}},
    {"TaskMovedToMissingQueueNamesIt", "qel_task", {"M", "T1", "/Q:NIGHT"},
     {-98}, "\nJob Queue does not exist.\nThe job queue NIGHT is not defined; define it first: qel_jobq A NIGHT\n"
     "QEL_TASK RC: -98\n", -98, {REQ_MODIFY_TASK}},
    {"TaskRefusedAddLinksNothing", "qel_task", {"A", "T1", "/PN:X.EXE", "/E1:NONE"},
     {-86}, "\nEvent does not exist.\nQEL_TASK RC: -86\n", -86, {REQ_ADD_TASK}},

    // The job-queue front-end.
    {"JobQueueAdd", "qel_jobq", {"A", "NIGHT", "/MC:2", "/PC:I", "/PD:-5"},
     {}, "JobQ added.\nQEL_JOBQ RC: 0\n", 0, {REQ_ADD_JOB_QUEUE}},
    {"JobQueueBlock", "qel_jobq", {"M", "NIGHT", "/B"},
     {}, "JobQ modified.\nQEL_JOBQ RC: 0\n", 0, {REQ_MODIFY_JOB_QUEUE}},
    {"JobQueueSmallLetters", "qel_jobq", {"m", "NIGHT", "/pc:C"},
     {}, "JobQ modified.\nQEL_JOBQ RC: 0\n", 0, {REQ_MODIFY_JOB_QUEUE}},
    {"JobQueueUnknownLetter", "qel_jobq", {"A", "NIGHT", "/Q:X"},
     {}, "\nInvalid parameter found: /Q:X\n" + J, -90, {}},
    {"JobQueueUnknownForm", "qel_jobq", {"A", "NIGHT", "/SX:1"},
     {}, "Invalid parameter found: /SX:1\n" + J, -90, {}},
    {"JobQueueNumberNotANumber", "qel_jobq", {"A", "NIGHT", "/MC:two"},
     {}, "Invalid parameter found: /MC:two\n" + J, -90, {}},
    {"JobQueueDeltaAboveRange", "qel_jobq", {"M", "NIGHT", "/PD:32"},
     {}, "Invalid parameter found: /PD:32\n" + J, -90, {}},
    {"JobQueueDeltaBelowRange", "qel_jobq", {"M", "NIGHT", "/PD:-32"},
     {}, "Invalid parameter found: /PD:-32\n" + J, -90, {}},
    {"JobQueueNumberEdgesTaken", "qel_jobq", {"M", "NIGHT", "/PD:-31", "/PD:+31", "/MC:0", "/MC:99"},
     {}, "JobQ modified.\nQEL_JOBQ RC: 0\n", 0, {REQ_MODIFY_JOB_QUEUE}},
    {"JobQueueDescriptionEndsAtMalformedOption", "qel_jobq", {"A", "NIGHT", "/D:night", "/MC2"},
     {}, "Invalid parameter found: /MC2\n" + J, -90, {}},
    {"JobQueueDelete", "qel_jobq", {"D", "NIGHT"},
     {}, "JobQ deleted.\nQEL_JOBQ RC: 0\n", 0, {REQ_REMOVE_JOB_QUEUE}},
    {"JobQueueDeleteInUse", "qel_jobq", {"D", "NIGHT"},
     {-70}, "\nThe Job Queue has tasks that are defined to it.\nQEL_JOBQ RC: -70\n", -70,
     {REQ_REMOVE_JOB_QUEUE}},
    {"JobQueueNoWords", "qel_jobq", {},
     {}, "Invalid syntax, not enough parameters.QEL_JOBQ RC: -75\n" + J, -75, {}},
    {"JobQueueDeleteNoName", "qel_jobq", {"d"},
     {}, "\nInvalid syntax, not enough parameters.\nQEL_JOBQ RC: -75\n" + J, -75, {}},
    {"JobQueueOtherAction", "qel_jobq", {"Z", "NIGHT"},
     {}, J + kBadAction + "QEL_JOBQ RC: -63\n", -63, {}},

    // The event front-end.
    {"EventJobTermination", "qel_evnt", {"A", "BACKUPDONE", "J", "R", "BACKUP", "0", "0", "Backup", "ended", "well"},
     {}, "Event added.\nQEL_EVNT RC: 0\n", 0, {REQ_ADD_EVENT}},
    {"EventPeriodic", "qel_evnt", {"A", "HOURLY", "P", "R", "01/01/1996", "08:00:00", "1", "h"},
     {}, "Event added.\nQEL_EVNT RC: 0\n", 0, {REQ_ADD_EVENT}},
    {"EventBadResetOnRun", "qel_evnt", {"A", "SIG", "S", "X"},
     {}, "\nInvalid value found in the Reset On Run parameter.\nQEL_EVNT RC: -82\n", -82, {}},
    {"EventPeriodicTooFewWords", "qel_evnt", {"A", "HOURLY", "P", "N", "01/01/1996"},
     {}, "\nInvalid syntax, not enough parameters.\nQEL_EVNT RC: -75\n", -75, {}},
    {"EventBadChangeCriteria", "qel_evnt", {"A", "CHG", "F", "N", "/data/in.dat", "DSX", "R"},
     {}, "\nInvalid value found in the Change Criteria parameter.\nQEL_EVNT RC: -80\n", -80, {}},
    {"EventBadAvailability", "qel_evnt", {"A", "CHG", "F", "N", "/data/in.dat", "DS", "RQ"},
     {}, "\nInvalid value found in the File Availability parameter.\nQEL_EVNT RC: -81\n", -81, {}},
    {"EventBadUnit", "qel_evnt", {"A", "HOURLY", "P", "R", "01/01/1996", "08:00:00", "1", "y"},
     {}, "\nInvalid Interval type.\nQEL_EVNT RC: -71\n", -71, {}},
    {"EventSmallAction", "qel_evnt", {"a", "SIG", "S", "n"},
     {}, "Event added.\nQEL_EVNT RC: 0\n", 0, {REQ_ADD_EVENT}},
    {"EventSmallType", "qel_evnt", {"A", "SIG", "s", "N"},
     {}, "\nInvalid Event type.\nQEL_EVNT RC: -79\n", -79, {}},
    {"EventTooFewWords", "qel_evnt", {"A", "SIG"},
     {}, "\nInvalid syntax, not enough parameters.\nQEL_EVNT RC: -75\n", -75, {}},
    {"EventNoWords", "qel_evnt", {},
     {}, "\nInvalid syntax, not enough parameters.\nQEL_EVNT RC: -75\n", -75, {}},
    {"EventDelete", "qel_evnt", {"d", "SIG"},
     {}, "Event deleted.\nQEL_EVNT RC: 0\n", 0, {REQ_REMOVE_EVENT}},
    {"EventDuplicate", "qel_evnt", {"A", "SIG", "S", "N"},
     {-83}, "\nDuplicate Event Name.\nQEL_EVNT RC: -83\n", -83, {REQ_ADD_EVENT}},
    {"EventOtherAction", "qel_evnt", {"X", "SIG"},
     {}, kBadAction + "QEL_EVNT RC: -63\n", -63, {}},

    // The holiday front-end.
    {"HolidayAdd", "qel_hldy", {"A", "12/25/1996", "Christmas", "Day"},
     {}, "Holiday added.\nQEL_HLDY RC: 0\n", 0, {REQ_ADD_HOLIDAY}},
    {"HolidayDelete", "qel_hldy", {"d", "12/25/1996"},
     {}, "Holiday deleted.\nQEL_HLDY RC: 0\n", 0, {REQ_REMOVE_HOLIDAY}},
    {"HolidayDuplicate", "qel_hldy", {"a", "12/25/1996", "Christmas"},
     {-77}, "\nDuplicate Date.\nQEL_HLDY RC: -77\n", -77, {REQ_ADD_HOLIDAY}},
    {"HolidayNoWords", "qel_hldy", {},
     {}, "Invalid syntax, not enough parameters.QEL_HLDY RC: -75\n", -75, {}},
    {"HolidayAddNoName", "qel_hldy", {"A", "12/25/1996"},
     {}, "Invalid syntax, not enough parameters.QEL_HLDY RC: -75\n", -75, {}},
    {"HolidayOtherAction", "qel_hldy", {"X", "12/25/1996"},
     {}, kBadAction + "QEL_HLDY RC: -63\n", -63, {}},

    // The signal front-end.
    {"SignalBothNoEvent", "qel_sgnl", {"B", "NIGHTLY"},
     {}, "\nEvent name is required.\nQELSignalEvent RC: -51\n", -51, {}},
    {"SignalTask", "qel_sgnl", {"t", "NIGHTLY"},
     {}, "QELSignalEvent RC: 0\n", 0, {REQ_SIGNAL}},
    {"SignalNoWords", "qel_sgnl", {},
     {}, "\nAction code is required.\nQELSignalEvent RC: -61\n", -61, {}},
    {"SignalTaskNoName", "qel_sgnl", {"T"},
     {}, "\nTask name is required.\nQELSignalEvent RC: -59\n", -59, {}},
    {"SignalEventTooLong", "qel_sgnl", {"e", "ABCDEFGHIJKLM"},
     {}, "\nEvent name must be less than 13 characters.\nQELSignalEvent RC: -52\n", -52, {}},
    {"SignalBothTaskTooLong", "qel_sgnl", {"b", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
     {}, "\nTask name must be less than 13 characters.\nQELSignalEvent RC: -60\n", -60, {}},
    {"SignalOtherAction", "qel_sgnl", {"Q", "NIGHTLY"},
     {}, kBadAction + "QELSignalEvent RC: -63\n", -63, {}},

    // The log front-end.
    {"LogNoWords", "qeltolog", {},
     {}, "\nNo text was found to be added to the log.\nQELAddToLog RC: -55\n", -55, {}},
    {"LogEmptyFirstWord", "qeltolog", {"", "more"},
     {}, "\nUnexpected Error.\nQELAddToLog RC: -45\n", -45, {}},
    {"LogFirstWordTooLong", "qeltolog", {std::string(113, 'x')},
     {}, "\nThe supplied text was longer than 112 characters.\nQELAddToLog RC: -56\n", -56, {}},
    {"LogText", "qeltolog", {"Nightly", "backup", "done."},
     {}, "QELAddToLog RC: 0\n", 0, {REQ_ADD_TO_LOG}},

    // The link front-end.
    {"LinkNoWords", "qel_link", {},
     {}, "\nInvalid syntax, not enough parameters.\nQELRemoveTaskEventLink RC: -75\n", -75, {}},
    {"LinkNoTask", "qel_link", {"A"},
     {}, "\nTask name is required.\nQELAddTaskEventLink RC: -59\n", -59, {}},
    {"LinkNoEvent", "qel_link", {"a", "T1"},
     {}, "\nEvent name is required.\nQELAddTaskEventLink RC: -51\n", -51, {}},
    {"LinkTaskTooLong", "qel_link", {"D", "ABCDEFGHIJKLM", "EV"},
     {}, "\nTask name must be less than 13 characters.\nQELRemoveTaskEventLink RC: -60\n", -60, {}},
    {"LinkEventTooLong", "qel_link", {"A", "T1", "ABCDEFGHIJKLM"},
     {}, "\nEvent name must be less than 13 characters.\nQELAddTaskEventLink RC: -52\n", -52, {}},
    {"LinkAdd", "qel_link", {"a", "T1", "EV1"},
     {}, "QELAddTaskEventLink RC: 0\n", 0, {REQ_ADD_TASK_EVENT_LINK}},
    {"LinkRemove", "qel_link", {"d", "T1", "EV1"},
     {-57}, "\nLink not defined.\nQELRemoveTaskEventLink RC: -57\n", -57, {REQ_REMOVE_TASK_EVENT_LINK}},
    {"LinkOtherAction", "qel_link", {"X", "T1", "EV1"},
     {}, kBadAction + "QELRemoveTaskEventLink RC: -63\n", -63, {}},

    // The flush front-end.
    {"FlushQueue", "qel_flsh", {"NIGHT"},
     {}, "QELFlushQueue RC: 0\n", 0, {REQ_FLUSH_QUEUE}},
    {"FlushNoWords", "qel_flsh", {},
     {}, "\nJobQ name is required.\nQELFlushTask RC: -65\n", -65, {}},
    {"FlushTask", "qel_flsh", {"NIGHT", "T1", "ignored"},
     {}, "QELFlushTask RC: 0\n", 0, {REQ_FLUSH_TASK}},
    {"FlushQueueTooLong", "qel_flsh", {"ABCDEFGHIJKLM"},
     {}, "\nJob Queue name must be less than 13 characters.\nQELFlushQueue RC: -62\n", -62, {}},
    {"FlushTaskTooLong", "qel_flsh", {"NIGHT", "ABCDEFGHIJKLM"},
     {}, "\nTask name must be less than 13 characters.\nQELFlushTask RC: -60\n", -60, {}},

    // The block front-end.
    {"BlockUnblock", "qel_blkq", {"u", "NIGHT"},
     {}, "QELBlockJobQueue RC: 0\n", 0, {REQ_BLOCK_JOB_QUEUE}},
    {"BlockTooFewWords", "qel_blkq", {"B"},
     {}, "\nInvalid syntax, not enough parameters.\nQELBlockJobQueue RC: -75\n", -75, {}},
    {"BlockOtherAction", "qel_blkq", {"X", "NIGHT"},
     {}, kBadAction + "QELBlockJobQueue RC: -63\n", -63, {}},
    {"BlockQueueTooLong", "qel_blkq", {"B", "ABCDEFGHIJKLM"},
     {}, "\nJob Queue name must be less than 13 characters.\nQELBlockJobQueue RC: -62\n", -62, {}},

    // The business-day front-end.
    {"BusinessDayCut", "qel_idbd", {"12/25/1996extra"},
     {0}, "12/25/1996 is NOT a business day.\nQEL_IDBD RC: 0\n", 0, {REQ_IS_BUSINESS_DAY}},
    {"BusinessDay", "qel_idbd", {"12/26/1996"},
     {1}, "12/26/1996 is a business day.\nQEL_IDBD RC: 1\n", 1, {REQ_IS_BUSINESS_DAY}},
    {"BusinessDayInvalid", "qel_idbd", {"12/25/96"},
     {-76}, "\nInvalid Date.\nQEL_IDBD RC: -76\n", -76, {REQ_IS_BUSINESS_DAY}},
    {"BusinessDayNoWords", "qel_idbd", {},
     {}, "Invalid syntax, not enough parameters.QEL_IDBD RC: -75\n", -75, {}},

    // The count and stop front-ends.
    {"ActiveTaskCount", "qel_tcnt", {},
     {3}, "QEL Active Tasks: 3\n", 3, {REQ_ACTIVE_TASK_COUNT}},
    {"ActiveTaskCount254", "qel_tcnt", {},
     {254}, "QEL Active Tasks: 254\n", 254, {REQ_ACTIVE_TASK_COUNT}},
    {"ActiveTaskCount255", "qel_tcnt", {},
     {255}, "QEL Active Tasks: 255\n", 255, {REQ_ACTIVE_TASK_COUNT}},
    {"ActiveTaskCount256ExitsWith255", "qel_tcnt", {},
     {256}, "QEL Active Tasks: 256\n", 255, {REQ_ACTIVE_TASK_COUNT}},
    {"ActiveTaskCount1000ExitsWith255", "qel_tcnt", {},
     {1000}, "QEL Active Tasks: 1000\n", 255, {REQ_ACTIVE_TASK_COUNT}},
    {"Stop", "qelstop", {"ignored", "words"},
     {}, "QELStop RC: 0\n", 0, {REQ_STOP}},
};
// clang-format on

class FrontEndExample : public CliTest, public ::testing::WithParamInterface<Example> {};

// Runs once for each row: starts the server with the row's answers, runs the front-end to its end,
// then compares output, exit code and requests. The comparisons are EXPECTs, so one wrong row
// reports all its differences at once.
TEST_P(FrontEndExample, WritesItsTextsAndSendsItsRequests) {
    const Example& example = GetParam();
    // Has to come before the front-end runs; with no server to reach, a row that sends a request
    // would get -53 in place of its answer. Rows that send nothing get a server too, so that an
    // unwanted request would be recorded and seen.
    StartAnswering(example.answers);
    qeltest::RunResult run = RunFrontEnd(example.program, example.words);
    // Stops here when the program did not start or did not exit by itself, since its output and
    // exit code would then say nothing about the row.
    ASSERT_TRUE(run.exited) << run.startError << run.err;
    EXPECT_EQ(run.out, example.out);
    // A process hands only the low eight bits of its exit code to its parent, so a negative result
    // arrives as 256 plus the result: -75 becomes 181 and -63 becomes 193. Results from 0 to 255
    // stay as they are.
    EXPECT_EQ(run.exitCode, example.exitCode & 0xFF);
    // Read after the front-end has ended, so that the list covers its whole run and not just the
    // requests sent so far.
    const std::vector<ReceivedRequest> received = Received();
    // Compares number and order together. TaskRefusedAddLinksNothing relies on this: after the add
    // is answered -86 the list must end with that one code, with no link request behind it.
    EXPECT_EQ(CodesOf(received), example.requests);
    // No front-end may raise the priority of its requests; the loop simply does nothing for a row
    // that sends none.
    for (const ReceivedRequest& request : received) EXPECT_EQ(request.priority, 0u);
}

// Turns each row into a test of its own, named like
// Table/FrontEndExample.WritesItsTextsAndSendsItsRequests/TaskAdd, so one row can be run alone
// with a filter and a failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, FrontEndExample, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             // Without this function the tests would be numbered by position, and
                             // adding a row in the middle would rename all those after it.
                             // GoogleTest refuses names that are repeated or hold other characters
                             // than letters, digits and underscores.
                             return std::string(info.param.label);
                         });

// Without a scheduler every front-end that sends a request says so and exits -53.

struct NotActive {
    // A row needs no answers, codes or exit code of its own: there is no server, and the message
    // and the exit code are the same for all the programs.
    const char* program;
    // These must be complete and valid. A line refused by the front-end's own checks would end
    // with that check's code, such as -75, and would not show what happens when the scheduler is
    // absent.
    std::vector<std::string> words;
    // The last line of the output with its newline. The common message before it is added by the
    // test.
    std::string resultLine;
};

// One row for each program, with the name its result line really carries: some print their own
// name and others the library call, which may depend on the words. qel_flsh with a queue alone
// reports QELFlushQueue, and qel_tcnt prints a result line here although it prints "QEL Active
// Tasks: <n>" when it gets a count.
const std::vector<NotActive> kNotActive = {
    {"qel_task", {"A", "T1", "/PN:X"}, "QEL_TASK RC: -53\n"},
    {"qel_jobq", {"A", "NIGHT"}, "QEL_JOBQ RC: -53\n"},
    {"qel_evnt", {"A", "SIG", "S", "N"}, "QEL_EVNT RC: -53\n"},
    {"qel_hldy", {"A", "12/25/1996", "Christmas"}, "QEL_HLDY RC: -53\n"},
    {"qel_sgnl", {"E", "SIG"}, "QELSignalEvent RC: -53\n"},
    {"qeltolog", {"text"}, "QELAddToLog RC: -53\n"},
    {"qel_link", {"A", "T1", "SIG"}, "QELAddTaskEventLink RC: -53\n"},
    {"qel_flsh", {"NIGHT"}, "QELFlushQueue RC: -53\n"},
    {"qel_blkq", {"B", "NIGHT"}, "QELBlockJobQueue RC: -53\n"},
    {"qel_idbd", {"12/25/1996"}, "QEL_IDBD RC: -53\n"},
    {"qel_tcnt", {}, "QELQueryActiveTaskCount RC: -53\n"},
    {"qelstop", {}, "QELStop RC: -53\n"},
};

// Unlike the table test above, this one does not call StartAnswering, so nothing takes the
// requests. It is a single test that walks all the rows, which is why each check adds the
// program's name to its message.
TEST_F(CliTest, EveryFrontEndWithoutSchedulerSaysNotActive) {
    for (const NotActive& row : kNotActive) {
        qeltest::RunResult run = RunFrontEnd(row.program, row.words);
        // Ends the whole test at the first program that did not exit normally, leaving the later
        // rows unrun; the two checks below let the loop go on.
        ASSERT_TRUE(run.exited) << row.program << run.startError;
        // The message starts with a newline of its own and the result line follows directly. For
        // qel_tcnt this makes "\nQEL Not Active.\nQELQueryActiveTaskCount RC: -53\n".
        EXPECT_EQ(run.out, "\nQEL Not Active.\n" + row.resultLine) << row.program;
        // The minus binds before the &, so this is (-53) & 0xFF, which is 203.
        EXPECT_EQ(run.exitCode, -53 & 0xFF) << row.program;
    }
}

}  // namespace
