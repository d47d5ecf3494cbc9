// The six pages of the System Configuration notebook. Every page keeps its changes pending
// until Save; a save makes them live under the engine lock (the worker threads read these
// settings), writes the whole byte or value of each key it owns to QEL.INI, logs, and where a
// setting has a status line rewrites it. A failing profile write is not reported: the
// setting is live and logged all the same.
#include "ui/notebooks/system_config_pages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "include/fixed_text.h"
#include "platform/pm/file_dialog.h"
#include "resources/string_table.h"
#include "ui/notebooks/notebook.h"
#include "ui/notebooks/system_config_controls.h"

namespace {

// The question before Default.
constexpr int kMsgDefaultQuestion = 14095;

// ---- Settings, log lines and status lines ----------------------------------------------------

void WriteSettingByte(const char* key, uint8_t value) {
    // The profile gets the one raw byte, not its digits as text, so a reader of the key must
    // expect a length of 1.
    WriteSettingData(key, &value, sizeof value);
}

// "<text of label> <value><suffix>" as a log line.
void LogLabelled(int label, const std::string& value, const char* suffix = "") {
    // A single blank joins label and value, and the suffix follows the value directly: value "16"
    // with suffix "K" ends the line in " 16K".
    WriteLogLine((QelString(label) + " " + value + suffix).c_str());
}

// "<text of label> <value><suffix>" as a status line. Under the engine lock.
void SetStatusLine(int line, int label, const std::string& value, const char* suffix = "") {
    // Only the stored text of the line changes here. The caller repaints the status console
    // afterwards, once its lines are set.
    SetFieldText(gStatusLines[line], QelString(label) + " " + value + suffix);
}

// ---- The page base ---------------------------------------------------------------------------

// Turns the page's commands into Undo, Default, Save and the Esc command, and everything else
// into an edit. UM_INIT prepares the controls and then sends the page Undo, so a page always
// shows the live settings when it is turned to.
class SettingsPage : public NotebookPage {
protected:
    // Empty by default, since the check-box pages and the snapshot page have nothing to set up. An
    // override runs at each UM_INIT, not just the first, so it must stand being repeated; the two
    // that exist only set tick sizes and scale texts.
    virtual void Prepare() {}
    virtual void Undo() = 0;
    virtual void Default() = 0;
    virtual void Save() = 0;
    // Gets whatever the base does not handle itself. The derived pages sort the calls by id and
    // code together and ignore pairs they don't know.
    virtual void Edit(int id, int code) = 0;

    // Final, so that a page can't change the order: the controls are prepared first and the live
    // settings are shown after. Pages hook in through Prepare and Undo instead.
    void LoadPage(uintptr_t) final {
        Prepare();
        Command(CMD_UNDO_CHANGES);
    }

    // The single entry for what the page's controls report. The commands handled here return at
    // once, so a page's Edit doesn't see them; any other command and all non-command codes go on
    // to Edit.
    void ControlNotified(int id, int code) final {
        if (code == CMD_COMMAND) {
            switch (id) {
            case CMD_UNDO_CHANGES: Undo(); return;
            case CMD_NOTEBOOK_DEFAULT:
                // The defaults replace what the page shows and are saved as any edit is, when
                // the page is left: the question comes first, No being its default answer.
                if (ShowMessageBox(MSG_WARNING, QelString(kMsgDefaultQuestion).c_str(), MB_YESNO | MB_DEFBUTTON2) ==
                    MBID_YES) {
                    // Default only fills the controls and marks the page changed. Nothing is live
                    // or written until Save runs, so an Undo before that still brings the live
                    // settings back.
                    Default();
                }
                return;
            case CMD_SAVE_CHANGES: Save(); return;
            case kDialogAcceleratorCommand:
                // Esc concerns the notebook as a whole, so it is passed up to the window; a page
                // that has no window yet drops it.
                if (Window() != nullptr) Window()->EscapeRequested();
                return;
            // Other commands belong to the page, such as the Find... buttons of the snapshot page.
            default: break;
            }
        }
        Edit(id, code);
    }

    // Registers the inner slider, not the scale around it, under the id. A change of value is
    // reported in the same way whether the user moved the slider or code called setValue, so a
    // page that sets positions itself must put its changed flags right afterwards. The ScaleSlider
    // is the context of the connection, which therefore ends when it is destroyed.
    ScaleSlider* AddSlider(int id, int positions) {
        auto* slider = new ScaleSlider(positions, this);
        RegisterControl(id, slider->Slider());
        QObject::connect(slider->Slider(), &QSlider::valueChanged, slider,
                         [this, id] { ControlNotified(id, SLIDER_POSITION_CHANGED); });
        return slider;
    }

