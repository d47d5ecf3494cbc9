// The sample record notebook and its recording pages.
#include "sample_notebook.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "include/fixed_text.h"
#include "ui/controls/list_fillers.h"

// Builds a three-page notebook whose pages all edit one SampleRecord held by the window, and keeps
// a single log of what the pages did. The table's factory functions create the pages. The window
// posts UM_INIT to itself, its handler calls BuildNotebook, and a page selection passes the
// record's address on to TurnRecordPage. Each page picks its own field from that address, shows it
// on load and copies the text back on store. The log is shared by all notebooks and nothing here
// empties it, so entries pile up until a caller clears it.
std::vector<std::string>& SampleLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

void Note(const char* what, uint32_t dialogId) { SampleLog().push_back(std::string(what) + " " + std::to_string(dialogId)); }

class RecordingPage : public NotebookPage {
public:
    explicit RecordingPage(uint32_t dialogId) : dialogId_(dialogId) {
        auto* layout = new QVBoxLayout(this);
        auto* field = new QLineEdit(this);
        layout->addWidget(field);
        RegisterControl(FieldOfPage(dialogId), field);
        if (dialogId == kThirdPage) {
            auto* list = new QListWidget(this);
            layout->addWidget(list);
            // The list is registered first because the inserts and SubclassListBox below address
            // it by id.
            RegisterControl(kThirdPageList, list);
            ListInsert(kThirdPageList, "ONE", 1);
            ListInsert(kThirdPageList, "TWO", 2);
            SubclassListBox(kThirdPageList, *this);
        }
        Note("make", dialogId);
    }

protected:
    // Any id other than the first two selects the third field. The record is used as a pointer
    // unchecked, so callers test it for zero first.
    char* Field(uintptr_t record) {
        auto* sample = reinterpret_cast<SampleRecord*>(record);
        return dialogId_ == kFirstPage ? sample->first : dialogId_ == kSecondPage ? sample->second : sample->third;
    }
    void LoadPage(uintptr_t record) override {
        Note("load", dialogId_);
        SetControlText(FieldOfPage(dialogId_), record != 0 ? Field(record) : "");
    }
    void StorePage() override {
        Note("store", dialogId_);
        // A store without a record is still logged but writes nothing.
        if (LoadedRecord() != 0) {
            char* field = Field(LoadedRecord());
            const std::string text = ControlText(FieldOfPage(dialogId_));
            // The three fields are equally long, so the size of the first bounds them all: at most
            // 15 bytes of text and the closing null.
            std::snprintf(field, sizeof(SampleRecord::first), "%s", text.c_str());
        }
    }
    void ControlNotified(int id, int code) override {
        // NoteUserEdit stands last so that it is asked only about a change in this page's own
        // entry field, and its answer decides whether the edit is logged.
        if (id == FieldOfPage(dialogId_) && code == EN_CHANGE && NoteUserEdit()) {
            Note("edit", dialogId_);
        }
        if (id == kDialogAcceleratorCommand && code == CMD_COMMAND) {
            Note("esc", dialogId_);
        }
    }

private:
    uint32_t dialogId_;
};

NotebookPage* MakeFirstPage() { return new RecordingPage(kFirstPage); }
NotebookPage* MakeSecondPage() { return new RecordingPage(kSecondPage); }
NotebookPage* MakeThirdPage() { return new RecordingPage(kThirdPage); }

}  // namespace

NotebookPageDef gSampleTable[3] = {
    {MakeFirstPage, "Select Sample", "~Select", kFirstPage, 701, BKA_MAJOR, 0, 0, 100, 60, kThirdPage, kSecondPage, 0, nullptr},
    {MakeSecondPage, "Set Date and Time Ranges", "Dates & ~Times", kSecondPage, 702, BKA_MAJOR, 0, 0, 220, 140, kFirstPage,
     kThirdPage, 0, nullptr},
    {MakeThirdPage, "Set Program Details", "~Program Details", kThirdPage, 703, BKA_MAJOR, 0, 0, 240, 80, kSecondPage,
     kFirstPage, 0, nullptr},
};

SampleNotebookWindow::SampleNotebookWindow() : NotebookWindow(gSampleTable, 3, kSampleNotebookId, UM_TASK_RECORD_CHANGED) {
    SetFieldText(record.first, "alpha");
    SetFieldText(record.second, "beta");
    SetFieldText(record.third, "gamma");
    // Posted rather than called, so the notebook is built when the message is delivered, after the
    // constructor has returned.
    PostToSelf(UM_INIT);
}

void SampleNotebookWindow::NotebookPageSelected(const PageSelectedNotice& notice) {
    // The pages receive the address of the window's own member, which stays valid only as long as
    // the window does.
    TurnRecordPage(notice, reinterpret_cast<uintptr_t>(&record), true);
}

void SampleNotebookWindow::ControlNotified(int id, int code) {
    if (code == CMD_COMMAND) {
        commands.push_back(id);
    }
}

uintptr_t SampleNotebookWindow::UserMessageReceived(const UserMessage& message) {
    static const uint32_t kCodes[] = {kSecondPage, kThirdPage};
    switch (message.msg) {
    case UM_INIT:
        BuildNotebook();
        return 0;
    case UM_TURN_TO_PAGE:
        return static_cast<uintptr_t>(TurnToPageOf(message.mp1, kCodes, 2));
    case UM_TASK_RECORD_CHANGED:
        ++changeNotices;
        return 0;
    default:
        return 0;
    }
}

NotebookFrame* MakeSampleNotebookFrame() {
    auto* frame = new NotebookFrame(261, QStringLiteral("Schedule Task "));
    frame->SetClient(new SampleNotebookWindow);
    return frame;
}
