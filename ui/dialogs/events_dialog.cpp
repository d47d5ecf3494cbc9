// The Define Events dialog: the event and task lists, the form of the five event types, the
// reading of the form for its checks, and the changes it stores at once.
#include "ui/dialogs/events_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <mutex>
#include <string>
#include <vector>

#include "engine/calendar/date_text.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/record_codes.h"
#include "platform/dir_entry.h"
#include "platform/pm/help.h"
#include "resources/string_table.h"
#include "ui/controls/entry_controls.h"
#include "ui/controls/list_fillers.h"
#include "ui/controls/questions.h"
#include "ui/dialogs/dialog_titles.h"
#include "ui/dialogs/event_form.h"
#include "ui/dialogs/list_edit_dialog.h"

namespace {

constexpr const char* kTitle = "QEL for OS/2 - Define Events";
constexpr int kMsgTimerNotStarted = 10055;

// The type codes double as the control ids of the radio buttons, so a checked id can be stored as
// the record's type and a record's type can be used to find its button. Zero stands for no type in
// CheckedType and must not become a code.
constexpr int kTypeButtons[] = {EVENT_JOB_TERMINATION, EVENT_FILE_MODIFICATION, EVENT_SIGNAL, EVENT_PERIODIC,
                                EVENT_FILE_MISSING};
// These codes are also control ids: ReadFields stores the id of the checked button in openFor, and
// ShowSelected hands the stored availability back to OpenForClicked.
constexpr int kOpenForButtons[] = {OPEN_FOR_READ, OPEN_FOR_WRITE, OPEN_FOR_BOTH, OPEN_FOR_NONE};
// The position in this table is the value of the unit spin button and the position of the text in
// kUnitTexts. A new unit has to be added to both tables at the same place, and the spin's range of
// 0 to 4 and the fives in UnitIndex and ReadFields must grow with them.
constexpr char kUnits[] = {PERIOD_SECONDS, PERIOD_MINUTES, PERIOD_HOURS, PERIOD_DAYS, PERIOD_WEEKS};
constexpr int kUnitTexts[] = {14125, 14126, 14127, 14128, 14129};

// The controls of each part of the attribute area.
constexpr int kFileControls[] = {EventsDlgProc::kFileLabel, EventsDlgProc::kFileName};
constexpr int kCodeControls[] = {EventsDlgProc::kLowLabel, EventsDlgProc::kLowCode, EventsDlgProc::kHighLabel,
                                 EventsDlgProc::kHighCode};
constexpr int kModificationControls[] = {290, 291, 292, 293, 294, 295, 296, EventsDlgProc::kOpenForLabel,
                                         OPEN_FOR_READ, OPEN_FOR_WRITE, OPEN_FOR_BOTH, OPEN_FOR_NONE};
constexpr int kPeriodicControls[] = {EventsDlgProc::kBaseLabel,   EventsDlgProc::kBaseMonth,
                                     EventsDlgProc::kBaseDay,     EventsDlgProc::kBaseYear,
                                     EventsDlgProc::kBaseHours,   EventsDlgProc::kBaseMinutes,
                                     EventsDlgProc::kBaseSeconds, EventsDlgProc::kPeriodLabel,
                                     EventsDlgProc::kPeriodCount, EventsDlgProc::kPeriodUnit};

// A read-only spin button that shows its value right-aligned and padded with zeros, or the
// text of a table (the period units).
class PaddedSpin : public QSpinBox {
public:
    // The spin ends at low, so a field nobody touches reads as the bottom of its range. When texts
    // are given, width has no effect and the value is an index into them.
    PaddedSpin(QWidget* parent, int low, int high, int width, QStringList texts = {})
        : QSpinBox(parent), width_(width), texts_(std::move(texts)) {
        setRange(low, high);
        setAlignment(Qt::AlignRight);
        if (QLineEdit* line = findChild<QLineEdit*>()) line->setReadOnly(true);
        // The text of the first value comes from this class, not from the base's constructor.
        setValue(high);
        setValue(low);
    }

protected:
    // Pads but never cuts: with width 2 the value 7 shows as "07", and with width 3 the value 45
    // shows as "045". With a text table, an index outside it shows an empty text.
    QString textFromValue(int value) const override {
        if (!texts_.isEmpty()) return value >= 0 && value < texts_.size() ? texts_[value] : QString();
        return QString::number(value).rightJustified(width_, '0');
    }
    // The inverse of textFromValue: the position in the table, or the number without its padding,
    // so "045" gives 45. A text that is not in the table gives -1.
    int valueFromText(const QString& text) const override {
        if (!texts_.isEmpty()) return static_cast<int>(texts_.indexOf(text));
        return text.toInt();
    }
    // The line is read-only, so its text comes from textFromValue and not from typing. Accepting
    // everything keeps the base class from judging unit texts as if they were numbers.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

private:
    int width_;
    QStringList texts_;
};

// Finds the spin value for a stored unit letter. A letter that is not in kUnits falls back to 0,
// the seconds entry, so the result is always a valid position.
int UnitIndex(char unit) {
    for (int index = 0; index < 5; ++index) {
        if (kUnits[index] == unit) return index;
    }
    return 0;
}

// The name is copied to a writable buffer with its own terminating null for QueryPathKind. Any
// answer other than PATH_IS_FILE counts as no file.
bool NamesAFile(const std::string& name) {
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    return QueryPathKind(path.data(), false) == PATH_IS_FILE;
}

// The control that gets the focus for a field the checks name.
int ControlOf(EventField field) {
    switch (field) {
    case EventField::TaskList: return EventsDlgProc::kTaskList;
    case EventField::LowCode: return EventsDlgProc::kLowCode;
    case EventField::HighCode: return EventsDlgProc::kHighCode;
    case EventField::FileName: return EventsDlgProc::kFileName;
    case EventField::Criteria: return EventsDlgProc::kCriteriaFirst;
    case EventField::OpenFor: return OPEN_FOR_BOTH;
    default: return EventsDlgProc::kName;
    }
}

}  // namespace

