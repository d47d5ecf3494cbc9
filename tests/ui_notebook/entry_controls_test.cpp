// INTEGER_FIELD and VALDATE driven by real key and mouse events, headless: the steps with
// their wrap and their limit, the signs, the refusals with and without the alarm, the date
// typed digit by digit over its separators, Backspace and Left, "+" and "-" across month and
// year ends, the inert keys, the click, and paste that cannot get past the rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include <string>
#include <vector>

#include "engine/state/settings.h"
#include "platform/pm/scripted_pm_services.h"
#include "ui/controls/entry_controls.h"

namespace {

// One key: a character (text) or a key code with modifiers.
struct Key {
    // Read only while character is 0: Press looks at character first, so an entry carries either a
    // character or a code.
    int code;
    char character = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};
Key Char(char c) { return Key{0, c}; }
Key Code(int code, Qt::KeyboardModifiers mods = Qt::NoModifier) { return Key{code, 0, mods}; }

// The character overload of keyClick also supplies the typed text, which the fields' rules act on.
// The cast is needed for the other branch: a plain int would convert to char and silently pick the
// character overload.
void Press(QWidget* w, const Key& key) {
    if (key.character != 0) {
        QTest::keyClick(w, key.character, key.mods);
    } else {
        QTest::keyClick(w, static_cast<Qt::Key>(key.code), key.mods);
    }
}

class EntryControls : public testing::Test {
protected:
    // gParms is a program-wide byte, so it is saved before the alarm bit is added. With the bit
    // set, a refused key leaves an entry in Alarms() that the tests can count.
    void SetUp() override {
        savedParms_ = gParms;
        gParms |= PARMS_ALARM;
    }
    void TearDown() override { gParms = savedParms_; }
    // Makes the field visible and focused and lets the pending events run. Place the caret or
    // selection after this call, as the tests do, so that nothing done on gaining focus can move
    // it again. The pointer comes back unchanged and the caller keeps ownership.
    template <class Field>
    Field* Shown(Field* field) {
        field->show();
        field->setFocus();
        QApplication::processEvents();
        return field;
    }
    // The table tests construct a further instance for each case and read their alarms from that
    // one, so every case counts from zero.
    ScriptedPmServices services_;
    uint8_t savedParms_ = 0;
};

struct IntegerCase {
    const char* name;
    const char* text;
    int caret;
    // Counts the sign as well as the digits: with 2, "-9" fits but "-10" does not.
    int limit;
    std::vector<Key> keys;
    const char* expected;
    // Alarms expected from the whole key sequence, not from each key.
    int alarms;
};

TEST_F(EntryControls, IntegerFieldKeyTable) {
    // The wrap is not a clamp to 1..99: 99 up gives 1 and 1 down gives 99, yet 0 down gives -1 and
    // 150 up gives 151. A step whose result is too long, such as -9 down with a limit of 2, leaves
    // the text alone and raises no alarm, unlike a refused character.
    const std::vector<IntegerCase> cases = {
        {"99 up wraps to 1", "99", 0, 2, {Code(Qt::Key_Right)}, "1", 0},
        {"1 down wraps to 99", "1", 0, 2, {Code(Qt::Key_Left)}, "99", 0},
        {"0 down", "0", 0, 2, {Code(Qt::Key_Left)}, "-1", 0},
        {"150 up steps the whole value", "150", 0, 3, {Code(Qt::Key_Right)}, "151", 0},
        {"-15 down", "-15", 0, 3, {Code(Qt::Key_Left)}, "-16", 0},
        {"a step that does not fit stays", "-9", 0, 2, {Code(Qt::Key_Left)}, "-9", 0},
        {"two steps up", "7", 0, 2, {Code(Qt::Key_Right), Code(Qt::Key_Right)}, "9", 0},
        {"empty steps up from 0", "", 0, 2, {Code(Qt::Key_Right)}, "1", 0},
        {"digit typed", "1", 1, 2, {Char('5')}, "15", 0},
        {"sign at the first position", "5", 0, 3, {Char('-')}, "-5", 0},
        {"sign after a digit refused", "5", 1, 3, {Char('-')}, "5", 1},
        {"second sign refused", "-5", 0, 3, {Char('+')}, "-5", 1},
        {"letter refused", "12", 2, 3, {Char('a')}, "12", 1},
        {"space does nothing", "12", 1, 3, {Code(Qt::Key_Space)}, "12", 0},
        {"backspace edits", "12", 2, 3, {Code(Qt::Key_Backspace)}, "1", 0},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPmServices alarms;
        IntegerField field;
        field.setMaxLength(c.limit);
        field.setText(QString::fromLatin1(c.text));
        Shown(&field);
        // The caret decides what a typed character means: '5' at caret 1 of "1" gives "15", and
        // '-' is accepted at 0 but refused at 1.
        field.setCursorPosition(c.caret);
        for (const Key& key : c.keys) {
            Press(&field, key);
        }
        EXPECT_EQ(field.text().toStdString(), c.expected);
        EXPECT_EQ(static_cast<int>(alarms.Alarms().size()), c.alarms);
        // A step that changed the text leaves its first character selected, which for "-16" is the
        // sign. Cases where the text stays the same are left out. Character keys have code 0 and
        // never match, and front() requires every case to hold at least one key.
        if (c.keys.front().code == Qt::Key_Right || c.keys.front().code == Qt::Key_Left) {
            if (std::string(c.expected) != c.text) {
                EXPECT_EQ(field.selectionStart(), 0);
                EXPECT_EQ(field.selectedText().size(), 1);
            }
        }
    }
}

TEST_F(EntryControls, IntegerFieldRefusalIsSilentWithoutTheAlarmSetting) {
    // The complement is computed as an int, so the cast brings it back to the byte's type. Only
    // the alarm bit is cleared, and TearDown puts the saved value back.
    gParms &= static_cast<uint8_t>(~PARMS_ALARM);
    IntegerField field;
    field.setText(QStringLiteral("12"));
    Shown(&field);
    Press(&field, Char('x'));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    EXPECT_TRUE(services_.Alarms().empty());
}

TEST_F(EntryControls, IntegerFieldFocusSelectsNothing) {
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new IntegerField(&window);
    field->setText(QStringLiteral("42"));
    window.show();
    other->setFocus();
    QApplication::processEvents();
    // The focus has to arrive by a real Tab: a QLineEdit selects its whole text on Tab focus but
    // not after a plain setFocus(), so setting the focus by code would not exercise the rule.
    QTest::keyClick(other, Qt::Key_Tab);
    QApplication::processEvents();
    // Without the focus the two checks below would pass without proving anything.
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->cursorPosition(), 0);
}