    // A read-only, right-aligned field that shows a slider's position.
    QLineEdit* AddValueField(int id) {
        // The field takes no focus, so the Tab key passes over it, and it is read-only to the user
        // alone: the page still sets its text through the registered id. The width limit is that
        // of ten digits in the field's own font.
        auto* field = new QLineEdit(this);
        field->setReadOnly(true);
        field->setAlignment(Qt::AlignRight);
        field->setFocusPolicy(Qt::NoFocus);
        field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
        RegisterControl(id, field);
        return field;
    }

    // Button is the widget class to make; it must take a text and a parent. The parent may be a
    // group box rather than the page, while the id is registered with the page in either case.
    template <class Button>
    Button* AddButton(int id, const char* text, QWidget* parent) {
        auto* button = new Button(text, parent);
        RegisterControl(id, button);
        return button;
    }

    // Works from the state the control shows now, so two calls cancel each other.
    void Flip(int id) { SetChecked(id, !IsChecked(id)); }
};

// ---- Timers ----------------------------------------------------------------------------------

// The page's own interval texts: the first keeps the three blanks that align it in the field,
// the log line and the status line.
const char* const kTimerTexts[kIntervalCount] = {"   0:30", "1:00", "1:30", "2:00", "2:30", "3:00", "3:30",
                                                 "4:00",    "4:30", "5:00", "5:30", "6:00", "6:30", "7:00",
                                                 "7:30",    "8:00", "8:30", "9:00", "9:30", "10:00"};
// The positions that get a longer tick and a text: 0:30, 2:30, 5:00, 7:30 and 10:00. Each value
// also indexes kTimerTexts and so must stay below kIntervalCount.
const int kTimerScalePositions[] = {0, 4, 9, 14, 19};

// One row ties a slider and its field to the live value, the profile key and the texts of one
// interval. What is stored, live and in the profile, is the index into kTimerTexts and not a
// number of seconds: index 3 stands for (3 + 1) x 30 s, or 2:00.
struct IntervalSetting {
    int slider;
    int field;
    const char* label;
    std::atomic<uint32_t>* live;
    const char* key;
    int logText;
    int statusText;
    int statusLine;
    EventSem** delay;   // the thread's DELAY semaphore, posted after a change; nullptr: none
};

// In the order of the save.
const IntervalSetting kIntervals[] = {
    {ID_CLOCK_CHECK_SLIDER, ID_CLOCK_CHECK_FIELD, "Clock Check Interval:", &gClockCheck, "CLOCK CHECK", 14203, 14000, 3,
     &gClockDelaySem},
    {ID_FILE_CHECK_SLIDER, ID_FILE_CHECK_FIELD, "File Check Interval:", &gFileCheck, "FILE CHECK", 14204, 14001, 4,
     &gFileDelaySem},
    {ID_IND_SESS_SLIDER, ID_IND_SESS_FIELD, "Ind. Session Display Interval:", &gIndSessCheck, "IND SESS CHECK", 14205,
     14206, 5, nullptr},
};
// Must equal the number of rows in kIntervals: it sizes the page's arrays and bounds its loops,
// and nothing checks the two against each other.
constexpr int kIntervalSettings = 3;

// Keeps an index usable for kTimerTexts. An index of 20 or more, which includes a negative number
// converted to unsigned, becomes the default instead of the nearest valid one.
uint32_t ValidInterval(uint32_t index) {
    return index < static_cast<uint32_t>(kIntervalCount) ? index : kDefaultIntervalIndex;
}

// The three arrays below run parallel to kIntervals: entry i of each belongs to row i. Each
// interval has its own changed flag, so a save touches just the intervals that were moved.
class TimersPage : public SettingsPage {
public:
    TimersPage() {
        auto* grid = new QGridLayout(this);
        for (int i = 0; i < kIntervalSettings; ++i) {
            const IntervalSetting& setting = kIntervals[i];
            // Setting i takes two grid rows: the label and the value in row 2i, the slider across
            // both columns in row 2i + 1. For i = 1 these are rows 2 and 3. The row after the last
            // one takes up the spare height.
            grid->addWidget(new QLabel(setting.label, this), 2 * i, 0);
            grid->addWidget(AddValueField(setting.field), 2 * i, 1);
            sliders_[i] = AddSlider(setting.slider, kIntervalCount);
            grid->addWidget(sliders_[i], 2 * i + 1, 0, 1, 2);
        }
        grid->setRowStretch(2 * kIntervalSettings, 1);
    }

protected:
    void Prepare() override {
        for (ScaleSlider* slider : sliders_) {
            slider->SetAllTickSizes(3);
            // Runs after SetAllTickSizes, which would otherwise set these longer ticks back to 3.
            for (int position : kTimerScalePositions) {
                slider->SetTickSize(position, 6);
                slider->SetScaleText(position, kTimerTexts[position]);
            }
        }
    }

