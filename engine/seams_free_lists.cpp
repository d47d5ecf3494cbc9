// Seam for the release of the in-memory lists at the stop: the lists stay empty until the data
// file is loaded into them, so there is nothing to release yet. Delete this file when
// engine/lists.cpp defines FreeAllLists.
#include "engine/lists.h"

void FreeAllLists() {}
