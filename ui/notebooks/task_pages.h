// The task pages of the Schedule Task notebook that are not calendar pages: Names & Settings,
// Dependencies, Session Type and Program Details. Each follows the record-notebook protocol:
// UM_INIT with the TaskNode fills the controls, UM_STORE_PAGE writes them back; the
// Dependencies page instead writes each link change to the lists and the data file at once.
#pragma once
#include <cstdint>
#include <string>

#include "ui/notebooks/record_page.h"

struct EventNode;
struct LinkNode;
struct TaskNode;

// Dialog ids of the ten pages.
constexpr int DLG_TASK_DATES_TIMES = 315;
constexpr int DLG_TASK_DEPENDENCIES = 316;
constexpr int DLG_TASK_PROGRAM = 317;
constexpr int DLG_TASK_MONTH_DAYS = 318;
constexpr int DLG_TASK_WEEK_DAYS = 319;
constexpr int DLG_TASK_NAMES = 320;
constexpr int DLG_TASK_MONTHS = 321;
constexpr int DLG_TASK_SELECT = 322;
constexpr int DLG_TASK_SESSION_TYPE = 323;
constexpr int DLG_TASK_SPECIAL_DAYS = 324;

// Control ids the notebook and its validation reach.
constexpr int ID_TASK_NAME = 355;
constexpr int ID_TASK_DESCRIPTION = 366;
constexpr int ID_MAX_CONCURRENT = 642;
constexpr int ID_JOB_QUEUE_LIST = 265;
constexpr int ID_PRIORITY = 645;
constexpr int ID_RECURRING = 607;
constexpr int ID_DELETE_WHEN_RUN = 608;
constexpr int ID_COUNT_JOB = 900;        // 900-904 by event type, 905 the total
constexpr int ID_COUNT_TOTAL = 905;
constexpr int ID_DEFINED_EVENTS = 461;
constexpr int ID_EVENT_RESET_ON_RUN = 289;
constexpr int ID_DEPENDENCIES = 462;
constexpr int ID_LINK_RESET_ON_RUN = 286;
constexpr int ID_ADD_LINK = 555;
constexpr int ID_REMOVE_LINK = 560;
constexpr int ID_DEFINE_EVENT = 556;
constexpr int ID_PROGRAM_NAME = 352;
constexpr int ID_PARAMETERS = 353;
constexpr int ID_WORKING_DIRECTORY = 354;
constexpr int ID_FIND_PROGRAM = 566;
constexpr int ID_PICKER_GROUP = 412;
constexpr int ID_PICKER_NAME_LABEL = 855;
constexpr int ID_PICKER_MODIFIER_LABEL = 856;
constexpr int ID_PICKER_NAMES = 468;
constexpr int ID_PICKER_MODIFIERS = 469;
constexpr int ID_PICKER_CODE = 372;
constexpr int ID_PICKER_INSERT = 571;
constexpr int ID_BACKGROUND = 270;
constexpr int ID_CMD_FILE = 281;
constexpr int ID_INDEPENDENT = 280;
constexpr int ID_START_MINIMIZED = 626;
constexpr int ID_START_MAXIMIZED = 627;
constexpr int ID_START_DEFAULT = 628;

// The session buttons by letter: the button of a letter, or 0 for a letter of no button;
// the letter of a button id, or 0.
int SessionButtonOfLetter(char letter);
char SessionLetterOfButton(int id);

// The replacement-variable code of a picker name (0 to 5) and modifier (0 to 7); empty when
// the pair has none.
std::string ReplacementCode(int name, int modifier);

class TaskNamesPage : public RecordPage {
public:
    TaskNamesPage();

protected:
    void ControlNotified(int id, int code) override;
    void LoadRecord(uintptr_t record) override;
    void StoreRecord(uintptr_t record) override;

private:
    void CheckRunOption(int id);
};

class TaskDependenciesPage : public RecordPage {
public:
    TaskDependenciesPage();

protected:
    void ControlNotified(int id, int code) override;
    // The page asks the notebook for its task itself and writes every change at once.
    void LoadPage(uintptr_t record) override;
    void StorePage() override {}
    void LoadRecord(uintptr_t) override {}
    void StoreRecord(uintptr_t) override {}

private:
    void Reload();
    // Handles a notification under the engine lock; *ownCompletion is set when Add was refused
    // because the event watches this task's own completion.
    void Notified(int id, int code, bool* ownCompletion);
    // false when the event watches the task's own completion (nothing is added).
    bool AddLink();
    void RemoveLink();
    void ToggleResetOnRun();
    // The selected line's record, when it is still defined (nullptr otherwise).
    EventNode* SelectedEvent() const;
    LinkNode* SelectedLink() const;
    TaskNode* task_ = nullptr;
};

class TaskSessionTypePage : public RecordPage {
public:
    TaskSessionTypePage();

protected:
    void ControlNotified(int id, int code) override;
    void LoadRecord(uintptr_t record) override;
    void StoreRecord(uintptr_t record) override;

private:
    void Click(int id);
};

class TaskProgramPage : public RecordPage {
public:
    TaskProgramPage();

protected:
    void ControlNotified(int id, int code) override;
    void LoadRecord(uintptr_t record) override;
    void StoreRecord(uintptr_t record) override;

private:
    void EnablePicker(bool enabled);
    void FillModifiers();
    void ShowCode();
    void FindProgram();
    void InsertCode();
};
