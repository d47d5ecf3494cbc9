// The text cuts of the request functions, field by field.
#include "api/text_cuts.h"

#include <cstring>

namespace {

template <size_t N>
void Cut(char (&field)[N]) {
    field[N - 1] = '\0';
}

}  // namespace

void CutTaskTexts(TaskData& task) {
    Cut(task.name);
    Cut(task.description);
    Cut(task.earliestDate);
    Cut(task.latestDate);
    Cut(task.earliestTime);
    Cut(task.latestTime);
    Cut(task.program);
    Cut(task.parameters);
    Cut(task.workingDirectory);
    Cut(task.jobQueueName);
    for (auto& eventName : task.eventNames) Cut(eventName);
}

void CutJobQueueTexts(JobQueueData& jobQueue) {
    Cut(jobQueue.name);
    Cut(jobQueue.description);
    Cut(jobQueue.earliestDate);
    Cut(jobQueue.latestDate);
    Cut(jobQueue.earliestTime);
    Cut(jobQueue.latestTime);
}

void CutEventTexts(EventData& event) {
    Cut(event.name);
    Cut(event.description);
    switch (event.typeLetter) {
    case EVENT_LETTER_JOB_TERMINATION:
        Cut(event.parameters.job.taskName);
        break;
    case EVENT_LETTER_FILE_MODIFICATION:
    case EVENT_LETTER_FILE_MISSING:
        Cut(event.parameters.file.fileSpec);
        break;
    case EVENT_LETTER_PERIODIC:
        Cut(event.parameters.periodic.baseDate);
        Cut(event.parameters.periodic.baseTime);
        break;
    default:  // a signal event has no texts of its own; an unknown letter is the server's to refuse
        break;
    }
}

void CutHolidayTexts(HolidayData& holiday) {
    holiday.date[10] = '\0';  // a date is 10 characters, though its field has room for 11
    Cut(holiday.name);
}

void CutLinkTexts(TaskEventLinkData& link) {
    Cut(link.taskName);
    Cut(link.eventName);
}

void CutFlushTexts(FlushData& flush) {
    Cut(flush.jobQueueName);
    Cut(flush.taskName);
}

void CutBlockTexts(BlockData& block) {
    Cut(block.jobQueueName);
}

void CutText(char* text, size_t maxLength) {
    if (strnlen(text, maxLength + 1) > maxLength) text[maxLength] = '\0';
}
