// A small scheduler state in the in-memory lists: a holiday, two job queues (one with two
// waiting tasks, one of whose tasks is gone), six events of every type, two tasks with links,
// and two running tasks. Cleared again by ClearDefinitions.
#pragma once

namespace uitest {

// Fills the lists and the status lines ("Status line 0" .. "Status line 7").
void FillDefinitions();
// Adds count holidays and count running tasks (of the task BACKUP in the queue NIGHT of
// FillDefinitions, which must have run): count more lines in the Status and Running Tasks
// consoles.
void AddManyLines(int count);

// Releases every list and empties the status lines.
void ClearDefinitions();

}  // namespace uitest