// The order matters: InitDialog fills, disables and selects controls by id, so BuildControls must
// have registered them before it runs.
EventsDlgProc::EventsDlgProc(QWidget* parent, const void* creationParameter) : QelDialog(parent) {
    setWindowTitle(kTitle);
    BuildControls();
    SetHelpPanel(kHelpPanel);
    InitDialog(creationParameter);
}

// The small lambdas create each control with the dialog as its parent, which owns it, and register
// it under its id. All later code reaches the controls by id only; a label with id 0 is not
// registered, because nothing changes it afterwards.
void EventsDlgProc::BuildControls() {
    auto label = [this](int id, const char* text) {
        auto* widget = new QLabel(text, this);
        if (id > 0) RegisterControl(id, widget);
        return widget;
    };
    auto line = [this](int id) {
        auto* widget = new QLineEdit(this);
        RegisterControl(id, widget);
        return widget;
    };
    // ReadFields casts these two controls to IntegerField without a check, so whatever
    // CreateCustomControl makes for this class must be an IntegerField. When it makes none, one is
    // created directly.
    auto integerField = [this](int id) {
        QLineEdit* widget = CreateCustomControl(kIntegerFieldClass, this);
        if (widget == nullptr) widget = new IntegerField(this);
        widget->setMaximumWidth(widget->fontMetrics().horizontalAdvance(QString(8, '0')));
        RegisterControl(id, widget);
        return widget;
    };
    auto check = [this](int id, const char* text) {
        auto* widget = new QCheckBox(QtMnemonicText(text), this);
        RegisterControl(id, widget);
        return widget;
    };
    auto radio = [this](int id, const char* text) {
        auto* widget = new QRadioButton(QtMnemonicText(text), this);
        widget->setAutoExclusive(false);   // the dialog sets the states itself
        RegisterControl(id, widget);
        return widget;
    };
    auto spin = [this](int id, int low, int high, int width, QStringList texts = {}) {
        auto* widget = new PaddedSpin(this, low, high, width, std::move(texts));
        RegisterControl(id, widget);
        return widget;
    };

    auto* top = new QHBoxLayout;
    auto* events = new QGridLayout;
    events->addWidget(label(843, "Events"), 0, 0);
    events->addWidget(label(kEventCount, ""), 0, 1);
    auto* eventList = new QListWidget(this);
    RegisterControl(kEventList, eventList);
    events->addWidget(eventList, 1, 0, 1, 2);
    auto* tasks = new QGridLayout;
    tasks->addWidget(label(844, "Tasks"), 0, 0);
    tasks->addWidget(label(kTaskCount, ""), 0, 1);
    auto* taskList = new QListWidget(this);
    RegisterControl(kTaskList, taskList);
    tasks->addWidget(taskList, 1, 0, 1, 2);
    top->addLayout(events);
    top->addLayout(tasks);

    auto* names = new QGridLayout;
    names->addWidget(label(0, "Event Name"), 0, 0);
    names->addWidget(line(kName), 0, 1);
    names->addWidget(check(kResetOnRun, "Reset On Run"), 0, 2);
    names->addWidget(label(0, "Description"), 1, 0);
    names->addWidget(line(kDescription), 1, 1, 1, 2);

    auto* typeBox = new QGroupBox("Event Type", this);
    RegisterControl(408, typeBox);
    auto* types = new QHBoxLayout(typeBox);
    types->addWidget(radio(EVENT_JOB_TERMINATION, "Job Termination"));
    types->addWidget(radio(EVENT_FILE_MODIFICATION, "File Modification"));
    types->addWidget(radio(EVENT_SIGNAL, "Signal Event"));
    types->addWidget(radio(EVENT_PERIODIC, "Periodic"));
    types->addWidget(radio(EVENT_FILE_MISSING, "File Missing"));

    auto* attributeBox = new QGroupBox("Event Attributes", this);
    RegisterControl(410, attributeBox);
    // The attributes of the types share the rows of the box: a type shows only its own, and
    // the box keeps the size of the largest, so nothing above or below it moves when the type
    // changes.
    auto* attributes = new QGridLayout(attributeBox);
    attributes->addWidget(label(kFileLabel, "Full File Name (Including Path):"), 0, 0, 1, 4);
    attributes->addWidget(line(kFileName), 1, 0, 1, 8);
    const char* criteria[] = {"Date", "Time", "Size", "R/O", "Hidden", "System", "Archived"};
    // The index of a box is also its bit number in the criteria byte, both when the form is read
    // and when a record is shown. The order of the texts is therefore part of the stored meaning:
    // "Size", at index 2, is bit value 4.
    for (int index = 0; index < 7; ++index) {
        attributes->addWidget(check(kCriteriaFirst + index, criteria[index]), 2, index);
    }
    attributes->addWidget(label(kOpenForLabel, "Must be able to open for:"), 3, 0, 1, 3);
    attributes->addWidget(radio(OPEN_FOR_READ, "Read"), 3, 3);
    attributes->addWidget(radio(OPEN_FOR_WRITE, "Write"), 3, 4);
    attributes->addWidget(radio(OPEN_FOR_BOTH, "Both"), 3, 5);
    attributes->addWidget(radio(OPEN_FOR_NONE, "None"), 3, 6);
    attributes->addWidget(label(kLowLabel, "Minimum Return Code"), 0, 0, 1, 2);
    attributes->addWidget(integerField(kLowCode), 0, 2);
    attributes->addWidget(label(kHighLabel, "Maximum Return Code"), 1, 0, 1, 2);
    attributes->addWidget(integerField(kHighCode), 1, 2);
    attributes->addWidget(label(kBaseLabel, "Base Date and Time: "), 0, 0, 1, 2);
    attributes->addWidget(spin(kBaseMonth, 1, 12, 2), 0, 2);
    attributes->addWidget(spin(kBaseDay, 1, 31, 2), 0, 3);
    attributes->addWidget(spin(kBaseYear, kFirstYear, kLastYear, 4), 0, 4);
    attributes->addWidget(spin(kBaseHours, 0, 23, 2), 0, 5);
    attributes->addWidget(spin(kBaseMinutes, 0, 59, 2), 0, 6);
    attributes->addWidget(spin(kBaseSeconds, 0, 59, 2), 0, 7);
    QStringList units;
    for (int text : kUnitTexts) units << QString::fromStdString(QelString(text));
    attributes->addWidget(label(kPeriodLabel, "Set once every:"), 1, 0, 1, 2);
    // The range starts at 1, so a period count read from the form is never zero.
    attributes->addWidget(spin(kPeriodCount, 1, 999, 3), 1, 2);
    attributes->addWidget(spin(kPeriodUnit, 0, 4, 0, units), 1, 3, 1, 2);
    // Makes hidden controls keep their space in the layout, which is what holds the attribute box
    // at one size. Each id is looked up and used at once without a null check, so every id in the
    // four tables must be registered before this runs.
    auto keepPlace = [this](const auto& group) {
        for (int id : group) {
            QWidget* control = ControlById(id);
            QSizePolicy policy = control->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            control->setSizePolicy(policy);
        }
    };
    keepPlace(kFileControls);
    keepPlace(kCodeControls);
    keepPlace(kModificationControls);
    keepPlace(kPeriodicControls);
    // Row 4 lies below the rows in use and is empty; it takes the spare height, so the attribute
    // rows stay together at the top of the box.
    attributes->setRowStretch(4, 1);

    // The day of the base date never passes the end of its month.
    for (int id : {kBaseMonth, kBaseYear}) {
        connect(ControlAs<QSpinBox>(id), &QSpinBox::valueChanged, this, [this] { LimitBaseDay(); });
    }

    QHBoxLayout* buttons = BuildListEditButtons(*this, kButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(names);
    layout->addWidget(typeBox);
    layout->addWidget(attributeBox);
    layout->addLayout(buttons);
}

// Opens the dialog in one of two states: with events it starts in edit mode on the first line,
// without events in add mode with the current time as base time. A creation parameter that is not
// null turns the first state into add mode.
void EventsDlgProc::InitDialog(const void* creationParameter) {
    adjustSize();
    CenterOnScreen();
    SetDialogAccelerators();
    SetTextLimit(kName, NAME_MAX_LENGTH);
    SetTextLimit(kDescription, DESCRIPTION_FIELD_SIZE);
    SetTextLimit(kFileName, 255);
    // Five characters allow values from -9999 to 99999.
    SetTextLimit(kLowCode, 5);
    SetTextLimit(kHighCode, 5);
    HideAttributes();

    bool anyEvent = false;
    {
        // One hold of the lock covers the tests, the refills and the counts, so the lines and the
        // numbers shown describe the same moment. The fillers lock again inside it, which works
        // because the mutex is recursive.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (gTaskList == nullptr) {
            // Without a task there is nothing a Job Termination event could refer to, so that type
            // cannot be chosen.
            EnableControl(EVENT_JOB_TERMINATION, false);
        } else {
            FillTaskListBox(kTaskList, *this, true);
            ShowCount(kTaskCount, gTaskCount);
        }
        anyEvent = gEventList != nullptr;
        if (anyEvent) {
            FillEventListBox(kEventList, *this);
            ShowCount(kEventCount, gEventCount);
        }
    }
    if (anyEvent) {
        ListSelect(kEventList, 0);
        SetMode(false);
        FocusControl(kEventList);
        // Sends the command of the mode button, so ControlNotified runs ToggleMode and the form
        // goes from edit to add mode with the same clearing as a click. The parameter is tested
        // for null only and its target is not read.
        if (creationParameter != nullptr) Command(kMode);
        return;
    }
    // With no event there is nothing to select, delete or edit. ShowSavedEvent enables Delete and
    // the mode button again after the first add.
    EnableControl(kTaskList, false);
    EnableControl(kEventList, false);
    EnableControl(kDelete, false);
    EnableControl(kMode, false);
    FocusControl(kName);
    SetMode(true);
    SetChecked(kResetOnRun, true);
    DATETIME now;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The reading is copied whole under the lock, so the six fields set below come from the
        // same clock reading.
        now = gCurrentClockReading;
    }
    ControlAs<QSpinBox>(kBaseYear)->setValue(now.year);
    ControlAs<QSpinBox>(kBaseMonth)->setValue(now.month);
    ControlAs<QSpinBox>(kBaseDay)->setValue(now.day);
    ControlAs<QSpinBox>(kBaseHours)->setValue(now.hours);
    ControlAs<QSpinBox>(kBaseMinutes)->setValue(now.minutes);
    ControlAs<QSpinBox>(kBaseSeconds)->setValue(now.seconds);
}

