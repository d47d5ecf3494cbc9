// Seam for the Define Events dialog: it says that the dialog is not there and defines
// nothing. Delete this file when the Events dialog is built.
#include "engine/log.h"
#include "ui/seams_define_events.h"

void RunDefineEventsDialog(QWidget*, TaskNode*) {
    ShowMessageBox(MSG_WARNING, "The Define Events dialog is not available yet.", MB_OK);
}
