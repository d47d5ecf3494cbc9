// Titles shared by the notebooks and dialogs: the Add/Edit mode of a definition dialog, a
// title that carries a record's name, and the Window List entry (on Linux, the window title).
#pragma once
#include <string>

class QAbstractButton;
class QIcon;
class QWidget;

constexpr int DIALOG_MODE_ADD = 0;
constexpr int DIALOG_MODE_EDIT = 1;

// The title for a mode: "(Add)" or "(Edit)" replaces everything from the first "(", or is
// appended after a blank; any other mode leaves the title as it is.
std::string TitleForDialogMode(const std::string& title, int mode);

// Sets the mode's title on titleWindow and the texts of the mode button ("Edit Mode" / "Add
// Mode") and the action button ("Add" / "OK"); a null button is skipped.
void SetDialogMode(int mode, QWidget* titleWindow, QAbstractButton* modeButton, QAbstractButton* actionButton);

// The title: string stringId, then " separator " when a separator is given, then the name,
// then " (note)" when a note is given. Null texts are left out.
std::string TitleWithName(int stringId, const char* separator, const char* name, const char* note);
void SetTitleWithName(QWidget* window, int stringId, const char* separator, const char* name, const char* note);

// The Window List entry of a window chosen by letter: 'C', 'T' or 'Q' a notebook frame, any
// other the main window; the title becomes that window's title.
void AddSwitchListEntry(char letter, const char* title);

// The program's icon (resources/qel_icon.xpm): the main window, every notebook and dialog, and
// the notebooks' system menu show it.
QIcon ProgramIcon();