// addMode_ decides whether an action adds or modifies, whether a name may match the selected
// event's own, and whether Delete does anything. Changing it only here keeps it in step with the
// title and button texts that ShowListEditMode sets.
void EventsDlgProc::SetMode(bool add) {
    addMode_ = add;
    ShowListEditMode(*this, kButtons, add);
}

void EventsDlgProc::ShowCount(int id, int32_t count) {
    SetControlText(id, DefinedCountText(count));
}

// Lowering the maximum also lowers a day beyond it: with 31 in the day field, a change to February
// 2023 sets the maximum to 28 and the day becomes 28. Going back to a longer month raises the
// maximum but does not bring the 31 back.
void EventsDlgProc::LimitBaseDay() {
    const int days = DaysInMonth(ControlAs<QSpinBox>(kBaseYear)->value(), ControlAs<QSpinBox>(kBaseMonth)->value());
    ControlAs<QSpinBox>(kBaseDay)->setMaximum(days);
}

void EventsDlgProc::HideAttributes() {
    for (int id : kFileControls) ShowControl(id, false);
    for (int id : kCodeControls) ShowControl(id, false);
    for (int id : kModificationControls) ShowControl(id, false);
    for (int id : kPeriodicControls) ShowControl(id, false);
}

// Shows the controls of one type and hides the rest. File Modification uses two groups, the file
// name and the criteria; File Missing uses the file name alone; a Signal Event has no attributes,
// so the box stays empty. The task list is usable for Job Termination only.
void EventsDlgProc::ShowType(int type) {
    const bool file = EventTypeHasFile(type);
    for (int id : kFileControls) ShowControl(id, file);
    for (int id : kCodeControls) ShowControl(id, type == EVENT_JOB_TERMINATION);
    for (int id : kModificationControls) ShowControl(id, type == EVENT_FILE_MODIFICATION);
    for (int id : kPeriodicControls) ShowControl(id, type == EVENT_PERIODIC);
    EnableControl(kTaskList, type == EVENT_JOB_TERMINATION);
}

