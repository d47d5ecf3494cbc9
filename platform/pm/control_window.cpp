// Controls by id over Qt widgets: the registry, the typed helpers, and the signals of each
// kind of control turned into (id, notification code).
#include "platform/pm/control_window.h"

#include <QAction>
#include <QMenu>

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QWidget>

#include "platform/pm/help.h"

// Lets a window address its child controls and menu items by number. RegisterControl stores a
// widget under its id and connects its signals, which come back through ControlNotified as an id
// and a code, while menu actions and dialog keys come back through Command. The helpers look the
// id up and cast the widget to the kinds they support; those that change something answer an
// unknown id with kNoSuchControl. Text is UTF-8 outside and QString inside. The connections and
// the event filter hold a pointer to the window, so the destructor ends both before the object
// goes.
QString Utf8ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns the '~' mnemonic mark into Qt's '&' and doubles a literal '&', which Qt would otherwise
// take for a mark: "~Save & Exit" becomes "&Save && Exit".
QString QtMnemonicText(std::string_view text) {
    QString result;
    for (const QChar c : Utf8ToQString(text)) {
        if (c == QLatin1Char('~')) {
            result += QLatin1Char('&');
        } else if (c == QLatin1Char('&')) {
            result += QStringLiteral("&&");
        } else {
            result += c;
        }
    }
    return result;
}

// The way back for button texts: "&Save && Exit" gives "~Save & Exit". A pair has to be recognised
// before a single '&', or the literal one would come out as two marks.
std::string MnemonicTextFromQt(const QString& text) {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            result += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            result += QLatin1Char('&');
            // Skips the second half of the pair, so that it is not read as a mark of its own.
            ++i;
        } else {
            result += QLatin1Char('~');
        }
    }
    return result.toStdString();
}

// Reports the focus changes of registered controls, and turns the dialog accelerator keys
// that reach the window (from whichever child had the focus and left them) into a command.
class ControlFocusWatch : public QObject {
public:
    ControlFocusWatch(QObject* parent, ControlWindow* window) : QObject(parent), window_(window) {}
    bool accelerators = false;

protected:
    // Sees the events of the window itself and of each registered control. Returning true consumes
    // a key; focus events are only observed and go on to the control, which still needs them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_->self_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Keys of the numeric pad carry an extra modifier, which must not make them differ
            // from the plain key in the comparisons below.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            // F1 is tested ahead of the accelerators flag, so help works in windows that never
            // called SetDialogAccelerators. Without a help panel the key falls through and is not
            // consumed.
            if (key->key() == Qt::Key_F1 && mods == Qt::NoModifier && window_->helpPanel_ != 0) {
                DisplayHelpPanel(window_->helpPanel_);
                return true;
            }
            if (!accelerators) {
                return false;
            }
            // Escape, F3 and Alt+F4 all end in the same command, so the window cannot tell which
            // of them was pressed. Any further modifier, such as Shift+Escape, leaves the key
            // alone.
            const bool accelerator = (mods == Qt::NoModifier && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F3)) ||
                                     (mods == Qt::AltModifier && key->key() == Qt::Key_F4);
            if (accelerator) {
                window_->Command(kDialogAcceleratorCommand);
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // A widget that is not registered under an id gives -1 here, and its focus changes go
            // unreported.
            const int id = window_->IdOfControl(qobject_cast<QWidget*>(watched));
            if (id >= 0) {
                window_->ControlNotified(id, event->type() == QEvent::FocusIn ? EN_SETFOCUS : EN_KILLFOCUS);
            }
        }
        return false;
    }

private:
    ControlWindow* window_;
};

namespace {

// A push button that can be checked counts as a state button, not as a command: it reports
// BN_CLICKED like a check box or a radio button.
bool IsCommandButton(const QAbstractButton* button) {
    return qobject_cast<const QPushButton*>(button) != nullptr && !button->isCheckable();
}

}  // namespace

// The watch is a child of the widget but is also deleted by the destructor below, as it must not
// outlive this object. It is installed on the window here and on each control as that is
// registered.
ControlWindow::ControlWindow(QWidget* self)
    : MessageReceiver(self), self_(self), focusWatch_(new ControlFocusWatch(self, this)) {
    self->installEventFilter(focusWatch_.data());
}

ControlWindow::~ControlWindow() {
    // The widget's children go after this part of the object: nothing may reach it then.
    for (const QMetaObject::Connection& connection : connections_) {
        QObject::disconnect(connection);
    }
    // Left to its parent widget, the watch would still filter events during the widget's own
    // destruction and use a window_ that is already gone.
    delete focusWatch_.data();
}