    // Follows the slider: at position 3 the pending index is 3 and the field shows "2:00". The
    // flag is set even when the slider returns to the live value, in which case the save simply
    // writes the same index again.
    void Edit(int id, int code) override {
        if (code != SLIDER_POSITION_CHANGED) {
            return;
        }
        for (int i = 0; i < kIntervalSettings; ++i) {
            if (kIntervals[i].slider == id) {
                pending_[i] = ValidInterval(static_cast<uint32_t>(sliders_[i]->Slider()->value()));
                SetControlText(kIntervals[i].field, kTimerTexts[pending_[i]]);
                changed_[i] = true;
            }
        }
    }

    void Undo() override {
        for (int i = 0; i < kIntervalSettings; ++i) {
            // A live index outside the table is shown as the default, but it stays as it is until
            // the user moves that slider and the page is saved.
            Show(i, ValidInterval(*kIntervals[i].live));
        }
        // Must come after the Show calls: a slider that Show moves reports the change, and Edit
        // then sets the flag of that interval.
        std::fill(std::begin(changed_), std::end(changed_), false);
    }

    void Default() override {
        for (int i = 0; i < kIntervalSettings; ++i) {
            Show(i, kDefaultIntervalIndex);
        }
        // Marks every interval, because a slider already at the default doesn't move and would
        // report nothing. The save then writes all three.
        std::fill(std::begin(changed_), std::end(changed_), true);
    }

    // Takes the intervals in table order, each under its own hold of the engine lock. The lock is
    // free again before the semaphore is posted, so the woken thread needn't wait for this one,
    // and the index is already live by then. An unchanged page returns early without a log line or
    // repaint.
    void Save() override {
        if (std::none_of(std::begin(changed_), std::end(changed_), [](bool changed) { return changed; })) {
            return;
        }
        for (int i = 0; i < kIntervalSettings; ++i) {
            if (!changed_[i]) {
                continue;
            }
            const IntervalSetting& setting = kIntervals[i];
            const uint32_t index = pending_[i];
            {
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                WriteSettingData(setting.key, &index, sizeof index);
                *setting.live = index;
                LogLabelled(setting.logText, kTimerTexts[index]);
                SetStatusLine(setting.statusLine, setting.statusText, kTimerTexts[index]);
            }
            // The check thread takes the new interval when it finds its DELAY posted.
            if (setting.delay != nullptr && *setting.delay != nullptr) {
                (*setting.delay)->post();
            }
        }
        // One closing log line and one repaint serve the whole save, however many intervals
        // changed.
        WriteLogLine(QelString(14207).c_str());
        std::fill(std::begin(changed_), std::end(changed_), false);
        RepaintStatusConsole();
    }

private:
    // Sets the field as well as the slider, because setValue reports nothing when the position
    // stays the same; on a new page with index 0 the field could otherwise stay empty. The index
    // must already be valid, since it goes straight into kTimerTexts.
    void Show(int i, uint32_t index) {
        pending_[i] = index;
        SetControlText(kIntervals[i].field, kTimerTexts[index]);
        sliders_[i]->Slider()->setValue(static_cast<int>(index));
    }

    ScaleSlider* sliders_[kIntervalSettings] = {};
    uint32_t pending_[kIntervalSettings] = {};
    bool changed_[kIntervalSettings] = {};
};

// ---- Check-box pages: Preferences I, Restart, Business Days -----------------------------------

enum class BoxDefault { Off, On, Kept };

// One check box and the single bit it stands for. BoxDefault::Kept makes Default leave the box as
// it is shown, including an edit that is still pending.
struct BitBox {
    int id;
    const char* text;
    std::atomic<uint8_t>* byte;
    uint8_t bit;
    BoxDefault byDefault;
    const char* secondLine;   // a text that continues the box's text below it, or nullptr
};

// A key the page writes: the live byte and the bits of it the page's boxes own (the others
// keep their value; an owned bit without a box becomes 0).
struct ByteKey {
    // The mask decides what a save may change. A bit that another page keeps in the same byte must
    // stay out of it, or saving this page would clear that bit.
    const char* key;
    std::atomic<uint8_t>* byte;
    uint8_t owned;
};

// Describes a whole check-box page, so that one class serves three pages. The counts are given by
// hand and must match the arrays. The page copies this struct but not the arrays behind its
// pointers, which must outlive the page.
struct BitPageSpec {
    const char* group;   // the group box around the boxes, or nullptr
    const BitBox* boxes;
    int boxCount;
    const ByteKey* keys;   // in the order they are written
    int keyCount;
    int logText;
};

class BitBoxesPage : public SettingsPage {
public:
    // With a group text the boxes go into a group box, otherwise straight onto the page. Either
    // way the stretch is added to the outer layout, which keeps the boxes together at the top.
    explicit BitBoxesPage(const BitPageSpec& spec) : spec_(spec) {
        auto* outer = new QVBoxLayout(this);
        QWidget* holder = this;
        QVBoxLayout* column = outer;
        if (spec.group != nullptr) {
            auto* group = new QGroupBox(spec.group, this);
            outer->addWidget(group);
            holder = group;
            column = new QVBoxLayout(group);
        }
        for (int i = 0; i < spec.boxCount; ++i) {
            const BitBox& box = spec.boxes[i];
            column->addWidget(AddButton<PlainCheckBox>(box.id, box.text, holder));
            if (box.secondLine != nullptr) {
                auto* more = new QLabel(box.secondLine, holder);
                // Indents the continuation by the width of three letters M, to bring it in under
                // the box's text rather than the box itself.
                more->setContentsMargins(more->fontMetrics().horizontalAdvance(QStringLiteral("MMM")), 0, 0, 0);
                column->addWidget(more);
            }
        }
        outer->addStretch(1);
    }

protected:
    void Edit(int id, int code) override {
        if (code == BN_CLICKED && Box(id) != nullptr) {
            // The page itself turns the box over when the click is reported. Ids that aren't in
            // the page's table are ignored.
            Flip(id);
            changed_ = true;
        }
    }

