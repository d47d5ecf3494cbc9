// The Schedule Task and Job Queue Configuration notebooks that the main window's menu opens;
// each is made in the files of its notebook.
#pragma once

class QWidget;

// The notebooks: the frame that was opened (the main window keeps it until the notebook sends
// UM_CLOSE_NOTEBOOK), or nullptr when none was.
QWidget* OpenScheduleTaskNotebook(QWidget* owner);          // 512
QWidget* OpenJobQueueNotebook(QWidget* owner);              // 527
