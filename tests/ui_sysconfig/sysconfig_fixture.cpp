/*
 * Gives each test a freshly reset engine and an open notebook, then lets it turn pages, move
 * sliders and read back the outcome. The engine's global pointers refer to members of the fixture,
 * so they are set before the notebook opens and cleared after it is gone. Stored values are read
 * through a second Profile on the same file, so they show what was really written and not what
 * ini_ holds.
 */
#include "sysconfig_fixture.h"

#include <QApplication>
#include <QSlider>

#include <cstring>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "include/fixed_text.h"

void ResetLiveSettings() {
    ResetEngineState();
    SetFieldText(gAppName, "QEL");
}

void SystemConfigTest::SetUp() {
    ResetLiveSettings();
    ASSERT_EQ(ini_.Open(ws_.File("QEL.INI")), 0);
    gHini = &ini_;
    gClockDelaySem = &clockDelay_;
    gFileDelaySem = &fileDelay_;
    frame_.reset(static_cast<NotebookFrame*>(OpenSystemConfigurationNotebook(nullptr)));
    QApplication::processEvents();   // the window's deferred set-up builds the notebook
    window_ = static_cast<SystemConfigNotebookWndProc*>(frame_->Client());
    ASSERT_NE(window_->NotebookControl(), nullptr);
}

void SystemConfigTest::TearDown() {
    // The notebook goes first, while the profile and semaphores it works with are still in place;
    // window_ is not valid after this.
    frame_.reset();
    gHini = nullptr;
    gClockDelaySem = nullptr;
    gFileDelaySem = nullptr;
    ReleaseOnlineLog();
}

NotebookPage* SystemConfigTest::TurnTo(uint32_t dialogId) {
    NotebookPageDef* entry = window_->EntryOfDialog(dialogId);
    EXPECT_NE(entry, nullptr) << dialogId;
    // A function that returns a value cannot use ASSERT, so callers must check for null.
    if (entry == nullptr) {
        return nullptr;
    }
    window_->NotebookControl()->TurnToPage(entry->pageId);
    QApplication::processEvents();
    return entry->pageWindow;
}

void SystemConfigTest::MoveSlider(NotebookPage* page, int id, int position) {
    auto* slider = page->ControlAs<QSlider>(id);
    ASSERT_NE(slider, nullptr) << id;
    slider->setSliderPosition(position);
}

int64_t SystemConfigTest::StoredByte(const char* key) const {
    Profile ini;
    uint8_t value = 0;
    // The wider return type keeps -1 apart from every stored byte: 0xFF comes back as 255.
    if (ini.Open(ws_.File("QEL.INI")) != 0 || ini.QueryData("QEL", key, &value, 1) != 0) {
        return -1;
    }
    return value;
}

int64_t SystemConfigTest::StoredUlong(const char* key) const {
    Profile ini;
    uint32_t value = 0;
    if (ini.Open(ws_.File("QEL.INI")) != 0 || ini.QueryData("QEL", key, &value, sizeof value) != 0) {
        return -1;
    }
    return value;
}

std::string SystemConfigTest::StoredString(const char* key) const {
    Profile ini;
    char value[kFileNameSize] = {};
    if (ini.Open(ws_.File("QEL.INI")) != 0 || ini.QueryString("QEL", key, value, sizeof value) < 0) {
        return "(missing)";
    }
    return value;
}

std::vector<std::string> SystemConfigTest::LogTexts() {
    std::vector<std::string> texts;
    // The stamp and its blank take 5 + 1 + 8 + 1 = 15 characters; a shorter line still gives an
    // empty entry, so the count matches the log.
    for (const std::string& line : OnlineLogLines()) {
        // "MM/DD HH:MM:SS text"
        texts.push_back(line.size() > 15 ? line.substr(15) : std::string());
    }
    return texts;
}

std::string SystemConfigTest::StatusLine(int line) {
    return std::string(FieldText(gStatusLines[line]));
}