TEST_F(EntryControls, IntegerFieldPasteObeysTheRules) {
    IntegerField field;
    // Five characters leave room for "123a" and "12-4", so the refusals below come from the
    // character rules and not from the length.
    field.setMaxLength(5);
    field.setText(QStringLiteral("12"));
    Shown(&field);
    QApplication::clipboard()->setText(QStringLiteral("3a"));
    field.setCursorPosition(2);
    field.paste();
    // One bad character refuses the whole paste; the valid 3 is not kept, or the text would be
    // "123".
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("-4"));
    field.setCursorPosition(2);
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("12"));   // a sign only first
    field.setText(QString());
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("-4"));
}

TEST_F(EntryControls, InputMethodTextObeysTheRules) {
    IntegerField number;
    number.setText(QStringLiteral("12"));
    ValDate date;
    date.setText(QStringLiteral("12/31/1996"));
    // Committed input-method text arrives in an event of its own and not as a key press, so a
    // check made only in the key handler would miss it.
    for (QLineEdit* field : std::initializer_list<QLineEdit*>{&number, &date}) {
        Shown(field);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("x"));
        QApplication::sendEvent(field, &commit);
    }
    EXPECT_EQ(number.text(), QStringLiteral("12"));
    EXPECT_EQ(date.text(), QStringLiteral("12/31/1996"));
}

struct DateCase {
    const char* name;
    const char* text;
    // An index into MM/DD/YYYY: the digits stand at 0, 1, 3, 4 and 6 to 9, the separators at 2 and
    // 5.
    int position;
    std::vector<Key> keys;
    const char* expected;
    int selected;   // the position selected afterwards
};

TEST_F(EntryControls, ValDateKeyTable) {
    std::vector<Key> eightDigits;
    for (char c : std::string("12311996")) {
        eightDigits.push_back(Char(c));
    }
    // Typing overwrites the selected digit and moves to the next one, past a separator and from 9
    // round to 0, so eight digits end at 0. Half-typed dates such as 07/00/0000 are accepted.
    // Backspace and Left only move and erase nothing. "+" and "-" change the date but keep the
    // position, and do nothing when the text is not a real date.
    const std::vector<DateCase> cases = {
        {"eight digits fill the date over its separators", "00/00/0000", 0, eightDigits, "12/31/1996", 0},
        {"a digit moves on to the day", "00/00/0000", 1, {Char('7')}, "07/00/0000", 3},
        {"backspace from the first month digit to the last year digit", "12/31/1996", 0,
         {Code(Qt::Key_Backspace)}, "12/31/1996", 9},
        {"backspace from the first day digit", "12/31/1996", 3, {Code(Qt::Key_Backspace)}, "12/31/1996", 1},
        {"backspace from the first year digit", "12/31/1996", 6, {Code(Qt::Key_Backspace)}, "12/31/1996", 4},
        {"backspace inside the year", "12/31/1996", 8, {Code(Qt::Key_Backspace)}, "12/31/1996", 7},
        {"left moves back as backspace", "12/31/1996", 4, {Code(Qt::Key_Left)}, "12/31/1996", 3},
        {"plus across the year end", "12/31/1996", 3, {Char('+')}, "01/01/1997", 3},
        {"minus across the month end of a leap year", "03/01/1996", 0, {Char('-')}, "02/29/1996", 0},
        {"minus across the year start", "01/01/1997", 0, {Char('-')}, "12/31/1996", 0},
        {"plus on a date that is none", "13/45/1996", 0, {Char('+')}, "13/45/1996", 0},
        {"space, delete and a letter change nothing", "12/31/1996", 3,
         {Code(Qt::Key_Space), Code(Qt::Key_Delete), Char('x')}, "12/31/1996", 3},
        {"paste, cut and undo change nothing", "12/31/1996", 0,
         {Code(Qt::Key_V, Qt::ControlModifier), Code(Qt::Key_X, Qt::ControlModifier),
          Code(Qt::Key_Insert, Qt::ShiftModifier), Code(Qt::Key_Z, Qt::ControlModifier)},
         "12/31/1996", 0},
    };
    // Shaped like a full date, so a paste that got through would show in the text.
    QApplication::clipboard()->setText(QStringLiteral("99/99/9999"));
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPmServices alarms;
        ValDate field;
        field.setText(QString::fromLatin1(c.text));
        Shown(&field);
        field.SelectPosition(c.position);
        for (const Key& key : c.keys) {
            Press(&field, key);
        }
        EXPECT_EQ(field.text().toStdString(), c.expected);
        EXPECT_EQ(field.selectionStart(), c.selected);
        EXPECT_EQ(field.selectedText().size(), 1);
        // Holds for the letter too, although the alarm setting is on: this field ignores such keys
        // silently, where the integer field sounds the alarm.
        EXPECT_TRUE(alarms.Alarms().empty());
    }
}

