// Stand-in for the Running Tasks console's repaint, until the console windows bring it: there
// is no console to repaint.
#include "engine/seams.h"

void RepaintRunningConsole() {}