// Does the work of a radio group by hand: the button of the given type is checked and the others
// are cleared. Clicks and ShowSelected both come through here, so the checked button and the
// visible attributes change together.
void EventsDlgProc::TypeClicked(int type) {
    for (int id : kTypeButtons) SetChecked(id, id == type);
    ShowType(type);
}

// A value that is none of the four ids, such as 0, leaves all the buttons clear.
void EventsDlgProc::OpenForClicked(int button) {
    for (int id : kOpenForButtons) SetChecked(id, id == button);
}

int EventsDlgProc::CheckedType() const {
    for (int id : kTypeButtons) {
        if (IsChecked(id)) return id;
    }
    return 0;
}

// Clears the text fields only. The spin buttons, criteria boxes and open-for buttons keep their
// settings for the next event.
void EventsDlgProc::ClearTexts() {
    for (int id : {kName, kDescription, kFileName, kLowCode, kHighCode}) SetControlText(id, "");
}

// The form made ready for a new event: no type, no event and no task chosen.
void EventsDlgProc::ClearForNewEvent() {
    HideAttributes();
    EnableControl(kTaskList, false);
    EnableControl(kEventList, false);
    ListSelect(kTaskList, -1);
    ListSelect(kEventList, -1);
    // Clearing every button works only because auto-exclusion is off; Qt does not let the checked
    // button of an auto-exclusive group be unchecked.
    for (int id : kTypeButtons) SetChecked(id, false);
    FocusControl(kName);
}

