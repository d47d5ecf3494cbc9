// The form of the Define Events dialog as plain values: what its fields hold, the first check of
// the action button they fail, and the event record they make. No widget is read here, so the
// checks run and are tested without the dialog and without the definitions module.
// Main thread; the checks that walk the event list run under the engine lock.
#pragma once
#include <cstdint>
#include <string>

#include "include/datetime.h"
#include "include/record_nodes.h"

// What the dialog's fields hold when the action button is pressed. The values of the type
// controls are read whatever the type; only the chosen type's are checked and stored.
struct EventFields {
    std::string name;           // at most NAME_MAX_LENGTH characters
    std::string description;
    std::string fileName;       // at most 255 characters
    int type = 0;               // the checked type button (EVENT_*), 0 for none
    bool resetOnRun = false;
    TaskNode* task = nullptr;   // the selected line of the task list, nullptr for none
    bool hasLow = false;        // the return code fields are not empty
    bool hasHigh = false;
    int32_t low = 0;
    int32_t high = 0;
    bool fileExists = false;    // the file name names a file (looked at for the file types only)
    uint8_t criteria = 0;       // CHANGE_* bits of the checked criteria boxes
    int16_t openFor = 0;        // the checked open-for button (OPEN_FOR_*), 0 for none
    CalendarDate baseDate{};
    TimeOfDay baseTime{};
    int32_t periodCount = 0;
    char periodUnit = 0;        // PERIOD_*
};

// Whether events of the type watch a file (File Modification, File Missing).
bool EventTypeHasFile(int type);

// The field a check moves the focus to.
enum class EventField { None, Name, TaskList, LowCode, HighCode, FileName, Criteria, OpenFor };

// What a check of the form found: nothing (message nullptr), a refusal, or a Yes/No question
// whose No ends the command and whose other answers let the checks go on.
struct FormProblem {
    const char* message = nullptr;
    EventField focus = EventField::None;
    bool question = false;
};

// The first check the fields fail, in the order the action button runs them. events is the
// head of the event list, self the event being edited (nullptr in add mode), whose own name is
// no duplicate. fileAnswered: the question about the file was answered Yes, so the checks after
// it run instead.
[[nodiscard]] FormProblem CheckEventFields(const EventFields& fields, const EventNode* events, const EventNode* self,
                                           bool fileAnswered);

// The record of fields that passed the checks, without an id and without a file snapshot. Every
// field the type does not use is zero, and the file name of a type without a file is blanks. The
// task of a Job Termination event must still be listed: its id is read.
EventRecord EventRecordFrom(const EventFields& fields);
