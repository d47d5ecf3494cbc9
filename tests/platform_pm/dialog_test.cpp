// A dialog built on controls by id and driven by id, headless: texts, clicks, lists with
// handles, the dialog accelerators, a message from a worker thread; and dialog units.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>
#include <utility>
#include <vector>

#include "platform/pm/dialog_units.h"
#include "platform/pm/help.h"
#include "platform/pm/qel_dialog.h"

namespace {

// A small dialog in the manner of the holiday dialog: a name field, a list, a check box, an
// action button; Cancel (551) ends it.
class SampleDialog : public QelDialog {
public:
    // The widgets are children of the dialog, so it deletes them. Tests reach them by registered
    // id alone, which is why each one goes through RegisterControl.
    SampleDialog() {
        auto* layout = new QVBoxLayout(this);
        auto* count = new QLabel(this);
        auto* name = new QLineEdit(this);
        auto* list = new QListWidget(this);
        auto* sound = new QCheckBox(QStringLiteral("Sound"), this);
        auto* action = new QPushButton(this);
        auto* queues = new QComboBox(this);
        // The combo box is registered but left out of the layout below; its tests need its lines
        // and notifications, not a place on the dialog.
        RegisterControl(339, queues);
        // The element type is spelled out because the five pointers have different classes, and a
        // bare braced list would not deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{count, name, list, sound, action}) {
            layout->addWidget(w);
        }
        RegisterControl(907, count);
        RegisterControl(361, name);
        RegisterControl(464, list);
        RegisterControl(275, sound);
        RegisterControl(559, action);
        // Set through the dialog rather than on the button, so that the tilde is turned into Qt's
        // mnemonic mark.
        SetControlText(559, "~OK");
    }
    // Notifications as (id, code) in order of arrival. Tests compare the whole vector, so one
    // extra or missing entry fails them.
    std::vector<std::pair<int, int>> notes;
    std::vector<UserMessage> messages;

protected:
    void ControlNotified(int id, int code) override {
        // Focus moves when a dialog is shown or activated, so recording these codes would make the
        // exact comparisons of notes depend on the window system.
        if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
            return;
        }
        // Recorded before the switch acts, so the accelerator's note is already there when
        // DismissDialog ends the modal loop.
        notes.emplace_back(id, code);
        switch (id) {
        case 559:
            SetControlText(907, std::string("(").append(std::to_string(ListCount(464))).append(" Defined)"));
            break;
        case kDialogAcceleratorCommand:
            // The value given here is what RunModal returns.
            DismissDialog(551);
            break;
        default:
            break;
        }
    }
    uintptr_t UserMessageReceived(const UserMessage& m) override {
        messages.push_back(m);
        return 0;
    }
};

using Notes = std::vector<std::pair<int, int>>;

}  // namespace

TEST(Dialog, DrivenByIdDeliversNotificationsAsIdAndCode) {
    SampleDialog dialog;
    dialog.show();
    // Setting the text from code notifies just as typing would: this call accounts for the
    // EN_CHANGE expected below.
    EXPECT_EQ(dialog.SetControlText(361, "New Year"), 0);
    EXPECT_EQ(dialog.ControlText(361), "New Year");
    EXPECT_EQ(dialog.ClickControl(275), 0);
    EXPECT_TRUE(dialog.IsChecked(275));
    EXPECT_EQ(dialog.ClickControl(559), 0);
    // Filling label 907 from inside the handler of 559 adds no entry of its own.
    EXPECT_EQ(dialog.notes, (Notes{{361, EN_CHANGE}, {275, BN_CLICKED}, {559, CMD_COMMAND}}));
    EXPECT_EQ(dialog.ControlText(907), "(0 Defined)");
    EXPECT_EQ(dialog.ControlAs<QPushButton>(559)->text(), "&OK");   // the mnemonic in Qt's form
    EXPECT_EQ(dialog.ControlText(559), "~OK");
    // A literal ampersand has to be doubled for Qt, or it would be taken as the mnemonic; reading
    // the text back undoes both changes.
    EXPECT_EQ(dialog.SetControlText(559, "Add & ~Close"), 0);
    EXPECT_EQ(dialog.ControlAs<QPushButton>(559)->text(), "Add && &Close");
    EXPECT_EQ(dialog.ControlText(559), "Add & ~Close");

    // A disabled button cannot be clicked; unknown ids and wrong kinds are errors.
    dialog.notes.clear();
    EXPECT_EQ(dialog.EnableControl(559, false), 0);
    // Clicking a disabled button still returns 0, so the empty notes are what shows that nothing
    // happened.
    EXPECT_EQ(dialog.ClickControl(559), 0);
    EXPECT_TRUE(dialog.notes.empty());
    EXPECT_EQ(dialog.SetControlText(12345, "x"), kNoSuchControl);
    EXPECT_EQ(dialog.ControlById(12345), nullptr);
    // 361 is registered but is a line edit, so the answer is the wrong kind, not a missing
    // control.
    EXPECT_EQ(dialog.ClickControl(361), kWrongControlKind);
    EXPECT_EQ(dialog.SetChecked(559, true), kWrongControlKind);
    EXPECT_EQ(dialog.ListInsert(361, "x", 1), kWrongControlKind);
}