// The line's handle is a plain pointer, and the node may have been removed since the list was
// filled, so it is looked up in the event list before it is returned. The caller must hold the
// engine lock and keep it for as long as it uses the node. Null means no selection or an event
// that is gone.
EventNode* EventsDlgProc::SelectedEvent() const {
    const int index = ListSelectedIndex(kEventList);
    if (index < 0) return nullptr;
    auto* event = reinterpret_cast<EventNode*>(ListItemHandle(kEventList, index));
    return IsEventListed(event) ? event : nullptr;
}

void EventsDlgProc::ShowSelected() {
    std::unique_lock<std::recursive_mutex> hold(gEngineLock);
    const EventNode* event = SelectedEvent();
    if (event == nullptr) return;
    // The whole record is copied so that the lock can be released before the controls are set.
    // FieldText is then applied to the copy, which stays valid even if the node is removed
    // meanwhile.
    const EventRecord rec = event->rec;
    hold.unlock();

    SetControlText(kName, FieldText(rec.name));
    SetControlText(kDescription, FieldText(rec.description));
    SetChecked(kResetOnRun, rec.resetOnRun != 0);
    switch (rec.type) {
    case EVENT_FILE_MODIFICATION:
        SetControlText(kFileName, FieldText(rec.fileSpec));
        ListSelect(kTaskList, -1);
        // Each box shows the bit of its own position: criteria 5 has bits 0 and 2 set, so Date and
        // Size are checked and the other five are cleared.
        for (int bit = 0; bit < 7; ++bit) SetChecked(kCriteriaFirst + bit, (rec.changeCriteria & (1u << bit)) != 0);
        OpenForClicked(rec.availability);
        break;
    case EVENT_JOB_TERMINATION: {
        SetControlText(kLowCode, std::to_string(rec.lowReturnCode));
        SetControlText(kHighCode, std::to_string(rec.highReturnCode));
        // Stays -1 when the event's task has no line, because it was removed or because the list
        // leaves it out. No task is then selected.
        int found = -1;
        for (int index = 0; index < ListCount(kTaskList); ++index) {
            const auto* task = reinterpret_cast<const TaskNode*>(ListItemHandle(kTaskList, index));
            // Locked again for each line, since the first lock was released above. IsTaskListed
            // has to come first: the id may be read only from a node that is still in the list.
            std::lock_guard<std::recursive_mutex> again(gEngineLock);
            if (IsTaskListed(task) && task->rec.id == rec.taskId) found = index;
        }
        ListSelect(kTaskList, found);
        break;
    }
    case EVENT_PERIODIC:
        ControlAs<QSpinBox>(kPeriodCount)->setValue(rec.periodCount);
        ControlAs<QSpinBox>(kPeriodUnit)->setValue(UnitIndex(rec.periodUnit));
        // Year and month go in before the day, because they set the day's maximum. If February was
        // shown before and the day came first, a base date of March 31 would be cut to 28 or 29.
        ControlAs<QSpinBox>(kBaseYear)->setValue(rec.baseDate.year);
        ControlAs<QSpinBox>(kBaseMonth)->setValue(rec.baseDate.month);
        ControlAs<QSpinBox>(kBaseDay)->setValue(rec.baseDate.day);
        ControlAs<QSpinBox>(kBaseHours)->setValue(rec.baseTime.hours);
        ControlAs<QSpinBox>(kBaseMinutes)->setValue(rec.baseTime.minutes);
        ControlAs<QSpinBox>(kBaseSeconds)->setValue(rec.baseTime.seconds);
        ListSelect(kTaskList, -1);
        break;
    default:
        // A Signal Event has no file, so the name left by the event shown before is cleared.
        SetControlText(kFileName, rec.type == EVENT_FILE_MISSING ? FieldText(rec.fileSpec) : std::string_view());
        ListSelect(kTaskList, -1);
        break;
    }
    // Comes last and for every type: it checks the type's button, swaps the attribute groups and
    // enables or disables the task list.
    TypeClicked(rec.type);
}

