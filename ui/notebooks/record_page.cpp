// The load and store under the engine lock, the record check and the spin and slider
// notifications shared by the record notebooks' pages.
#include "ui/notebooks/record_page.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <mutex>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "include/user_messages.h"
#include "platform/pm/pm_services.h"
#include "resources/string_table.h"

namespace {

// Selects the field's whole text when it gets the focus while it shows the new record's text.
class NewRecordTextWatch : public QObject {
public:
    // The field is also the filter's parent, so the filter goes with the field and field_ can't
    // dangle.
    NewRecordTextWatch(QLineEdit* field, QString text) : QObject(field), field_(field), text_(std::move(text)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The text is compared at each focus, so a name the user has already changed is not
        // selected and typing adds to it.
        if (watched == field_ && event->type() == QEvent::FocusIn && field_->text() == text_) field_->selectAll();
        // False passes the event on; the field still has to handle its own focus.
        return false;
    }

private:
    QLineEdit* field_;
    QString text_;
};

}  // namespace

int RecordPage::RegisterSpinButton(int id, QSpinBox* spin) {
    const int rc = RegisterControl(id, spin);
    // A control whose registration failed is not connected, so it sends no notification under this
    // id.
    if (rc == 0) {
        QObject::connect(spin, &QSpinBox::valueChanged, this, [this, id] { ControlNotified(id, SPBN_CHANGE); });
    }
    return rc;
}

int RecordPage::RegisterSlider(int id, QAbstractSlider* slider) {
    const int rc = RegisterControl(id, slider);
    if (rc == 0) {
        QObject::connect(slider, &QAbstractSlider::valueChanged, this, [this, id] { ControlNotified(id, SLN_CHANGE); });
    }
    return rc;
}

int RecordPage::SpinValue(int id) const {
    const auto* spin = ControlAs<QSpinBox>(id);
    // A missing control reads as 0, which the caller can't tell from a real 0.
    return spin == nullptr ? 0 : spin->value();
}

int RecordPage::SetSpinValue(int id, int value) {
    auto* spin = ControlAs<QSpinBox>(id);
    if (spin == nullptr) return kNoSuchControl;
    // QSpinBox pulls the value into its range, so the limits must be set first: with limits 0 to
    // 99, 120 is stored as 99 and the result is still 0. A value that differs from the current one
    // also sends SPBN_CHANGE.
    spin->setValue(value);
    return 0;
}

int RecordPage::SetSpinLimits(int id, int low, int high) {
    auto* spin = ControlAs<QSpinBox>(id);
    if (spin == nullptr) return kNoSuchControl;
    // A current value outside the new range moves to the nearest limit, which sends SPBN_CHANGE as
    // a user's change would.
    spin->setRange(low, high);
    return 0;
}

int RecordPage::SliderPosition(int id) const {
    const auto* slider = ControlAs<QAbstractSlider>(id);
    return slider == nullptr ? 0 : slider->value();
}

int RecordPage::SetSliderPosition(int id, int position) {
    auto* slider = ControlAs<QAbstractSlider>(id);
    if (slider == nullptr) return kNoSuchControl;
    slider->setValue(position);
    return 0;
}

WindowHandle RecordPage::NotebookHandle() const {
    return Window() != nullptr ? Window()->Handle() : 0;
}

bool RecordPage::StillEdited(uintptr_t record) const {
    if (Window() == nullptr) return true;
    const uint32_t query =
        Window()->ChangeNotice() == UM_TASK_RECORD_CHANGED ? UM_QUERY_TASK_RECORD : UM_QUERY_JOB_QUEUE_RECORD;
    uintptr_t current = 0;
    // When the message can't be delivered there is no answer to compare, and the record counts as
    // still edited.
    if (SendUserMessage(Window()->Handle(), UserMessage{query, 0, 0, {}}, &current) != 0) return true;
    return current == record;
}

void RecordPage::WarnAfterward(const std::string& text, int focusId) {
    // Only one warning is kept: a second call before ShowWarning replaces the first.
    warning_ = text;
    warningFocus_ = focusId;
}

void RecordPage::ShowWarning() {
    // A box waits for the user: never under the engine lock.
    if (warning_.empty()) return;
    // Taken out before the box opens: the box handles events while it waits, and a load or store
    // arriving then would show the same warning again.
    const std::string text = std::move(warning_);
    warning_.clear();
    if (warningFocus_ != 0) FocusControl(warningFocus_);
    ShowMessageBox(MSG_WARNING, text.c_str(), MB_OK);
}

void RecordPage::WatchNewRecordField(int id, std::string newRecordText, int fullNotice) {
    auto* field = ControlAs<QLineEdit>(id);
    if (field == nullptr) return;
    // The filter gets its copy here because the next line moves the string away.
    field->installEventFilter(new NewRecordTextWatch(field, QString::fromStdString(newRecordText)));
    newRecordFields_.push_back({id, std::move(newRecordText)});
    if (fullNotice == 0) return;
    QObject::connect(field, &QLineEdit::inputRejected, this, [this, field, fullNotice] {
        // A key can be refused by a validator too; the notice is only for a field at its maximum
        // length. With 5 of 12 characters in the field, nothing is shown.
        if (field->text().size() < field->maxLength()) return;
        if ((gParms & PARMS_ALARM) != 0) CurrentPmServices().SoundAlarm(AlarmKind::Error);
        ShowStatusText(QelString(fullNotice));
    });
    // textEdited comes from the user's edits only, not from setText, so filling the field during a
    // load doesn't pass here.
    QObject::connect(field, &QLineEdit::textEdited, this, [this] {
        if (Entry() != nullptr) ShowStatusText(Entry()->statusText);
    });
}

void RecordPage::ShowStatusText(const std::string& text) {
    if (Window() == nullptr || Window()->NotebookControl() == nullptr || Entry() == nullptr) return;
    // A page that is not in the notebook has no status line to show it on.
    (void)Window()->NotebookControl()->SetStatusLineText(Entry()->pageId, text);
}

void RecordPage::SelectNewRecordTexts() {
    for (const NewRecordField& watched : newRecordFields_) {
        auto* field = ControlAs<QLineEdit>(watched.id);
        // Covers a load into a field that already has the focus: no FocusIn follows, so the event
        // filter would not select the text.
        if (field != nullptr && field->hasFocus() && field->text() == QString::fromStdString(watched.text)) {
            field->selectAll();
        }
    }
}

void RecordPage::LoadPage(uintptr_t record) {
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The check and the load share one hold of the lock, so the record can't be exchanged
        // between them by a thread that takes the lock.
        if (record != 0 && StillEdited(record)) LoadRecord(record);
    }
    if (Entry() != nullptr) ShowStatusText(Entry()->statusText);
    // Must follow LoadRecord, as it compares the texts the load has just put into the fields.
    SelectNewRecordTexts();
    ShowWarning();
}

void RecordPage::StorePage() {
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const uintptr_t record = LoadedRecord();
        // A page whose record is no longer the edited one drops its contents instead of writing
        // them into a record that may be gone.
        if (record != 0 && StillEdited(record)) StoreRecord(record);
    }
    ShowWarning();
}