// Stores the control and connects the signals of its kind. A kind without a branch, such as a
// label, is still registered and reports focus changes only. Properties that choose the
// connections, checkable for a push button and editable for a combo box, are read once, so they
// must be set before this call.
int ControlWindow::RegisterControl(int id, QWidget* control) {
    if (control == nullptr) {
        return kNoSuchControl;
    }
    controls_[id] = control;
    // The id is looked up when the signal arrives and not captured. A control whose id has since
    // been given to another widget finds no entry and stays silent, instead of reporting under an
    // id that is no longer its own.
    auto notify = [this, control](int code) {
        const int current = IdOfControl(control);
        if (current >= 0) {
            ControlNotified(current, code);
        }
    };
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const int code = IsCommandButton(button) ? CMD_COMMAND : BN_CLICKED;
        // The control is the context object, so Qt drops the connection when the control dies; the
        // stored handle lets the destructor drop it when this object goes first.
        connections_.push_back(QObject::connect(button, &QAbstractButton::clicked, control,
                                                [notify, code] { notify(code); }));
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        connections_.push_back(QObject::connect(line, &QLineEdit::textChanged, control,
                                                [notify] { notify(EN_CHANGE); }));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        connections_.push_back(QObject::connect(plain, &QPlainTextEdit::textChanged, control,
                                                [notify] { notify(EN_CHANGE); }));
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        connections_.push_back(QObject::connect(rich, &QTextEdit::textChanged, control,
                                                [notify] { notify(EN_CHANGE); }));
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        // This signal also follows a change made by code, so ListSelect leads to LN_SELECT just as
        // a choice by the user does. The methods that fill or empty a list block signals for this
        // reason.
        connections_.push_back(QObject::connect(list, &QListWidget::currentRowChanged, control,
                                                [notify] { notify(LN_SELECT); }));
        connections_.push_back(QObject::connect(list, &QListWidget::itemActivated, control,
                                                [notify] { notify(LN_ENTER); }));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connections_.push_back(QObject::connect(combo, &QComboBox::currentIndexChanged, control,
                                                [notify] { notify(LN_SELECT); }));
        // An editable combo box reports both kinds of change: LN_SELECT for another line,
        // EN_CHANGE for its edit text.
        if (combo->isEditable()) {
            connections_.push_back(QObject::connect(combo, &QComboBox::editTextChanged, control,
                                                    [notify] { notify(EN_CHANGE); }));
        }
    }
    control->installEventFilter(focusWatch_.data());
    return 0;
}

QWidget* ControlWindow::ControlById(int id) const {
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second.data();
}

// Searches all entries by pointer, as the map is keyed by id only. The null test comes first
// because an entry whose widget pointer is null would otherwise match a null argument.
int ControlWindow::IdOfControl(const QWidget* control) const {
    if (control == nullptr) {
        return -1;
    }
    for (const auto& [id, registered] : controls_) {
        if (registered.data() == control) {
            return id;
        }
    }
    return -1;
}

// Only button texts have their mnemonics translated; a '~' in a label or an entry field is kept as
// it is. Edit controls announce a changed text, so setting one from code can bring EN_CHANGE back
// to the window before this returns.
int ControlWindow::SetControlText(int id, std::string_view text) {
    QWidget* control = ControlById(id);
    if (control == nullptr) {
        return kNoSuchControl;
    }
    const QString value = Utf8ToQString(text);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(QtMnemonicText(text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(value);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        // Set as plain text, so that markup in the string is shown and not interpreted.
        rich->setPlainText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEditable()) {
        combo->setEditText(value);
    } else {
        return kWrongControlKind;
    }
    return 0;
}

// Gives an empty string for an unknown id or an unsupported kind too, so an empty result does not
// prove an empty control. It reads more kinds than SetControlText writes: a combo box that is not
// editable gives its current line, and a list its current item.
std::string ControlWindow::ControlText(int id) const {
    QWidget* control = ControlById(id);
    QString value;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        value = label->text();
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        value = line->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return MnemonicTextFromQt(button->text());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        value = plain->toPlainText();
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        value = rich->toPlainText();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        value = combo->currentText();
    } else if (auto* list = qobject_cast<QListWidget*>(control); list != nullptr && list->currentItem()) {
        value = list->currentItem()->text();
    }
    return value.toStdString();
}

