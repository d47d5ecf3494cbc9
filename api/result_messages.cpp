// PrintQELAPIErrMsg: the message text of every result code that has one.
#include <cstdio>
#include <iterator>

#include "include/qel_api.h"

namespace {

// Both texts are string literals or other static storage, so a pointer taken from a row stays
// valid for the whole run and nobody frees it.
struct ResultMessage {
    int32_t code;
    const char* text;
};

// ResultMessageText searches the rows from top to bottom and takes the first match, so their order
// matters only if two rows had the same code: the later one would never be printed. Some wordings
// are close to each other, such as those of RC_JOB_QUEUE_NOT_FOUND and RC_JOBQ_DOES_NOT_EXIST, so
// each row keeps its own text.
constexpr ResultMessage kResultMessages[] = {
    {RC_INVALID_STRING_LENGTH, "Invalid parameter string length."},
    {RC_JOB_QUEUE_NOT_FOUND, "Job Queue does not exist."},
    {RC_JOB_QUEUE_NAME_MISSING, "Job Queue name is missing."},
    {RC_INVALID_SESSION_TYPE, "Invalid session type."},
    {RC_INVALID_PARAMETER_VALUE, "Invalid parameter value."},
    {RC_WORKDIR_NOT_FOUND, "Working directory does not exist."},
    {RC_PROGRAM_NOT_FOUND, "Program does not exist."},
    {RC_PROGRAM_NAME_REQUIRED, "Program name required."},
    {RC_OUT_OF_RANGE, "Parameter out of range."},
    {RC_UNKNOWN_PARAMETER, "An unknown parameter was found."},
    {RC_DUPLICATE_TASK, "Duplicate Task Name."},
    {RC_TASK_NOT_DEFINED, "Task not defined."},
    {RC_TASK_IS_DEPENDENCY, "Task is a dependency of another task."},
    {RC_EVENT_NOT_FOUND, "Event does not exist."},
    {RC_INVALID_TIME, "Invalid Time."},
    {RC_TASK_NOT_FOUND, "Task does not exist."},
    {RC_DUPLICATE_EVENT, "Duplicate Event Name."},
    {RC_BAD_RESET_ON_RUN, "Invalid value found in the Reset On Run parameter."},
    {RC_BAD_FILE_AVAILABILITY, "Invalid value found in the File Availability parameter."},
    {RC_BAD_CHANGE_CRITERIA, "Invalid value found in the Change Criteria parameter."},
    {RC_INVALID_EVENT_TYPE, "Invalid Event type."},
    {RC_HOLIDAY_NOT_DEFINED, "Holiday not defined."},
    {RC_DUPLICATE_DATE, "Duplicate Date."},
    {RC_INVALID_DATE, "Invalid Date."},
    {RC_NOT_ENOUGH_PARAMETERS, "Invalid syntax, not enough parameters."},
    {RC_INVALID_INTERVAL_TYPE, "Invalid Interval type."},
    {RC_JOB_QUEUE_IN_USE, "The Job Queue has tasks that are defined to it."},
    {RC_JOBQ_DOES_NOT_EXIST, "JobQ does not exist."},
    {RC_JOBQ_NOT_DEFINED, "JobQ not defined."},
    {RC_INVALID_PRIORITY_CLASS, "Invalid Job Queue Priority Class specified."},
    {RC_DUPLICATE_JOBQ, "Duplicate JobQ Name."},
    {RC_JOBQ_NAME_REQUIRED, "JobQ name is required."},
    {RC_INVALID_STRING_VALUE, "Invalid value in string parameter."},
    {RC_INVALID_ACTION, "An invalid action code was found. No action taken."},
    {RC_JOBQ_NAME_TOO_LONG, "Job Queue name must be less than 13 characters."},
    {RC_ACTION_REQUIRED, "Action code is required."},
    {RC_TASK_NAME_TOO_LONG, "Task name must be less than 13 characters."},
    {RC_TASK_NAME_REQUIRED, "Task name is required."},
    {RC_LINK_EXISTS, "Link is already defined."},
    {RC_LINK_NOT_DEFINED, "Link not defined."},
    {RC_TEXT_TOO_LONG, "The supplied text was longer than 112 characters."},
    {RC_NO_TEXT, "No text was found to be added to the log."},
    {RC_RUNNING_TEST_FAILED, "Error Testing for QEL."},
    {RC_NOT_ACTIVE, "QEL Not Active."},
    {RC_EVENT_NAME_TOO_LONG, "Event name must be less than 13 characters."},
    {RC_EVENT_NAME_REQUIRED, "Event name is required."},
    {RC_DATA_FILE_WRITE_FAILED, "Error Writing To Data File."},
    {RC_LOG_WRITE_FAILED, "Error Writing To Log File."},
};
// Adding or dropping a row stops the build until this number is changed too. It guards the count
// alone, not whether the codes differ or the texts fit them.
static_assert(std::size(kResultMessages) == 48);

// Every code without a text of its own, the library's transport codes among them.
constexpr char kUnexpectedError[] = "Unexpected Error.";

// Gives a text for any number, known or not, and never null, so the caller can hand the result
// straight to printf.
const char* ResultMessageText(int32_t code) {
    for (const ResultMessage& message : kResultMessages)
        if (message.code == code) return message.text;
    // Reached only after the whole table was searched without a match.
    return kUnexpectedError;
}

}  // namespace

// Returns what printf returns: the number of characters written, both newlines included, or a
// negative value when the output fails. RC_NOT_ACTIVE prints the 15 characters of its text between
// two newlines and so returns 17.
extern "C" int32_t PrintQELAPIErrMsg(int32_t code) {
    int written = std::printf("\n%s\n", ResultMessageText(code));
    // Pushes the message out at once even when stdout is a pipe or a file. The flush result is not
    // looked at, so the return value speaks for printf alone.
    std::fflush(stdout);
    return written;
}
