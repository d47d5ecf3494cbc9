// The six signal and reset dialogs of the Signal Events menu. None changes a link itself: each
// sends REQ_SIGNAL or REQ_RESET with a SignalData through the input queue, from the main
// thread, and waits for the request server's answer before it goes on. Dialog 314 acts on a
// whole event or task, dialog 330 on chosen links of one task.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/pm/qel_dialog.h"

class QWidget;

// One member of the family: the menu command that opens it and what it sends.
struct SignalDialogMember {
    int command;              // 513, 530, 540, 531, 541 or 532
    int templateId;           // 314 or 330
    const char* title;
    bool tasks;               // dialog 314: lists tasks rather than events
    const char* actionText;   // "~Signal" or "Re~set"
    uint16_t requestCode;     // REQ_SIGNAL or REQ_RESET
    int16_t kind;             // SIGNAL_EVENT ... RESET_TASK_EVENT
};

// The member opened by a menu command, or nullptr.
const SignalDialogMember* SignalDialogMemberFor(int command);

// Sends one signal or reset request from inside the scheduler: the names (at most 12
// characters each; second is empty for a whole event or task) go into a block of the sender's
// own, which is written to the input queue with priority 0. A failed write shows "Write QEL
// Shared Queue failed, RC: %ld" and returns its code without waiting. Otherwise the result
// word is polled every 25 ms, with no lock held, until the server answers (its result is
// returned) or the scheduler stops or closes the queue (IPC_CLOSED).
int32_t SendSignalRequest(uint16_t requestCode, int16_t kind, std::string_view firstName,
                          std::string_view secondName);

// Dialog 314: one list of events or tasks; the action button or opening a line sends one
// request for the selected line.
class SignalResetDialog : public QelDialog {
public:
    static constexpr int kHeading = 831;
    static constexpr int kList = 463;
    static constexpr int kAction = 562;
    static constexpr int kCancel = 551;
    static constexpr int kHelp = 552;
    static constexpr int kHelpPanel = 1177;

    SignalResetDialog(const SignalDialogMember& member, QWidget* parent);

    // The opening steps: fills the list, or shows "No Events Defined." or "No Tasks
    // Defined." and ends with 551. Returns false when the dialog ended.
    bool InitDialog();

protected:
    void ControlNotified(int id, int code) override;

private:
    void SendSelected();
    const SignalDialogMember& member_;
};

// Dialog 330: the tasks, and the events the selected task depends on; one request is sent for
// each selected event, first line first, each answered before the next is sent.
class TaskEventLinkDialog : public QelDialog {
public:
    static constexpr int kTasksHeading = 855;
    static constexpr int kLinksHeading = 856;
    static constexpr int kTaskList = 460;
    static constexpr int kEventList = 463;
    static constexpr int kAction = 550;
    static constexpr int kCancel = 551;
    static constexpr int kHelp = 552;
    static constexpr int kHelpPanel = 1177;

    TaskEventLinkDialog(const SignalDialogMember& member, QWidget* parent);

    // As SignalResetDialog::InitDialog, with "No Tasks Defined."; selects the first task.
    bool InitDialog();

protected:
    void ControlNotified(int id, int code) override;

private:
    void FillDependencies();
    void SendSelected();
    const SignalDialogMember& member_;
};

class SignalEventDlgProc : public SignalResetDialog {
public:
    explicit SignalEventDlgProc(QWidget* parent = nullptr);
};
class ResetEventDlgProc : public SignalResetDialog {
public:
    explicit ResetEventDlgProc(QWidget* parent = nullptr);
};
class SignalTaskDlgProc : public SignalResetDialog {
public:
    explicit SignalTaskDlgProc(QWidget* parent = nullptr);
};
class ResetTaskDlgProc : public SignalResetDialog {
public:
    explicit ResetTaskDlgProc(QWidget* parent = nullptr);
};
class SignalTaskEventLinkDlgProc : public TaskEventLinkDialog {
public:
    explicit SignalTaskEventLinkDlgProc(QWidget* parent = nullptr);
};
class ResetTaskEventLinkDlgProc : public TaskEventLinkDialog {
public:
    explicit ResetTaskEventLinkDlgProc(QWidget* parent = nullptr);
};

// Opens the member of that menu command modally over owner until it ends with 551.
void RunSignalResetDialog(int command, QWidget* owner);