// Push buttons act on CMD_COMMAND and the event list on LN_SELECT; other codes from them end in
// the switch. Only controls not named there reach the radio button loops below.
void EventsDlgProc::ControlNotified(int id, int code) {
    switch (id) {
    case kEventList:
        if (code == LN_SELECT) ShowSelected();
        return;
    case kAction:
        if (code == CMD_COMMAND) Action();
        return;
    case kDelete:
        if (code == CMD_COMMAND) Delete();
        return;
    case kMode:
        if (code == CMD_COMMAND) ToggleMode();
        return;
    case kHelp:
        if (code == CMD_COMMAND) DisplayHelpPanel(kHelpPanel);
        return;
    case kCancel:
        if (code == CMD_COMMAND) DismissDialog(kCancel);
        return;
    default:
        break;
    }
    if (code != BN_CLICKED) return;
    for (int type : kTypeButtons) {
        if (id == type) TypeClicked(type);
    }
    for (int button : kOpenForButtons) {
        if (id == button) OpenForClicked(button);
    }
}

// Confirm, read, check and save, each step able to stop the command except the read. The lock is
// not held from one step to the next, since a box may be open in between; SaveEvent therefore
// looks up the event and the task again instead of relying on the earlier checks.
void EventsDlgProc::Action() {
    if (!ConfirmAction()) return;
    EventFields fields = ReadFields();
    if (!AcceptFields(fields)) return;
    SaveEvent(fields);
}

// An edit needs a selected event and, with Warn on Edit, a Yes.
bool EventsDlgProc::ConfirmAction() {
    {
        // The lock ends with this block, before the question is shown, so an open box does not
        // hold up threads that need the engine lock.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (!addMode_ && SelectedEvent() == nullptr) return false;
    }
    return addMode_ || (gParms & PARMS_WARN_ON_EDIT) == 0 ||
           AskQuestion("Are you sure you want these changes?") == MBID_YES;
}

EventFields EventsDlgProc::ReadFields() const {
    EventFields fields;
    fields.name = ControlText(kName).substr(0, NAME_MAX_LENGTH);
    fields.description = ControlText(kDescription);
    fields.fileName = ControlText(kFileName).substr(0, 255);
    fields.type = CheckedType();
    fields.resetOnRun = IsChecked(kResetOnRun);
    const int index = ListSelectedIndex(kTaskList);
    // The pointer is only copied here and may already be stale. SaveEvent checks it with
    // IsTaskListed before the record is made from it.
    if (index >= 0) fields.task = reinterpret_cast<TaskNode*>(ListItemHandle(kTaskList, index));
    // Whether a field is empty is noted separately, because an empty return code field could not
    // be told from an entered 0 by its value.
    fields.hasLow = !ControlText(kLowCode).empty();
    fields.hasHigh = !ControlText(kHighCode).empty();
    // Five characters of sign and digits always fit 32 bits.
    static_cast<void>(static_cast<IntegerField*>(ControlAs<QLineEdit>(kLowCode))->ReadValue(&fields.low));
    static_cast<void>(static_cast<IntegerField*>(ControlAs<QLineEdit>(kHighCode))->ReadValue(&fields.high));
    if (EventTypeHasFile(fields.type) && !fields.fileName.empty()) {
        // The disk is looked at here, while the engine lock is not held, and only for a type with
        // a file and a name that is not empty. The checks later see just the result.
        fields.fileExists = NamesAFile(fields.fileName);
    }
    for (int bit = 0; bit < 7; ++bit) {
        // The bit is the position of the box: Date and Archived checked give 1 + 64 = 65.
        if (IsChecked(kCriteriaFirst + bit)) fields.criteria |= static_cast<uint8_t>(1u << bit);
    }
    for (int button : kOpenForButtons) {
        if (IsChecked(button)) fields.openFor = static_cast<int16_t>(button);
    }
    fields.baseDate = {SpinValue(kBaseMonth), SpinValue(kBaseDay), SpinValue(kBaseYear)};
    fields.baseTime = {SpinValue(kBaseHours), SpinValue(kBaseMinutes), SpinValue(kBaseSeconds)};
    fields.periodCount = SpinValue(kPeriodCount);
    // The remainder keeps the index inside kUnits; for the spin's own range of 0 to 4 it changes
    // nothing.
    fields.periodUnit = kUnits[SpinValue(kPeriodUnit) % 5];
    return fields;
}

