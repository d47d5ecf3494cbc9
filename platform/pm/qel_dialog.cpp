// Dialog and page bases over QDialog and QWidget.
#include "platform/pm/qel_dialog.h"

#include <QCloseEvent>

QelDialog::QelDialog(QWidget* parent) : QDialog(parent), ControlWindow(this) {
    SetDialogAccelerators();
}

int QelDialog::RunModal() {
    dismissing_ = false;
    return exec();
}

void QelDialog::DismissDialog(int result) {
    dismissing_ = true;
    done(result);
}

void QelDialog::reject() {
    // QDialog rejects on Esc before a shortcut sees it; the dialog's own command decides.
    Command(kDialogAcceleratorCommand);
}

void QelDialog::closeEvent(QCloseEvent* event) {
    if (dismissing_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    Command(kDialogAcceleratorCommand);
}

QelPage::QelPage(QWidget* parent) : QWidget(parent), ControlWindow(this) {
    SetDialogAccelerators();
}
