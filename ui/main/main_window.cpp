// The main window's frame, menu and commands, the consoles it opens, and its user messages.
#include "ui/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QMessageBox>
#include <QShortcut>

#include <atomic>
#include <mutex>

#include "engine/log/log.h"
#include "engine/qel.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/user_messages.h"
#include "platform/pm/help.h"
#include "platform/pm/user_message.h"
#include "platform/profile.h"
#include "resources/string_table.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/dialog_titles.h"
#include "ui/dialogs/events_dialog.h"
#include "ui/dialogs/holidays_dialog.h"
#include "ui/dialogs/job_queue_control_dialog.h"
#include "ui/dialogs/log_comment_dialog.h"
#include "ui/dialogs/signal_dialogs.h"
#include "ui/main/console_layout.h"
#include "ui/main/console_window.h"
#include "ui/main/main_window_commands.h"
#include "ui/main/main_window_lookup.h"
#include "ui/main/placeholder_commands.h"
#include "ui/main/report_commands.h"
#include "ui/notebooks/system_config_notebook.h"

// Builds the menu bar and shortcuts, turns the commands they give into dialogs, reports, consoles
// and notebooks, and takes the window through its start and its stop. Commands meet in the switch
// of ControlNotified, while messages posted to the window come in through UserMessageReceived. An
// open console is known by its checked menu item, and its bit in gParms is saved with it so that
// Init can reopen it at the next start. Both ways of stopping, the Exit question and UM_STOP, end
// in StopAfterOpenWindows, which leaves open dialogs first, then closes the notebooks, then runs
// the stop sequence.
int16_t gConsoleCount = 0;

