// The Define Holidays dialog: the form of date, name and weekday over the sorted list of
// holidays, its add and edit modes, and the changes it stores at once.
#include "ui/dialogs/holidays_dialog.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/calendar/date_text.h"
#include "engine/calendar/shown_dates.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/clock.h"
#include "platform/pm/help.h"
#include "ui/controls/entry_controls.h"
#include "ui/controls/questions.h"
#include "ui/dialogs/dialog_titles.h"
#include "ui/dialogs/list_edit_dialog.h"

namespace {

constexpr const char* kTitle = "QEL for OS/2 - Define Holidays";
// The index is the weekday number that Action gets from DayOfWeekOfDate, with Sunday as 0, so the
// order must not change: 07/04/2024 gives 4 and is stored as THU.
constexpr const char* kWeekdays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Compares addresses only and never reads through the pointer, so it can be asked about a holiday
// that has already gone. The caller holds gEngineLock, because the walk follows the live list;
// null gives false.
bool IsHolidayListed(const HolidayNode* holiday) {
    for (const HolidayNode* node = gHolidayList; node != nullptr; node = node->next) {
        if (node == holiday) return true;
    }
    return false;
}

}  // namespace

std::string HolidayListLine(const HolidayNode& holiday) {
    char line[64];
    const std::string date = ShownDateText(std::string_view(holiday.rec.date, HOLIDAY_DATE_SIZE), gIntlDates);
    // Each width is both minimum and maximum, so the columns line up whatever the text: 10 + 1 +
    // 32 + 1 + 4 = 48 characters, which fit the buffer with their terminator. A three-letter
    // weekday gets a blank before it. The record fields are copied by size because they are
    // fixed-width.
    std::snprintf(line, sizeof line, "%10.10s %32.32s %4.4s", date.c_str(),
                  std::string(holiday.rec.name, HOLIDAY_NAME_SIZE).c_str(),
                  std::string(HolidayWeekdayShown(holiday.rec)).c_str());
    return line;
}

namespace {

// The order of the list: by the stored MM/DD/YYYY text, month, then day, then year, whatever
// form the lines show.
std::string HolidaySortKey(const HolidayNode& holiday) {
    // Both parts have a fixed width, so a plain text comparison works and the name decides only
    // between equal dates. 01/15/2031 sorts before 12/25/2030, since the month comes first.
    return std::string(holiday.rec.date, HOLIDAY_DATE_SIZE) + std::string(holiday.rec.name, HOLIDAY_NAME_SIZE);
}

// The weekday field: empty for a holiday of every year.
std::string WeekdayFieldText(const HolidayRecord& rec) {
    return IsYearlyHoliday(rec) ? std::string() : std::string(rec.weekday, HOLIDAY_WEEKDAY_SIZE);
}

}  // namespace

HolidaysDlgProc::HolidaysDlgProc(QWidget* parent) : QelDialog(parent) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    auto label = [this](int id, const char* text) {
        auto* widget = new QLabel(text, this);
        RegisterControl(id, widget);
        return widget;
    };
    form->addWidget(label(827, "Date"), 0, 0);
    form->addWidget(label(828, "Holiday"), 0, 1);
    form->addWidget(label(kCount, ""), 0, 2);
    form->addWidget(label(829, "DOW"), 0, 3);

    // The field class may yield no control; a ValDate made directly then takes its place, so kDate
    // is registered either way.
    QLineEdit* date = CreateCustomControl(kValDateClass, this);
    if (date == nullptr) date = new ValDate(this);
    date->setText("00/00/0000");
    RegisterControl(kDate, date);
    auto* name = new QLineEdit(this);
    RegisterControl(kName, name);
    auto* weekday = new QLineEdit(this);
    weekday->setReadOnly(true);
    RegisterControl(kWeekday, weekday);
    form->addWidget(date, 1, 0);
    form->addWidget(name, 1, 1, 1, 2);
    form->addWidget(weekday, 1, 3);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);

    auto* list = new QListWidget(this);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A list line has 48 characters; 52 leaves a little room beside it. The fixed font set above
    // is what keeps the columns aligned.
    list->setMinimumWidth(QFontMetrics(list->font()).horizontalAdvance(QString(52, 'M')));
    RegisterControl(kList, list);
    layout->addWidget(list, 1);

    QHBoxLayout* buttons = BuildListEditButtons(*this, kButtons);
    layout->addLayout(buttons);

    SetHelpPanel(kHelpPanel);
    // Has to come last: it reaches the controls by id, so all of them must be registered by now.
    InitDialog();
}