// The limit counts UTF-16 units, not the bytes of the UTF-8 text, and Qt cuts a longer text
// already in the field down to it.
int ControlWindow::SetTextLimit(int id, int characters) {
    auto* line = ControlAs<QLineEdit>(id);
    if (line == nullptr) {
        return ControlById(id) == nullptr ? kNoSuchControl : kWrongControlKind;
    }
    line->setMaxLength(characters);
    return 0;
}

// Sets the state without a notification, since only the clicked signal is connected and setChecked
// does not emit it. ClickControl is the way to get both.
int ControlWindow::SetChecked(int id, bool checked) {
    auto* button = ControlAs<QAbstractButton>(id);
    if (button == nullptr || !button->isCheckable()) {
        return ControlById(id) == nullptr ? kNoSuchControl : kWrongControlKind;
    }
    button->setChecked(checked);
    return 0;
}

bool ControlWindow::IsChecked(int id) const {
    auto* button = ControlAs<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

// Shared by the setters that work on any widget: it runs the action on the control, or answers
// kNoSuchControl without running it. The result 0 says that the action ran, not that it had an
// effect.
template <class Action>
int ControlWindow::WithControl(int id, Action action) {
    QWidget* control = ControlById(id);
    if (control == nullptr) {
        return kNoSuchControl;
    }
    action(control);
    return 0;
}

int ControlWindow::EnableControl(int id, bool enabled) {
    return WithControl(id, [&](QWidget* control) { control->setEnabled(enabled); });
}

bool ControlWindow::IsControlEnabled(int id) const {
    QWidget* control = ControlById(id);
    return control != nullptr && control->isEnabled();
}

int ControlWindow::ShowControl(int id, bool shown) {
    return WithControl(id, [&](QWidget* control) { control->setVisible(shown); });
}

int ControlWindow::FocusControl(int id) {
    // With this reason an entry field does not select its whole text, as it would when reached
    // with Tab. The focus change itself is reported through the event filter.
    return WithControl(id, [&](QWidget* control) { control->setFocus(Qt::OtherFocusReason); });
}

namespace {

// Where a list item keeps its handle. Combo boxes keep theirs in Qt's default user role, so code
// that reads a handle has to go by the kind of control.
constexpr int kHandleRole = Qt::UserRole + 1;

// Count or error in one number: callers take any negative result as a code to pass on, which is
// why the error codes must stay below zero. A null control also ends in kWrongControlKind, so
// callers test for it first.
int Count(QWidget* control) {
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        return list->count();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->count();
    }
    return kWrongControlKind;
}

}  // namespace

// Inserts a line with its handle and returns the position it got, which may differ from the one
// asked for. An index below 0 or beyond the end appends: with 3 lines, -1 and 7 both give 3, while
// 3 itself is the normal position after the last line.
int ControlWindow::ListInsert(int id, std::string_view text, uintptr_t handle, int index) {
    QWidget* control = ControlById(id);
    if (control == nullptr) {
        return kNoSuchControl;
    }
    const int count = Count(control);
    if (count < 0) {
        return count;
    }
    const int at = index < 0 || index > count ? count : index;
    const QVariant value = QVariant::fromValue<quintptr>(handle);
    const QSignalBlocker quiet(control);   // filling a list selects nothing and tells nothing
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        auto* item = new QListWidgetItem(Utf8ToQString(text));
        item->setData(kHandleRole, value);
        list->insertItem(at, item);
    } else {
        auto* combo = qobject_cast<QComboBox*>(control);
        // Has to be read before the insertion, which may change it. An existing selection is left
        // to Qt, which moves the index along with the selected line.
        const bool noneSelected = combo->currentIndex() < 0;
        combo->insertItem(at, Utf8ToQString(text), value);
        if (noneSelected) {
            combo->setCurrentIndex(-1);   // a combo box selects its first line on its own
        }
    }
    return at;
}

