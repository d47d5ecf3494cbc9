// The windows on a screen of 1024 by 768 pixels: every tab of every notebook in sight and every
// page's controls inside its page, the frames on the screen, Esc closing each notebook with the
// question its Close asks and ending each dialog as its Cancel does, F1 in the record notebooks,
// and saved places outside the screen brought back inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "include/user_messages.h"
#include "platform/pm/help.h"
#include "platform/pm/qel_dialog.h"
#include "resources/string_table.h"
#include "tests/support/engine_file_test.h"
#include "tests/ui_small_screen/definitions.h"
#include "ui/main/console_window.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"
#include "ui/main/main_window_port.h"
#include "ui/notebooks/notebook.h"

namespace {

// Handles events until the condition holds, at most 30 seconds.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 30000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class SmallScreen : public qeltest::EngineFileTest {
protected:
    void SetUp() override {
        qeltest::EngineFileTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        std::strcpy(gAppName, "QEL");
        gRestart = kDefaultRestart;
        for (int32_t& value : gConsoleCoordinates) value = -1;
        smallscreen::DefineQueueTasksAndEvent();
    }
    void TearDown() override {
        main_.reset();
        CloseHelpViewer();
        qeltest::EngineFileTest::TearDown();
    }

    MainWindow& Main() {
        if (main_ == nullptr) {
            main_ = std::make_unique<MainWindow>(QStringLiteral("QEL"));
            main_->resize(800, 600);
            main_->show();
            qeltest::PumpEvents();
        }
        return *main_;
    }

    // Opens the notebook of the command and waits until its frame is shown.
    NotebookFrame* OpenNotebook(int command, char letter) {
        Main().Command(command);
        NotebookFrame* frame = nullptr;
        WaitFor([&] {
            frame = dynamic_cast<NotebookFrame*>(Main().NotebookFrame(letter));
            return frame != nullptr && frame->isVisible() && frame->Client()->NotebookControl() != nullptr;
        });
        return frame;
    }

    std::unique_ptr<MainWindow> main_;
};

struct NotebookCase {
    const char* name;
    int command;
    char letter;
    int tabs;
    int helpPanel;
};
const NotebookCase kNotebooks[] = {
    {"System Configuration", CMD_SYSTEM_CONFIGURATION, 'C', 6, 1140},
    {"Schedule Task", CMD_SCHEDULE_TASK, 'T', 10, 1119},
    {"Job Queue Configuration", CMD_JOB_QUEUES, 'Q', 7, 1111},
};

TEST_F(SmallScreen, EveryTabAndEveryPageOfEveryNotebookIsInSightOnTheScreen) {
    for (const NotebookCase& c : kNotebooks) {
        NotebookFrame* frame = OpenNotebook(c.command, c.letter);
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_TRUE(Available().contains(frame->frameGeometry())) << c.name;
        QTabWidget* tabs = frame->Client()->NotebookControl()->Tabs();
        QTabBar* bar = tabs->tabBar();
        ASSERT_EQ(bar->count(), c.tabs) << c.name;
        const QRect barInFrame(bar->mapTo(frame, QPoint(0, 0)), bar->size());
        EXPECT_TRUE(frame->rect().contains(barInFrame)) << c.name;
        const int lineHeight = bar->fontMetrics().height();
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            EXPECT_TRUE(bar->rect().contains(tab)) << c.name << " tab " << i;
            // Horizontal text: a tab is a line high and holds its whole text across.
            EXPECT_LE(tab.height(), 2 * lineHeight) << c.name << " tab " << i;
            EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i).remove(QLatin1Char('&'))))
                << c.name << " tab " << i;
        }
        for (int i = 0; i < bar->count(); ++i) {
            bar->setCurrentIndex(i);
            qeltest::PumpEvents();
            const QWidget* area = tabs->currentWidget();
            const NotebookPage* page = frame->Client()->TopPage();
            ASSERT_NE(page, nullptr) << c.name << " page " << i;
            // Nothing of the page is cut off, and the page takes the area it is given.
            const QSize needed = page->minimumSizeHint().expandedTo(page->minimumSize());
            EXPECT_LE(needed.width(), area->width()) << c.name << " page " << i;
            EXPECT_LE(needed.height(), area->height()) << c.name << " page " << i;
            EXPECT_EQ(page->geometry(), area->rect()) << c.name << " page " << i;
        }
        EXPECT_EQ(frame->ChooseMenuItem(CMD_FRAME_CLOSE), 0);
        EXPECT_TRUE(WaitFor([&] { return Main().NotebookFrame(c.letter) == nullptr; })) << c.name;
    }
}

TEST_F(SmallScreen, F1InTheRecordNotebooksShowsTheirHelpPanels) {
    for (const NotebookCase& c : kNotebooks) {
        NotebookFrame* frame = OpenNotebook(c.command, c.letter);
        ASSERT_NE(frame, nullptr) << c.name;
        NotebookPage* page = frame->Client()->TopPage();
        ASSERT_NE(page, nullptr);
        QWidget* target = page->focusWidget() != nullptr ? page->focusWidget() : page;
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_EQ(DisplayedHelpPanel(), c.helpPanel) << c.name;
        CloseHelpViewer();
        frame->ChooseMenuItem(CMD_FRAME_CLOSE);
        WaitFor([&] { return Main().NotebookFrame(c.letter) == nullptr; });
    }
}