    // Reads each box's bit from the live byte. Bits without a box are not shown.
    void Undo() override {
        for (int i = 0; i < spec_.boxCount; ++i) {
            const BitBox& box = spec_.boxes[i];
            SetChecked(box.id, (*box.byte & box.bit) != 0);
        }
        changed_ = false;
    }

    void Default() override {
        for (int i = 0; i < spec_.boxCount; ++i) {
            const BitBox& box = spec_.boxes[i];
            if (box.byDefault != BoxDefault::Kept) {
                SetChecked(box.id, box.byDefault == BoxDefault::On);
            }
        }
        // Set even if no box changed its state, so a confirmed Default is always followed by a
        // write and a log line at the next save.
        changed_ = true;
    }

    // Builds each byte anew from the bits the page doesn't own and the boxes that are checked.
    // With Monday to Friday checked, the business-day byte becomes 0x02 + 0x04 + 0x08 + 0x10 +
    // 0x20 = 0x3E.
    void Save() override {
        if (!changed_) {
            return;
        }
        {
            // Held over the reading and the storing of each byte. The bytes are atomic, but that
            // covers one access at a time: a change made between the two to a bit this page
            // doesn't own would be lost.
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            for (int k = 0; k < spec_.keyCount; ++k) {
                const ByteKey& key = spec_.keys[k];
                // Clears the owned bits first, so that an unchecked box ends as 0 without a step
                // of its own.
                uint8_t value = static_cast<uint8_t>(*key.byte & ~key.owned);
                for (int i = 0; i < spec_.boxCount; ++i) {
                    const BitBox& box = spec_.boxes[i];
                    // The byte is compared too, because bits of two different bytes can have the
                    // same value; a PARMS box must not set a bit in PARMS 2.
                    if (box.byte == key.byte && IsChecked(box.id)) {
                        value = static_cast<uint8_t>(value | box.bit);
                    }
                }
                *key.byte = value;
                WriteSettingByte(key.key, *key.byte);
            }
        }
        WriteLogLine(QelString(spec_.logText).c_str());
        changed_ = false;
    }

private:
    // Returns nullptr for an id that isn't one of this page's boxes.
    const BitBox* Box(int id) const {
        for (int i = 0; i < spec_.boxCount; ++i) {
            if (spec_.boxes[i].id == id) {
                return &spec_.boxes[i];
            }
        }
        return nullptr;
    }

