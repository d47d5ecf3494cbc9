// qel_jobq: adds, modifies and deletes job queues of the running scheduler.
//
//   qel_jobq {A | M | D} JobQName [options]
#include <cstdio>
#include <iterator>

#include "cli/common/definition_command.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"

namespace {

using qelcli::OptionKind;
using qelcli::OptionEntry;

// Expands to two initialisers, the offset and size of a JobQueueData member, so the offsets hold
// only for the record that JobQueueTarget::Record returns.
#define QEL_JOBQ_FIELD(member) offsetof(JobQueueData, member), sizeof(JobQueueData::member)

// The number after the field is its change-flag word, 1 to 13 here with none used twice. A Number
// row ends with its bounds, so PD runs from -31 to 31.
const OptionEntry kJobQueueOptions[] = {
    {"PC", OptionKind::Letter, QEL_JOBQ_FIELD(priorityClass), 1},
    {"PD", OptionKind::Number, QEL_JOBQ_FIELD(priorityDelta), 2, nullptr, -31, 31},
    {"B", OptionKind::Flag, QEL_JOBQ_FIELD(blocked), 3},
    {"MC", OptionKind::Number, QEL_JOBQ_FIELD(maxRunningTasks), 4, nullptr, 0, 99},
    {"D1", OptionKind::Text, QEL_JOBQ_FIELD(earliestDate), 5},
    {"D2", OptionKind::Text, QEL_JOBQ_FIELD(latestDate), 6},
    {"T1", OptionKind::Text, QEL_JOBQ_FIELD(earliestTime), 7},
    {"T2", OptionKind::Text, QEL_JOBQ_FIELD(latestTime), 8},
    {"D", OptionKind::Words, QEL_JOBQ_FIELD(description), 9},
    {"MO", OptionKind::Text, QEL_JOBQ_FIELD(calendar.months), 10},
    {"DW", OptionKind::Text, QEL_JOBQ_FIELD(calendar.weekdayCodes), 11},
    {"DM", OptionKind::Text, QEL_JOBQ_FIELD(calendar.monthDayCodes), 12},
    {"SD", OptionKind::Text, QEL_JOBQ_FIELD(calendar.specialDayCodes), 13},
};

constexpr char kSyntaxText[] =
    "\nSyntax: QEL_JOBQ {A | M | D} JobQName [/MC:] [/D1:] [/D2:] [/T1:]\n"
    "        [/T2:] [/D:] [/MO:] [/DW:] [/DM:] [/SD:] [/PC:] [/PD:] [/B]\n"
    "Refer to the QEL Version 3.0 Users Guide for a detailed explanation of\n"
    "these parameters.";

// "BDMPST" holds the first letters of the option names in the table, so an option with a new first
// letter changes both. The last member is nullptr here, where no option is a Choice.
const qelcli::DefinitionCommand kJobQueueCommand = {
    "QEL_JOBQ", "JobQ", kSyntaxText, "BDMPST",
    kJobQueueOptions, std::size(kJobQueueOptions), offsetof(JobQueueData, changeFlags),
    nullptr,
};

class JobQueueTarget : public qelcli::DefinitionTarget {
public:
    void* Record() override { return &jobQueue_; }
    void Init() override { QELInitJobQueueData(&jobQueue_); }
    void SetName(std::string_view name) override { SetFieldText(jobQueue_.name, name); }

    // The default description is used only when the description's change flag is clear. Modify
    // adds none, so a change of other fields doesn't send this text in place of a description.
    int32_t Add() override {
        if (!jobQueue_.changeFlags.description)
            SetFieldText(jobQueue_.description, "Created by QEL_JOBQ");
        return QELAddJobQueue(&jobQueue_, 0);
    }
    int32_t Modify() override { return QELModifyJobQueue(&jobQueue_, 0); }
    // Removal goes by the name passed in; the record is not read.
    int32_t Remove(char* name) override { return QELRemoveJobQueue(name, 0); }

private:
    JobQueueData jobQueue_{};
};

}  // namespace

int main(int argc, char** argv) {
    JobQueueTarget target;
    const int32_t rc =
        RunDefinitionCommand(kJobQueueCommand, target, qelcli::WordsOf(argc, argv));
    std::fflush(stdout);
    return qelcli::ExitStatus(rc);
}