// Binary search for the position, so the lines must already be in this order, as they are when all
// were inserted through this method. The comparison goes by character code: it is case-sensitive
// and knows no language rules, so "Z" comes before "a".
int ControlWindow::ListInsertSorted(int id, std::string_view text, uintptr_t handle) {
    const int count = ListCount(id);
    if (count < 0) {
        return count;
    }
    const QString value = Utf8ToQString(text);
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        // Equal texts go on to the right, so a duplicate lands behind the earlier ones. Inserting
        // C into A, C, C: middle 1 gives low 2, middle 2 gives low 3, and the line goes in at 3.
        if (Utf8ToQString(ListItemText(id, middle)).compare(value) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return ListInsert(id, text, handle, low);
}

int ControlWindow::ListDelete(int id, int index) {
    QWidget* control = ControlById(id);
    const int count = control == nullptr ? kNoSuchControl : Count(control);
    if (count < 0) {
        return count;
    }
    if (index < 0 || index >= count) {
        return kNoSuchItem;
    }
    const QSignalBlocker quiet(control);   // a deleted line is no selection by the user
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        // takeItem only detaches the item and hands its ownership over, so it has to be deleted
        // here.
        delete list->takeItem(index);
    } else {
        qobject_cast<QComboBox*>(control)->removeItem(index);
    }
    return 0;
}

int ControlWindow::ListClear(int id) {
    QWidget* control = ControlById(id);
    if (control == nullptr) {
        return kNoSuchControl;
    }
    // Emptying a list changes its current line, which would reach the window as LN_SELECT. A
    // window that shows details of the selected line has to reset them itself.
    const QSignalBlocker quiet(control);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        list->clear();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->clear();
    } else {
        return kWrongControlKind;
    }
    return 0;
}

int ControlWindow::ListCount(int id) const {
    QWidget* control = ControlById(id);
    return control == nullptr ? kNoSuchControl : Count(control);
}

// An index out of range gives an empty string, the same as a line without text; ListCount tells
// the two apart.
std::string ControlWindow::ListItemText(int id, int index) const {
    QWidget* control = ControlById(id);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        QListWidgetItem* item = list->item(index);
        return item != nullptr ? item->text().toStdString() : std::string();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && index >= 0 && index < combo->count()) {
        return combo->itemText(index).toStdString();
    }
    return {};
}

// 0 stands for a missing control, a missing line and a line stored with handle 0 alike, so 0 is of
// no use as a real handle where the difference matters.
uintptr_t ControlWindow::ListItemHandle(int id, int index) const {
    QWidget* control = ControlById(id);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        QListWidgetItem* item = list->item(index);
        return item != nullptr ? static_cast<uintptr_t>(item->data(kHandleRole).value<quintptr>()) : 0;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && index >= 0 && index < combo->count()) {
        return static_cast<uintptr_t>(combo->itemData(index).value<quintptr>());
    }
    return 0;
}

int ControlWindow::ListSetItemHandle(int id, int index, uintptr_t handle) {
    QWidget* control = ControlById(id);
    const int count = control == nullptr ? kNoSuchControl : Count(control);
    if (count < 0) {
        return count;
    }
    // The range test protects the code below, where list->item() would give null for a bad index
    // and is used without another test.
    if (index < 0 || index >= count) {
        return kNoSuchItem;
    }
    const QVariant value = QVariant::fromValue<quintptr>(handle);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        list->item(index)->setData(kHandleRole, value);
    } else {
        qobject_cast<QComboBox*>(control)->setItemData(index, value);
    }
    return 0;
}

// -1 means no selection, but also an unknown id or a control that is no list.
int ControlWindow::ListSelectedIndex(int id) const {
    QWidget* control = ControlById(id);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        return list->currentRow();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentIndex();
    }
    return -1;
}

int ControlWindow::ListSelect(int id, int index) {
    QWidget* control = ControlById(id);
    const int count = control == nullptr ? kNoSuchControl : Count(control);
    if (count < 0) {
        return count;
    }
    // -1 is accepted and clears the selection. With 3 lines the valid values are -1 to 2; an empty
    // list takes only -1.
    if (index < -1 || index >= count) {
        return kNoSuchItem;
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        list->setCurrentRow(index);
    } else {
        qobject_cast<QComboBox*>(control)->setCurrentIndex(index);
    }
    return 0;
}

int ControlWindow::ClickControl(int id) {
    QWidget* control = ControlById(id);
    if (control == nullptr) {
        return kNoSuchControl;
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr) {
        return kWrongControlKind;
    }
    // Acts like a click by the user: a check box toggles, and the clicked signal brings the
    // notification before this returns. A disabled button does nothing, yet the result is still 0.
    button->click();
    return 0;
}

// Only sets a flag in the watch, which has been filtering the window's keys since construction.
// There is no way back to off here.
void ControlWindow::SetDialogAccelerators() {
    auto* watch = static_cast<ControlFocusWatch*>(focusWatch_.data());
    if (watch != nullptr) {
        watch->accelerators = true;
    }
}