int EventsDlgProc::SpinValue(int id) const {
    return ControlAs<QSpinBox>(id)->value();
}

// Runs the checks of the form and shows what the first one finds: a refusal, or a question
// about the file whose Yes lets the later checks run. True when the form may be saved.
bool EventsDlgProc::AcceptFields(const EventFields& fields) {
    FormProblem problem = CheckFields(fields, false);
    if (problem.question) {
        // The focus moves before the question, so after a No the user is already at the field to
        // correct.
        FocusControl(ControlOf(problem.focus));
        if (AskQuestion(problem.message) == MBID_NO) return false;
        // The second run skips the question just answered and goes on with the checks after it,
        // whose refusal, if there is one, is shown below.
        problem = CheckFields(fields, true);
    }
    if (problem.message == nullptr) return true;
    Refuse(problem.message, ControlOf(problem.focus));
    return false;
}

// Holds the lock for the walk of the event list only, not while AcceptFields shows a box. In add
// mode no event counts as the edited one, so a name equal to that of any event, a selected one
// included, is a duplicate.
FormProblem EventsDlgProc::CheckFields(const EventFields& fields, bool fileAnswered) const {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    return CheckEventFields(fields, gEventList, addMode_ ? nullptr : SelectedEvent(), fileAnswered);
}

// The focus is set after the box has closed, so the user returns to the field that was refused.
void EventsDlgProc::Refuse(const char* message, int focus) {
    ShowMessageBox(MSG_WARNING, message, MB_OK);
    FocusControl(focus);
}

// Adds the event or changes the selected one, and shows it in the list. The task of a Job
// Termination event or the edited event may have gone meanwhile.
void EventsDlgProc::SaveEvent(const EventFields& fields) {
    // Held from the new lookup of the event until its line is in the list, so the node cannot be
    // removed between the store and the use of its pointer as a handle.
    std::unique_lock<std::recursive_mutex> hold(gEngineLock);
    EventNode* event = nullptr;
    if (!addMode_) {
        event = SelectedEvent();
        if (event == nullptr) return;   // removed by a request meanwhile
    }
    if (fields.type == EVENT_JOB_TERMINATION && !IsTaskListed(fields.task)) {
        // Released before the refill and the warning box. The filler takes the lock itself, and
        // the new list no longer offers the task that has gone.
        hold.unlock();
        FillTaskListBox(kTaskList, *this, true);
        return Refuse("Task Selection Required", kTaskList);
    }
    // Must follow the IsTaskListed test above, because making the record of a Job Termination
    // event reads the task's id.
    EventRecord rec = EventRecordFrom(fields);
    if (fields.type == EVENT_FILE_MODIFICATION) {
        // The file check compares its readings with this entry; a missing file leaves it zero.
        static_cast<void>(FindFirstMatch(fields.fileName, FindWhat::Files, &rec.snapshot));
    }
    bool timerFailed = false;
    if (StoreEvent(rec, &event, &timerFailed) != 0) return;
    const int line = ShowSavedEvent(fields.name, event);
    // Released before a timer failure is reported, since that box waits for the user.
    hold.unlock();

    ListSelect(kEventList, -1);
    ListSelect(kEventList, line);
    // Reached only when the store succeeded: the event is saved and listed, and just its timer
    // thread is missing.
    if (timerFailed) ReportTimerNotStarted(fields.name);
}

// The one change of the definitions an action makes. A failed write was reported by the
// writer: the events stay as they were and the form keeps what was entered. Under the engine
// lock.
int32_t EventsDlgProc::StoreEvent(const EventRecord& rec, EventNode** event, bool* timerFailed) {
    // For an add, event receives the new node; for an edit, it holds the node to change.
    if (addMode_) return AddEventDefinition(rec, ChangeSource::Dialog, event, timerFailed);
    return ModifyEventDefinition(*event, rec, timerFailed);
}

