// The file check: the thread that wakes every (FILE CHECK + 1) x 30 seconds and fires the file
// events, a watched file that was modified (and is free again) or a watched file that is
// missing, by setting the links of the event; and status line 2.
#pragma once
#include <string>

#include "include/dir_entry.h"

class StopSignal;

// Whether the entry differs from the snapshot as the file check counts it: another size, or a
// later last-write stamp (year, month, day, then time of day).
bool FileEntryChanged(const FILEFINDBUF3& entry, const FILEFINDBUF3& snapshot);

// Whether no process has the file open for writing, so that a change is complete.
bool FileIsFree(const std::string& path);

// One check of every linked file event. Takes the engine lock.
void RunFileCheck();

// The thread body: the cycle of timer, wait and file check until the stop.
void FileCheckThread(StopSignal& stop);