    BitPageSpec spec_;
    bool changed_ = false;
};

// The boxes are spread over two bytes, and their order here is just the order on the page. Each
// bit used must also be in the mask of its key below, or unchecking the box would not clear it.
const BitBox kPreferences1Boxes[] = {
    {ID_SUPPRESS_SENTREX_WARNING, "Suppress Sentrex Warning", &gParms2, PARMS2_NO_SENTREX_WARNING, BoxDefault::Off, nullptr},
    {ID_SUPPRESS_ONLINE_LOGGING, "Suppress On Line Logging", &gParms2, PARMS2_NO_ONLINE_LOG, BoxDefault::Off, nullptr},
    {ID_SUPPRESS_ALL_LOGGING, "Suppress All Logging", &gParms2, PARMS2_NO_LOGGING, BoxDefault::Off, nullptr},
    {ID_WARN_ON_EDIT, "Warn on Edit", &gParms, PARMS_WARN_ON_EDIT, BoxDefault::On, nullptr},
    {ID_WARN_ON_DELETE, "Warn on Delete", &gParms, PARMS_WARN_ON_DELETE, BoxDefault::On, nullptr},
    {ID_SOUND, "Sound", &gParms, PARMS_ALARM, BoxDefault::On, nullptr},
    {ID_TRUNCATE_LOG, "Truncate Log File On Startup", &gParms, PARMS_TRUNCATE_LOG, BoxDefault::Off, nullptr},
};
// The replace-snapshots bit of PARMS 2 belongs to the Snapshot page and is not named here, so it
// keeps its value when this page is saved.
const ByteKey kPreferences1Keys[] = {
    {"PARMS 2", &gParms2, PARMS2_NO_SENTREX_WARNING | PARMS2_NO_ONLINE_LOG | PARMS2_NO_LOGGING},
    {"PARMS", &gParms, PARMS_ALARM | PARMS_WARN_ON_EDIT | PARMS_WARN_ON_DELETE | PARMS_TRUNCATE_LOG},
};

// Save Job Queues is the one box that Default leaves alone.
const BitBox kRestartBoxes[] = {
    {ID_SAVE_ENVIRONMENT, "Save QEL Environment", &gRestart, RESTART_SAVE_ENVIRONMENT, BoxDefault::On, nullptr},
    {ID_SAVE_FILE_STATISTICS, "Save Dependency File Statistics", &gRestart, RESTART_SAVE_FILE_STATISTICS, BoxDefault::Off,
     nullptr},
    {ID_SAVE_DEPENDENCY_STATE, "Save State of Each Dependency for", &gRestart, RESTART_SAVE_DEPENDENCY_STATE,
     BoxDefault::On, "Each Task"},
    {ID_REQUEUE_INTERRUPTED, "ReQueue Interrupted Tasks", &gRestart, RESTART_REQUEUE_INTERRUPTED, BoxDefault::Off,
     nullptr},
    {ID_SAVE_JOB_QUEUES, "Save Job Queues", &gRestart, RESTART_SAVE_JOB_QUEUES, BoxDefault::Kept, nullptr},
};
// The RESTART byte is shared with Preferences II, which keeps the blocked-queue option in it. That
// option's mask is not named here, so its bits survive a save of this page.
const ByteKey kRestartKeys[] = {
    {"RESTART", &gRestart,
     RESTART_SAVE_FILE_STATISTICS | RESTART_SAVE_DEPENDENCY_STATE | RESTART_REQUEUE_INTERRUPTED |
         RESTART_SAVE_ENVIRONMENT | RESTART_SAVE_JOB_QUEUES},
};

// Day n has the id ID_SUNDAY + n and the bit 1 << n: Wednesday is 3, so 0x08. The defaults make
// Monday to Friday business days.
const BitBox kBusinessDayBoxes[] = {
    {ID_SUNDAY + 0, "Sunday", &gBusDays, 0x01, BoxDefault::Off, nullptr},
    {ID_SUNDAY + 1, "Monday", &gBusDays, 0x02, BoxDefault::On, nullptr},
    {ID_SUNDAY + 2, "Tuesday", &gBusDays, 0x04, BoxDefault::On, nullptr},
    {ID_SUNDAY + 3, "Wednesday", &gBusDays, 0x08, BoxDefault::On, nullptr},
    {ID_SUNDAY + 4, "Thursday", &gBusDays, 0x10, BoxDefault::On, nullptr},
    {ID_SUNDAY + 5, "Friday", &gBusDays, 0x20, BoxDefault::On, nullptr},
    {ID_SUNDAY + 6, "Saturday", &gBusDays, 0x40, BoxDefault::Off, nullptr},
};
// Bit 7 has no box: the page rebuilds the whole byte, so it becomes 0.
const ByteKey kBusinessDayKeys[] = {{"BUS DAYS", &gBusDays, 0xFF}};

// The numbers after the arrays are their lengths: a new box or key needs its count raised here
// too, or the page leaves it out.
const BitPageSpec kPreferences1Page = {nullptr, kPreferences1Boxes, 7, kPreferences1Keys, 2, 14209};
const BitPageSpec kRestartPage = {nullptr, kRestartBoxes, 5, kRestartKeys, 1, 14215};
const BitPageSpec kBusinessDaysPage = {"Valid Business Days", kBusinessDayBoxes, 7, kBusinessDayKeys, 1, 14217};

// ---- Preferences II --------------------------------------------------------------------------

constexpr int kLogSizePositions = kMaxLogSize + 1;
// The scale texts are one higher than the positions, so these read 4, 8, 16 and on in steps of 8
// up to 64.
const int kLogSizeScalePositions[] = {3, 7, 15, 23, 31, 39, 47, 55, 63};

// Ties a radio button to its value within BLOCKED_QUEUE_MASK. The buttons are checked and read
// back through this table.
struct QueueOption {
    int id;
    uint8_t bits;
};
const QueueOption kQueueOptions[] = {
    {ID_IGNORE_NO_RESET, BLOCKED_QUEUE_IGNORE_NO_RESET},
    {ID_IGNORE_RESET, BLOCKED_QUEUE_IGNORE_RESET},
    {ID_ADD_TO_JOB_QUEUE, BLOCKED_QUEUE_ADD},
};

// The button that shows a stored option. A stored 0x00 acts as Add To Job Queue, so it shows
// as that button too.
int QueueOptionButton(uint8_t restart) {
    // The mask removes the restart bits that share the byte, which would otherwise keep a stored
    // option from matching its case.
    switch (restart & BLOCKED_QUEUE_MASK) {
    case BLOCKED_QUEUE_IGNORE_NO_RESET: return ID_IGNORE_NO_RESET;
    case BLOCKED_QUEUE_IGNORE_RESET: return ID_IGNORE_RESET;
    default: return ID_ADD_TO_JOB_QUEUE;
    }
}

// The stored size counts from 0: 0 is shown as "1" and 63 as "64".
std::string LogSizeText(uint32_t size) { return std::to_string(size + 1); }

// Holds two independent settings with a changed flag each, so a click on a queue option doesn't
// bring up the question about the log size.
class Preferences2Page : public SettingsPage {
public:
    Preferences2Page() {
        auto* outer = new QVBoxLayout(this);
        auto* group = new QGroupBox(QStringLiteral("Blocked or Closed Job Queue"), this);
        auto* buttons = new QVBoxLayout(group);
        buttons->addWidget(AddButton<PlainRadioButton>(ID_IGNORE_NO_RESET, "Ignore/No Reset", group));
        buttons->addWidget(AddButton<PlainRadioButton>(ID_IGNORE_RESET, "Ignore/Reset", group));
        buttons->addWidget(AddButton<PlainRadioButton>(ID_ADD_TO_JOB_QUEUE, "Add To Job Queue", group));
        outer->addWidget(group);
        auto* sizeRow = new QHBoxLayout;
        sizeRow->addWidget(new QLabel(QStringLiteral("On-Line Log Size (in K):"), this));
        sizeRow->addWidget(AddValueField(ID_LOG_SIZE_FIELD));
        sizeRow->addStretch(1);
        outer->addLayout(sizeRow);
        size_ = AddSlider(ID_LOG_SIZE_SLIDER, kLogSizePositions);
        outer->addWidget(size_);
        outer->addStretch(1);
    }

protected:
    void Prepare() override {
        size_->SetAllTickSizes(3);
        // Gives a longer tick to every fourth position from 3 on, that is at 4K, 8K, 12K and so
        // on; just some of these get a text below.
        for (int position = 3; position < kLogSizePositions; position += 4) {
            size_->SetTickSize(position, 6);
        }
        for (int position : kLogSizeScalePositions) {
            size_->SetScaleText(position, LogSizeText(static_cast<uint32_t>(position)));
        }
    }