namespace {

constexpr int kMsgExitWithChildren = 16005;
constexpr int kMsgExit = 16006;
constexpr int kMsgOnlineLogSuppressed = 16008;
constexpr int kMsgNoJobQueues = 14138;
constexpr int kMsgAbout = 14010;
constexpr int kHelpPanelMainWindow = 1110;
constexpr int kHelpPanelKeys = 1181;
constexpr int kHelpPanelUsingHelp = 0;
// How often a stop waits for open boxes and dialogs to leave their loops before it stops
// anyway.
constexpr int kStopRetriesMax = 100;
// The Exit question was answered Yes: the stop follows once no box or dialog is open.
constexpr int kCmdExitConfirmed = 0x8020;

// Set by the constructor and cleared by the destructor. It does not own the window, and code that
// runs later from the queue must look it up again and expect nullptr.
MainWindow* gMainWindowInstance = nullptr;

// One item of the menu bar: its submenu, id, text (with "~" before the mnemonic), key,
// whether a separator stands before it, and the help panel that F1 shows while the item is
// highlighted.
struct MenuEntry {
    int menu;
    int id;
    const char* text;
    QKeyCombination key;
    bool separatorBefore;
    int helpPanel;
};

constexpr QKeyCombination kNoKey{};

const MenuEntry kMenuEntries[] = {
    {MENU_FILE, CMD_LOG_FILE, "Log ~File...", Qt::ALT | Qt::Key_F, false, 1178},
    {MENU_FILE, CMD_LOG_COMMENT, "Log ~Comment...", Qt::ALT | Qt::Key_C, false, 1179},
    {MENU_EDIT, CMD_HOLIDAYS, "~Holidays...", Qt::CTRL | Qt::Key_H, false, 1184},
    {MENU_EDIT, CMD_EVENTS, "~Events...", Qt::CTRL | Qt::Key_E, false, 1186},
    {MENU_EDIT, CMD_SCHEDULE_TASK, "Ta~sks...", Qt::CTRL | Qt::Key_T, false, 1119},
    {MENU_EDIT, CMD_JOB_QUEUES, "Job ~Queues...", Qt::CTRL | Qt::Key_Q, false, 1111},
    {MENU_EDIT, CMD_QUEUE_CONTROL, "Queue Contro~l...", Qt::CTRL | Qt::Key_L, true, 1112},
    {MENU_EDIT, CMD_SYSTEM_CONFIGURATION, "System ~Configuration...", Qt::CTRL | Qt::Key_C, true, 1140},
    {MENU_REPORTS, CMD_REPORT_HOLIDAYS, "~Holidays", Qt::ALT | Qt::Key_H, false, 1183},
    {MENU_REPORTS, CMD_REPORT_EVENTS, "~Events", Qt::ALT | Qt::Key_E, false, 1185},
    {MENU_REPORTS, CMD_REPORT_TASKS, "Tas~ks", Qt::ALT | Qt::Key_K, false, 1174},
    {MENU_REPORTS, CMD_REPORT_JOB_QUEUES, "Job ~Queues", Qt::ALT | Qt::Key_Q, false, 1157},
    {MENU_CONSOLE, CMD_TILE, "~Tile", Qt::ALT | Qt::Key_T, false, 1108},
    {MENU_CONSOLE, CMD_LOG_CONSOLE, "~Log", Qt::ALT | Qt::Key_L, true, 1105},
    {MENU_CONSOLE, CMD_STATUS_CONSOLE, "~Status", Qt::ALT | Qt::Key_S, false, 1106},
    {MENU_CONSOLE, CMD_RUNNING_CONSOLE, "~Running Tasks", Qt::ALT | Qt::Key_R, false, 1107},
    {MENU_CONSOLE, CMD_SET_CONSOLE_FONT, "~Set Console Font...", Qt::CTRL | Qt::Key_F, true, 1109},
    {MENU_SIGNAL_EVENTS, CMD_SIGNAL_EVENT, "~Signal Event...", Qt::CTRL | Qt::Key_S, false, 1177},
    {MENU_SIGNAL_EVENTS, CMD_RESET_EVENT, "Reset E~vent...", Qt::CTRL | Qt::Key_V, false, 1151},
    {MENU_SIGNAL_EVENTS, CMD_SIGNAL_TASK, "Si~gnal Task...", Qt::CTRL | Qt::Key_G, true, 1152},
    {MENU_SIGNAL_EVENTS, CMD_RESET_TASK, "Reset T~ask...", Qt::CTRL | Qt::Key_A, false, 1153},
    {MENU_SIGNAL_EVENTS, CMD_SIGNAL_TASK_EVENT_LINK, "S~ignal Event for Task...", Qt::CTRL | Qt::Key_I, true, 1154},
    {MENU_SIGNAL_EVENTS, CMD_RESET_TASK_EVENT_LINK, "~Reset Event for Task...", Qt::CTRL | Qt::Key_R, false, 1155},
    {MENU_HELP, CMD_HELP_FOR_HELP, "~Help for help...", kNoKey, false, kHelpPanelUsingHelp},
    {MENU_HELP, CMD_EXTENDED_HELP, "~Extended help...", kNoKey, false, kHelpPanelUsingHelp},
    {MENU_HELP, CMD_KEYS_HELP, "~Keys help...", kNoKey, false, kHelpPanelUsingHelp},
    {MENU_HELP, CMD_HELP_INDEX, "Help ~index...", kNoKey, false, kHelpPanelUsingHelp},
};

// The menu bar's submenus. Their mnemonics avoid the letters the accelerators take with Alt.
const struct {
    int id;
    // Help has no "~" and so gets no mnemonic; Alt+H is already the key of the holidays report.
    const char* text;
} kMenus[] = {
    {MENU_FILE, "F~ile"},      {MENU_EDIT, "E~dit"},           {MENU_REPORTS, "Re~ports"},
    {MENU_CONSOLE, "C~onsole"}, {MENU_SIGNAL_EVENTS, "Signal E~vents"}, {MENU_HELP, "Help"},
};

// The value indexes consoles_ and the tables of opened and closed messages, so the kinds must be
// numbered 0 to 2 in the order those arrays use.
int IndexOf(ConsoleKind console) {
    return static_cast<int>(console);
}

// Whatever is neither the log nor the status command counts as Running, so callers must pass one
// of the three toggle commands, as ControlNotified does.
ConsoleKind ConsoleOfCommand(int command) {
    return command == CMD_LOG_CONSOLE ? ConsoleKind::Log
           : command == CMD_STATUS_CONSOLE ? ConsoleKind::Status
                                           : ConsoleKind::Running;
}

// Saves exactly one byte. OpenConsole and CloseConsole call it after changing gParms, since a
// change that is not written is lost at the next start.
void WriteParmsSetting() {
    const uint8_t parms = gParms;
    WriteSettingData("PARMS", &parms, sizeof parms);
}

// Worker threads ask for repaints and log scrolls; the consoles are reached on the main
// thread only, and only while they are open. Without an application there is no console to
// repaint, so a request that cannot be queued loses nothing.
// A console that is not open asks for nothing, and a request that comes while one for the
// same console still waits on the main thread is part of that one (it repaints what stands
// then): a tick that places and starts 500 tasks, with a log line and repaints for each, does
// not wake the main thread a thousand times.
std::atomic<bool> gConsoleShown[3];
std::atomic<bool> gRepaintWaiting[3];
std::atomic<bool> gLogScrollWaiting{false};

void PostConsoleRepaint(ConsoleKind console) {
    std::atomic<bool>& waiting = gRepaintWaiting[static_cast<int>(console)];
    if (!gConsoleShown[static_cast<int>(console)] || waiting.exchange(true)) {
        return;
    }
    if (RunOnWindowThread([console, &waiting] {
            waiting = false;
            if (MainWindow* main = MainWindowInstance(); main != nullptr) {
                if (ConsoleClient* client = main->ConsoleClientOf(console); client != nullptr) {
                    client->Invalidate();
                }
            }
        }) != 0) {
        waiting = false;
    }
}

void PostLogConsoleScroll() {
    if (!gConsoleShown[static_cast<int>(ConsoleKind::Log)] || gLogScrollWaiting.exchange(true)) {
        return;
    }
    if (RunOnWindowThread([] {
            gLogScrollWaiting = false;
            if (MainWindow* main = MainWindowInstance(); main != nullptr) {
                if (ConsoleClient* client = main->ConsoleClientOf(ConsoleKind::Log); client != nullptr) {
                    client->NewLineLogged();
                }
            }
        }) != 0) {
        gLogScrollWaiting = false;
    }
}

// Gives the slot in notebooks_, or -1 for an unknown letter. NotebookFrame checks for -1;
// OpenNotebook and CloseNotebook index with the result directly, so they must pass only C, T or Q.
int NotebookIndex(char letter) {
    return letter == 'C' ? 0 : letter == 'T' ? 1 : letter == 'Q' ? 2 : -1;
}

// Ends every open box and dialog as if it was cancelled. Returns whether one was open.
bool EndModalWindows() {
    bool found = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        // Hidden dialogs and modeless ones run no loop that a stop would have to wait for, so they
        // are left alone.
        if (dialog == nullptr || !dialog->isVisible() || !dialog->isModal()) {
            continue;
        }
        found = true;
        // Clicking the escape button lets the box finish with the same answer as the Esc key. A
        // box without such a button, like any other dialog, is rejected instead.
        if (auto* box = qobject_cast<QMessageBox*>(dialog); box != nullptr && box->escapeButton() != nullptr) {
            box->escapeButton()->click();
        } else {
            dialog->done(QDialog::Rejected);
        }
    }
    // True also covers a modal widget that the loop did not end, for example one that is not a
    // QDialog. Even a dialog just ended may still have its loop on the call stack, so the caller
    // must return and try again later.
    return found || QApplication::activeModalWidget() != nullptr;
}

}  // namespace

