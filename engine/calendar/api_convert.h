// The international date and time texts of an arriving request (the INTL option): rewritten
// in place into MM/DD/YYYY and HH:MM:SS before the request server checks them, so that the
// checks and the stored values see one form only.
#pragma once
#include <cstdint>

#include "include/api_records.h"

// With the international flag, converts the date and time texts that the request carries:
// the holiday date of REQ_ADD_HOLIDAY and REQ_REMOVE_HOLIDAY, the base date and time of a
// periodic event in REQ_ADD_EVENT, the four date and time fields of REQ_ADD_TASK and
// REQ_ADD_JOB_QUEUE (of REQ_MODIFY_TASK and REQ_MODIFY_JOB_QUEUE only those whose change words
// are set), and the date of REQ_IS_BUSINESS_DAY. A text without '.' at its third character is
// left as it is; every text is read within its field. Without the flag nothing changes.
// Returns the number of texts rewritten.
int32_t ConvertInternationalRequestTexts(ApiRequest* request, bool international);
