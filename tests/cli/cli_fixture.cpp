// The fake server's answers, the front-end runs and the syntax texts of the front-end tests.
#include "tests/cli/cli_fixture.h"

// Turns the results a test chose into the fake server's arguments; front-ends then run through the
// fixture's workspace, and recorded requests are reduced to codes that compare with a plain list.
void CliTest::StartAnswering(const std::vector<int32_t>& answers) {
    std::vector<std::string> args;
    // With no results the option is left out, not passed with an empty list.
    if (!answers.empty()) {
        std::string list;
        // The comma waits until the list has text: {0, 5, -1} gives 0,5,-1.
        for (int32_t answer : answers) list.append(list.empty() ? "" : ",").append(std::to_string(answer));
        args = {"--results", list};
    }
    StartServer(args);
}

qeltest::RunResult CliTest::RunFrontEnd(const std::string& program,
                                        const std::vector<std::string>& words) {
    return ws_.Run({qeltest::BinPath(program), words});
}

// Repeated codes stay, so the size equals the number of requests.
std::vector<uint16_t> CodesOf(const std::vector<ReceivedRequest>& requests) {
    std::vector<uint16_t> codes;
    for (const ReceivedRequest& request : requests) codes.push_back(request.block.requestCode);
    return codes;
}

const char kTaskSyntax[] =
    "\nSyntax: QEL_TASK {A | M | D} TaskName /PN: [/P:] [/W:] [/SR:] [/MC:]\n"
    "        [/D1:] [/D2:] [/T1:] [/T2:] [/S:] [/Q:] [/QP:] [/D:] [/MO:]\n"
    "        [/DW:] [/DM:] [/SD:] [/I] [/C] [/B] [/E1:] [/E2:] [/E3:] [/E4:] [/E5:]\n"
    "\nRefer to the QEL Version 3.0 Users Guide for a detailed explanation of\n"
    "these parameters.";

// One newline precedes "Refer" here but two in kTaskSyntax, so the shared-looking ending differs.
const char kJobQueueSyntax[] =
    "\nSyntax: QEL_JOBQ {A | M | D} JobQName [/MC:] [/D1:] [/D2:] [/T1:]\n"
    "        [/T2:] [/D:] [/MO:] [/DW:] [/DM:] [/SD:] [/PC:] [/PD:] [/B]\n"
    "Refer to the QEL Version 3.0 Users Guide for a detailed explanation of\n"
    "these parameters.";