// Opens in edit mode on the first line when there are holidays. Otherwise it opens in add mode
// with the mode button, Delete and the list disabled, as there is nothing to edit yet; the first
// successful add in Action enables the mode button again.
void HolidaysDlgProc::InitDialog() {
    adjustSize();
    CenterOnScreen();
    SetDialogAccelerators();
    SetTextLimit(kDate, HOLIDAY_DATE_SIZE);
    SetTextLimit(kName, HOLIDAY_NAME_SIZE);

    char stamp[kStampBufferSize];
    FormatDateTime(QueryDateTime(), stamp, sizeof stamp, DATE_MODE_LONG_YEAR, gIntlDates);
    // The stamp begins with the date, so its first HOLIDAY_DATE_SIZE characters are today; strnlen
    // keeps the copy inside a shorter text.
    today_.assign(stamp, strnlen(stamp, HOLIDAY_DATE_SIZE));

    bool any = false;
    {
        // The test and the filling share one hold of the lock, so the list cannot become empty
        // between them.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        any = gHolidayList != nullptr;
        if (any) ListHolidays();
    }
    if (any) {
        SetMode(false);
        ListSelect(kList, 0);
        FocusControl(kList);
        ShowCount();
    } else {
        SetMode(true);
        EnableControl(kMode, false);
        EnableControl(kDelete, false);
        EnableControl(kList, false);
        SetControlText(kDate, today_);
        FocusControl(kDate);
    }
}

// Call with gEngineLock held. Every line is placed by InsertLine, so the order of gHolidayList
// itself does not matter.
void HolidaysDlgProc::ListHolidays() {
    ListClear(kList);
    for (HolidayNode* holiday = gHolidayList; holiday != nullptr; holiday = holiday->next) InsertLine(holiday);
}

// Stops at the first line with a greater key, so equal keys go behind those already there and an
// empty list gives index 0. With lines for 01/01, 07/04 and 12/25 of one year, 09/02 stops at
// index 2. The line carries the node's address as its handle, which SelectedHoliday reads back.
int HolidaysDlgProc::InsertLine(HolidayNode* holiday) {
    const std::string key = HolidaySortKey(*holiday);
    int index = 0;
    for (const int count = ListCount(kList); index < count; ++index) {
        const auto* listed = reinterpret_cast<const HolidayNode*>(ListItemHandle(kList, index));
        if (listed != nullptr && key < HolidaySortKey(*listed)) break;
    }
    return ListInsert(kList, HolidayListLine(*holiday), reinterpret_cast<uintptr_t>(holiday), index);
}

void HolidaysDlgProc::ShowCount() {
    // Action and Delete call this while they already hold the lock, which works because the mutex
    // is recursive.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    SetControlText(kCount, DefinedCountText(gHolidayCount));
}

void HolidaysDlgProc::SetMode(bool add) {
    addMode_ = add;
    ShowListEditMode(*this, kButtons, add);
}

// A line can outlive its holiday when a request deletes it, so the handle is checked against the
// list before it is returned. The caller must hold gEngineLock for as long as it uses the result.
HolidayNode* HolidaysDlgProc::SelectedHoliday() const {
    const int index = ListSelectedIndex(kList);
    if (index < 0) return nullptr;
    auto* holiday = reinterpret_cast<HolidayNode*>(ListItemHandle(kList, index));
    return IsHolidayListed(holiday) ? holiday : nullptr;
}

