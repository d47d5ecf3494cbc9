// Pieces shared by the dialogs that edit a list of records in place (Events, Holidays): the
// row of push buttons, the switch between Add and Edit mode, and the count of records defined.
// Main thread.
#pragma once
#include <cstdint>
#include <string>

class QHBoxLayout;
class QelDialog;

// The ids of the push buttons of the row.
struct ListEditButtons {
    int action;   // OK: adds or changes the record; the default button
    int remove;
    int cancel;
    int help;
    int mode;     // toggles Add and Edit mode
};

// Makes the push buttons OK, Delete, Cancel, Help and "Add Mode" of the dialog, none of them
// default on focus but OK, and returns their row.
QHBoxLayout* BuildListEditButtons(QelDialog& dialog, const ListEditButtons& ids);

// Shows the dialog in Add mode (add true) or Edit mode on its title, mode and action buttons;
// the action button stays the default.
void ShowListEditMode(QelDialog& dialog, const ListEditButtons& ids, bool add);

// "(<count> Defined)", also the count on the Select pages of the record notebooks.
std::string DefinedCountText(int32_t count);
