// Key, mouse and paste rules of INTEGER_FIELD and VALDATE over Qt's line edit, and their
// registration by class name.
#include "ui/controls/entry_controls.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpressionValidator>

#include <cstring>
#include <limits>
#include <string>

#include "engine/calendar/date_text.h"
#include "engine/state/settings.h"
#include "platform/pm/alarm.h"

namespace {

void ErrorAlarm() {
    if ((gParms & PARMS_ALARM) != 0) {
        SoundAlarm(AlarmKind::Error);
    }
}

// A key that gives a character of its own: printable text without Ctrl, Alt or Meta.
bool IsCharacterKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return mods == Qt::NoModifier && event->text().size() == 1 && event->text()[0].isPrint();
}

bool IsSign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }

// Keys that would put text into the field or take it out by the clipboard or the undo list.
bool IsClipboardOrUndoKey(const QKeyEvent* event) {
    return event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
           event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
           event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfLine) ||
           event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord);
}

bool IsDatePosition(int position) {
    return position >= 0 && position < kValDateLength && position != 2 && position != 5;
}

}  // namespace

// ---- INTEGER_FIELD -------------------------------------------------------------------------

IntegerField::IntegerField(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QString::fromLatin1(kIntegerFieldClass));
    // Paste, drop and the context menu go through the same rule as typing: a sign only first.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*")), this));
}

bool IntegerField::ReadValue(int32_t* value) const {
    const QString content = text();
    qsizetype at = 0;
    bool negative = false;
    if (at < content.size() && IsSign(content[at])) {
        negative = content[at] == QLatin1Char('-');
        ++at;
    }
    int64_t number = 0;
    for (; at < content.size() && content[at].isDigit(); ++at) {
        number = number * 10 + content[at].digitValue();
        if (number > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return false;
        }
    }
    number = negative ? -number : number;
    if (number > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    *value = static_cast<int32_t>(number);
    return true;
}

bool IntegerField::Step(int direction) {
    int32_t value = 0;
    if (!ReadValue(&value)) {
        return false;
    }
    int64_t next = 0;
    if (direction > 0) {
        next = value == 99 ? 1 : int64_t{value} + 1;
    } else {
        next = value == 1 ? 99 : int64_t{value} - 1;
    }
    if (next > std::numeric_limits<int32_t>::max() || next < std::numeric_limits<int32_t>::min()) {
        return false;
    }
    const QString shown = QString::number(next);
    if (shown.size() > maxLength()) {
        return false;
    }
    setText(shown);
    setSelection(0, 1);
    return true;
}

bool IntegerField::IntegerFieldWndProc(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        return true;
    }
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            Step(event->key() == Qt::Key_Right ? +1 : -1);
            return true;
        }
        return false;
    }
    if (!IsCharacterKey(event)) {
        return false;   // the editing keys and the clipboard keys work as in every field
    }
    const QChar c = event->text()[0];
    if (c.isDigit()) {
        return false;
    }
    if (IsSign(c)) {
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const QString head = text().left(10);
        if (start == 0 && !head.contains(QLatin1Char('+')) && !head.contains(QLatin1Char('-'))) {
            return false;
        }
    }
    ErrorAlarm();
    return true;
}

