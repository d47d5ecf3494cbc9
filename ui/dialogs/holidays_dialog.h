// The Define Holidays dialog (304): lists, adds, changes and deletes holidays. Every change goes
// to the in-memory holiday list and the data file at once, is logged, and repaints the Status
// console; Cancel undoes nothing.
#pragma once
#include <string>

#include "platform/pm/qel_dialog.h"
#include "ui/dialogs/list_edit_dialog.h"

class QWidget;
struct HolidayNode;

// The list line of a holiday: date, blank, the 32-character name, blank, the weekday in four
// columns (48 characters).
std::string HolidayListLine(const HolidayNode& holiday);

class HolidaysDlgProc : public QelDialog {
public:
    // Control ids of dialog 304.
    static constexpr int kDialogId = 304;
    static constexpr int kDate = 360;          // VALDATE field
    static constexpr int kName = 361;
    static constexpr int kWeekday = 362;       // read-only, filled by the dialog
    static constexpr int kList = 464;
    static constexpr int kCount = 907;         // "(n Defined)"
    static constexpr int kAction = 559;        // "OK" in edit mode, "Add" in add mode
    static constexpr int kDelete = 561;
    static constexpr int kCancel = 551;
    static constexpr int kHelp = 552;
    static constexpr int kMode = 558;          // "Add Mode" in edit mode, "Edit Mode" in add mode
    static constexpr ListEditButtons kButtons{kAction, kDelete, kCancel, kHelp, kMode};
    static constexpr int kHelpPanel = 1184;

    explicit HolidaysDlgProc(QWidget* parent = nullptr);

    bool InAddMode() const { return addMode_; }
    // Today's date as the dialog read it when it opened: MM/DD/YYYY, DD.MM.YYYY with INTL.
    const std::string& Today() const { return today_; }

protected:
    void ControlNotified(int id, int code) override;

private:
    void InitDialog();
    void ListHolidays();
    // Inserts the holiday's line in the list's order and returns its index.
    int InsertLine(HolidayNode* holiday);
    void ShowCount();
    void SetMode(bool add);
    void ShowSelected();
    void ClearForm();
    HolidayNode* SelectedHoliday() const;
    void Action();
    void Delete();
    void ToggleMode();

    bool addMode_ = false;
    std::string today_;
};

// Opens the dialog modally over owner (Edit, Holidays...) until it ends with 551.
void RunHolidaysDialog(QWidget* owner);