void HolidaysDlgProc::ShowSelected() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    const HolidayNode* holiday = SelectedHoliday();
    // With no selection, or a holiday that has gone, the form keeps its present contents.
    if (holiday == nullptr) return;
    SetControlText(kDate, ShownDateText(std::string_view(holiday->rec.date, HOLIDAY_DATE_SIZE), gIntlDates));
    SetControlText(kName, PaddedText(holiday->rec.name));
    SetControlText(kWeekday, WeekdayFieldText(holiday->rec));
}

// today_ is read once at opening, so a dialog left open past midnight still offers the earlier
// date.
void HolidaysDlgProc::ClearForm() {
    SetControlText(kName, "");
    SetControlText(kWeekday, "");
    SetControlText(kDate, today_);
}

void HolidaysDlgProc::ControlNotified(int id, int code) {
    switch (id) {
    case kList:
        if (code == LN_SELECT) ShowSelected();
        break;
    case kAction:
        if (code == CMD_COMMAND) Action();
        break;
    case kDelete:
        if (code == CMD_COMMAND) Delete();
        break;
    case kMode:
        if (code == CMD_COMMAND) ToggleMode();
        break;
    case kHelp:
        if (code == CMD_COMMAND) DisplayHelpPanel(kHelpPanel);
        break;
    case kCancel:
        if (code == CMD_COMMAND) DismissDialog(kCancel);
        break;
    default:
        break;
    }
}

// Runs in the order selection, question, checks, store, list. The lock is not held while a message
// box waits for the user, so the selected holiday is looked up once before the question and again
// before the change.
void HolidaysDlgProc::Action() {
    if (!addMode_) {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (SelectedHoliday() == nullptr) return;
    }
    if (!addMode_ && (gParms & PARMS_WARN_ON_EDIT) != 0 &&
        AskQuestion("Are you sure you want these changes?") != MBID_YES) {
        return;
    }
    // The date as it is stored (typed DD.MM.YYYY with the INTL option, MM/DD/YYYY always).
    const std::string date = StoredDateText(ControlText(kDate).substr(0, HOLIDAY_DATE_SIZE));
    // Only a text of exactly HOLIDAY_DATE_SIZE characters reaches DayOfWeekOfDate; the size passed
    // counts the terminator too. The range test below lets through just the indexes of kWeekdays.
    const int32_t weekday =
        date.size() == HOLIDAY_DATE_SIZE ? DayOfWeekOfDate(date.c_str(), date.size() + 1) : DATE_BAD_LENGTH;
    if (weekday < 0 || weekday > 6) {
        FocusControl(kDate);
        ShowMessageBox(MSG_WARNING, "Invalid Date", MB_OK);
        return;
    }
    const std::string name = ControlText(kName).substr(0, HOLIDAY_NAME_SIZE);

    // Held from here through the store and the list update, so the duplicate check still holds
    // when the record is written.
    std::unique_lock<std::recursive_mutex> hold(gEngineLock);
    HolidayNode* selected = addMode_ ? nullptr : SelectedHoliday();
    if (!addMode_ && selected == nullptr) return;   // deleted by a request meanwhile
    for (const HolidayNode* holiday = gHolidayList; holiday != nullptr; holiday = holiday->next) {
        // Dates are compared in their stored form. The selected holiday is skipped, so changing
        // only its name is no duplicate; in add mode selected is null and every match counts.
        if (std::memcmp(holiday->rec.date, date.data(), HOLIDAY_DATE_SIZE) == 0 && holiday != selected) {
            hold.unlock();
            FocusControl(kDate);
            ShowMessageBox(MSG_WARNING, "Duplicate Date", MB_OK);
            return;
        }
    }
    HolidayRecord rec{};
    std::memcpy(rec.date, date.data(), HOLIDAY_DATE_SIZE);
    SetPaddedText(rec.name, name);
    std::memcpy(rec.weekday, kWeekdays[weekday], HOLIDAY_WEEKDAY_SIZE);
    SetControlText(kWeekday, WeekdayFieldText(rec));
    // In edit mode the node stays the same one; in add mode AddHolidayDefinition supplies the new
    // node through this pointer. InsertLine below needs it in both cases.
    HolidayNode* holiday = selected;
    const int32_t rc =
        addMode_ ? AddHolidayDefinition(rec, ChangeSource::Dialog, &holiday) : ModifyHolidayDefinition(selected, rec);
    // A failed write was reported by the writer: the holidays stay as they were and the form
    // keeps what was typed.
    if (rc != 0) return;
    if (addMode_) {
        ShowCount();
        // The first holiday makes edit mode reachable. Delete and the list stay disabled until
        // ToggleMode enables them.
        if (gHolidayCount == 1) EnableControl(kMode, true);
    } else {
        // The old line goes and a new one is inserted, because a changed date or name can move the
        // holiday to another place in the order.
        ListDelete(kList, ListSelectedIndex(kList));
        FocusControl(kList);
    }
    const int line = InsertLine(holiday);
    hold.unlock();

    // Clearing the selection first makes the next call a real change, even if the new line has the
    // index that was selected before.
    ListSelect(kList, -1);
    ListSelect(kList, line);
    // Must follow the selection, which would otherwise fill the form with the holiday just added.
    if (addMode_) {
        ClearForm();
        FocusControl(kDate);
    }
}