MainWindow* MainWindowInstance() {
    return gMainWindowInstance;
}

QWidget* MainWindowWidget() {
    return gMainWindowInstance;
}

QWidget* OpenNotebookFrame(char letter) {
    return gMainWindowInstance != nullptr ? gMainWindowInstance->NotebookFrame(letter) : nullptr;
}

void PostMainWindowCommand(int command) {
    QPointer<MainWindow> window = MainWindowInstance();
    if (window == nullptr) {
        return;
    }
    // Queued even when called on the window's own thread, so the command starts after the present
    // handler has returned. The QPointer in the capture guards against a window that is gone by
    // then.
    QMetaObject::invokeMethod(
        window.data(), [window, command] {
            if (window != nullptr) {
                window->Command(command);
            }
        },
        Qt::QueuedConnection);
}

MainWindow::MainWindow(const QString& title) : ControlWindow(this), client_(new QMdiArea(this)) {
    gMainWindowInstance = this;
    ResetConsoleScrollStates();
    SetMainWindowHandle(Handle());
    setWindowTitle(title);
    // Every window of the program, its dialogs and boxes included, shows the program's icon.
    QApplication::setWindowIcon(ProgramIcon());
    setCentralWidget(client_);
    // Console places are measured in the viewport of the client, not in the outer frame, so it is
    // the viewport's resize that has to be watched.
    client_->viewport()->installEventFilter(this);
    BuildMenu();
    // F3 and Alt+F4 give Exit, Esc the dialog accelerator command that leads to it.
    auto addKey = [this](const QKeySequence& key, int command) {
        auto* shortcut = new QShortcut(key, this);
        QObject::connect(shortcut, &QShortcut::activated, this, [this, command] { Command(command); });
    };
    addKey(QKeySequence(Qt::Key_F3), CMD_EXIT);
    addKey(QKeySequence(Qt::ALT | Qt::Key_F4), CMD_EXIT);
    addKey(QKeySequence(Qt::Key_Escape), CMD_DIALOG_ACCELERATOR);
    SetHelpPanel(kHelpPanelMainWindow);
    // From here on the engine can ask for repaints and log scrolls. The instance pointer is
    // already set, so those requests find this window.
    SetConsoleRepaintHook(PostConsoleRepaint);
    SetLogLineListener(PostLogConsoleScroll);
    // Posted last instead of calling Init here: the consoles and the logo wait until the
    // constructor is done and the queue is served.
    PostToSelf(UM_INIT);
}

