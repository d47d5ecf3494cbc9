// The base of every dialog and notebook page: a Qt widget whose controls are known by id
// (ControlWindow) and that takes user messages. A dialog ends with DismissDialog(result);
// Esc, F3, Alt+F4 and the window's close button reach it as command 551 (it decides what
// that means), never as a silent close.
#pragma once
#include <QDialog>
#include <QWidget>

#include "platform/pm/control_window.h"

class QelDialog : public QDialog, public ControlWindow {
public:
    explicit QelDialog(QWidget* parent = nullptr);

    // Runs the dialog modally and returns the result given to DismissDialog.
    int RunModal();
    void DismissDialog(int result);

    // Moves the dialog to the middle of its screen.
    void CenterOnScreen();

    // A dialog laid out in dialog units of its own font: its client size, and a control's
    // place with y measured up from the bottom. Returns 0, or kNoSuchControl.
    void SetDialogUnitSize(int cx, int cy);
    int PlaceControl(int id, int x, int y, int cx, int cy);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool dismissing_ = false;
    int unitHeight_ = 0;
};

class QelPage : public QWidget, public ControlWindow {
public:
    explicit QelPage(QWidget* parent = nullptr);
};