QAction* ControlWindow::AddMenuCommand(QMenu* menu, int id, std::string_view text, const QKeySequence& key) {
    auto* action = menu->addAction(QtMnemonicText(text));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The key works while the window has the focus, as the menu's own accelerator.
        action->setShortcutContext(Qt::WindowShortcut);
        self_->addAction(action);
    }
    // Adding an id a second time redirects the lookups to the new action; the earlier one stays in
    // its menu and still sends the same id.
    menuItems_[id] = action;
    // A checked item changes only when the window checks it, as its menu is the window's
    // record of a state: the toggle Qt makes on its own is undone before the command.
    connections_.push_back(QObject::connect(action, &QAction::triggered, self_, [this, id, action] {
        // Setting the state back does not emit triggered, so this handler is not entered again. An
        // unchecked item that is chosen is checked by Qt, unchecked here, and checked for good
        // only if the window calls CheckMenuItem while handling the command.
        if (action->isCheckable()) {
            action->setChecked(!action->isChecked());
        }
        Command(id);
    }));
    return action;
}

QAction* ControlWindow::MenuItem(int id) const {
    auto found = menuItems_.find(id);
    return found == menuItems_.end() ? nullptr : found->second.data();
}

int ControlWindow::CheckMenuItem(int id, bool checked) {
    QAction* item = MenuItem(id);
    if (item == nullptr) {
        return kNoSuchControl;
    }
    // Must come first, as Qt ignores a check on an item that is not checkable. The item stays
    // checkable afterwards, even when it is unchecked. No command results from this call.
    item->setCheckable(true);
    item->setChecked(checked);
    return 0;
}

bool ControlWindow::IsMenuItemChecked(int id) const {
    QAction* item = MenuItem(id);
    return item != nullptr && item->isChecked();
}

int ControlWindow::EnableMenuItem(int id, bool enabled) {
    QAction* item = MenuItem(id);
    if (item == nullptr) {
        return kNoSuchControl;
    }
    item->setEnabled(enabled);
    return 0;
}

bool ControlWindow::IsMenuItemEnabled(int id) const {
    QAction* item = MenuItem(id);
    return item != nullptr && item->isEnabled();
}

int ControlWindow::ChooseMenuItem(int id) {
    QAction* item = MenuItem(id);
    if (item == nullptr) {
        return kNoSuchControl;
    }
    // Runs through the same triggered handler as a choice by the user, so the window's Command is
    // called before this returns.
    item->trigger();
    return 0;
}

// Translates a Qt key into its OS/2 virtual key code, or 0 for a key without one, such as a
// letter. Function keys are computed, since both ranges run without gaps: F1 gives 0x20, F12 gives
// 0x2B and F24 gives 0x37. The table holds the rest and ends at 0x1F, just below them. Return and
// the numeric pad's Enter are separate keys with separate codes.
int VirtualKeyCode(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return 0x20 + (qtKey - Qt::Key_F1);
    }
    static const struct {
        int qt;
        int code;
    } kKeys[] = {
        {Qt::Key_Backspace, 0x05}, {Qt::Key_Tab, 0x06},       {Qt::Key_Backtab, 0x07},    {Qt::Key_Return, 0x08},
        {Qt::Key_Shift, 0x09},     {Qt::Key_Control, 0x0A},   {Qt::Key_Alt, 0x0B},        {Qt::Key_AltGr, 0x0C},
        {Qt::Key_Pause, 0x0D},     {Qt::Key_CapsLock, 0x0E},  {Qt::Key_Escape, 0x0F},     {Qt::Key_Space, 0x10},
        {Qt::Key_PageUp, 0x11},    {Qt::Key_PageDown, 0x12},  {Qt::Key_End, 0x13},        {Qt::Key_Home, 0x14},
        {Qt::Key_Left, 0x15},      {Qt::Key_Up, 0x16},        {Qt::Key_Right, 0x17},      {Qt::Key_Down, 0x18},
        {Qt::Key_Print, 0x19},     {Qt::Key_Insert, 0x1A},    {Qt::Key_Delete, 0x1B},     {Qt::Key_ScrollLock, 0x1C},
        {Qt::Key_NumLock, 0x1D},   {Qt::Key_Enter, 0x1E},     {Qt::Key_SysReq, 0x1F},
    };
    for (const auto& key : kKeys) {
        if (key.qt == qtKey) return key.code;
    }
    return 0;
}
