// Takes screenshots of every notebook page and every dialog, for a person to look at: run it on
// an X display of 1024 by 768 pixels (Xvfb :99 -screen 0 1024x768x24), it writes one PNG per
// window into the folder named on its command line, each a picture of the whole screen taken
// with "import -window root". Not a test: nothing here passes or fails.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"
#include "tests/ui_small_screen/definitions.h"
#include "ui/notebooks/notebook.h"

namespace {

QString gFolder;
int gShots = 0;

void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void Shoot(const QString& name) {
    Settle();
    const QString path = QStringLiteral("%1/%2-%3.png").arg(gFolder).arg(++gShots, 2, 10, QLatin1Char('0')).arg(name);
    if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}) != 0) {
        std::fprintf(stderr, "import failed for %s\n", qPrintable(path));
    }
}

// Runs open(), which shows a modal window; once it is up it is shot and ended with Esc.
void ShootModal(const QString& name, const std::function<void()>& open) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        poll.stop();
        Shoot(name);
        QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
        QTest::keyClick(target, Qt::Key_Escape);
    });
    poll.start(50);
    open();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER (on a 1024x768 X display)\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    gFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(gFolder);
    // The file dialog opens in a folder with log files in three cases and one other file.
    const QString work = gFolder + QStringLiteral("/files");
    QDir().mkpath(work);
    for (const char* name : {"old.log", "NIGHT.LOG", "Day.Log", "notes.txt"}) {
        QFile file(work + QLatin1Char('/') + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
    }
    if (chdir(work.toLocal8Bit().constData()) != 0) return 1;
    std::strcpy(gAppName, "QEL");
    gRestart = kDefaultRestart;
    for (int32_t& value : gConsoleCoordinates) value = -1;
    smallscreen::DefineQueueTasksAndEvent();
    for (int i = 0; i < 40; ++i) WriteLogLine(("Log line " + std::to_string(i)).c_str());

    MainWindow main(QStringLiteral("QEL for OS/2 - Version 3"));
    main.setGeometry(20, 20, 980, 700);
    main.show();
    Settle();
    for (int command : {CMD_LOG_CONSOLE, CMD_STATUS_CONSOLE, CMD_RUNNING_CONSOLE}) {
        main.Command(command);
        Settle();
    }
    Shoot(QStringLiteral("main-three-consoles"));

    const struct {
        int command;
        char letter;
        const char* name;
    } notebooks[] = {{CMD_SCHEDULE_TASK, 'T', "task"}, {CMD_JOB_QUEUES, 'Q', "jobq"}, {CMD_SYSTEM_CONFIGURATION, 'C', "sysconfig"}};
    for (const auto& notebook : notebooks) {
        main.Command(notebook.command);
        Settle();
        auto* frame = dynamic_cast<NotebookFrame*>(main.NotebookFrame(notebook.letter));
        if (frame == nullptr || frame->Client()->NotebookControl() == nullptr) {
            std::fprintf(stderr, "notebook %s did not open\n", notebook.name);
            continue;
        }
        QTabBar* bar = frame->Client()->NotebookControl()->Tabs()->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            bar->setCurrentIndex(i);
            QString tab = bar->tabText(i).remove(QLatin1Char('&')).replace(QLatin1Char(' '), QLatin1Char('_'));
            Shoot(QStringLiteral("%1-%2-%3").arg(QLatin1String(notebook.name)).arg(i).arg(tab));
        }
        frame->ChooseMenuItem(CMD_FRAME_CLOSE);
        Settle();
    }

    const struct {
        int command;
        const char* name;
    } dialogs[] = {{CMD_HOLIDAYS, "holidays"},
                   {CMD_EVENTS, "events"},
                   {CMD_LOG_COMMENT, "log-comment"},
                   {CMD_QUEUE_CONTROL, "queue-control"},
                   {CMD_SIGNAL_EVENT, "signal-event"},
                   {CMD_RESET_EVENT, "reset-event"},
                   {CMD_SIGNAL_TASK, "signal-task"},
                   {CMD_RESET_TASK, "reset-task"},
                   {CMD_SIGNAL_TASK_EVENT_LINK, "signal-event-for-task"},
                   {CMD_RESET_TASK_EVENT_LINK, "reset-event-for-task"},
                   {CMD_ABOUT, "about"},
                   {CMD_LOG_FILE, "log-file-dialog"}};
    for (const auto& dialog : dialogs) {
        ShootModal(QLatin1String(dialog.name), [&] { main.Command(dialog.command); });
        Settle();
    }
    // The question of a log file that exists already.
    const std::string existing = (work + QStringLiteral("/old.log")).toStdString();
    // The shot is of its question; how the switch ends does not matter here.
    ShootModal(QStringLiteral("log-file-question"), [&] { (void)SwitchLogFile(existing.c_str()); });
    main.Command(CMD_HELP_INDEX);
    Shoot(QStringLiteral("help-index"));
    std::printf("%d screenshots in %s\n", gShots, qPrintable(gFolder));
    return 0;
}
