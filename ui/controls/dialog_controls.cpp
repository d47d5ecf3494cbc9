// Push buttons and static texts of the small dialogs.
#include "ui/controls/dialog_controls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/pm/qel_dialog.h"

// Builds dialog controls as children of the dialog, which therefore deletes them, and registers
// each under its id.
QPushButton* AddDialogButton(QelDialog& dialog, QBoxLayout* row, int id, const char* text) {
    auto* button = new QPushButton(QtMnemonicText(text), &dialog);
    button->setAutoDefault(false);
    dialog.RegisterControl(id, button);
    row->addWidget(button);
    return button;
}

// Unlike the button, the label joins no layout here; the caller places it.
QLabel* AddDialogLabel(QelDialog& dialog, int id, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), &dialog);
    dialog.RegisterControl(id, label);
    return label;
}