    void Edit(int id, int code) override {
        if (id == ID_LOG_SIZE_SLIDER && code == SLIDER_POSITION_CHANGED) {
            pendingSize_ = static_cast<uint32_t>(size_->Slider()->value());
            SetControlText(ID_LOG_SIZE_FIELD, LogSizeText(pendingSize_));
            sizeChanged_ = true;
        } else if (code == BN_CLICKED && (id == ID_IGNORE_NO_RESET || id == ID_IGNORE_RESET || id == ID_ADD_TO_JOB_QUEUE)) {
            // Checks the clicked button and unchecks the other two.
            CheckOption(id);
            optionChanged_ = true;
        }
    }

    void Undo() override {
        // A live size above the maximum is shown as the maximum. The live value itself stays until
        // a changed size is saved.
        ShowSize(std::min<uint32_t>(gLogSize, kMaxLogSize));
        CheckOption(QueueOptionButton(gRestart));
        // The flags are cleared last, since moving the slider in ShowSize goes through Edit and
        // sets sizeChanged_.
        sizeChanged_ = false;
        optionChanged_ = false;
    }

    void Default() override {
        CheckOption(ID_ADD_TO_JOB_QUEUE);
        ShowSize(kDefaultLogSize);
        sizeChanged_ = true;
        optionChanged_ = true;
    }

    // The two settings are saved separately. Answering No to the size question doesn't hold back
    // the queue option, which is still saved below.
    void Save() override {
        if (sizeChanged_) {
            // No leaves the size as it is and pending, so the next save asks again.
            if (ShowMessageBox(MSG_WARNING, QelString(14142).c_str(), MB_YESNO | MB_DEFBUTTON2) == MBID_YES) {
                SaveLogSize();
                sizeChanged_ = false;
            }
        }
        if (optionChanged_) {
            // Starts from Add To Job Queue, so the result is a valid option even if no button is
            // checked.
            uint8_t bits = BLOCKED_QUEUE_ADD;
            for (const QueueOption& option : kQueueOptions) {
                bits = IsChecked(option.id) ? option.bits : bits;
            }
            {
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                // Replaces just the option's bits and keeps those the Restart page owns. Reading
                // and storing happen under one hold of the lock, so no change made under it in
                // between is lost.
                gRestart = static_cast<uint8_t>((gRestart & ~BLOCKED_QUEUE_MASK) | bits);
                WriteSettingByte("RESTART", gRestart);
            }
            WriteLogLine(QelString(14213).c_str());
            optionChanged_ = false;
        }
    }

private:
    // Writes the field itself, because the slider reports nothing when it already stands at this
    // size.
    void ShowSize(uint32_t size) {
        pendingSize_ = size;
        SetControlText(ID_LOG_SIZE_FIELD, LogSizeText(size));
        size_->Slider()->setValue(static_cast<int>(size));
    }

