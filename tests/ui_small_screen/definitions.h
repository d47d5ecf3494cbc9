// The definitions the small-screen tests and the screenshot tool open their windows on: one
// job queue, two tasks, a signal event and a link of the first task to it.
#pragma once

namespace smallscreen {

// Puts them into the lists (which must be empty), under the engine lock.
void DefineQueueTasksAndEvent();

}  // namespace smallscreen
