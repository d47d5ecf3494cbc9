// Dialog and page bases over QDialog and QWidget.
#include "platform/pm/qel_dialog.h"

#include <QCloseEvent>
#include <QScreen>

#include "platform/pm/dialog_units.h"

// Makes DismissDialog the way a dialog ends: Esc and a user's close are turned into a command, and
// dismissing_ tells closeEvent which closes to let through.
QelDialog::QelDialog(QWidget* parent) : QDialog(parent), ControlWindow(this) {
    SetDialogAccelerators();
}

// Clearing the flag lets the same object run again; left set from an earlier dismissal, it would
// let the close button through unasked.
int QelDialog::RunModal() {
    dismissing_ = false;
    return exec();
}

void QelDialog::DismissDialog(int result) {
    dismissing_ = true;
    done(result);
}

void QelDialog::CenterOnScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// Comes before any PlaceControl, which measures y upwards using the height kept here. The font
// must be settled too, as both scale by it.
void QelDialog::SetDialogUnitSize(int cx, int cy) {
    unitHeight_ = cy;
    setFixedSize(DialogSizeToPixels(DialogUnitScaleFor(font()), cx, cy));
}

int QelDialog::PlaceControl(int id, int x, int y, int cx, int cy) {
    QWidget* control = ControlById(id);
    if (control == nullptr) {
        return kNoSuchControl;
    }
    control->setGeometry(DialogRectToPixels(DialogUnitScaleFor(font()), unitHeight_, x, y, cx, cy));
    return 0;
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
