// The Add Log Comment dialog: the logged line of a comment, and which button closes.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "tests/ui_signals/signals_fixture.h"
#include "ui/dialogs/log_comment_dialog.h"

namespace signals_test {
namespace {

using L = LogCommentDlgProc;

// The digits run 0 to 9 and repeat, so a cut in the wrong place changes the last one: 113
// characters end in 2, 116 end in 5.
std::string Digits(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
    return text;
}

TEST_F(SignalsTest, ACommentIsLoggedAsAnAsteriskABlankAndItsFirst113Characters) {
    struct Row {
        std::string typed;
        std::string logged;
    };
    // In the last row the two-byte character replaces two of 120 bytes, which leaves 119
    // characters. The cut at 113 keeps it and 112 more, 114 bytes in all; a cut by bytes would
    // lose one x.
    const Row rows[] = {
        {"", "* "},
        {"Backup tape changed", "* Backup tape changed"},
        {Digits(113), "* " + Digits(113)},
        {Digits(116), "* " + Digits(113)},
        // The cut counts characters: a comment of two-byte characters is not cut inside one.
        {std::string(120, 'x').replace(0, 2, "\xC3\xA9"), "* \xC3\xA9" + std::string(112, 'x')},
    };
    // One dialog serves all the rows, which works because Add leaves it open.
    L dialog;
    for (const Row& row : rows) {
        dialog.SetControlText(L::kComment, row.typed);
        dialog.ClickControl(L::kAdd);
        EXPECT_EQ(LogCommentLine(row.typed), row.logged);
    }
    const std::vector<std::string> log = LogTexts();
    // An empty comment is logged too, so there is one line for each row. The assertion also keeps
    // the loop below from indexing past the rows.
    ASSERT_EQ(log.size(), std::size(rows));
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i], rows[i].logged) << i;
}

TEST_F(SignalsTest, AddStaysOpenWithAnEmptyEntryAndAddQuitCloses) {
    L dialog;
    dialog.show();
    dialog.activateWindow();
    // The focus settles only once the window's events have been handled.
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "QEL for OS/2 - Add Log Comment");
    EXPECT_EQ(dialog.IdOfControl(QApplication::focusWidget()), L::kComment);
    dialog.SetControlText(L::kComment, "first");
    dialog.ClickControl(L::kAdd);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ControlText(L::kComment), "");
    EXPECT_EQ(dialog.IdOfControl(QApplication::focusWidget()), L::kComment);
    dialog.SetControlText(L::kComment, "second");
    dialog.ClickControl(L::kAddQuit);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 551);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"* first", "* second"}));

    // Cancel logs nothing.
    L other;
    other.show();
    other.SetControlText(L::kComment, "never");
    other.ClickControl(L::kCancel);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(LogTexts().size(), 2u);
}

}  // namespace
}  // namespace signals_test
