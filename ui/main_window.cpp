// The main window's frame, menu and commands.
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenuBar>
#include <QShortcut>

#include <mutex>

#include "engine/engine_state.h"
#include "engine/lists.h"
#include "engine/log.h"
#include "engine/qel.h"
#include "include/user_messages.h"
#include "platform/pm/help.h"
#include "resources/string_table.h"
#include "ui/main_window_port.h"

namespace {

// Builds the menu and shortcut keys of the frame and carries out the commands they give. A command
// comes to ControlNotified by its number. Esc and closing the frame do not exit by themselves:
// both post CMD_EXIT, so they meet F3 and Alt+F4 in Exit, which asks its question before it runs
// the stop sequence. A UM_STOP message runs the same sequence without a question.
constexpr int kMsgExitWithChildren = 16005;
constexpr int kMsgExit = 16006;
constexpr int kHelpPanelMainWindow = 1110;

}  // namespace

MainWindow::MainWindow(const QString& title) : ControlWindow(this), client_(new QMdiArea(this)) {
    setWindowTitle(title);
    setCentralWidget(client_);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddMenuCommand(file, CMD_LOG_FILE, "Log ~File...", QKeySequence(Qt::ALT | Qt::Key_F));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddMenuCommand(help, CMD_HELP_FOR_HELP, "~Help for help...", QKeySequence());
    // F3 and Alt+F4 give Exit, Esc the dialog accelerator command that leads to it.
    auto addKey = [this](const QKeySequence& key, int command) {
        auto* shortcut = new QShortcut(key, this);
        QObject::connect(shortcut, &QShortcut::activated, this, [this, command] { Command(command); });
    };
    addKey(QKeySequence(Qt::Key_F3), CMD_EXIT);
    addKey(QKeySequence(Qt::ALT | Qt::Key_F4), CMD_EXIT);
    addKey(QKeySequence(Qt::Key_Escape), CMD_DIALOG_ACCELERATOR);
    SetHelpPanel(kHelpPanelMainWindow);
}

void MainWindow::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND) {
        return;
    }
    switch (id) {
    case CMD_LOG_FILE: ChangeLogFile(); break;
    case CMD_HELP_FOR_HELP: DisplayHelpPanel(0); break;
    case CMD_DIALOG_ACCELERATOR: PostMainWindowCommand(CMD_EXIT); break;
    case CMD_EXIT: Exit(); break;
    default: break;
    }
}

uintptr_t MainWindow::UserMessageReceived(const UserMessage& message) {
    switch (message.msg) {
    case UM_SHOW_MESSAGE:
        // Only the low 16 bits of mp2 choose the kind of box: 0x00020001 still gives 1 and so an
        // error, any other low half a warning.
        ShowMessageBox((message.mp2 & 0xFFFF) == 1 ? MSG_ERROR : MSG_WARNING, message.text.c_str(), MB_OK);
        return 0;
    case UM_STOP: RunStopSequence(StopRequest::StopRequest); return 0;
    default: return 0;
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the frame asks the Exit question; the frame goes only with the close steps.
    event->ignore();
    PostMainWindowCommand(CMD_EXIT);
}

void MainWindow::Exit() {
    // Once the stop sequence has begun, a further F3 or close request ends here instead of asking
    // again.
    if (StopSequenceStarted()) {
        return;
    }
    int32_t children;
    {
        // The lock covers just the read of the count and is released before the message box opens;
        // otherwise it would stay held for as long as the user leaves the question unanswered.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        children = gChildSessionCount;
    }
    const std::string& question = QelString(children > 0 ? kMsgExitWithChildren : kMsgExit);
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter by reflex keeps the program
    // running.
    if (ShowMessageBox(MSG_WARNING, question.c_str(), MB_YESNO | MB_DEFBUTTON2) == MBID_NO) {
        return;
    }
    RunStopSequence(StopRequest::Exit);
}
