// qel_task: adds, modifies and deletes tasks of the running scheduler, and links the events
// named on an add.
//
//   qel_task {A | M | D} TaskName [options]
#include <cstdio>
#include <iterator>
#include <string>

#include "cli/common/definition_command.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"

namespace {

using qelcli::ChoiceWord;
using qelcli::OptionKind;
using qelcli::OptionEntry;

// Gives the offset and size of a TaskData member. An array element works too: eventNames[0] yields
// the size of one name, not of the whole array.
#define QEL_TASK_FIELD(member) offsetof(TaskData, member), sizeof(TaskData::member)

// The table is passed as a bare pointer without a count, so the {nullptr, 0} entry marks its end
// and must stay last.
constexpr ChoiceWord kSessionTypes[] = {
    {"FS", SESSION_FULLSCREEN},    {"VIO", SESSION_WINDOW},       {"PM", SESSION_PM},
    {"VDM", SESSION_DOS_FULLSCREEN}, {"WVDM", SESSION_DOS_WINDOW}, {"W31COMM", SESSION_WIN_COMMON},
    {"W31PRIV", SESSION_WIN_PRIVATE}, {"DEFAULT", SESSION_DEFAULT}, {nullptr, 0},
};

// The change-flag word of event name E1; E2 to E5 follow it.
constexpr int kFirstEventWord = 21;

const OptionEntry kTaskOptions[] = {
    {"PN", OptionKind::Path, QEL_TASK_FIELD(program), 0},
    {"P", OptionKind::Words, QEL_TASK_FIELD(parameters), 1},
    {"W", OptionKind::Path, QEL_TASK_FIELD(workingDirectory), 2},
    {"SR", OptionKind::Letter, QEL_TASK_FIELD(runOption), 3},
    {"MC", OptionKind::Number, QEL_TASK_FIELD(maxConcurrentRuns), 4, nullptr, 0, 99},
    {"OQ", OptionKind::Number, QEL_TASK_FIELD(oqValue), 5, nullptr, 0, 99},
    {"D1", OptionKind::Text, QEL_TASK_FIELD(earliestDate), 6},
    {"D2", OptionKind::Text, QEL_TASK_FIELD(latestDate), 7},
    {"T1", OptionKind::Text, QEL_TASK_FIELD(earliestTime), 8},
    {"T2", OptionKind::Text, QEL_TASK_FIELD(latestTime), 9},
    {"S", OptionKind::Choice, QEL_TASK_FIELD(sessionType), 10, kSessionTypes},
    {"Q", OptionKind::Text, QEL_TASK_FIELD(jobQueueName), 11},
    {"QP", OptionKind::Number, QEL_TASK_FIELD(priority), 12, nullptr, 0, 15},
    {"D", OptionKind::Words, QEL_TASK_FIELD(description), 13},
    {"MO", OptionKind::Text, QEL_TASK_FIELD(calendar.months), 14},
    {"DW", OptionKind::Text, QEL_TASK_FIELD(calendar.weekdayCodes), 15},
    {"DM", OptionKind::Text, QEL_TASK_FIELD(calendar.monthDayCodes), 16},
    {"SD", OptionKind::Text, QEL_TASK_FIELD(calendar.specialDayCodes), 17},
    {"I", OptionKind::Flag, QEL_TASK_FIELD(independentSession), 18},
    {"C", OptionKind::Flag, QEL_TASK_FIELD(commandFile), 19},
    {"B", OptionKind::Flag, QEL_TASK_FIELD(background), 20},
    {"E1", OptionKind::Text, QEL_TASK_FIELD(eventNames[0]), kFirstEventWord + 0},
    {"E2", OptionKind::Text, QEL_TASK_FIELD(eventNames[1]), kFirstEventWord + 1},
    {"E3", OptionKind::Text, QEL_TASK_FIELD(eventNames[2]), kFirstEventWord + 2},
    {"E4", OptionKind::Text, QEL_TASK_FIELD(eventNames[3]), kFirstEventWord + 3},
    {"E5", OptionKind::Text, QEL_TASK_FIELD(eventNames[4]), kFirstEventWord + 4},
};

constexpr char kSyntaxText[] =
    "\nSyntax: QEL_TASK {A | M | D} TaskName /PN: [/P:] [/W:] [/SR:] [/MC:]\n"
    "        [/D1:] [/D2:] [/T1:] [/T2:] [/S:] [/Q:] [/QP:] [/D:] [/MO:]\n"
    "        [/DW:] [/DM:] [/SD:] [/I] [/C] [/B] [/E1:] [/E2:] [/E3:] [/E4:] [/E5:]\n"
    "\nRefer to the QEL Version 3.0 Users Guide for a detailed explanation of\n"
    "these parameters.";

// The letter string holds the first letters of the option names, so an option with a new first
// letter extends it too. The message with %s belongs to S, the one Choice option in the table.
const qelcli::DefinitionCommand kTaskCommand = {
    "QEL_TASK", "Task", kSyntaxText, "BCDEIMOPQSTW",
    kTaskOptions, std::size(kTaskOptions), offsetof(TaskData, changeFlags),
    "Invalid Session Type parameter found: %s\n",
};

class TaskTarget : public qelcli::DefinitionTarget {
public:
    void* Record() override { return &task_; }
    void Init() override { QELInitTaskData(&task_); }
    void SetName(std::string_view name) override { SetFieldText(task_.name, name); }

