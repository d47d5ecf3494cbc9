// The About box, the logo and its time-out thread.
#include "ui/dialogs/about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/state/engine_state.h"
#include "platform/pm/user_message.h"
#include "platform/stop_signal.h"
#include "resources/string_table.h"

namespace {

constexpr int kIcon = 0;   // the program icon, a static control
constexpr int kButton = 551;
constexpr int kNameText = 839;
constexpr int kVersionText = 906;
// The command a thread posts to the dialog, as a window message (WM_COMMAND).
constexpr uint32_t kPostedCommand = 0x0020;
// The program's fixed version time stamp.
constexpr const char* kVersionStamp = "Wed Sep 21 10:00:00 1994";

int gLogosShown = 0;

// Sleeps the display time, then posts command 551 to the dialog; a post after the dialog
// closed finds no window and has no effect. The dialog's close wakes the sleep.
void LogoTimeoutThread(std::shared_ptr<StopSignal> stop, LogoParams params) {
    if (stop->sleepFor(std::chrono::milliseconds(params.displayTime))) {
        UserMessage message;
        message.msg = kPostedCommand;
        message.mp1 = kButton;
        PostUserMessage(params.dialog, std::move(message));
    }
}

}  // namespace

struct AboutDialog::Timeout {
    std::shared_ptr<StopSignal> stop = std::make_shared<StopSignal>();
};

std::string BuildStampLine() {
    char weekday[4] = {};
    char month[4] = {};
    int day = 0;
    int year = 0;
    char time[9] = {};
    std::sscanf(kVersionStamp, "%3s %3s %d %8s %d", weekday, month, &day, time, &year);
    char line[64];
    std::snprintf(line, sizeof line, "Version Date: %s %s %d, %d - %s", weekday, month, day, year, time);
    return line;
}

AboutDialog::AboutDialog(LogoParams* params, QWidget* parent) : QelDialog(parent), params_(params) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* button = new QPushButton(this);
    button->setDefault(true);
    button->setAutoDefault(true);
    RegisterControl(kButton, button);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("QEL for OS/2"), this);
    auto* version = new QLabel(this);
    for (QLabel* label : {icon, name, version}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignCenter);
    }
    RegisterControl(kNameText, name);
    RegisterControl(kVersionText, version);
    SetDialogUnitSize(218, 67);
    PlaceControl(kButton, 0, 0, 218, 67);
    PlaceControl(kNameText, 57, 56, 104, 8);
    PlaceControl(kVersionText, 36, 46, 148, 8);
    const QSize iconSize = icon->sizeHint();
    RegisterControl(kIcon, icon);
    PlaceControl(kIcon, 4, 48, 0, 0);
    // The icon's place is its bottom-left corner.
    icon->setGeometry(icon->x(), icon->y() - iconSize.height(), iconSize.width(), iconSize.height());
    SetControlText(kVersionText, QelString(14070) + gVersionText + QelString(777));
    SetControlText(kButton, BuildStampLine());
}

AboutDialog::~AboutDialog() {
    if (timeout_ != nullptr) {
        timeout_->stop->requestStop();
        delete timeout_;
    }
}

void AboutDialog::showEvent(QShowEvent* event) {
    QelDialog::showEvent(event);
    if (params_ == nullptr || timeout_ != nullptr) {
        return;
    }
    CenterOnScreen();
    raise();
    activateWindow();
    params_->dialog = Handle();
    if (params_->autoClose != 0) {
        ++gLogosShown;
        timeout_ = new Timeout;
        std::thread(LogoTimeoutThread, timeout_->stop, *params_).detach();
    }
}

void AboutDialog::ControlNotified(int id, int code) {
    // Command 551 from the button, Enter, a key of the dialog table or the time-out closes;
    // every other command is ignored.
    if (id == kButton && (code == CMD_COMMAND)) {
        DismissDialog(kButton);
    }
}

uintptr_t AboutDialog::UserMessageReceived(const UserMessage& message) {
    if (message.msg == kPostedCommand) {
        Command(static_cast<int>(message.mp1));
    }
    return 0;
}

int RunAboutDialog(LogoParams* params, QWidget* owner) {
    AboutDialog dialog(params, owner);
    return dialog.RunModal();
}

int LogosShown() {
    return gLogosShown;
}
