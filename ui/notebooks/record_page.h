// The editing pages of the two record notebooks on top of the notebook's page protocol: each
// loads and stores under the engine lock and only while the notebook still edits the record
// the page was loaded with; warnings wait until the lock is released; spin buttons and sliders
// report their changes by id.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/notebooks/notebook.h"

class QAbstractSlider;
class QSpinBox;

// The texts of a new record's name and description in the two record notebooks.
inline constexpr const char* kNewTaskName = "-- New --";
inline constexpr const char* kNewTaskDescription = "-- New Task --";
inline constexpr const char* kNewJobQueueName = "--New--";
inline constexpr const char* kNewJobQueueDescription = "-- New Job Queue --";
// The status line when a name field refuses a key because it is full.
inline constexpr int kMsgNameFull = 14094;

// Notifications of the controls that ControlWindow does not connect itself.
constexpr int SPBN_CHANGE = 20;   // a spin button's value changed
constexpr int SLN_CHANGE = 21;    // a slider came to rest on a new position

class RecordPage : public NotebookPage {
public:
    RecordPage() = default;

    // Registers a spin button or slider under id and reports its value changes as
    // SPBN_CHANGE or SLN_CHANGE.
    int RegisterSpinButton(int id, QSpinBox* spin);
    int RegisterSlider(int id, QAbstractSlider* slider);
    int SpinValue(int id) const;
    int SetSpinValue(int id, int value);
    int SetSpinLimits(int id, int low, int high);
    int SliderPosition(int id) const;
    int SetSliderPosition(int id, int position);

protected:
    // The record's load and store, under the engine lock.
    virtual void LoadRecord(uintptr_t record) = 0;
    virtual void StoreRecord(uintptr_t record) = 0;

    void LoadPage(uintptr_t record) override;
    void StorePage() override;

    // Whether record is the one the notebook edits now (it answers UM_QUERY_TASK_RECORD or
    // UM_QUERY_JOB_QUEUE_RECORD by its change notice); a page outside a notebook takes the
    // record as it is. Under the engine lock.
    bool StillEdited(uintptr_t record) const;
    // The notebook window, 0 outside a notebook.
    WindowHandle NotebookHandle() const;

    // A warning that a load or store wants shown once the engine lock is released, after the
    // focus went to the control focusId.
    void WarnAfterward(const std::string& text, int focusId);

    // An entry field that a new record fills with a text of its own ("-- New --"): that text
    // is selected whenever the field gets the focus or is loaded with it, so that typing
    // replaces it. With fullNotice (a string number), a key the field refuses because it is
    // full says so on the notebook's status line, with the alarm where Sound is on; the
    // page's own status text comes back at the next edit or load.
    void WatchNewRecordField(int id, std::string newRecordText, int fullNotice = 0);

private:
    void ShowWarning();
    void SelectNewRecordTexts();
    void ShowStatusText(const std::string& text);
    struct NewRecordField {
        int id;
        std::string text;
    };
    std::vector<NewRecordField> newRecordFields_;
    std::string warning_;
    int warningFocus_ = 0;
};