TEST(Dialog, ListLinesKeepTheirHandlesInTextOrder) {
    SampleDialog dialog;
    int records[3] = {};
    // The address of a record serves as its handle; the records themselves are not read.
    const auto handle = [&](int i) { return reinterpret_cast<uintptr_t>(&records[i]); };
    // The result is the index where the line landed. Order is by text, not by date: "01/01/1998"
    // sorts before "12/25/1997" and pushes it down, so the handles end up as 1, 2, 0.
    EXPECT_EQ(dialog.ListInsertSorted(464, "12/25/1997", handle(0)), 0);
    EXPECT_EQ(dialog.ListInsertSorted(464, "01/01/1998", handle(1)), 0);
    EXPECT_EQ(dialog.ListInsertSorted(464, "01/01/1998", handle(2)), 1);   // after its twin
    ASSERT_EQ(dialog.ListCount(464), 3);
    EXPECT_EQ(dialog.ListItemText(464, 0), "01/01/1998");
    EXPECT_EQ(dialog.ListItemHandle(464, 0), handle(1));
    EXPECT_EQ(dialog.ListItemHandle(464, 1), handle(2));
    EXPECT_EQ(dialog.ListItemHandle(464, 2), handle(0));
    // An index past the end yields 0, the same value a line stored with handle 0 would give.
    EXPECT_EQ(dialog.ListItemHandle(464, 3), 0u);

    dialog.notes.clear();
    EXPECT_EQ(dialog.ListSelect(464, 2), 0);
    EXPECT_EQ(dialog.ListSelectedIndex(464), 2);
    EXPECT_EQ(dialog.ControlText(464), "12/25/1997");
    EXPECT_EQ(dialog.notes, (Notes{{464, LN_SELECT}}));
    EXPECT_EQ(dialog.ListSelect(464, 3), kNoSuchItem);
    EXPECT_EQ(dialog.ListDelete(464, 0), 0);
    EXPECT_EQ(dialog.ListItemHandle(464, 0), handle(2));
    EXPECT_EQ(dialog.ListDelete(464, dialog.ListSelectedIndex(464)), 0);   // the selected line
    EXPECT_EQ(dialog.ListClear(464), 0);
    EXPECT_EQ(dialog.ListCount(464), 0);
    EXPECT_EQ(dialog.notes, (Notes{{464, LN_SELECT}}));   // only the selection told
}

TEST(Dialog, ComboBoxLinesKeepHandlesToo) {
    SampleDialog dialog;
    EXPECT_EQ(dialog.ListInsertSorted(339, "NIGHT", 2), 0);
    EXPECT_EQ(dialog.ListInsertSorted(339, "DAY", 1), 0);
    // A plain QComboBox makes the first line added to it current; here the selection has to stay
    // empty until ListSelect is called.
    EXPECT_EQ(dialog.ListSelectedIndex(339), -1);   // filling selects nothing
    EXPECT_TRUE(dialog.notes.empty());
    EXPECT_EQ(dialog.ListSelect(339, 1), 0);
    EXPECT_EQ(dialog.ControlText(339), "NIGHT");
    // "DAY" was inserted in front of "NIGHT", so index 1 holds the line that was added first, with
    // handle 2.
    EXPECT_EQ(dialog.ListItemHandle(339, 1), 2u);
    EXPECT_EQ(dialog.notes, (Notes{{339, LN_SELECT}}));
}

TEST(Dialog, EscF3AltF4AndTheCloseButtonGiveCommand551) {
    for (int way = 0; way < 4; ++way) {
        SampleDialog dialog;
        int result = -1;
        // RunModal blocks, so the key press is queued beforehand and fires once the modal loop
        // runs.
        QTimer::singleShot(0, &dialog, [&] {
            if (way == 0) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else if (way == 1) {
                QTest::keyClick(dialog.ControlById(361), Qt::Key_F3);   // from a child
            } else if (way == 2) {
                QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
            } else {
                dialog.close();
            }
        });
        // The result -99 differs from 551, so a way that does not end the dialog fails the check.
        // With the dialog as context, the timer dies with it and cannot fire into a later round.
        QTimer::singleShot(2000, &dialog, [&] { dialog.DismissDialog(-99); });   // never hang
        result = dialog.RunModal();
        EXPECT_EQ(result, 551) << way;
        ASSERT_FALSE(dialog.notes.empty()) << way;
        EXPECT_EQ(dialog.notes.back(), std::make_pair(kDialogAcceleratorCommand, CMD_COMMAND)) << way;
    }
}

