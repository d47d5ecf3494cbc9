// Rewriting the international date and time texts of an arriving request.
#include "engine/calendar/api_convert.h"

#include "engine/calendar/date_text.h"

namespace {

// The four window fields of a task or job-queue record: all of them for an add, for a modify
// those whose change words are set. Both records name the fields and their words alike.
template <typename Record>
int32_t ConvertWindowFields(Record& record, bool modify) {
    const auto& words = record.changeFlags;
    int32_t converted = 0;
    if (!modify || words.earliestDate != 0) converted += ConvertInternationalDate(record.earliestDate);
    if (!modify || words.latestDate != 0) converted += ConvertInternationalDate(record.latestDate);
    if (!modify || words.earliestTime != 0) converted += ConvertInternationalTime(record.earliestTime);
    if (!modify || words.latestTime != 0) converted += ConvertInternationalTime(record.latestTime);
    return converted;
}

}  // namespace

int32_t ConvertInternationalRequestTexts(ApiRequest* request, bool international) {
    if (request == nullptr || !international) return 0;
    ApiRequestData& data = request->data;
    switch (request->requestCode) {
    case REQ_ADD_HOLIDAY:
    case REQ_REMOVE_HOLIDAY:
        return ConvertInternationalDate(data.holiday.date);
    case REQ_ADD_EVENT:
        // Only a periodic event has a date and a time; the same bytes of the other types hold a
        // file specification or a task name, which must never be touched.
        if (data.event.typeLetter != EVENT_LETTER_PERIODIC) return 0;
        return ConvertInternationalDate(data.event.parameters.periodic.baseDate) +
               ConvertInternationalTime(data.event.parameters.periodic.baseTime);
    case REQ_ADD_TASK: return ConvertWindowFields(data.task, false);
    case REQ_MODIFY_TASK: return ConvertWindowFields(data.task, true);
    case REQ_ADD_JOB_QUEUE: return ConvertWindowFields(data.jobQueue, false);
    case REQ_MODIFY_JOB_QUEUE: return ConvertWindowFields(data.jobQueue, true);
    case REQ_IS_BUSINESS_DAY: return ConvertInternationalDate(data.text);
    default: return 0;
    }
}
