// The two private entry-field classes of the dialogs: INTEGER_FIELD, a field for a signed whole
// number that Right and Left step, and VALDATE, a date field in the form MM/DD/YYYY that is
// edited one digit at a time. Both are line edits whose keys, mouse, paste and drop obey the
// field's rules; what they refuse sounds the error alarm only where the rules say so (and only
// while the Alarm setting is on).
#pragma once
#include <QLineEdit>

// Class names, as dialogs ask for the controls by name.
inline constexpr const char* kIntegerFieldClass = "INTEGER_FIELD";
inline constexpr const char* kValDateClass = "VALDATE";

// The date field's layout: month digits at 0 and 1, separators at 2 and 5, day digits at 3 and
// 4, year digits at 6 to 9; 10 is the end of the text.
inline constexpr int kValDateLength = 10;

// INTEGER_FIELD: digits go in as usual; a sign only at the first position and only while the
// text holds none; Space does nothing; every other character is refused with the alarm. Right
// steps the whole value up (99 becomes 1), Left down (1 becomes 99); a step whose result would
// not fit the field's text limit leaves the value as it is. After a step the first character
// is selected. Getting the focus leaves the caret at the start with nothing selected.
class IntegerField : public QLineEdit {
public:
    explicit IntegerField(QWidget* parent = nullptr);

    // The whole value of the text: an optional sign and the digits after it (0 when there are
    // none). Returns false when the text holds a number that does not fit 32 bits.
    bool ReadValue(int32_t* value) const;

    // Steps the value up (+1) or down (-1) with the wrap at 99 and 1. Returns false when the
    // step was refused and the text left as it was.
    bool Step(int direction);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The key handling of the class; true when the key was dealt with here.
    bool IntegerFieldWndProc(QKeyEvent* event);
};

// VALDATE: the selection always stands on one digit. The date reads MM/DD/YYYY, or DD.MM.YYYY
// when its dialog shows dates day first (the INTL option). A digit overwrites it and the selection
// moves to the next digit, over the separators, from the last year digit back to the first
// month digit; Backspace and Left move one digit back (from the first month digit to the last
// year digit); "+" and "-" move the date one day later or earlier; Space, Delete and every
// other character change nothing and sound nothing. A click anywhere selects the first month
// digit; dragging, paste, drop, an input method and the context menu cannot change the text. The field does not
// check the date; its dialog does.
class ValDate : public QLineEdit {
public:
    explicit ValDate(QWidget* parent = nullptr);

    // Selects the one character at position (0 to 9).
    void SelectPosition(int position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The key handling of the class; true when the key was dealt with here.
    bool ValDateWndProc(QKeyEvent* event);
    // Puts a selection that is not on one digit back on one (the wrap from the end, the
    // separators skipped); true when it had to. alarm: a caret inside the text sounds it.
    bool KeepSelectionOnDigit(bool alarm);
    void OverwriteDigit(int position, QChar digit);
    void ShiftByDays(int16_t days);
};

// Registers INTEGER_FIELD and VALDATE: 0 when both can be made, kNoCustomControls otherwise
// (no application, so no widget can exist). Called once by the start before any window is
// created.
inline constexpr int kNoCustomControls = -1;
[[nodiscard]] int RegisterCustomControls();

// Whether RegisterCustomControls has registered the class of that name.
bool IsCustomControlRegistered(const char* className);

// A new control of a registered class (kIntegerFieldClass or kValDateClass), or nullptr for a
// class that is not registered.
QLineEdit* CreateCustomControl(const char* className, QWidget* parent);
