// The main window: a frame with the title, the menu bar and the client area in which the
// consoles open; the menu commands and their keys, the console toggles, tiling and
// rescaling, the notebooks' menu states, the Exit question, the logo at start, and the user
// messages that worker threads and the request server post to it.
#pragma once
#include <QMainWindow>
#include <QPointer>

#include <cstdint>

#include "engine/log/console_lines.h"
#include "engine/qel.h"
#include "platform/pm/control_window.h"
#include "ui/main/console_host.h"

class QAction;
class QMdiArea;
class ConsoleFrame;
class ConsoleClient;

class MainWindow : public QMainWindow, public ControlWindow, public ConsoleHost {
public:
    explicit MainWindow(const QString& title);
    ~MainWindow() override;

    QMdiArea* Client() const { return client_; }
    // The size of the area the consoles live in.
    QSize ClientSize() const override;

    // A console is open while its item in the Console menu is checked.
    bool IsConsoleOpen(ConsoleKind console) const override;
    ConsoleFrame* ConsoleFrameOf(ConsoleKind console) const;
    ConsoleClient* ConsoleClientOf(ConsoleKind console) const;
    void RepaintConsoles() override;
    // Tile (command 524): every open console takes its tiled place (UM_TILE), log, status,
    // running in that order.
    void TileConsoles() override;

    // The open notebook frame of the letter 'C' (System Configuration), 'T' (Schedule Task)
    // or 'Q' (Job Queue Configuration); nullptr while it is closed or for another letter.
    QWidget* NotebookFrame(char letter) const;

protected:
    void ControlNotified(int id, int code) override;
    uintptr_t UserMessageReceived(const UserMessage& message) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    // F1 in an open menu: the panel of the highlighted item (the main window's without one).
    void ShowMenuItemHelp(const QAction* item);
    void Init();
    void ToggleConsole(ConsoleKind console);
    void OpenConsole(ConsoleKind console);
    void CloseConsole(ConsoleKind console);
    void ClientResized();
    void OpenNotebook(int command);
    void CloseNotebook(int notebookId);
    void CloseNotebooks();
    void Exit();
    void StopAfterOpenWindows(StopRequest how);

    QMdiArea* client_;
    QPointer<ConsoleFrame> consoles_[3];
    QPointer<QWidget> notebooks_[3];
    uint32_t lastClientSize_ = 0;
    int stopRetries_ = 0;
    // Consoles posted to reopen at the start that have not opened yet.
    int consolesToRestore_ = 0;
};

// The main window while it exists, else nullptr. Main thread.
MainWindow* MainWindowInstance();
