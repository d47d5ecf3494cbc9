// The help window beside a modal dialog: Help from the dialog opens it above the dialog, where
// it takes keys while the dialog runs, stays when the dialog ends, and Esc closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include "platform/pm/help.h"
#include "platform/pm/help_viewer.h"
#include "tests/ui_dialogs/dialogs_fixture.h"
#include "ui/dialogs/holidays_dialog.h"

namespace dialogs_test {
namespace {

using HelpOverDialog = DialogsTest;

HelpViewer* ShownViewer() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* viewer = dynamic_cast<HelpViewer*>(widget); viewer != nullptr && viewer->isVisible()) return viewer;
    }
    return nullptr;
}

TEST_F(HelpOverDialog, HelpFromAModalDialogStandsAboveItAndTakesKeys) {
    HolidaysDlgProc dialog;
    QPointer<HelpViewer> viewer;
    bool aboveDialog = false;
    bool scrolled = false;
    // Runs inside the dialog's modal loop; whatever it finds, the dialog ends after it.
    auto whileModal = [&] {
        if (QApplication::activeModalWidget() != &dialog) return;
        dialog.ClickControl(HolidaysDlgProc::kHelp);
        viewer = ShownViewer();
        if (viewer == nullptr || DisplayedHelpPanel() != HolidaysDlgProc::kHelpPanel) return;
        // A window of the dialog: the window system keeps it above the dialog, and the modal
        // dialog does not block it.
        aboveDialog = viewer->parentWidget() == &dialog && viewer->isWindow() &&
                      viewer->windowHandle()->transientParent() == dialog.windowHandle();
        // Keys reach it through the window system's road, which drops the keys of a window
        // that a modal dialog blocks.
        auto* text = viewer->findChild<QTextBrowser*>();
        if (text == nullptr) return;
        QStringList lines;
        for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
        text->setPlainText(lines.join(QLatin1Char('\n')));
        text->setFocus();
        QTest::keyClick(viewer->windowHandle(), Qt::Key_PageDown);
        scrolled = text->verticalScrollBar()->value() > 0;
    };
    QTimer::singleShot(0, &dialog, [&] {
        whileModal();
        dialog.ClickControl(HolidaysDlgProc::kCancel);
    });
    EXPECT_EQ(dialog.RunModal(), HolidaysDlgProc::kCancel);
    EXPECT_TRUE(aboveDialog);
    EXPECT_TRUE(scrolled);
    // The dialog ended: help stays, a window of its own now.
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->parentWidget(), nullptr);
    QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(viewer == nullptr || !viewer->isVisible());
    CloseHelpViewer();
}

TEST_F(HelpOverDialog, EscClosesHelp) {
    ASSERT_EQ(DisplayHelpPanel(1110), 0);
    HelpViewer* viewer = ShownViewer();
    ASSERT_NE(viewer, nullptr);
    QTest::keyClick(viewer->findChild<QTextBrowser*>(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    CloseHelpViewer();
}

}  // namespace
}  // namespace dialogs_test
