// A small record notebook for the tests of the builder: three recording pages edit the three
// fields of a sample record, and every page creation, load, store, user edit and command 551
// is written to a log the tests read.
#pragma once
#include <string>
#include <vector>

#include "ui/notebooks/notebook.h"

struct SampleRecord {
    char first[16];
    char second[16];
    char third[16];
};

// The sample pages: dialog ids, their entry fields, and page 903's list.
inline constexpr uint32_t kFirstPage = 901;
inline constexpr uint32_t kSecondPage = 902;
inline constexpr uint32_t kThirdPage = 903;
inline constexpr int kSampleNotebookId = 546;
inline constexpr int kThirdPageList = 460;
inline constexpr int FieldOfPage(uint32_t dialogId) { return static_cast<int>(dialogId) - 200; }   // 701..703

// "make 901", "load 901", "store 901", "edit 902", "esc 903": what the pages did, in order.
std::vector<std::string>& SampleLog();

// The page table: sizes in dialog units 100 x 60, 220 x 140 and 240 x 80; the ring runs
// 901 -> 902 -> 903 -> 901 both ways.
extern NotebookPageDef gSampleTable[3];

class SampleNotebookWindow : public NotebookWindow {
public:
    SampleNotebookWindow();

    SampleRecord record{};
    int changeNotices = 0;
    int closeRequests = 0;
    std::vector<int> commands;

    void NotebookPageSelected(const PageSelectedNotice& notice) override;
    void CloseRequested() override { ++closeRequests; }

protected:
    void ControlNotified(int id, int code) override;
    uintptr_t UserMessageReceived(const UserMessage& message) override;
};

// A frame with the sample notebook window as its client; the notebook is built by the
// window's deferred set-up, so run the event loop once before looking.
NotebookFrame* MakeSampleNotebookFrame();