MainWindow::~MainWindow() {
    SetLogLineListener(nullptr);
    SetConsoleRepaintHook(nullptr);
    for (std::atomic<bool>& shown : gConsoleShown) {
        shown = false;
    }
    if (gMainWindowInstance == this) {
        gMainWindowInstance = nullptr;
    }
    if (MainWindowHandle() == Handle()) {
        SetMainWindowHandle(0);
    }
}

void MainWindow::BuildMenu() {
    auto* right = new QMenuBar(menuBar());
    for (const auto& menuDef : kMenus) {
        // The Help menu stands at the right end of the menu bar.
        QMenuBar* bar = menuDef.id == MENU_HELP ? right : menuBar();
        QMenu* menu = bar->addMenu(QtMnemonicText(menuDef.text));
        menu->setObjectName(QString::number(menuDef.id));
        for (const MenuEntry& entry : kMenuEntries) {
            if (entry.menu != menuDef.id) {
                continue;
            }
            if (entry.separatorBefore) {
                menu->addSeparator();
            }
            AddMenuCommand(menu, entry.id, entry.text, QKeySequence(entry.key));
        }
        // F1 on a highlighted item shows that item's panel.
        menu->installEventFilter(this);
        if (menuDef.id == MENU_HELP) {
            // The system menu's About item joins the window's menu.
            menu->addSeparator();
            AddMenuCommand(menu, CMD_ABOUT, QelString(kMsgAbout), QKeySequence(Qt::ALT | Qt::Key_A));
        }
    }
    menuBar()->setCornerWidget(right, Qt::TopRightCorner);
}

QSize MainWindow::ClientSize() const {
    return client_->viewport()->size();
}

// The check mark is the state itself, not a copy of it. OpenConsole sets it before the frame is
// stored, so a true answer does not promise that ConsoleFrameOf gives a frame.
bool MainWindow::IsConsoleOpen(ConsoleKind console) const {
    return IsMenuItemChecked(IdentityOf(console).toggleCommand);
}

