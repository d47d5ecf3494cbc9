// The Define Events dialog as the Dependencies page opens it: modal, owned by the page, with
// the task being edited.
#pragma once

class QWidget;
struct TaskNode;

void RunDefineEventsDialog(QWidget* owner, TaskNode* task);
