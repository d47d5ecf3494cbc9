// The Job Queue Control dialog (329, Edit, Queue Control...): the job queues with the tasks
// waiting in each; blocks and unblocks a queue and removes waiting tasks.
#pragma once

#include "platform/pm/qel_dialog.h"

class QWidget;
struct JobQueueNode;

class JobQueueControlDlgProc : public QelDialog {
public:
    static constexpr int kQueuesHeading = 852;
    static constexpr int kWaitingHeading = 853;
    static constexpr int kQueueList = 466;
    static constexpr int kWaitingList = 467;
    static constexpr int kSelectAll = 569;
    static constexpr int kBlock = 568;
    static constexpr int kRefresh = 572;
    static constexpr int kCancel = 551;
    static constexpr int kHelp = 552;
    static constexpr int kDelete = 561;
    static constexpr int kHelpPanel = 1112;

    explicit JobQueueControlDlgProc(QWidget* parent = nullptr);

    // The opening steps: the lists are loaded as by Refresh. Returns false when the dialog
    // ended because no job queue is defined.
    bool InitDialog();

protected:
    void ControlNotified(int id, int code) override;

private:
    bool Refresh();
    void ShowSelectedQueue();
    // The selected job queue when it is still in its list and still bears the line's name, else
    // nullptr. Under the engine lock.
    JobQueueNode* SelectedQueue() const;
    void ToggleBlock();
    void DeleteSelected();
    void SelectAll();
};

// Opens the dialog modally over owner until it ends with 551.
void RunJobQueueControlDialog(QWidget* owner);
