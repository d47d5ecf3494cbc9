// The checks of the Define Events form on its values alone: which check comes first when
// several fail, what an edit's own name and an answered file question let through, and the
// record that keeps only its type's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "include/fixed_text.h"
#include "include/record_codes.h"
#include "ui/dialogs/event_form.h"

namespace {

using F = EventField;

// Fields of a type that pass every check (the file of a file modification exists, that of a
// file missing event does not).
EventFields Passing(int type, TaskNode* task) {
    // Values of every type are filled in, whatever the type asked for, so a case has to spoil only
    // what it is about. Lowest and highest code are equal, the closest pair that still passes.
    EventFields fields;
    fields.name = "NEW";
    fields.type = type;
    fields.task = task;
    fields.hasLow = fields.hasHigh = true;
    fields.low = -5;
    fields.high = -5;
    fields.fileName = "/data/watched";
    fields.fileExists = type == EVENT_FILE_MODIFICATION;
    fields.criteria = CHANGE_SIZE;
    fields.openFor = OPEN_FOR_NONE;
    return fields;
}

TEST(EventForm, ChecksRunInOrderAndAnEditKeepsItsOwnName) {
    TaskNode task;
    EventNode have;
    EventNode edited;
    SetFieldText(have.rec.name, "HAVE");
    SetFieldText(edited.rec.name, "EDITED");
    // The list runs from HAVE to EDITED, and the check is given its head. An edit therefore meets
    // its own node in the list and must pass over that one only, while a new event (self is
    // nullptr) collides with either name.
    have.next = &edited;
    edited.prev = &have;

    // One row: a change made to passing fields, the context of the check and the problem expected
    // from it.
    struct Case {
        const char* what;
        int type;
        std::function<void(EventFields&)> change;
        const EventNode* self;
        bool fileAnswered;
        const char* message;   // nullptr: the fields pass
        EventField focus;
        bool question;
    };
    const char* const kCriteria =
        "You may select as many criteria as you like, but, you must select at least one of the file modification "
        "check options. (i.e. Date, Time, Size, Read Only, Hidden, System, Archived)";
    // A row named "before" breaks two or more checks at once, so its message proves which one
    // comes first. The first row has neither name nor type and expects the message about the name.
    const Case cases[] = {
        {"no name before no type", 0, [](EventFields& f) { f.name.clear(); }, nullptr, false, "Event Name Required",
         F::Name, false},
        {"an edit's own name", EVENT_SIGNAL, [](EventFields& f) { f.name = "EDITED"; }, &edited, false, nullptr, F::None,
         false},
        {"another event's name in an edit", EVENT_SIGNAL, [](EventFields& f) { f.name = "HAVE"; }, &edited, false,
         "Duplicate Name", F::Name, false},
        {"duplicate before no type", 0, [](EventFields& f) { f.name = "EDITED"; }, nullptr, false, "Duplicate Name",
         F::Name, false},
        {"no task before no codes", EVENT_JOB_TERMINATION,
         [](EventFields& f) {
             // With the task and both codes missing, only the task is reported, as the check
             // returns a single problem.
             f.task = nullptr;
             f.hasLow = f.hasHigh = false;
         },
         nullptr, false, "Task Selection Required", F::TaskList, false},
        {"no lowest before no highest", EVENT_JOB_TERMINATION, [](EventFields& f) { f.hasLow = f.hasHigh = false; },
         nullptr, false, "Minimum Return Code Required", F::LowCode, false},
        {"equal codes", EVENT_JOB_TERMINATION, [](EventFields&) {}, nullptr, false, nullptr, F::None, false},
        {"negative lowest above highest", EVENT_JOB_TERMINATION, [](EventFields& f) { f.high = -6; }, nullptr, false,
         "Minimum Return Code Must Be Less Than Or Equal To Maximum Return Code", F::LowCode, false},
        {"no file name before no criteria", EVENT_FILE_MODIFICATION,
         [](EventFields& f) {
             f.fileName.clear();
             // The file is marked as missing too, so this row also shows that an empty name is
             // reported before the question about a missing file is asked.
             f.fileExists = false;
             f.criteria = 0;
         },
         nullptr, false, "File Name Required", F::FileName, false},
        {"missing file asked before no criteria", EVENT_FILE_MODIFICATION,
         [](EventFields& f) {
             // An unanswered question stops the check like an error does: the missing criteria are
             // not reported until the user has answered.
             f.fileExists = false;
             f.criteria = 0;
         },
         nullptr, false, "File does not exist. Save event anyway?", F::FileName, true},
        {"missing file answered, no criteria before no open-for", EVENT_FILE_MODIFICATION,
         [](EventFields& f) {
             f.fileExists = false;
             f.criteria = 0;
             // Zero means that nothing was chosen, unlike OPEN_FOR_NONE, which is a choice that
             // passes.
             f.openFor = 0;
         },
         nullptr, true, kCriteria, F::Criteria, false},
        {"missing file answered", EVENT_FILE_MODIFICATION, [](EventFields& f) { f.fileExists = false; }, nullptr,
         true, nullptr, F::None, false},
        {"file missing event on no file", EVENT_FILE_MISSING, [](EventFields&) {}, nullptr, false, nullptr, F::None, false},
        {"file missing event on a file", EVENT_FILE_MISSING, [](EventFields& f) { f.fileExists = true; }, nullptr,
         false, "File currenty exists. Save event anyway?", F::FileName, true},
        {"file missing event on a file, answered", EVENT_FILE_MISSING, [](EventFields& f) { f.fileExists = true; },
         nullptr, true, nullptr, F::None, false},
        {"periodic with other types' values empty", EVENT_PERIODIC,
         [](EventFields& f) {
             // None of these belongs to a periodic event, so their absence must not be reported.
             f.task = nullptr;
             f.hasLow = false;
             f.fileName.clear();
             f.criteria = 0;
         },
         nullptr, false, nullptr, F::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from fresh passing fields, so no change carries over to the next one.
        EventFields fields = Passing(c.type, &task);
        c.change(fields);
        const FormProblem problem = CheckEventFields(fields, &have, c.self, c.fileAnswered);
        if (c.message == nullptr) {
            EXPECT_EQ(problem.message, nullptr) << problem.message;
            // A passing row is done here; its focus and question are not compared.
            continue;
        }
        // Fatal, so a missing problem ends the whole test and the rows after it don't run.
        ASSERT_NE(problem.message, nullptr);
        EXPECT_STREQ(problem.message, c.message);
        EXPECT_EQ(problem.focus, c.focus);
        EXPECT_EQ(problem.question, c.question);
    }
}

TEST(EventForm, TheRecordKeepsOnlyItsTypesFields) {
    TaskNode task;
    task.rec.id = 7;
    // The type is replaced on each turn of the loop below; only the other values matter here.
    EventFields fields = Passing(0, &task);
    fields.description = "about";
    fields.resetOnRun = true;
    // From here on, the fields of the different types get values other than zero, so that one kept
    // for the wrong type shows up in the comparison.
    fields.low = -2;
    fields.high = 4;
    fields.criteria = CHANGE_DATE | CHANGE_ARCHIVED;
    fields.baseDate = {2, 29, 1996};
    fields.baseTime = {12, 30, 15};
    fields.periodCount = 8;
    fields.periodUnit = PERIOD_WEEKS;

    for (int type : {EVENT_FILE_MODIFICATION, EVENT_JOB_TERMINATION, EVENT_PERIODIC, EVENT_FILE_MISSING,
                     EVENT_SIGNAL}) {
        SCOPED_TRACE(type);
        fields.type = type;
        // Starts as all zeros, so a field that isn't set below is expected to be zero in the
        // record. A periodic event, for example, must have taskId 0 although the form holds task
        // 7.
        EventRecord expected{};
        SetFieldText(expected.name, "NEW");
        SetFieldText(expected.description, "about");
        expected.type = static_cast<int16_t>(type);
        expected.resetOnRun = 1;
        const bool file = type == EVENT_FILE_MODIFICATION || type == EVENT_FILE_MISSING;
        // The file field is the exception to the zeros: a type without a file is expected to hold
        // 259 blanks there.
        SetFieldText(expected.fileSpec, file ? std::string("/data/watched") : std::string(259, ' '));
        // A file missing event shares the file name but not these two, so its criteria and
        // availability stay zero.
        if (type == EVENT_FILE_MODIFICATION) {
            expected.changeCriteria = CHANGE_DATE | CHANGE_ARCHIVED;
            expected.availability = OPEN_FOR_NONE;
        }
        if (type == EVENT_JOB_TERMINATION) {
            expected.taskId = 7;
            expected.lowReturnCode = -2;
            expected.highReturnCode = 4;
        }
        if (type == EVENT_PERIODIC) {
            expected.baseDate = {2, 29, 1996};
            expected.baseTime = {12, 30, 15};
            expected.periodCount = 8;
            expected.periodUnit = PERIOD_WEEKS;
        }
        const EventRecord rec = EventRecordFrom(fields);
        // Comparing the raw bytes covers the whole record, including fields not named here and
        // what follows the end of a text in its field.
        EXPECT_EQ(std::memcmp(&rec, &expected, sizeof rec), 0);
    }
}

}  // namespace
