// A System Configuration notebook on Qt's offscreen platform with live settings of the
// defaults, a QEL.INI of its own in a temporary directory, the two delay semaphores, and boxes
// and file dialogs answered from a script.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/user_messages.h"
#include "platform/event_sem.h"
#include "platform/pm/qel_dialog.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/profile.h"
#include "tests/support/test_kit.h"
#include "ui/notebooks/notebook.h"
#include "ui/notebooks/system_config_notebook.h"
#include "ui/notebooks/system_config_pages.h"

// Stands for the main window: keeps the messages the notebook sends it.
class MainWindowStandIn : public QelPage {
public:
    std::vector<UserMessage> received;

protected:
    void ControlNotified(int, int) override {}
    uintptr_t UserMessageReceived(const UserMessage& message) override {
        received.push_back(message);
        return 0;
    }
};

class SystemConfigTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Turns to the page of the dialog id and returns its page window.
    NotebookPage* TurnTo(uint32_t dialogId);
    // Save Changes from the notebook's system menu.
    void Save() { window_->Command(CMD_SAVE_CHANGES); }
    // Moves a slider as the user would.
    static void MoveSlider(NotebookPage* page, int id, int position);

    // What QEL.INI holds now, read afresh: -1 for a missing key.
    int64_t StoredByte(const char* key) const;
    int64_t StoredUlong(const char* key) const;
    std::string StoredString(const char* key) const;

    // The on-line log's lines without their stamps.
    static std::vector<std::string> LogTexts();
    static std::string StatusLine(int line);

    qeltest::Workspace ws_;
    Profile ini_;
    EventSem clockDelay_{"\\SEM32\\QEL\\CLOCK\\DELAY"};
    EventSem fileDelay_{"\\SEM32\\QEL\\FILE\\DELAY"};
    ScriptedPmServices pm_;
    std::unique_ptr<NotebookFrame> frame_;
    SystemConfigNotebookWndProc* window_ = nullptr;
};

// Returns the engine to its start state (settings at their defaults, no status lines, no on-line
// log) with the product word set.
void ResetLiveSettings();
