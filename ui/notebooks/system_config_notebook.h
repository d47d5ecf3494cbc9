// The System Configuration notebook (command 508 of the main window): the window of the class
// "System Config Class" holds a notebook of six pages (ui/notebooks/system_config_pages.h) in which the
// user changes the program's settings while it runs. Turning a page or closing the notebook
// saves the page being left without a question; Undo and Default go to the page on top.
#pragma once
#include <QPointer>

#include "ui/notebooks/notebook.h"

class QWidget;

inline constexpr int SYSTEM_CONFIG_NOTEBOOK_ID = 545;
inline constexpr int SYSTEM_CONFIG_FRAME_ID = 260;
inline constexpr int SYSTEM_CONFIG_PAGE_COUNT = 6;
inline constexpr int SYSTEM_CONFIG_HELP_PANEL = 1140;
// The Save command of a title-bar button; this notebook has none, but takes the command.
inline constexpr int CMD_TITLE_SAVE = 573;

// The page table in tab order: Timers, Preferences I, Preferences II, Restart, Business
// Days, Snapshot.
extern NotebookPageDef gSystemConfigPages[SYSTEM_CONFIG_PAGE_COUNT];

class SystemConfigNotebookWndProc : public NotebookWindow {
public:
    SystemConfigNotebookWndProc();

    // The page window last turned to (nullptr before the first).
    NotebookPage* CurrentPage() const { return current_.data(); }

    // The page turn: the page being left saves, the page turned to shows the live settings.
    void NotebookPageSelected(const PageSelectedNotice& notice) override;
    // WM_CLOSE: the current page saves, then the main window is told the notebook closes.
    void CloseRequested() override;

protected:
    void ControlNotified(int id, int code) override;
    uintptr_t UserMessageReceived(const UserMessage& message) override;

private:
    QPointer<NotebookPage> current_;
};

// Makes the notebook's frame (title string 14061) with the window as its client; the window
// builds its notebook and shows the frame once the event loop runs. The main window keeps the
// frame until the notebook sends UM_CLOSE_NOTEBOOK.
QWidget* OpenSystemConfigurationNotebook(QWidget* owner);
