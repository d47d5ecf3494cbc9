// Parameter replacement variables: "!" and a letter (and for most a selector) in a task's
// parameters become today's date, the time, the weekday, the holiday flag or the task's name
// just before the task's session starts. All of them come from one reading of the clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "include/datetime.h"
#include "include/record_nodes.h"

// The longest expanded text; the output is cut there.
inline constexpr size_t kExpandedParametersMax = 259;

// Expands text (read no further than its size) for the task name and the clock reading now,
// with holiday saying whether now's date is a holiday, into out (always terminated, at most
// outSize - 1 and never more than kExpandedParametersMax characters). Returns the length
// written.
size_t ExpandParameterText(std::string_view text, std::string_view taskName, const DATETIME& now, bool holiday,
                           char* out, size_t outSize);

// Rewrites the entry's parameters in place from one reading of the system clock and the
// holiday list. Under the engine lock.
void ExpandParameterVariables(QueuedTaskNode* entry);