TEST(Dialog, MenuItemsByIdGiveCommandsAndKeepTheCheckTheWindowSets) {
    SampleDialog window;
    QMenu console;
    window.AddMenuCommand(&console, 516, "~Log", QKeySequence(Qt::ALT | Qt::Key_L));
    ASSERT_NE(window.MenuItem(516), nullptr);
    EXPECT_EQ(window.MenuItem(516)->text(), "&Log");
    EXPECT_EQ(window.ChooseMenuItem(516), 0);
    EXPECT_EQ(window.notes, (Notes{{516, CMD_COMMAND}}));
    EXPECT_EQ(window.CheckMenuItem(516, true), 0);
    // A checkable QAction flips its check when triggered, so choosing the item would clear it
    // unless the dialog restored the state.
    EXPECT_EQ(window.ChooseMenuItem(516), 0);   // the window did not uncheck it: it stays
    EXPECT_TRUE(window.IsMenuItemChecked(516));
    EXPECT_EQ(window.EnableMenuItem(516, false), 0);
    EXPECT_FALSE(window.IsMenuItemEnabled(516));
    EXPECT_EQ(window.CheckMenuItem(999, true), kNoSuchControl);
    EXPECT_EQ(window.ChooseMenuItem(999), kNoSuchControl);
}

TEST(Dialog, F1ShowsTheWindowsHelpPanel) {
    SampleDialog dialog;
    dialog.SetHelpPanel(1103);
    // The key goes to a child, so the request has to find its way up to the dialog that holds the
    // panel number.
    QTest::keyClick(dialog.ControlById(361), Qt::Key_F1);
    EXPECT_EQ(DisplayedHelpPanel(), 1103);
    // The viewer is reached through free functions, not the dialog, so it is closed here to leave
    // nothing open for later tests.
    CloseHelpViewer();
}

TEST(Dialog, AMessagePostedByAWorkerArrivesOnTheMainThread) {
    SampleDialog dialog;
    // The handle is taken here and captured by value, so the worker does not touch the dialog
    // object.
    const WindowHandle target = dialog.Handle();
    std::thread([target] {
        UserMessage m;
        m.msg = UM_TURN_TO_PAGE;
        m.mp1 = 2;
        // The main thread is blocked in join at this point, so posting must return without waiting
        // for the message to be handled.
        EXPECT_EQ(PostUserMessage(target, m), 0);
    }).join();
    QElapsedTimer timer;
    timer.start();
    // Delivery needs the main thread's event loop, which is run by hand in short slices for about
    // a second at most.
    while (dialog.messages.empty() && timer.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].msg, UM_TURN_TO_PAGE);
    EXPECT_EQ(dialog.messages[0].mp1, 2u);
}

TEST(DialogUnits, ADialogPlacesItsControlsInItsOwnUnits) {
    SampleDialog dialog;
    const DialogUnitScale scale = DialogUnitScaleFor(dialog.font());
    dialog.SetDialogUnitSize(218, 67);
    EXPECT_EQ(dialog.size(), DialogSizeToPixels(scale, 218, 67));
    EXPECT_EQ(dialog.PlaceControl(907, 57, 56, 104, 8), 0);
    // The dialog's height of 67 units, set above, is needed because y counts from the bottom edge:
    // the label's top lies 67 - 56 - 8 = 3 units down.
    EXPECT_EQ(dialog.ControlById(907)->geometry(), DialogRectToPixels(scale, 67, 57, 56, 104, 8));
    EXPECT_EQ(dialog.PlaceControl(1, 0, 0, 1, 1), kNoSuchControl);
}

TEST(DialogUnits, QuarterCharacterWidthAndEighthHeightFromTheBottomLeft) {
    const DialogUnitScale scale{8, 16};   // 2 pixels per x unit and per y unit
    struct Case {
        int parentCy, x, y, cx, cy;
        QRect expected;
    };
    // The top edge is (parentCy - y - cy) units down. Second row: 67 - 56 - 8 = 3 units, 6 pixels;
    // third row: 67 - 0 - 8 = 59 units, 118 pixels.
    const Case cases[] = {
        {67, 0, 0, 218, 67, QRect(0, 0, 436, 134)},     // covers the whole parent
        {67, 57, 56, 104, 8, QRect(114, 6, 208, 16)},   // near the top
        {67, 4, 0, 10, 8, QRect(8, 118, 20, 16)},       // on the bottom edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogRectToPixels(scale, c.parentCy, c.x, c.y, c.cx, c.cy), c.expected);
    }
    // Odd metrics: touching rectangles stay touching after rounding.
    const DialogUnitScale odd{7, 15};
    // One unit is 1.75 pixels across and 1.875 down. The two rectangles meet at x = 8 units (14
    // pixels) and y = 19, which is 48 units from the top (90 pixels). QRect's right() and bottom()
    // name the last pixel inside, hence the + 1.
    const QRect lower = DialogRectToPixels(odd, 67, 3, 10, 5, 9);
    const QRect upper = DialogRectToPixels(odd, 67, 8, 19, 5, 9);
    EXPECT_EQ(lower.top(), upper.bottom() + 1);
    EXPECT_EQ(lower.right() + 1, upper.left());
    // Four x units make one character width and eight y units one height, so the odd metrics come
    // back exactly.
    EXPECT_EQ(DialogSizeToPixels(odd, 4, 8), QSize(7, 15));

    const QFontMetrics metrics(QApplication::font());
    const DialogUnitScale real = DialogUnitScaleFor(QApplication::font());
    EXPECT_EQ(real.charWidth, metrics.averageCharWidth());
    EXPECT_EQ(real.charHeight, metrics.height());
}
