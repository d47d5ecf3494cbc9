/*
 * Builds the button row shared by the list-editing dialogs, switches it between add and edit mode
 * and words the count of defined entries. The row must be built first, because the mode switch
 * finds the buttons by their registered ids.
 */
#include "ui/dialogs/list_edit_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/pm/qel_dialog.h"
#include "ui/dialogs/dialog_titles.h"

QHBoxLayout* BuildListEditButtons(QelDialog& dialog, const ListEditButtons& ids) {
    auto* buttons = new QHBoxLayout;
    auto button = [&dialog, buttons](int id, const char* text) {
        auto* widget = new QPushButton(QtMnemonicText(text), &dialog);
        // Otherwise a focused button such as Delete could take the Enter key from the action
        // button.
        widget->setAutoDefault(false);
        dialog.RegisterControl(id, widget);
        buttons->addWidget(widget);
        return widget;
    };
    button(ids.action, "~OK")->setDefault(true);
    button(ids.remove, "~Delete");
    button(ids.cancel, "Ca~ncel");
    button(ids.help, "~Help");
    button(ids.mode, "Add Mode");
    return buttons;
}

void ShowListEditMode(QelDialog& dialog, const ListEditButtons& ids, bool add) {
    SetDialogMode(add ? DIALOG_MODE_ADD : DIALOG_MODE_EDIT, &dialog, dialog.ControlAs<QAbstractButton>(ids.mode),
                  dialog.ControlAs<QAbstractButton>(ids.action));
    // The action button stays the default in both modes.
    if (auto* action = dialog.ControlAs<QPushButton>(ids.action)) action->setDefault(true);
}

// A count of 3 gives "(3 Defined)", and zero is shown as well.
std::string DefinedCountText(int32_t count) {
    // Appended, not "(" + string&&: GCC 12 optimising warns of an overlapping copy in the
    // standard library's insert (-Wrestrict) that cannot happen.
    return std::string("(").append(std::to_string(count)).append(" Defined)");
}
