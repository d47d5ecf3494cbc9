// Controls by numeric id. A dialog or notebook page registers its controls under their ids,
// reaches them by id, and receives every notification as (id, notification code) in one
// function, so that its code reads like its description and tests drive it by id:
//     void ControlNotified(int id, int code) override {
//         switch (id) { case 559: if (code == CMD_COMMAND) ...; }
//     }
// Menu items are known by id the same way, and give (id, CMD_COMMAND).
#pragma once
#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm/message_receiver.h"

class QAction;
class QKeySequence;
class QMenu;
class QWidget;

// Notification codes.
constexpr int CMD_COMMAND = 1;    // a push button, an accelerator or a menu item gave a command
constexpr int BN_CLICKED = 2;     // a check box or radio button was clicked
constexpr int EN_CHANGE = 3;      // the text of an entry field changed (also when set by code)
constexpr int LN_SELECT = 4;      // the selected line of a list changed (also when set by code)
constexpr int LN_ENTER = 5;       // a line was opened (double click or Enter)
constexpr int EN_SETFOCUS = 6;    // the control got the focus
constexpr int EN_KILLFOCUS = 7;   // the control lost the focus

// The command that Esc, F3 and Alt+F4 give in every dialog (the dialog accelerator table).
constexpr int kDialogAcceleratorCommand = 551;

constexpr int kNoSuchControl = -1;      // no control has that id
constexpr int kWrongControlKind = -2;   // the control cannot do what was asked
constexpr int kNoSuchItem = -3;         // the list has no line of that index

class ControlWindow : public MessageReceiver {
public:
    // self: the dialog or page widget these controls belong to.
    explicit ControlWindow(QWidget* self);
    ~ControlWindow() override;

    // Registers control under id (replacing a control registered earlier under it) and
    // connects its notifications. Returns 0, or kNoSuchControl for a null control.
    int RegisterControl(int id, QWidget* control);
    QWidget* ControlById(int id) const;
    template <class T>
    T* ControlAs(int id) const { return qobject_cast<T*>(ControlById(id)); }
    // The id a control was registered under, or -1.
    int IdOfControl(const QWidget* control) const;

    // Text of labels, entry fields, buttons, multi-line fields and (the selected line of)
    // combo boxes, in UTF-8. A button's text carries its mnemonic as "~" both ways.
    int SetControlText(int id, std::string_view text);
    std::string ControlText(int id) const;
    int SetTextLimit(int id, int characters);

    int SetChecked(int id, bool checked);
    bool IsChecked(int id) const;
    int EnableControl(int id, bool enabled);
    bool IsControlEnabled(int id) const;
    int ShowControl(int id, bool shown);
    int FocusControl(int id);

    // Lists (list widgets and combo boxes): each line carries a handle of its own. Inserting,
    // deleting and clearing lines send no notification; selecting does (LN_SELECT).
    // Inserts a line at index (-1: at the end) and returns its index, or a negative code.
    int ListInsert(int id, std::string_view text, uintptr_t handle, int index = -1);
    // Inserts a line in ascending text order (after equal texts) and returns its index.
    int ListInsertSorted(int id, std::string_view text, uintptr_t handle);
    int ListDelete(int id, int index);
    int ListClear(int id);
    int ListCount(int id) const;
    std::string ListItemText(int id, int index) const;
    uintptr_t ListItemHandle(int id, int index) const;   // 0 when there is no such line
    int ListSetItemHandle(int id, int index, uintptr_t handle);
    int ListSelectedIndex(int id) const;                 // -1 when none is selected
    int ListSelect(int id, int index);                   // -1 selects nothing

    // Clicks a button as a user would (tests use it too). Returns 0 or a negative code.
    int ClickControl(int id);
    // Delivers a command to this window as a push button or accelerator would.
    void Command(int id) { ControlNotified(id, CMD_COMMAND); }

    // Esc, F3 and Alt+F4 give the command kDialogAcceleratorCommand in this window.
    void SetDialogAccelerators();

    // F1 in this window shows the help panel (0: none).
    void SetHelpPanel(int panel) { helpPanel_ = panel; }
    int HelpPanelNumber() const { return helpPanel_; }

    // Menu items by id: choosing one (or pressing its key) gives (id, CMD_COMMAND). The text
    // carries its mnemonic as "~". Returns the item.
    QAction* AddMenuCommand(QMenu* menu, int id, std::string_view text, const QKeySequence& key);
    QAction* MenuItem(int id) const;
    int CheckMenuItem(int id, bool checked);
    bool IsMenuItemChecked(int id) const;
    int EnableMenuItem(int id, bool enabled);
    bool IsMenuItemEnabled(int id) const;
    // Chooses a menu item as a user would (tests use it too). Returns 0, or kNoSuchControl.
    int ChooseMenuItem(int id);

protected:
    virtual void ControlNotified(int id, int code) = 0;
    // User messages: none by default.
    uintptr_t UserMessageReceived(const UserMessage&) override { return 0; }

private:
    friend class ControlFocusWatch;
    // Runs action on the control of that id; returns 0, or kNoSuchControl.
    template <class Action>
    int WithControl(int id, Action action);
    QWidget* self_;
    std::map<int, QPointer<QWidget>> controls_;
    std::vector<QMetaObject::Connection> connections_;
    QPointer<QObject> focusWatch_;
    std::map<int, QPointer<QAction>> menuItems_;
    int helpPanel_ = 0;
};

QString Utf8ToQString(std::string_view text);

// The system's virtual-key code of a Qt key (Backspace 0x05 ... Esc 0x0F, Space 0x10, the
// cursor and editing keys 0x11 to 0x1F, F1 to F24 0x20 to 0x37), or 0 for a key that only
// gives a character.
int VirtualKeyCode(int qtKey);

// A control or menu text with the system's mnemonic mark "~" (as in "~OK") in Qt's form
// ("&OK"; a literal "&" becomes "&&"), and back.
QString QtMnemonicText(std::string_view text);
std::string MnemonicTextFromQt(const QString& text);
