// Controls of the small dialogs built by id: a push button added to a row, a static text.
#pragma once

class QBoxLayout;
class QLabel;
class QPushButton;
class QelDialog;

// A push button with the system's mnemonic text ("Ca~ncel"), registered under id and added to
// the row. It is no default button unless the caller makes it one.
QPushButton* AddDialogButton(QelDialog& dialog, QBoxLayout* row, int id, const char* text);

// A static text registered under id.
QLabel* AddDialogLabel(QelDialog& dialog, int id, const char* text);