void IntegerField::keyPressEvent(QKeyEvent* event) {
    if (IntegerFieldWndProc(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void IntegerField::keyReleaseEvent(QKeyEvent* event) {
    // The step happens on the press (each repeat of a held key steps again).
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void IntegerField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The field never selects its whole text when it gets the focus.
    deselect();
    setCursorPosition(0);
}

// ---- VALDATE -------------------------------------------------------------------------------

ValDate::ValDate(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QString::fromLatin1(kValDateClass));
    setMaxLength(kValDateLength);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void ValDate::SelectPosition(int position) { setSelection(position, 1); }

bool ValDate::KeepSelectionOnDigit(bool alarm) {
    if (!hasSelectedText()) {
        const bool atEnd = cursorPosition() >= kValDateLength;
        SelectPosition(0);
        if (!atEnd && alarm) {
            ErrorAlarm();
        }
        return true;
    }
    const int start = selectionStart();
    if (start == 2 || start == 5) {
        SelectPosition(start + 1);
        return true;
    }
    if (selectedText().size() != 1) {
        SelectPosition(IsDatePosition(start) ? start : 0);   // one digit at a time
        return true;
    }
    return false;
}

void ValDate::OverwriteDigit(int position, QChar digit) {
    setSelection(position, 1);
    insert(QString(digit));
    int next = position + 1;
    if (next == 2 || next == 5) {
        ++next;
    }
    SelectPosition(next >= kValDateLength ? 0 : next);
}

void ValDate::ShiftByDays(int16_t days) {
    const int position = selectionStart();
    char date[kValDateLength + 1] = {};
    const std::string current = text().left(kValDateLength).toStdString();
    std::memcpy(date, current.data(), current.size() < kValDateLength ? current.size() : kValDateLength);
    // A date shown day first (the INTL option) is shifted in the stored form and shown back so.
    const bool dayFirst = ConvertInternationalDate(date) == 1;
    if (ShiftDate(date, sizeof date, days) < 0) {
        return;   // not a date: the dialog says so when it reads the field
    }
    if (dayFirst && ConvertDateFormat(date, DATE_STYLE_USA, DATE_STYLE_EUR) != 1) return;
    setText(QString::fromLatin1(date));
    SelectPosition(position);
}

bool ValDate::ValDateWndProc(QKeyEvent* event) {
    // A selection that stands off the digits is put back first; that key does nothing else.
    if (KeepSelectionOnDigit(true)) {
        return true;
    }
    const int position = selectionStart();
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return true;
        }
        SelectPosition(position == 0 ? 9 : position == 3 ? 1 : position == 6 ? 4 : position - 1);
        return true;
    default:
        break;
    }
    if (IsClipboardOrUndoKey(event)) {
        return true;   // the layout of the date never changes but digit by digit
    }
    if (!IsCharacterKey(event)) {
        return false;   // Tab, Enter, Esc, the function keys and the other cursor keys
    }
    const QChar c = event->text()[0];
    if (c.isDigit()) {
        OverwriteDigit(position, c);
    } else if (c == QLatin1Char('+')) {
        ShiftByDays(1);
    } else if (c == QLatin1Char('-')) {
        ShiftByDays(-1);
    }
    return true;   // every other character: nothing, and no alarm
}

void ValDate::keyPressEvent(QKeyEvent* event) {
    if (ValDateWndProc(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // Another cursor key may have moved the caret off the digits: the alarm says so.
    if (hasFocus()) {
        KeepSelectionOnDigit(true);
    }
}

void ValDate::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Left || event->key() == Qt::Key_Space ||
        event->key() == Qt::Key_Delete) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void ValDate::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    SelectPosition(0);
}

void ValDate::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    SelectPosition(0);
    event->accept();
}

void ValDate::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ValDate::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ValDate::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void ValDate::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

bool ValDate::event(QEvent* event) {
    // The clipboard and undo keys that the line edit would claim as shortcuts stay with the
    // key handling above, which refuses them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsClipboardOrUndoKey(key)) {
            event->accept();
            return true;
        }
    }
    // F1 in the date field gives no help.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

// ---- Registration --------------------------------------------------------------------------

namespace {

bool gIntegerFieldRegistered = false;
bool gValDateRegistered = false;

}  // namespace

int RegisterCustomControls() {
    // Widgets need the application; without it neither class can be made.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return kNoCustomControls;
    }
    gIntegerFieldRegistered = true;
    gValDateRegistered = true;
    return 0;
}

bool IsCustomControlRegistered(const char* className) {
    if (className == nullptr) {
        return false;
    }
    if (std::strcmp(className, kIntegerFieldClass) == 0) {
        return gIntegerFieldRegistered;
    }
    if (std::strcmp(className, kValDateClass) == 0) {
        return gValDateRegistered;
    }
    return false;
}

QLineEdit* CreateCustomControl(const char* className, QWidget* parent) {
    if (!IsCustomControlRegistered(className)) {
        return nullptr;
    }
    if (std::strcmp(className, kIntegerFieldClass) == 0) {
        return new IntegerField(parent);
    }
    return new ValDate(parent);
}
