// The dialogs, boxes, alarm and editor behind one interface, so that tests answer them from a
// script instead of a user (platform/pm/scripted_pm_services.h) and headless runs never stop
// at a window nobody sees.
#pragma once
#include <string>

#include "platform/pm/alarm.h"
#include "platform/pm/file_dialog.h"
#include "platform/pm/font_record.h"
#include "platform/pm/message_box.h"

class PmServices {
public:
    virtual ~PmServices() = default;
    virtual int ShowBox(const BoxRequest& request) = 0;
    [[nodiscard]] virtual int ShowFileDialog(const FileDialogRequest& request, std::string* chosen) = 0;
    [[nodiscard]] virtual int ShowFontDialog(const std::string& title, FontRecord* font) = 0;
    virtual void SoundAlarm(AlarmKind kind) = 0;
    virtual void SoundTone(int hertz, int milliseconds) = 0;
    [[nodiscard]] virtual int LaunchEditor(const std::string& file) = 0;
};

// The services in use: the real ones, or those a test set.
PmServices& CurrentPmServices();

// Puts services in place of the real ones (nullptr restores them). The caller keeps the
// object alive while it is set.
void SetPmServicesForTesting(PmServices* services);

// Whether windows can be seen: false without an application, and on Qt's offscreen and
// minimal platforms.
bool HasDisplay();
