// Seam for the repaint of the Status console: there is no console to repaint yet. Delete this
// file when the console windows are built.
#include "engine/seams.h"

void RepaintStatusConsole() {}