// After an add the form is cleared for the next event; after an edit the old line goes. The
// saved event's new line is returned. Under the engine lock.
int EventsDlgProc::ShowSavedEvent(const std::string& name, EventNode* event) {
    if (addMode_) {
        ShowCount(kEventCount, gEventCount);
        ClearTexts();
        ClearForNewEvent();
        // There is now at least one event, so deleting and editing become possible even if the
        // dialog opened with an empty list.
        EnableControl(kDelete, true);
        EnableControl(kMode, true);
    } else {
        // The line is removed and inserted again instead of being renamed in place, because a new
        // name may sort elsewhere: "Backup" changed to "Weekly" has to move down to keep the
        // ascending order.
        ListDelete(kEventList, ListSelectedIndex(kEventList));
        FocusControl(kEventList);
    }
    return ListInsertSorted(kEventList, name, reinterpret_cast<uintptr_t>(event));
}

// The definitions module starts, replaces and ends the timer thread of a periodic event as it
// is saved; the dialog reports a thread that could not be started.
void EventsDlgProc::ReportTimerNotStarted(const std::string& name) {
    char report[kLogLineSize];
    FormatErrorReportName(report, sizeof report, kMsgTimerNotStarted, name.c_str(), MODULE_QELDLG8, __LINE__);
    WriteLogLine(report);
    ShowMessageBox(MSG_ERROR, report, MB_OK);
}

// Works in two locked parts with the questions between them. The first copies the name and whether
// tasks depend on the event, so no node is used while a box is open; the second looks up the event
// again, because it may have been removed while the user was answering.
void EventsDlgProc::Delete() {
    bool hasLinks = false;
    std::string name;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const EventNode* event = addMode_ ? nullptr : SelectedEvent();
        if (event == nullptr) return;
        hasLinks = event->firstLink != nullptr;
        name = std::string(FieldText(event->rec.name));
    }
    if ((gParms & PARMS_WARN_ON_DELETE) != 0 &&
        AskQuestionAbout("Are you sure you want to delete this event?", name) != MBID_YES) {
        return;
    }
    // Asked whatever the Warn on Delete setting, since the deletion also changes the tasks that
    // depend on the event. With the setting on, such an event brings two questions, and each needs
    // a Yes.
    if (hasLinks && AskQuestionAbout("This event has tasks that are dependent upon it. Deleting it wil remove these "
                                     "dependencies. Delete anyway?",
                                     name) != MBID_YES) {
        return;
    }

    std::unique_lock<std::recursive_mutex> hold(gEngineLock);
    EventNode* event = SelectedEvent();
    if (event == nullptr) return;
    // Taken before the removal, because it names both the line to delete and the place to select
    // afterwards.
    const int index = ListSelectedIndex(kEventList);
    if (RemoveEventDefinition(event, ChangeSource::Dialog) != 0) return;   // reported; the event stays
    ListDelete(kEventList, index);
    ShowCount(kEventCount, gEventCount);
    const int remaining = ListCount(kEventList);
    hold.unlock();

    if (remaining <= 0) {
        SetMode(true);
        EnableControl(kDelete, false);
        ClearTexts();
        ClearForNewEvent();
        EnableControl(kName, true);
    } else {
        // The line now at the deleted place, or the new last line when the last one went, so
        // the form never shows an event that is gone.
        ListSelect(kEventList, -1);
        // With five lines, deleting index 1 leaves four and selects index 1 again, the line that
        // moved up; deleting index 4 leaves four and selects index 3.
        ListSelect(kEventList, index < remaining ? index : remaining - 1);
    }
}

// The texts are cleared in both directions. Going to edit mode, the first line is then selected
// and ShowSelected fills the form when the list reports LN_SELECT; going to add mode, the form
// stays empty with Reset On Run checked.
void EventsDlgProc::ToggleMode() {
    ClearTexts();
    if (addMode_) {
        SetMode(false);
        EnableControl(kEventList, true);
        EnableControl(kDelete, true);
        ListSelect(kEventList, -1);
        ListSelect(kEventList, 0);
    } else {
        SetMode(true);
        EnableControl(kDelete, false);
        ClearForNewEvent();
        SetChecked(kResetOnRun, true);
    }
}

void RunEventsDialog(QWidget* owner) {
    RunEventsDialogWith(owner, nullptr);
}

// The creation parameter acts as a flag: null opens the dialog in edit mode when there are events,
// anything else in add mode. The dialog lives on the stack and is gone when its result is
// returned.
int RunEventsDialogWith(QWidget* owner, const void* creationParameter) {
    EventsDlgProc dialog(owner, creationParameter);
    return dialog.RunModal();
}

void RunDefineEventsDialog(QWidget* owner, TaskNode* task) {
    // The page's task is the creation parameter; a page without one still opens in add mode.
    const void* parameter = task != nullptr ? static_cast<const void*>(task) : static_cast<const void*>(owner);
    // With neither a task nor an owner, the address of kTitle serves as a parameter that is not
    // null, so add mode is still chosen.
    RunEventsDialogWith(owner, parameter != nullptr ? parameter : &kTitle);
}