// The text for the question is copied under the lock, so no node is needed while the user decides;
// afterwards the holiday is looked up afresh, since it may have gone meanwhile.
void HolidaysDlgProc::Delete() {
    std::string named;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const HolidayNode* holiday = addMode_ ? nullptr : SelectedHoliday();
        if (holiday == nullptr) return;
        named = ShownDateText(std::string_view(holiday->rec.date, HOLIDAY_DATE_SIZE), gIntlDates);
        named.append(" ").append(PaddedText(holiday->rec.name));
    }
    if ((gParms & PARMS_WARN_ON_DELETE) != 0 &&
        AskQuestionAbout("Are you sure you want to delete this holiday?", named) != MBID_YES) {
        return;
    }
    std::unique_lock<std::recursive_mutex> hold(gEngineLock);
    HolidayNode* holiday = SelectedHoliday();
    if (holiday == nullptr) return;
    const int index = ListSelectedIndex(kList);
    if (RemoveHolidayDefinition(holiday, ChangeSource::Dialog) != 0) return;   // reported; the holiday stays
    ListDelete(kList, index);
    ShowCount();
    const int remaining = ListCount(kList);
    hold.unlock();

    // After the last line the dialog returns to the state of an opening without holidays.
    if (remaining <= 0) {
        ClearForm();
        SetMode(true);
        EnableControl(kMode, false);
        EnableControl(kDelete, false);
        EnableControl(kList, false);
        FocusControl(kDate);
    } else {
        // The line now at the deleted place, or the new last line when the last one went, so
        // the form never shows a holiday that is gone.
        ListSelect(kList, -1);
        // With five lines, deleting index 1 selects index 1 again, while deleting index 4 leaves
        // four lines and selects index 3.
        ListSelect(kList, index < remaining ? index : remaining - 1);
    }
}

void HolidaysDlgProc::ToggleMode() {
    if (addMode_) {
        SetMode(false);
        EnableControl(kDelete, true);
        EnableControl(kList, true);
        FocusControl(kList);
        // Add mode leaves the selection in place, so the way back returns to that line, or to the
        // holiday added last. Selecting it anew refills the form that add mode had cleared.
        const int index = ListSelectedIndex(kList);
        ListSelect(kList, -1);
        ListSelect(kList, index < 0 ? 0 : index);
    } else {
        ClearForm();
        SetMode(true);
        EnableControl(kDelete, false);
        EnableControl(kList, false);
        FocusControl(kDate);
    }
}

void RunHolidaysDialog(QWidget* owner) {
    HolidaysDlgProc dialog(owner);
    dialog.RunModal();
}
