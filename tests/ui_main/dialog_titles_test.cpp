// Mode suffixes, titles with a name, and the About box's build stamp.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/dialog_titles.h"

// Checks how dialog titles are composed: the mode suffix, a title with a name and state, and the
// build stamp. The text functions are called directly, and SetDialogMode is then tried on plain
// widgets to show that it puts the same title on a window and sets two button captions. An unknown
// mode, 7 in the table, leaves the title unchanged.
TEST(DialogTitles, ModeSuffixReplacesFromTheFirstParenthesisOrIsAppended) {
    const struct {
        const char* title;
        int mode;
        const char* expected;
    } cases[] = {
        {"Holidays (Edit)", DIALOG_MODE_ADD, "Holidays (Add)"},
        {"Holidays", DIALOG_MODE_ADD, "Holidays (Add)"},
        {"Holidays (Add)", DIALOG_MODE_ADD, "Holidays (Add)"},
        {"Events (Add)", DIALOG_MODE_EDIT, "Events (Edit)"},
        {"Events (Add)", 7, "Events (Add)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TitleForDialogMode(c.title, c.mode), c.expected) << c.title << " " << c.mode;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Holidays"));
    QPushButton modeButton;
    QPushButton actionButton;
    SetDialogMode(DIALOG_MODE_EDIT, &window, &modeButton, &actionButton);
    // The second call shows that null buttons are accepted and that repeating a mode replaces the
    // suffix and does not add another.
    SetDialogMode(DIALOG_MODE_EDIT, &window, nullptr, nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Holidays (Edit)"));
    // The mode button offers the mode to switch to, so it reads Add while the window is in Edit.
    EXPECT_EQ(modeButton.text(), QStringLiteral("Add Mode"));
    EXPECT_EQ(actionButton.text(), QStringLiteral("OK"));
}

TEST(DialogTitles, TitleWithNameAndTheBuildStamp) {
    EXPECT_EQ(TitleWithName(14062, "-", "BACKUP", "Changed"), "Schedule Task  - BACKUP (Changed)");
    // With all parts null the bare title remains, including its trailing space, which explains the
    // two spaces before the dash above.
    EXPECT_EQ(TitleWithName(14063, nullptr, nullptr, nullptr), "Job Queue Configuration ");
    EXPECT_EQ(BuildStampLine(), "Version Date: Wed Sep 21, 1994 - 10:00:00");
}
