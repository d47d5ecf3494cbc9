// The main window: a frame with the title, the menu bar and the client area in which the
// consoles open, the Exit command with its question, and the user messages that worker threads
// and the request server post to it.
#pragma once
#include <QMainWindow>

#include "platform/pm/control_window.h"

class QMdiArea;

class MainWindow : public QMainWindow, public ControlWindow {
public:
    explicit MainWindow(const QString& title);

    QMdiArea* Client() const { return client_; }

protected:
    void ControlNotified(int id, int code) override;
    uintptr_t UserMessageReceived(const UserMessage& message) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Exit();
    QMdiArea* client_;
};
