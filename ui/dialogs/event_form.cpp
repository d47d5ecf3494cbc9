// The checks of the Define Events form and the record it makes, on the values of its fields.
#include "ui/dialogs/event_form.h"

#include <cstring>

#include "include/fixed_text.h"
#include "include/record_codes.h"

namespace {

using F = EventField;

// Runs the form's checks in a fixed order and returns the first problem; a FormProblem with a null
// message means the fields passed. CheckEventFields tests name and type, then passes job
// terminations and file types to their own checks. After a question is answered Yes, the caller
// checks again with fileAnswered set, and EventRecordFrom builds the record from fields that
// passed. The duplicate search skips self by address, so an edited event may keep its name.
bool NameTaken(const std::string& name, const EventNode* events, const EventNode* self) {
    for (const EventNode* event = events; event != nullptr; event = event->next) {
        if (event != self && FieldText(event->rec.name) == name) return true;
    }
    return false;
}

FormProblem CheckJobTermination(const EventFields& fields) {
    if (fields.task == nullptr) return {"Task Selection Required", F::TaskList};
    // An empty field may still carry 0 as its number, so presence is tested before the values are
    // compared. Equal limits pass: 4 and 4 are accepted, 5 and 4 are not.
    if (!fields.hasLow) return {"Minimum Return Code Required", F::LowCode};
    if (!fields.hasHigh) return {"Maximum Return Code Required", F::HighCode};
    if (fields.low > fields.high) {
        return {"Minimum Return Code Must Be Less Than Or Equal To Maximum Return Code", F::LowCode};
    }
    return {};
}

// The two types ask opposite questions: a missing-file event asks when the file exists, a
// modification event when it does not. Only the latter goes on to the criteria and open-for
// checks.
FormProblem CheckFile(const EventFields& fields, bool fileAnswered) {
    if (fields.fileName.empty()) return {"File Name Required", F::FileName};
    if (fields.type == EVENT_FILE_MISSING) {
        if (fields.fileExists && !fileAnswered) return {"File currenty exists. Save event anyway?", F::FileName, true};
        return {};
    }
    if (!fields.fileExists && !fileAnswered) return {"File does not exist. Save event anyway?", F::FileName, true};
    if (fields.criteria == 0) {
        return {"You may select as many criteria as you like, but, you must select at least one of the file "
                "modification check options. (i.e. Date, Time, Size, Read Only, Hidden, System, Archived)",
                F::Criteria};
    }
    if (fields.openFor == 0) return {"You must select either Read, Write, Both or None.", F::OpenFor};
    return {};
}

}  // namespace

bool EventTypeHasFile(int type) {
    return type == EVENT_FILE_MODIFICATION || type == EVENT_FILE_MISSING;
}

FormProblem CheckEventFields(const EventFields& fields, const EventNode* events, const EventNode* self,
                             bool fileAnswered) {
    if (fields.name.empty()) return {"Event Name Required", F::Name};
    if (NameTaken(fields.name, events, self)) return {"Duplicate Name", F::Name};
    if (fields.type == 0) return {"Invalid Event Type", F::Name};
    if (fields.type == EVENT_JOB_TERMINATION) return CheckJobTermination(fields);
    if (EventTypeHasFile(fields.type)) return CheckFile(fields, fileAnswered);
    return {};
}

EventRecord EventRecordFrom(const EventFields& fields) {
    // Zeroing the whole record first lets the switch below set only what the type uses.
    EventRecord rec{};
    SetFieldText(rec.name, fields.name);
    SetFieldText(rec.description, fields.description);
    rec.type = static_cast<int16_t>(fields.type);
    rec.resetOnRun = fields.resetOnRun ? 1 : 0;
    if (EventTypeHasFile(fields.type)) {
        SetFieldText(rec.fileSpec, fields.fileName);
    } else {
        // The last byte is left out of the fill and stays zero from the initialization, ending the
        // blanks.
        std::memset(rec.fileSpec, ' ', sizeof rec.fileSpec - 1);
    }
    switch (fields.type) {
    case EVENT_JOB_TERMINATION:
        // This reads through the task pointer, which CheckJobTermination has required to be
        // non-null.
        rec.taskId = fields.task->rec.id;
        rec.lowReturnCode = fields.low;
        rec.highReturnCode = fields.high;
        break;
    case EVENT_FILE_MODIFICATION:
        rec.changeCriteria = fields.criteria;
        rec.availability = fields.openFor;
        break;
    case EVENT_PERIODIC:
        rec.baseDate = fields.baseDate;
        rec.baseTime = fields.baseTime;
        rec.periodCount = fields.periodCount;
        rec.periodUnit = fields.periodUnit;
        break;
    default:
        break;
    }
    return rec;
}