    int32_t Add() override {
        // A new task must name its program, so without the flag Add returns before the library is
        // called. Modify has no such test, since a change may leave the program alone.
        if (!task_.changeFlags.program) return RC_PROGRAM_NAME_REQUIRED;
        if (!task_.changeFlags.description) SetFieldText(task_.description, "Created by QEL_TASK");
        return QELAddTask(&task_, 0);
    }
    int32_t Modify() override { return QELModifyTask(&task_, 0); }
    int32_t Remove(char* name) override { return QELRemoveTask(name, 0); }

    // Links every event named on the command line, E1 first. A link that fails leaves the
    // task in place; the first failure is the run's result.
    int32_t AfterAdd() override {
        int32_t firstFailure = 0;
        for (int k = 0; k < API_EVENT_NAMES; ++k) {
            // The flag decides, not the text, so gaps are fine: with E1 and E4 given, k = 1, 2 and
            // 4 are skipped.
            if (!task_.changeFlags.eventNames[k]) continue;
            // A fresh zeroed record for each link keeps the previous event's name out of the next
            // one.
            TaskEventLinkData link{};
            SetFieldText(link.taskName, FieldText(task_.name));
            SetFieldText(link.eventName, FieldText(task_.eventNames[k]));
            const int32_t rc = QELAddTaskEventLink(&link, 0);
            if (rc == 0) {
                std::printf("Event %s added as a dependency for Task %s\n", link.eventName,
                            link.taskName);
            } else {
                std::printf("Error adding Event %s as a dependency for Task %s, RC: %d\n",
                            link.eventName, link.taskName, static_cast<int>(rc));
                // Later failures are printed but not kept. If E2 and E4 both fail, E5 is still
                // tried and E2's code is returned; with no event named the result stays 0.
                if (firstFailure == 0) firstFailure = rc;
            }
        }
        return firstFailure;
    }

    // A new data file has no queue at all, and a task that names none belongs to Default: the
    // refusal names the queue looked for and how to make it.
    void ExplainRefusal(int32_t rc) override {
        if (rc != RC_JOB_QUEUE_NOT_FOUND) return;
        const std::string queue(FieldText(task_.jobQueueName));
        std::printf("The job queue %s is not defined; define it first: qel_jobq A %s\n", queue.c_str(),
                    queue.c_str());
    }

private:
    TaskData task_{};
};

}  // namespace

int main(int argc, char** argv) {
    TaskTarget target;
    const int32_t rc = RunDefinitionCommand(kTaskCommand, target, qelcli::WordsOf(argc, argv));
    std::fflush(stdout);
    return qelcli::ExitStatus(rc);
}
