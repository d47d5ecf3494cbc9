// The System Configuration notebook window: its page table, its deferred set-up, the page
// turn that saves the page being left, the commands of its system menu, and its close.
#include "ui/notebooks/system_config_notebook.h"

#include "engine/log/console_lines.h"
#include "platform/pm/user_message.h"
#include "resources/string_table.h"
#include "ui/notebooks/system_config_pages.h"

// The texts stand in the table; every page has a major tab. The focus control 622 of the
// Snapshot page names no control, so that page gives no control the focus.
NotebookPageDef gSystemConfigPages[SYSTEM_CONFIG_PAGE_COUNT] = {
    // proc, status, tab, dialog, focus, style, skip, reserved, cx, cy, Ctrl+PgUp, Ctrl+PgDn, page, window
    {TimersPageDlgProc, "Set QEL Timers", "~Timers", DLG_TIMERS, ID_FILE_CHECK_SLIDER, BKA_MAJOR, 0, 0, 230, 150, 0, 0, 0,
     nullptr},
    {Preferences1PageDlgProc, "Set QEL Preferences", "~Preferences I", DLG_PREFERENCES_1, ID_WARN_ON_EDIT, BKA_MAJOR, 0, 0,
     230, 150, 0, 0, 0, nullptr},
    {Preferences2PageDlgProc, "Set QEL Additional Preferences", "Pre~ferences II", DLG_PREFERENCES_2, ID_LOG_SIZE_SLIDER,
     BKA_MAJOR, 0, 0, 230, 150, 0, 0, 0, nullptr},
    {RestartPageDlgProc, "Set QEL Restart Parameters", "~Restart", DLG_RESTART, ID_SAVE_ENVIRONMENT, BKA_MAJOR, 0, 0, 230,
     150, 0, 0, 0, nullptr},
    {BusinessDaysPageDlgProc, "Set Valid Business Days", "~Business Days", DLG_BUSINESS_DAYS, ID_SUNDAY, BKA_MAJOR, 0, 0,
     230, 150, 0, 0, 0, nullptr},
    {SnapshotPageDlgProc, "Set Snapshot Output Options", "~Snapshot", DLG_SNAPSHOT, 622, BKA_MAJOR, 0, 0, 230, 150, 0, 0, 0,
     nullptr},
};

SystemConfigNotebookWndProc::SystemConfigNotebookWndProc()
    : NotebookWindow(gSystemConfigPages, SYSTEM_CONFIG_PAGE_COUNT, SYSTEM_CONFIG_NOTEBOOK_ID, 0) {
    for (NotebookPageDef& entry : gSystemConfigPages) {
        entry.pageId = 0;
        entry.pageWindow = nullptr;
        entry.reserved = 0;
    }
    SetHelpPanel(SYSTEM_CONFIG_HELP_PANEL);
    PostToSelf(UM_INIT);
}

uintptr_t SystemConfigNotebookWndProc::UserMessageReceived(const UserMessage& message) {
    if (message.msg == UM_INIT) {
        BuildNotebook();
    }
    return 0;
}

void SystemConfigNotebookWndProc::NotebookPageSelected(const PageSelectedNotice& notice) {
    ShowNotebookPage(this, notice);
    const NotebookPageDef* entry = EntryOfPage(notice.pageTurnedTo);
    if (entry == nullptr) {
        return;
    }
    if (current_ != nullptr) {
        current_->Command(CMD_SAVE_CHANGES);
    }
    current_ = entry->pageWindow;
    if (current_ != nullptr) {
        SendUserMessage(current_->Handle(), UserMessage{UM_INIT, 0, 0, {}});
    }
}

void SystemConfigNotebookWndProc::CloseRequested() {
    if (current_ != nullptr) {
        current_->Command(CMD_SAVE_CHANGES);
    }
    SendUserMessage(MainWindowHandle(), UserMessage{UM_CLOSE_NOTEBOOK, SYSTEM_CONFIG_NOTEBOOK_ID, 0, {}});
}

void SystemConfigNotebookWndProc::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND) {
        return;
    }
    switch (id) {
    case CMD_UNDO_CHANGES:
    case CMD_NOTEBOOK_DEFAULT:
        // Posted: the page on top takes it once the menu that gave it has closed.
        if (NotebookPage* top = TopPage(); top != nullptr) {
            QMetaObject::invokeMethod(
                top, [page = QPointer<NotebookPage>(top), id] {
                    if (page != nullptr) {
                        page->Command(id);
                    }
                },
                Qt::QueuedConnection);
        }
        break;
    case CMD_SAVE_CHANGES:
    case CMD_TITLE_SAVE:
        if (current_ != nullptr) {
            current_->Command(CMD_SAVE_CHANGES);
        }
        RepaintStatusConsole();
        break;
    default:   // Help (552) has no function here
        break;
    }
}

QWidget* OpenSystemConfigurationNotebook(QWidget*) {
    auto* frame = new NotebookFrame(SYSTEM_CONFIG_FRAME_ID, QString::fromStdString(QelString(14061)));
    frame->SetClient(new SystemConfigNotebookWndProc);
    return frame;
}
