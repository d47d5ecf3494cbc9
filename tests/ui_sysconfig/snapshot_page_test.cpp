// The Snapshot page: Default then Save writes the default names and Append; Find... with a
// directory is refused with its message and keeps the name; with a file the name (its case
// kept) is live at once, so the next log snapshot goes there before any save; a path too long
// for the setting is refused.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/log/object_window.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "include/fixed_text.h"
#include "sysconfig_fixture.h"

namespace {

using Texts = std::vector<std::string>;

TEST_F(SystemConfigTest, DefaultThenSaveWritesTheDefaultNamesAndAppend) {
    SetFieldText(gSnapshotLogFileName, "/tmp/old.log.snp");
    gParms2 = PARMS2_REPLACE_SNAPSHOTS;
    NotebookPage* page = TurnTo(DLG_SNAPSHOT);
    EXPECT_EQ(page->ControlText(ID_LOG_SNAPSHOT_FIELD), "/tmp/old.log.snp");
    EXPECT_TRUE(page->IsChecked(ID_REPLACE_SNAPSHOTS));
    pm_.AnswerBox(kBoxYes);   // the question before Default
    page->Command(CMD_NOTEBOOK_DEFAULT);
    Save();
    EXPECT_EQ(StoredString("SNAPSHOT FILE - LOG"), "QELLOG.SNP");
    EXPECT_EQ(StoredString("SNAPSHOT FILE - STATUS"), "QELSTA.SNP");
    EXPECT_EQ(StoredByte("PARMS 2"), 0x00);
    EXPECT_STREQ(gSnapshotLogFileName, "QELLOG.SNP");
    EXPECT_EQ(LogTexts(), (Texts{"Snapshot Parameters modified"}));
}

TEST_F(SystemConfigTest, FindWithADirectoryIsRefused) {
    NotebookPage* page = TurnTo(DLG_SNAPSHOT);
    pm_.AnswerFileDialog(kDialogOk, ws_.dir());
    ASSERT_EQ(page->ClickControl(ID_FIND_LOG_SNAPSHOT), 0);
    ASSERT_EQ(pm_.FileDialogs().size(), 1u);
    EXPECT_EQ(pm_.FileDialogs()[0].title, "QEL for OS/2 - Log Snapshot File Name");
    EXPECT_EQ(pm_.FileDialogs()[0].okText, "OK");
    EXPECT_EQ(pm_.FileDialogs()[0].initialName, "*.SNP");
    const char* refused = "File Selected is a Directory. Log Snapshot File was Not Changed.";
    EXPECT_EQ(LogTexts(), (Texts{refused}));
    ASSERT_EQ(pm_.Boxes().size(), 1u);
    EXPECT_EQ(pm_.Boxes()[0].text, refused);
    EXPECT_EQ(pm_.Boxes()[0].icon, BoxIcon::Error);
    EXPECT_STREQ(gSnapshotLogFileName, "QELLOG.SNP");
    EXPECT_EQ(page->ControlText(ID_LOG_SNAPSHOT_FIELD), "QELLOG.SNP");
    TurnTo(DLG_TIMERS);
    EXPECT_EQ(StoredString("SNAPSHOT FILE - LOG"), "(missing)");
}

TEST_F(SystemConfigTest, FindWithAFileIsLiveAtOnce) {
    const std::string chosen = ws_.File("Night Run.Snp");
    NotebookPage* page = TurnTo(DLG_SNAPSHOT);
    pm_.AnswerFileDialog(kDialogOk, chosen);
    ASSERT_EQ(page->ClickControl(ID_FIND_LOG_SNAPSHOT), 0);
    EXPECT_EQ(LogTexts(), (Texts{"Log Snapshot File Changed. New log snapshot file is: " + chosen}));
    EXPECT_EQ(std::string(gSnapshotLogFileName), chosen);
    EXPECT_EQ(page->ControlText(ID_LOG_SNAPSHOT_FIELD), chosen);
    EXPECT_EQ(StoredString("SNAPSHOT FILE - LOG"), "(missing)");   // the key waits for a save
    ASSERT_EQ(WriteLogSnapshot(), 0);
    EXPECT_NE(qeltest::ReadText(chosen).find("Log Snapshot File Changed."), std::string::npos);
    // The field's change left the page changed: turning the page writes the keys.
    TurnTo(DLG_TIMERS);
    EXPECT_EQ(StoredString("SNAPSHOT FILE - LOG"), chosen);
    EXPECT_EQ(StoredString("SNAPSHOT FILE - STATUS"), "QELSTA.SNP");
}

TEST_F(SystemConfigTest, FindWithAPathTooLongForTheSettingIsRefused) {
    NotebookPage* page = TurnTo(DLG_SNAPSHOT);
    pm_.AnswerFileDialog(kDialogOk, "/" + std::string(kFileNameSize, 'x'));
    pm_.AnswerFileDialog(kDialogCancel);
    ASSERT_EQ(page->ClickControl(ID_FIND_STATUS_SNAPSHOT), 0);
    ASSERT_EQ(page->ClickControl(ID_FIND_STATUS_SNAPSHOT), 0);   // cancelled: nothing happens
    EXPECT_EQ(pm_.FileDialogs().at(0).title, "QEL for OS/2 - Status Snapshot File Name");
    EXPECT_EQ(LogTexts(), (Texts{"File Name Too Long. Status Snapshot File was Not Changed."}));
    EXPECT_EQ(pm_.Boxes().size(), 1u);
    EXPECT_STREQ(gSnapshotStatusFileName, "QELSTA.SNP");
}

}  // namespace