// The slot is a QPointer, so it reads as nullptr once the frame is destroyed, whoever destroyed
// it.
ConsoleFrame* MainWindow::ConsoleFrameOf(ConsoleKind console) const {
    return consoles_[IndexOf(console)].data();
}

ConsoleClient* MainWindow::ConsoleClientOf(ConsoleKind console) const {
    ConsoleFrame* frame = ConsoleFrameOf(console);
    return frame != nullptr ? frame->Client() : nullptr;
}

void MainWindow::RepaintConsoles() {
    for (const QPointer<ConsoleFrame>& frame : consoles_) {
        if (frame != nullptr) {
            frame->Client()->Invalidate();
        }
    }
}

QWidget* MainWindow::NotebookFrame(char letter) const {
    const int index = NotebookIndex(letter);
    return index < 0 ? nullptr : notebooks_[index].data();
}

void MainWindow::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND) {
        return;
    }
    switch (id) {
    case CMD_ABOUT: {
        // One static block serves each showing, so it is reset first and nothing from an earlier
        // showing remains.
        static LogoParams about;
        about = LogoParams{};
        RunAboutDialog(&about, this);
        break;
    }
    case CMD_LOG_FILE: ChangeLogFile(); break;
    case CMD_LOG_COMMENT: RunLogCommentDialog(this); break;
    case CMD_HOLIDAYS: RunHolidaysDialog(this); break;
    case CMD_EVENTS: RunEventsDialog(this); break;
    case CMD_QUEUE_CONTROL: RunJobQueueControlDialog(this); break;
    case CMD_SYSTEM_CONFIGURATION:
    case CMD_SCHEDULE_TASK:
    case CMD_JOB_QUEUES: OpenNotebook(id); break;
    case CMD_REPORT_HOLIDAYS: RequestReport(UM_REPORT_HOLIDAYS); break;
    case CMD_REPORT_EVENTS: RequestReport(UM_REPORT_EVENTS); break;
    case CMD_REPORT_TASKS: RequestReport(UM_REPORT_TASKS); break;
    case CMD_REPORT_JOB_QUEUES: RequestReport(UM_REPORT_JOB_QUEUES); break;
    case CMD_TILE: TileConsoles(); break;
    case CMD_LOG_CONSOLE:
    case CMD_STATUS_CONSOLE:
    case CMD_RUNNING_CONSOLE: ToggleConsole(ConsoleOfCommand(id)); break;
    case CMD_SET_CONSOLE_FONT: ChooseConsoleFont(*this); break;
    case CMD_SIGNAL_EVENT:
    case CMD_RESET_EVENT:
    case CMD_SIGNAL_TASK:
    case CMD_RESET_TASK:
    case CMD_SIGNAL_TASK_EVENT_LINK:
    case CMD_RESET_TASK_EVENT_LINK: RunSignalResetDialog(id, this); break;
    case CMD_HELP_FOR_HELP: DisplayHelpPanel(kHelpPanelUsingHelp); break;
    case CMD_EXTENDED_HELP: DisplayHelpPanel(kHelpPanelMainWindow); break;
    case CMD_HELP_INDEX: DisplayHelpIndex(); break;
    case CMD_KEYS_HELP: DisplayHelpPanel(kHelpPanelKeys); break;
    // Esc does not exit directly: it queues Exit, which then asks its question in a later turn of
    // the loop.
    case CMD_DIALOG_ACCELERATOR: PostMainWindowCommand(CMD_EXIT); break;
    case CMD_EXIT: Exit(); break;
    // Posted by StopAfterOpenWindows to itself while it waits for dialogs to end. It skips Exit,
    // so the question is not asked a second time.
    case kCmdExitConfirmed: StopAfterOpenWindows(StopRequest::Exit); break;
    default: break;
    }
}

