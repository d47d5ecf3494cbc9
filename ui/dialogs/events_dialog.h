// The Define Events dialog (303): lists, adds, changes and deletes events of the five types,
// shows the controls of the chosen type only, checks the form before it stores anything and
// takes the snapshot of a watched file. Every change is stored at once through the definitions
// module, which also runs the timer thread of a periodic event and removes the dependencies of
// an event that goes; Cancel undoes nothing. Main thread.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/pm/qel_dialog.h"
#include "ui/dialogs/list_edit_dialog.h"

class QWidget;
struct EventFields;
struct EventNode;
struct EventRecord;
struct FormProblem;
struct TaskNode;

class EventsDlgProc : public QelDialog {
public:
    // Control ids of dialog 303.
    static constexpr int kDialogId = 303;
    static constexpr int kEventCount = 908;
    static constexpr int kEventList = 461;
    static constexpr int kTaskCount = 909;
    static constexpr int kTaskList = 465;
    static constexpr int kName = 363;
    static constexpr int kDescription = 367;
    static constexpr int kResetOnRun = 286;
    static constexpr int kFileLabel = 830;
    static constexpr int kFileName = 356;
    static constexpr int kCriteriaFirst = 290;     // 290 Date .. 296 Archived
    static constexpr int kCriteriaLast = 296;
    static constexpr int kOpenForLabel = 851;
    static constexpr int kLowLabel = 836;
    static constexpr int kLowCode = 358;           // INTEGER_FIELD
    static constexpr int kHighLabel = 837;
    static constexpr int kHighCode = 357;          // INTEGER_FIELD
    static constexpr int kBaseLabel = 845;
    static constexpr int kBaseMonth = 630;
    static constexpr int kBaseDay = 631;
    static constexpr int kBaseYear = 632;
    static constexpr int kBaseHours = 636;
    static constexpr int kBaseMinutes = 637;
    static constexpr int kBaseSeconds = 638;
    static constexpr int kPeriodLabel = 846;
    static constexpr int kPeriodCount = 646;
    static constexpr int kPeriodUnit = 647;
    static constexpr int kAction = 559;           // "OK" in edit mode, "Add" in add mode
    static constexpr int kDelete = 561;
    static constexpr int kCancel = 551;
    static constexpr int kHelp = 552;
    static constexpr int kMode = 558;
    static constexpr ListEditButtons kButtons{kAction, kDelete, kCancel, kHelp, kMode};
    static constexpr int kHelpPanel = 1186;
    // The type buttons carry the type values (EVENT_FILE_MODIFICATION 602 .. EVENT_SIGNAL 606),
    // the open-for buttons the open-for codes (OPEN_FOR_READ 618 .. OPEN_FOR_NONE 621).
    static constexpr int kFirstYear = 1993;
    static constexpr int kLastYear = 2037;

    // creationParameter: non-null opens the dialog in add mode (the Dependencies page).
    explicit EventsDlgProc(QWidget* parent = nullptr, const void* creationParameter = nullptr);

    bool InAddMode() const { return addMode_; }

protected:
    void ControlNotified(int id, int code) override;

private:
    void BuildControls();
    void InitDialog(const void* creationParameter);
    void SetMode(bool add);
    void ShowCount(int id, int32_t count);
    void ShowType(int type);
    void TypeClicked(int type);
    void OpenForClicked(int button);
    void HideAttributes();
    void ClearTexts();
    void ClearForNewEvent();
    void ShowSelected();
    void LimitBaseDay();
    int CheckedType() const;
    EventNode* SelectedEvent() const;
    // The action button: confirmed, read, checked, then stored.
    void Action();
    bool ConfirmAction();
    EventFields ReadFields() const;
    int SpinValue(int id) const;
    bool AcceptFields(const EventFields& fields);
    FormProblem CheckFields(const EventFields& fields, bool fileAnswered) const;
    void Refuse(const char* message, int focus);
    void SaveEvent(const EventFields& fields);
    [[nodiscard]] int32_t StoreEvent(const EventRecord& rec, EventNode** event, bool* timerFailed);
    int ShowSavedEvent(const std::string& name, EventNode* event);
    void ReportTimerNotStarted(const std::string& name);
    void Delete();
    void ToggleMode();

    bool addMode_ = false;
};

// Opens the dialog modally over owner from the main window's menu (Edit, Events...).
void RunEventsDialog(QWidget* owner);

// Opens the dialog modally with a creation parameter (non-null: in add mode) and returns its
// result (551).
int RunEventsDialogWith(QWidget* owner, const void* creationParameter);

// Opens the dialog modally from the Dependencies page of the task being edited, in add mode.
void RunDefineEventsDialog(QWidget* owner, TaskNode* task);
