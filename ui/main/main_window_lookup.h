// The main window and its open notebook frames as plain widgets, for code that sets their
// titles or parents a window on them. The main window's own header brings in the dialogs it
// opens, so the dialogs and their helpers look it up here instead. Main thread.
#pragma once

class QWidget;

// The main window while it exists, else nullptr.
QWidget* MainWindowWidget();

// The open notebook frame of the letter 'C' (System Configuration), 'T' (Schedule Task) or 'Q'
// (Job Queue Configuration); nullptr while it is closed, for another letter, or without a main
// window.
QWidget* OpenNotebookFrame(char letter);