uintptr_t MainWindow::UserMessageReceived(const UserMessage& message) {
    switch (message.msg) {
    case UM_INIT: Init(); return 0;
    case UM_SHOW_MESSAGE:
        // Only the low 16 bits of mp2 choose the kind of box: 0x00010001 masks to 1 and gives an
        // error, while 0 or 2 gives a warning.
        ShowPostedMessageBox((message.mp2 & 0xFFFF) == 1 ? MSG_ERROR : MSG_WARNING, message.text.c_str());
        return 0;
    case UM_CLOSE_NOTEBOOK: CloseNotebook(static_cast<int>(message.mp1)); return 0;
    // A requested stop goes ahead without the Exit question.
    case UM_STOP: StopAfterOpenWindows(StopRequest::StopRequest); return 0;
    default: return 0;
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the frame asks the Exit question; the frame goes only with the close steps.
    event->ignore();
    // Posted so that the question is asked after Qt has finished handling the close event, not
    // inside it.
    PostMainWindowCommand(CMD_EXIT);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_->viewport() && event->type() == QEvent::Resize) {
        ClientResized();
    }
    if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            ShowMenuItemHelp(menu->activeAction());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::ShowMenuItemHelp(const QAction* item) {
    int panel = kHelpPanelMainWindow;
    for (const MenuEntry& entry : kMenuEntries) {
        if (item != nullptr && MenuItem(entry.id) == item) panel = entry.helpPanel;
    }
    // The menu closes, so that the help window can be read and scrolled at once.
    constexpr int kMenuLevelsMax = 8;
    for (int level = 0; level < kMenuLevelsMax; ++level) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) break;
        popup->close();
    }
    DisplayHelpPanel(panel);
}

void MainWindow::Init() {
    const QSize client = ClientSize();
    // The first resize needs an old size to scale from. Without this start value the consoles
    // would be rescaled from a size of zero.
    lastClientSize_ = PackClientSize(client.width(), client.height());
    gConsoleCount = 0;
    // The consoles open at the last exit reopen through their toggles, each at its stored
    // place.
    if ((gRestart & RESTART_SAVE_ENVIRONMENT) != 0) {
        const struct {
            uint8_t bit;
            int command;
        } reopen[] = {{PARMS_LOG_CONSOLE_OPEN, CMD_LOG_CONSOLE},
                      {PARMS_STATUS_CONSOLE_OPEN, CMD_STATUS_CONSOLE},
                      {PARMS_RUNNING_CONSOLE_OPEN, CMD_RUNNING_CONSOLE}};
        for (const auto& console : reopen) {
            if ((gParms & console.bit) != 0) {
                // Counted here and taken off again in OpenConsole, which runs later from the
                // queue. With the log and running bits set, the count reaches 2 and commands 516
                // and 511 are posted in that order.
                ++consolesToRestore_;
                PostMainWindowCommand(console.command);
            }
        }
    }
    static LogoParams logo;
    logo = LogoParams{};
    logo.autoClose = 1;
    // The default of -2 stands for a missing entry. The logo appears only for a value above zero,
    // so a missing entry, zero and a negative number all leave it out.
    logo.displayTime = QueryUserSystemProfileInt("PM_ControlPanel", "LogoDisplayTime", -2);
    if (logo.displayTime > 0) {
        RunAboutDialog(&logo, this);
    }
}

void MainWindow::ToggleConsole(ConsoleKind console) {
    if (IsConsoleOpen(console)) {
        CloseConsole(console);
    } else {
        OpenConsole(console);
    }
}

void MainWindow::OpenConsole(ConsoleKind console) {
    if (console == ConsoleKind::Log && (gParms2 & PARMS2_NO_ONLINE_LOG) != 0) {
        ShowMessageBox(MSG_WARNING, QelString(kMsgOnlineLogSuppressed).c_str(), MB_OK);
        return;
    }
    const ConsoleIdentity& identity = IdentityOf(console);
    CheckMenuItem(identity.toggleCommand, true);
    ++gConsoleCount;
    auto* frame = new ConsoleFrame(console, this);
    if (consolesToRestore_ > 0) {
        --consolesToRestore_;
        frame->Client()->SetRestoring(true);
    }
    client_->addSubWindow(frame);
    consoles_[IndexOf(console)] = frame;
    gConsoleShown[IndexOf(console)] = true;
    gParms |= identity.parmsBit;
    static const int kOpened[] = {14065, 14067, 14069};
    WriteLogLine(QelString(kOpened[IndexOf(console)]).c_str());
    WriteParmsSetting();
}

