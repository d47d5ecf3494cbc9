// The editing pages of the two record notebooks on top of the notebook's page protocol: each
// loads and stores under the engine lock and only while the notebook still edits the record
// the page was loaded with; warnings wait until the lock is released; spin buttons and sliders
// report their changes by id.
#pragma once
#include <cstdint>
#include <string>

#include "ui/notebooks/notebook.h"

class QAbstractSlider;
class QSpinBox;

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

private:
    void ShowWarning();
    std::string warning_;
    int warningFocus_ = 0;
};