// Esc asks what the system menu's Close asks, and closes the notebook on Yes. The record
// notebooks ask only when the record was changed; System Configuration never asks.
TEST_F(SmallScreen, EscClosesEveryNotebookWithTheQuestionOfItsClose) {
    struct Case {
        int command;
        char letter;
        uint32_t changeNotice;   // 0: the notebook has no question
        int question;
    };
    const Case cases[] = {{CMD_SCHEDULE_TASK, 'T', UM_TASK_RECORD_CHANGED, 14071},
                          {CMD_JOB_QUEUES, 'Q', UM_JOB_QUEUE_RECORD_CHANGED, 14072},
                          {CMD_SYSTEM_CONFIGURATION, 'C', 0, 0}};
    for (const Case& c : cases) {
        NotebookFrame* frame = OpenNotebook(c.command, c.letter);
        ASSERT_NE(frame, nullptr) << c.letter;
        NotebookPage* page = frame->Client()->TopPage();
        ASSERT_NE(page, nullptr);
        QWidget* target = page->focusWidget() != nullptr ? page->focusWidget() : page;
        if (c.changeNotice != 0) {
            SendUserMessage(frame->Client()->Handle(), UserMessage{c.changeNotice, 0, 0, {}});
            const size_t before = services_->Boxes().size();
            services_->AnswerBox(kBoxNo);
            frame->ChooseMenuItem(CMD_FRAME_CLOSE);
            services_->AnswerBox(kBoxNo);
            QTest::keyClick(target, Qt::Key_Escape);
            const std::vector<BoxRequest> boxes = services_->Boxes();
            ASSERT_EQ(boxes.size(), before + 2) << c.letter;
            EXPECT_EQ(boxes[before].text, QelString(c.question)) << c.letter;
            EXPECT_EQ(boxes[before + 1].text, boxes[before].text) << c.letter;
            qeltest::PumpEvents();
            ASSERT_EQ(Main().NotebookFrame(c.letter), frame) << "No keeps it open";
            services_->AnswerBox(kBoxYes);
        }
        const size_t asked = services_->Boxes().size();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_EQ(services_->Boxes().size(), asked + (c.changeNotice != 0 ? 1 : 0)) << c.letter;
        EXPECT_TRUE(WaitFor([&] { return Main().NotebookFrame(c.letter) == nullptr; })) << c.letter;
        EXPECT_TRUE(Main().IsMenuItemEnabled(c.command)) << c.letter;
    }
}

// Every dialog of the main window ends on Esc as its Cancel ends it, asks nothing, and stands
// on the screen while it is open.
TEST_F(SmallScreen, EscEndsEveryDialogAsItsCancelDoes) {
    const int commands[] = {CMD_HOLIDAYS,     CMD_EVENTS,       CMD_LOG_COMMENT,  CMD_QUEUE_CONTROL,
                            CMD_SIGNAL_EVENT, CMD_RESET_EVENT,  CMD_SIGNAL_TASK,  CMD_RESET_TASK,
                            CMD_SIGNAL_TASK_EVENT_LINK, CMD_RESET_TASK_EVENT_LINK, CMD_ABOUT};
    Main();
    for (int command : commands) {
        bool shown = false;
        QRect place;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<QelDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            poll.stop();
            shown = true;
            place = dialog->frameGeometry();
            QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        poll.start(20);
        // Never waits forever: a dialog that Esc did not end is ended here and the test fails.
        QTimer::singleShot(10000, [] {
            if (auto* dialog = dynamic_cast<QelDialog*>(QApplication::activeModalWidget())) dialog->DismissDialog(-1);
        });
        const size_t boxes = services_->Boxes().size();
        Main().Command(command);
        EXPECT_TRUE(shown) << command << ": the dialog was shown";
        EXPECT_TRUE(Available().contains(place)) << command;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << command;
        EXPECT_EQ(services_->Boxes().size(), boxes) << command << ": Cancel asks nothing";
    }
}

TEST_F(SmallScreen, AMainWindowPlaceOutsideTheScreenComesBackInside) {
    struct Case {
        const char* name;
        int32_t x, y, cx, cy;   // y counted up from the bottom of the screen, as stored
    };
    const Case cases[] = {{"above the screen", 100, 700, 600, 400},
                          {"right of the screen", 900, 100, 600, 400},
                          {"left of and below the screen", -400, -300, 600, 400},
                          {"larger than the screen", -50, -50, 1400, 1000}};
    for (const Case& c : cases) {
        std::unique_ptr<MainWindowPort> port = MakeQtMainWindowPort();
        ASSERT_EQ(port->CreateMainWindow("QEL"), 0);
        port->PlaceMainWindow(c.x, c.y, c.cx, c.cy);
        MainWindow* main = MainWindowInstance();
        ASSERT_NE(main, nullptr);
        qeltest::PumpEvents();
        EXPECT_TRUE(Available().contains(main->frameGeometry()))
            << c.name << ": " << main->frameGeometry().x() << "," << main->frameGeometry().y() << " "
            << main->frameGeometry().width() << "x" << main->frameGeometry().height();
        EXPECT_TRUE(main->isVisible()) << c.name;
        port->DestroyMainWindow();
    }
}

TEST_F(SmallScreen, AConsolePlaceOutsideTheMainClientComesBackInside) {
    gRestart |= RESTART_SAVE_ENVIRONMENT;
    // The Log console's stored place, y counted up from the client's bottom: partly right of
    // and below the client, and taller than it.
    const int32_t stored[4] = {700, -100, 500, 900};
    std::memcpy(&gConsoleCoordinates[IdentityOf(ConsoleKind::Log).coordinateSlot * 4], stored, sizeof stored);
    Main().Command(CMD_LOG_CONSOLE);
    ConsoleFrame* log = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        log = Main().ConsoleFrameOf(ConsoleKind::Log);
        return log != nullptr && log->isVisible();
    }));
    qeltest::PumpEvents();
    const QRect client(QPoint(0, 0), Main().ClientSize());
    EXPECT_TRUE(client.contains(log->geometry())) << "client " << client.width() << "x" << client.height();
}

}  // namespace
