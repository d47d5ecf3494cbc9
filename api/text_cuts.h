// The cuts a request function makes in the caller's own record before it copies the record:
// a NUL in the last byte of each text field, so the scheduler always receives terminated texts
// and the caller sees its texts cut the same way. Run calendar texts and numbers stay as they
// are.
#pragma once
#include <cstddef>

#include "include/api_records.h"

void CutTaskTexts(TaskData& task);
void CutJobQueueTexts(JobQueueData& jobQueue);
// The name, the description and the texts of the event's own type: the watched task of a job
// termination event, the file of a file event, the base date and time of a periodic event.
void CutEventTexts(EventData& event);
void CutHolidayTexts(HolidayData& holiday);
void CutLinkTexts(TaskEventLinkData& link);
void CutFlushTexts(FlushData& flush);
void CutBlockTexts(BlockData& block);

// Cuts a caller's free text after maxLength characters when it is longer (looking at no more
// than maxLength + 1 characters).
void CutText(char* text, size_t maxLength);