    void CheckOption(int id) {
        for (const QueueOption& option : kQueueOptions) {
            SetChecked(option.id, option.id == id);
        }
    }

    // The new size, and an empty on-line log whose next line, the log line of the change,
    // starts a buffer of that size.
    void SaveLogSize() {
        const std::string text = LogSizeText(pendingSize_);
        {
            // The order matters: the size is set first, then the old log is released, and only
            // then is the change logged, so that line already finds the new size. The engine lock
            // is recursive, so a function called in this block may take it again on this thread.
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            {
                // Taken inside the engine lock and held for the store alone. It is a plain mutex,
                // which its holder can't take a second time, so it is let go before the calls that
                // work on the log.
                std::lock_guard<std::mutex> log(gLogLock);
                gLogSize = pendingSize_;
            }
            ReleaseOnlineLog();
            LogLabelled(14211, text, "K");
            SetStatusLine(6, 14212, text, "K");
            const uint32_t size = gLogSize;
            WriteSettingData("LOG SIZE", &size, sizeof size);
        }
        RepaintStatusConsole();
    }

    ScaleSlider* size_ = nullptr;
    uint32_t pendingSize_ = kDefaultLogSize;
    bool sizeChanged_ = false;
    bool optionChanged_ = false;
};

// ---- Snapshot --------------------------------------------------------------------------------

struct SnapshotFile {
    // One row for each snapshot file. live points at the program's own name buffer, so writing
    // through it changes the name in use at once.
    int field;
    int find;
    char* live;   // gSnapshotLogFileName or gSnapshotStatusFileName, kFileNameSize bytes
    const char* key;
    const char* defaultName;
    int dialogTitle;
    int directoryRefused;
    int tooLongRefused;
    int changedText;
};

const SnapshotFile kSnapshotFiles[] = {
    {ID_LOG_SNAPSHOT_FIELD, ID_FIND_LOG_SNAPSHOT, gSnapshotLogFileName, "SNAPSHOT FILE - LOG", "QELLOG.SNP", 14201,
     16009, 16023, 14202},
    {ID_STATUS_SNAPSHOT_FIELD, ID_FIND_STATUS_SNAPSHOT, gSnapshotStatusFileName, "SNAPSHOT FILE - STATUS", "QELSTA.SNP",
     14224, 16010, 16024, 14223},
};

// Copies at most kFileNameSize - 1 bytes and fills the rest with zeros, so the buffer is always
// terminated and no tail of a longer earlier name remains. "QELLOG.SNP" takes 10 bytes, followed
// by kFileNameSize - 10 zeros. The target must have room for kFileNameSize bytes.
void SetLiveName(char* live, const std::string& name) {
    const size_t n = std::min(name.size(), static_cast<size_t>(kFileNameSize - 1));
    std::memcpy(live, name.data(), n);
    std::memset(live + n, 0, kFileNameSize - n);
}

// Logs the text and shows it in a box of that kind.
void Refuse(int text, int kind) {
    WriteLogLine(QelString(text).c_str());
    ShowMessageBox(kind, QelString(text).c_str(), MB_OK);
}

// One changed flag covers both names and the Replace or Append choice, so a save writes all three
// together.
class SnapshotPage : public SettingsPage {
public:
    SnapshotPage() {
        auto* outer = new QVBoxLayout(this);
        auto* group = new QGroupBox(QStringLiteral("Select Snapshot Output File"), this);
        auto* grid = new QGridLayout(group);
        const char* const labels[] = {"Log", "Status"};
        for (int i = 0; i < 2; ++i) {
            auto* field = new QLineEdit(group);
            // Leaves one byte of the live buffer for the terminating zero, so a name that fits the
            // field is not cut when it is saved.
            LimitFieldBytes(field, kFileNameSize - 1);
            RegisterControl(kSnapshotFiles[i].field, field);
            grid->addWidget(new QLabel(labels[i], group), i, 0);
            grid->addWidget(field, i, 1);
            grid->addWidget(AddButton<QPushButton>(kSnapshotFiles[i].find, "Find...", group), i, 2);
        }
        grid->setColumnStretch(1, 1);
        outer->addWidget(group);
        auto* choice = new QHBoxLayout;
        choice->addWidget(AddButton<PlainRadioButton>(ID_REPLACE_SNAPSHOTS, "Replace", this));
        choice->addWidget(AddButton<PlainRadioButton>(ID_APPEND_SNAPSHOTS, "Append", this));
        choice->addStretch(1);
        outer->addLayout(choice);
        outer->addStretch(1);
    }

protected:
    void Edit(int id, int code) override {
        if (code == EN_CHANGE && (id == ID_LOG_SNAPSHOT_FIELD || id == ID_STATUS_SNAPSHOT_FIELD)) {
            changed_ = true;
        } else if (code == BN_CLICKED && (id == ID_REPLACE_SNAPSHOTS || id == ID_APPEND_SNAPSHOTS)) {
            CheckReplace(id == ID_REPLACE_SNAPSHOTS);
            changed_ = true;
        } else if (code == CMD_COMMAND) {
            // The Find... buttons arrive as commands, not as BN_CLICKED, and each is matched to
            // its row by id.
            for (const SnapshotFile& file : kSnapshotFiles) {
                if (id == file.find) {
                    Find(file);
                }
            }
        }
    }

