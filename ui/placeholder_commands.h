// The dialogs and notebooks that the main window's menu opens. Each stands here
// until the window it opens is built; each is then replaced by the real one, entry by entry.
#pragma once

class QWidget;

// The notebooks: the frame that was opened (the main window keeps it until the notebook sends
// UM_CLOSE_NOTEBOOK), or nullptr when none was.
QWidget* OpenSystemConfigurationNotebook(QWidget* owner);   // 508
QWidget* OpenScheduleTaskNotebook(QWidget* owner);          // 512
QWidget* OpenJobQueueNotebook(QWidget* owner);              // 527