void MainWindow::CloseConsole(ConsoleKind console) {
    const ConsoleIdentity& identity = IdentityOf(console);
    CheckMenuItem(identity.toggleCommand, false);
    ConsoleFrame* frame = ConsoleFrameOf(console);
    if (frame != nullptr && (gRestart & RESTART_SAVE_ENVIRONMENT) != 0) {
        const ConsoleRect rect = frame->FrameRect(ClientSize().height());
        int32_t* slot = &gConsoleCoordinates[identity.coordinateSlot * 4];
        slot[0] = rect.x;
        slot[1] = rect.y;
        slot[2] = rect.cx;
        slot[3] = rect.cy;
        WriteSettingData("CONSOLE COORDINATES", gConsoleCoordinates, sizeof gConsoleCoordinates);
    }
    --gConsoleCount;
    if (frame != nullptr) {
        client_->removeSubWindow(frame);
        delete frame;
    }
    consoles_[IndexOf(console)] = nullptr;
    gConsoleShown[IndexOf(console)] = false;
    gParms &= static_cast<uint8_t>(~identity.parmsBit);
    static const int kClosed[] = {14064, 14066, 14068};
    WriteLogLine(QelString(kClosed[IndexOf(console)]).c_str());
    WriteParmsSetting();
}

void MainWindow::TileConsoles() {
    for (ConsoleKind console : {ConsoleKind::Log, ConsoleKind::Status, ConsoleKind::Running}) {
        if (ConsoleClient* client = ConsoleClientOf(console); client != nullptr) {
            // Sent straight to each open client, which works out its own tiled place; the message
            // carries no parameters.
            SendUserMessage(client->Handle(), UserMessage{UM_TILE, 0, 0, {}});
        }
    }
}

void MainWindow::ClientResized() {
    // Qt sends no resize for a minimise or the restore after it; a size that did not change, or
    // a frame that is minimised, leaves the consoles alone.
    if (isMinimized()) {
        return;
    }
    const QSize client = ClientSize();
    // Width and height travel as one 32-bit value, so one comparison finds a change and one
    // message parameter carries a size.
    const uint32_t size = PackClientSize(client.width(), client.height());
    if (size == lastClientSize_) {
        return;
    }
    for (ConsoleKind console : {ConsoleKind::Log, ConsoleKind::Status, ConsoleKind::Running}) {
        if (ConsoleClient* consoleClient = ConsoleClientOf(console); consoleClient != nullptr) {
            // Each console gets the old and the new size, as it needs both to rescale its place.
            SendUserMessage(consoleClient->Handle(), UserMessage{UM_PARENT_RESIZED, lastClientSize_, size, {}});
        }
    }
    // Stored only after the loop, so that every open console scales from the same old size. The
    // early return for a minimised window leaves it untouched, and the next real change starts
    // from the last size the consoles were told.
    lastClientSize_ = size;
}