    void Undo() override {
        for (const SnapshotFile& file : kSnapshotFiles) {
            // strnlen keeps the read within the buffer, even if no zero is found in it.
            SetControlText(file.field, std::string(file.live, strnlen(file.live, kFileNameSize)));
        }
        CheckReplace((gParms2 & PARMS2_REPLACE_SNAPSHOTS) != 0);
        // Comes after the fields are filled, because a new field text is reported as an edit and
        // would leave the page marked as changed.
        changed_ = false;
    }

    void Default() override {
        for (const SnapshotFile& file : kSnapshotFiles) {
            SetControlText(file.field, file.defaultName);
        }
        CheckReplace(false);
        changed_ = true;
    }

    // Makes the choice and both names live under one hold of the lock, so a thread that takes the
    // lock never meets the new choice with an old name. The profile is written from the live
    // values, so it gets exactly what is in use.
    void Save() override {
        if (!changed_) {
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            // Touches one bit of PARMS 2; the other bits, among them those of Preferences I, stay
            // as they are.
            gParms2 = static_cast<uint8_t>(IsChecked(ID_REPLACE_SNAPSHOTS) ? gParms2 | PARMS2_REPLACE_SNAPSHOTS
                                                                            : gParms2 & ~PARMS2_REPLACE_SNAPSHOTS);
            for (const SnapshotFile& file : kSnapshotFiles) {
                SetLiveName(file.live, ControlText(file.field));
            }
            WriteSettingByte("PARMS 2", gParms2);
            for (const SnapshotFile& file : kSnapshotFiles) {
                WriteSettingString(file.key, file.live);
            }
        }
        WriteLogLine(QelString(14229).c_str());
        changed_ = false;
    }

private:
    // Sets both buttons, so that exactly one of them is checked.
    void CheckReplace(bool replace) {
        SetChecked(ID_REPLACE_SNAPSHOTS, replace);
        SetChecked(ID_APPEND_SNAPSHOTS, !replace);
    }

    // Find...: the chosen file becomes the live snapshot file at once, as it was chosen (its
    // case kept); the field shows it, which leaves the page changed so a save writes it.
    void Find(const SnapshotFile& file) {
        FileDialogRequest request;
        request.title = QelString(file.dialogTitle);
        request.okText = QelString(14018);
        request.initialName = "*.SNP";
        request.filter = "*.SNP";
        std::string chosen;
        // A cancelled dialog or an empty choice leaves the name, the field and the flag alone.
        if (ShowFileDialog(request, &chosen) != kDialogOk || chosen.empty()) {
            return;
        }
        // Tested before the copy, as SetLiveName would cut the name without notice and leave the
        // path of a different file. The longest name accepted has kFileNameSize - 1 bytes.
        if (chosen.size() >= static_cast<size_t>(kFileNameSize)) {
            Refuse(file.tooLongRefused, MSG_WARNING);
            return;
        }
        char path[kFileNameSize];
        SetLiveName(path, chosen);
        // A directory can't serve as an output file. The test uses a local copy, so a refused
        // choice never reaches the live name.
        if (QueryPathKind(path, true) == PATH_IS_DIRECTORY) {
            Refuse(file.directoryRefused, MSG_ERROR);
            return;
        }
        LogLabelled(file.changedText, path);
        {
            // The lock covers the copy alone: the dialog and the message boxes above wait for the
            // user and would hold up the worker threads.
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            SetLiveName(file.live, path);
        }
        SetControlText(file.field, path);
    }

    bool changed_ = false;
};

}  // namespace

// Each call makes a new page without a parent and hands it to the caller. Its controls exist from
// the start but show no settings until UM_INIT loads them.
NotebookPage* TimersPageDlgProc() { return new TimersPage; }
// This page, Restart and Business Days are the same class and differ only in the spec they are
// given.
NotebookPage* Preferences1PageDlgProc() { return new BitBoxesPage(kPreferences1Page); }
NotebookPage* Preferences2PageDlgProc() { return new Preferences2Page; }
NotebookPage* RestartPageDlgProc() { return new BitBoxesPage(kRestartPage); }
NotebookPage* BusinessDaysPageDlgProc() { return new BitBoxesPage(kBusinessDaysPage); }
NotebookPage* SnapshotPageDlgProc() { return new SnapshotPage; }
