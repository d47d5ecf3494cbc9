// The About box and the start-up logo (dialog 300): the program's name, version and build
// stamp on one button that covers the whole face; the logo closes by itself after its
// display time (LogoTimeoutThread).
#pragma once
#include <cstdint>
#include <string>

#include "platform/pm/qel_dialog.h"

// The creation block of the dialog.
struct LogoParams {
    uint16_t size = 16;
    int32_t autoClose = 0;       // 1: the start-up logo, 0: the About box
    int32_t displayTime = 0;     // milliseconds
    uint32_t dialog = 0;         // the dialog's handle, filled in by the dialog
};

// "Version Date: Wed Sep 21, 1994 - 10:00:00", from the program's fixed version stamp.
std::string BuildStampLine();

class AboutDialog : public QelDialog {
public:
    explicit AboutDialog(LogoParams* params, QWidget* parent = nullptr);
    ~AboutDialog() override;

protected:
    void ControlNotified(int id, int code) override;
    uintptr_t UserMessageReceived(const UserMessage& message) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Timeout;
    LogoParams* params_;
    Timeout* timeout_ = nullptr;
};

// Runs the dialog modally (About box or logo); returns its result (551).
int RunAboutDialog(LogoParams* params, QWidget* owner);

// The number of logos shown in this run (tests).
int LogosShown();