void MainWindow::OpenNotebook(int command) {
    QWidget* frame = nullptr;
    char letter = 0;
    int title = 0;
    switch (command) {
    case CMD_SYSTEM_CONFIGURATION:
        frame = OpenSystemConfigurationNotebook(this);
        letter = 'C';
        title = 14061;
        break;
    case CMD_SCHEDULE_TASK: {
        int32_t queues;
        {
            // The engine lock covers only the reading of the count. Holding it while the warning
            // box is open would block worker threads that need it until the user answers.
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            queues = gJobQueueCount;
        }
        if (queues == 0) {
            ShowMessageBox(MSG_WARNING, QelString(kMsgNoJobQueues).c_str(), MB_OK);
            return;
        }
        frame = OpenScheduleTaskNotebook(this);
        letter = 'T';
        title = 14062;
        break;
    }
    default:
        frame = OpenJobQueueNotebook(this);
        letter = 'Q';
        title = 14063;
        break;
    }
    // Without a frame the menu item stays enabled and unchecked, so the notebook can be asked for
    // again.
    if (frame == nullptr) {
        return;
    }
    notebooks_[NotebookIndex(letter)] = frame;
    frame->setWindowTitle(QString::fromStdString(QelString(title)));
    // Disabled while the notebook is open, so the item cannot open a second one whose frame would
    // replace the first in notebooks_. CloseNotebook enables it again.
    EnableMenuItem(command, false);
    CheckMenuItem(command, true);
}

void MainWindow::CloseNotebook(int notebookId) {
    // Translates the id the notebook sends into its menu command, for example 546 into 512. An
    // unknown id gives 0 and is ignored.
    const int command = notebookId == NOTEBOOK_SYSTEM_CONFIGURATION ? CMD_SYSTEM_CONFIGURATION
                        : notebookId == NOTEBOOK_SCHEDULE_TASK      ? CMD_SCHEDULE_TASK
                        : notebookId == NOTEBOOK_JOB_QUEUES         ? CMD_JOB_QUEUES
                                                                    : 0;
    if (command == 0) {
        return;
    }
    EnableMenuItem(command, true);
    CheckMenuItem(command, false);
    const char letter = command == CMD_SYSTEM_CONFIGURATION ? 'C' : command == CMD_SCHEDULE_TASK ? 'T' : 'Q';
    QPointer<QWidget>& frame = notebooks_[NotebookIndex(letter)];
    if (frame != nullptr) {
        // The notebook sends this while it closes: its frame goes once the call has returned.
        frame->deleteLater();
        frame = nullptr;
    }
}

void MainWindow::CloseNotebooks() {
    // The notebooks hold records of the lists: they go before the lists are released.
    for (QPointer<QWidget>& frame : notebooks_) {
        // Deleted at once, unlike in CloseNotebook, because the stop sequence follows directly and
        // a deferred delete would come too late. An empty slot is harmless, as deleting nullptr
        // does nothing.
        delete frame.data();
        frame = nullptr;
    }
    for (int command : {CMD_SYSTEM_CONFIGURATION, CMD_SCHEDULE_TASK, CMD_JOB_QUEUES}) {
        EnableMenuItem(command, true);
        CheckMenuItem(command, false);
    }
}

void MainWindow::Exit() {
    // Once the stop sequence has begun, another F3, Esc or close of the frame must not ask again.
    if (StopSequenceStarted()) {
        return;
    }
    int32_t children;
    {
        // The lock is released before the question is shown, so sessions can still end while the
        // box waits. The count only chooses the wording.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        children = gChildSessionCount;
    }
    const std::string& question = QelString(children > 0 ? kMsgExitWithChildren : kMsgExit);
    // Only Yes exits: No, a box ended by a stop, and a box that could not be shown do not.
    if (ShowMessageBox(MSG_WARNING, question.c_str(), MB_YESNO | MB_DEFBUTTON2) != MBID_YES) {
        return;
    }
    StopAfterOpenWindows(StopRequest::Exit);
}

void MainWindow::StopAfterOpenWindows(StopRequest how) {
    // A stop that finds a box or dialog open ends them as cancelled and stops once their loops
    // are left, never inside them; the notebooks close before the lists are released.
    if (stopRetries_ < kStopRetriesMax && EndModalWindows()) {
        ++stopRetries_;
        // The kind of stop is carried by the message that is posted: each of the two leads back
        // here with the same value of how.
        if (how == StopRequest::Exit) {
            PostMainWindowCommand(kCmdExitConfirmed);
        } else {
            PostToSelf(UM_STOP);
        }
        return;
    }
    CloseNotebooks();
    RunStopSequence(how);
}