TEST_F(EntryControls, ValDateClickSelectsTheFirstPositionAndDragSelectsNothing) {
    ValDate field;
    field.resize(200, 30);
    field.setText(QStringLiteral("12/31/1996"));
    Shown(&field);
    // Starts away from the first digit, so that the click has to move the selection.
    field.SelectPosition(7);
    QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier, QPoint(150, 15));
    EXPECT_EQ(field.selectionStart(), 0);
    EXPECT_EQ(field.selectedText(), QStringLiteral("1"));
    // In a plain line edit this drag would select a run of text and the double click below a whole
    // word.
    QTest::mousePress(&field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 15));
    QTest::mouseMove(&field, QPoint(190, 15));
    QTest::mouseRelease(&field, Qt::LeftButton, Qt::NoModifier, QPoint(190, 15));
    EXPECT_EQ(field.selectedText(), QStringLiteral("1"));
    QTest::mouseDClick(&field, Qt::LeftButton, Qt::NoModifier, QPoint(120, 15));
    EXPECT_EQ(field.selectedText(), QStringLiteral("1"));
    // The context menu and drag and drop are further ways to bring text in, so both must be off.
    EXPECT_EQ(field.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(field.acceptDrops());
}

TEST_F(EntryControls, ValDateCaretOffTheDigitsGoesBackToTheFirstDigit) {
    ValDate field;
    field.setText(QStringLiteral("12/31/1996"));
    Shown(&field);
    // The caret at the end (as after the dialog set the text) wraps without an alarm and the
    // key does nothing else.
    field.setCursorPosition(10);
    // Position 10 is one past the last digit, which stands at 9.
    Press(&field, Char('5'));
    EXPECT_EQ(field.text(), QStringLiteral("12/31/1996"));
    EXPECT_EQ(field.selectionStart(), 0);
    EXPECT_TRUE(services_.Alarms().empty());
    // Inside the text it sounds the alarm.
    field.setCursorPosition(4);
    // Position 4 is a digit, but setCursorPosition drops the selection, and the field takes input
    // only while a digit is selected. The key is used up by the return to the first digit, so the
    // 5 is not entered.
    Press(&field, Char('5'));
    EXPECT_EQ(field.text(), QStringLiteral("12/31/1996"));
    EXPECT_EQ(field.selectionStart(), 0);
    EXPECT_EQ(services_.Alarms().size(), 1u);
    // A selection that starts on a separator moves to the digit after it.
    field.setSelection(2, 1);
    // The separator at 2 leads to the digit at 3. This key too only repositions; the next one
    // would type.
    Press(&field, Char('5'));
    EXPECT_EQ(field.selectionStart(), 3);
    EXPECT_EQ(field.text(), QStringLiteral("12/31/1996"));
}

TEST(CustomControls, RegisteredByClassName) {
    EXPECT_EQ(RegisterCustomControls(), 0);
    EXPECT_TRUE(IsCustomControlRegistered(kIntegerFieldClass));
    EXPECT_TRUE(IsCustomControlRegistered(kValDateClass));
    EXPECT_FALSE(IsCustomControlRegistered("SPINBUTTON"));
    QWidget parent;
    // dynamic_cast gives null both for a null result and for an object of another class, so one
    // check covers both.
    EXPECT_NE(dynamic_cast<IntegerField*>(CreateCustomControl(kIntegerFieldClass, &parent)), nullptr);
    EXPECT_NE(dynamic_cast<ValDate*>(CreateCustomControl(kValDateClass, &parent)), nullptr);
    EXPECT_EQ(CreateCustomControl("SPINBUTTON", &parent), nullptr);
}

}  // namespace
