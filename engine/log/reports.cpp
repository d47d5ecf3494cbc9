// The report writers: page headers, the layout and pagination of each report, the file they go
// to and the editor that shows it.
#include "engine/log/reports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/calendar/date_text.h"
#include "engine/calendar/shown_dates.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/record_nodes.h"
#include "include/user_messages.h"
#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/file_io.h"
#include "platform/pm/editor.h"
#include "platform/pm/user_message.h"
#include "resources/string_table.h"

namespace {

constexpr const char* kModule = MODULE_QELRPT;
constexpr int kMsgOpening = 10021;
constexpr int kMsgWriting = 10022;
constexpr int kMsgClosing = 10023;
constexpr int kMsgReportNotShown = 16022;
constexpr const char* kAccessDeniedText =
    "Unable to open report file. If file exists, it may be in use. If file does not exist, make sure the "
    "path is valid.";

constexpr const char* kTaskDashes = "------------- ------------ ------------------------ -------------------- ---";

// The width of each kind is the length of its row of dashes, and the column titles are cut to it.
// The dashes also mark the columns the record lines use: 13 + 1 puts the second event column at
// 14, and 17 + 1 more puts the description at 32. A change to one has to be made in the other.
constexpr ReportKind kKinds[] = {
    {UM_REPORT_HOLIDAYS, "HOLIDAY.RPT", "Holiday Report", 12001, 12000, 47,
     "---------- -------------------------------- ---"},
    {UM_REPORT_EVENTS, "EVENT.RPT", "Event Report", 12005, 12004, 77,
     "------------- ----------------- ---------------------------------------------"},
    {UM_REPORT_TASKS, "TASK.RPT", "Task Report", 12015, 12014, 76, kTaskDashes},
    {UM_REPORT_JOB_QUEUES, "JOBQ.RPT", "Job Queues Report", 12030, 12029, 76, kTaskDashes},
};

// One report line under construction: texts are put at their columns, the gaps filled with
// blanks. A text is never allowed past the line's width, and control characters from a record
// (a line break in a description) become blanks so that every record keeps to its lines.
class Line {
public:
    Line& put(size_t column, std::string_view text, size_t maxLength = REPORT_WIDTH) {
        if (column >= REPORT_WIDTH) return *this;
        if (text.size() > maxLength) text = text.substr(0, maxLength);
        if (text.size() > REPORT_WIDTH - column) text = text.substr(0, REPORT_WIDTH - column);
        blankTo(column);
        for (size_t i = 0; i < text.size(); ++i) text_[column + i] = BlankIfControl(text[i]);
        if (column + text.size() > size_) size_ = column + text.size();
        return *this;
    }

    // A number right-aligned in the columns first..last; one too wide for them fills them with
    // asterisks.
    Line& number(size_t first, size_t last, long value, bool leadingZeros = false) {
        // The width counts both end columns. Columns 74..75 show 5 as " 5", or as "05" with
        // leadingZeros, and show 100 as "**". A long needs at most 20 characters with its sign and
        // the widest field used here is 5, so 24 bytes are enough.
        const int width = static_cast<int>(last - first + 1);
        char text[24];
        std::snprintf(text, sizeof text, leadingZeros ? "%0*ld" : "%*ld", width, value);
        std::string_view shown(text);
        // printf widens a field but never cuts it, so a result longer than the width means that
        // the value did not fit. Asterisks are shown because a cut number would read as a
        // different one.
        if (shown.size() > static_cast<size_t>(width)) return put(first, std::string(width, '*'));
        return put(first, shown);
    }

    Line& blankTo(size_t width) {
        width = std::min<size_t>(width, REPORT_WIDTH);
        if (size_ < width) {
            std::memset(text_ + size_, ' ', width - size_);
            size_ = width;
        }
        return *this;
    }

    // The line blank-padded to the report's width, or ended after its last text; both are
    // valid while the line is.
    std::string_view full() { return blankTo(REPORT_WIDTH).ended(); }
    std::string_view ended() const { return {text_, size_}; }

private:
    // A line never passes the report's width, so it is built in place, without the heap.
    char text_[REPORT_WIDTH];
    size_t size_ = 0;
};

void AddLine(ReportOutput& out, std::string_view text) {
    out.text += text;
    out.text += "\r\n";
}

// What the reports print of the lists, copied under the engine lock so that the formatting
// runs without it: the records, and the names that the records refer to by id or by link (an
// empty name where the record is not there any more).
struct EventCopy {
    EventRecord rec;
    std::string watchedTask;                 // of a Job Termination event
    std::vector<std::string> linkedTasks;    // the event's link chain, in order
};

struct TaskCopy {
    TaskRecord rec;
    std::string jobQueue;
    std::vector<std::string> linkedEvents;   // the task's link chain, in order
};

struct JobQueueCopy {
    JobQueueRecord rec;
    std::vector<std::string> assignedTasks;  // in the order of the task list
};

// A name field: at most 12 characters, whatever the field holds.
template <std::size_t N>
std::string_view NameText(const char (&field)[N]) {
    return FieldText(field).substr(0, NAME_MAX_LENGTH);
}

template <class Node>
std::string NameOf(const Node* node) {
    return node != nullptr ? std::string(NameText(node->rec.name)) : std::string();
}

std::string_view Text(int id) {
    return QelString(id);
}

// A date of the run rules or of a periodic event: MM/DD/YYYY, DD.MM.YYYY with the INTL option.
std::string ReportDate(const CalendarDate& date) {
    char text[kDateTextSize];
    return FormatUsaDate(date, text, DATE_MODE_LONG_YEAR) == 0 ? ShownDateText(text, gIntlDates) : std::string();
}

std::string TimeText(const TimeOfDay& time) {
    char text[kTimeTextSize];
    return FormatTimeOfDay(time, text) == 0 ? std::string(text) : std::string();
}

// The count is set to the header's lines, not added to, because it counts lines on the current
// page. The page number is raised first, since the header prints it and uses it to decide on the
// form feed.
void NewPage(ReportOutput& out, const ReportKind& kind) {
    out.page += 1;
    out.lineCount = WriteReportPageHeader(out, QelString(kind.pageTitleId).c_str(), out.page,
                                          QelString(kind.columnHeaderId).c_str(), kind.dashes, kind.width);
}

// Starts a new page when the lines needed would take the page's count past its threshold.
void MakeRoom(ReportOutput& out, const ReportKind& kind, int needed) {
    if (out.lineCount + needed > REPORT_LINES_PER_PAGE) NewPage(out, kind);
}

// The two lines above the text are either blank-padded or empty, as blankLines says. Nothing is
// counted, because this text ends the report.
void NothingDefined(ReportOutput& out, int textId, bool blankLines) {
    const std::string gap = blankLines ? std::string(REPORT_WIDTH, ' ') : std::string();
    AddLine(out, gap);
    AddLine(out, gap);
    AddLine(out, Line().put(0, Text(textId)).full());
}

// A line that ends with its field when the field is shorter than the room left for it.
void AddLabelledField(ReportOutput& out, int labelId, size_t column, std::string_view field, size_t room) {
    Line line;
    line.put(0, Text(labelId)).blankTo(column).put(column, field, room);
    AddLine(out, field.size() >= room ? line.full() : line.ended());
}

// The link lines of the event and task reports: the label on the first line only, the name
// from column 22; the line ends after a shorter name and is blank-padded after a full one.
void AddLinkLine(ReportOutput& out, bool first, int labelId, std::string_view name) {
    Line line;
    if (first) line.put(5, Text(labelId));
    line.blankTo(22).put(22, name);
    AddLine(out, name.size() >= static_cast<size_t>(NAME_MAX_LENGTH) ? line.full() : line.ended());
}

// Line 1 of a task or a job queue: its dates, times and limit.
void PutEligibleRange(Line& line, const EligibilityBlock& rules, long maximum) {
    line.put(27, ReportDate(rules.earliestDate), 10).put(37, " -> ").put(41, ReportDate(rules.latestDate), 10);
    line.put(52, TimeText(rules.earliestTime), 8).put(60, " -> ").put(64, TimeText(rules.latestTime), 8);
    line.number(74, 75, maximum);
}

void AddMonthsLine(ReportOutput& out, const RunCalendar& calendar) {
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Line line;
    line.put(0, Text(12032));
    // The allowed months are packed from the left and have no fixed places: with just Jan and Mar
    // allowed they stand at 24 and 28. With all twelve, Dec stands at 68.
    size_t column = 24;
    for (int month = 1; month <= 12; ++month) {
        if (!calendar.monthAllowed(month)) continue;
        line.put(column, kMonths[month - 1]);
        column += 4;
    }
    AddLine(out, line.full());
}

// The grid header lines, the dashes and the day grid of a run calendar.
void AddDayGrid(ReportOutput& out, const RunCalendar& calendar) {
    AddLine(out, Text(12022));
    AddLine(out, Text(12023));
    AddLine(out, "     ------- ------------------------------- -----");
    std::string grid(REPORT_WIDTH, ' ');
    for (int weekday = 0; weekday < 7; ++weekday) grid[5 + weekday] = DayCodeLetter(calendar.weekdayCode(weekday));
    for (int day = 1; day <= 31; ++day) grid[12 + day] = DayCodeLetter(calendar.monthDayCode(day));
    grid[45] = DayCodeLetter(calendar.lastDayCode());
    const uint8_t special = calendar.bytes[SPECIAL_RULE_BYTE];
    const uint8_t kSpecial[4] = {SPECIAL_RULE_LB, SPECIAL_RULE_FB, SPECIAL_RULE_15B, SPECIAL_RULE_15A};
    for (int i = 0; i < 4; ++i) grid[46 + i] = (special & kSpecial[i]) != 0 ? DAY_LETTER_RUN : DAY_LETTER_DONT_RUN;
    AddLine(out, grid);
}

int EventLinesNeeded(const EventCopy& event) {
    int needed;
    switch (event.rec.type) {
    case EVENT_FILE_MODIFICATION: needed = 4; break;
    case EVENT_FILE_MISSING:
    case EVENT_JOB_TERMINATION:
    case EVENT_PERIODIC: needed = 2; break;
    default: needed = 1; break;
    }
    return needed + static_cast<int>(event.linkedTasks.size());
}

int EventTypeTextId(int16_t type) {
    switch (type) {
    case EVENT_FILE_MODIFICATION: return 12006;
    case EVENT_JOB_TERMINATION: return 12007;
    case EVENT_FILE_MISSING: return 12045;
    case EVENT_PERIODIC: return 12046;
    default: return 12008;
    }
}

// Returns 0 for an unknown unit, and the caller then leaves the unit's columns blank. The other
// lookups for event, session and availability texts have a default text instead.
int PeriodUnitTextId(char unit) {
    switch (unit) {
    case PERIOD_SECONDS: return 14125;
    case PERIOD_MINUTES: return 14126;
    case PERIOD_HOURS: return 14127;
    case PERIOD_DAYS: return 14128;
    case PERIOD_WEEKS: return 14129;
    default: return 0;
    }
}

int AvailabilityTextId(int16_t availability) {
    switch (availability) {
    // Text 12052 is also the name of the CHANGE_READONLY criterion in AddEvent, so new wording
    // would show in both lines.
    case OPEN_FOR_READ: return 12052;
    case OPEN_FOR_WRITE: return 12056;
    case OPEN_FOR_BOTH: return 12057;
    default: return 12058;
    }
}

void AddEvent(ReportOutput& out, const EventCopy& event) {
    const EventRecord& rec = event.rec;
    {
        // The description's first 45 characters; a shorter one ends the line.
        const std::string_view description = FieldText(rec.description);
        Line line;
        line.put(0, NameText(rec.name)).put(14, Text(EventTypeTextId(rec.type))).blankTo(32);
        line.put(32, description, 45);
        AddLine(out, description.size() >= 45 ? line.full() : line.ended());
    }
    if (rec.type == EVENT_FILE_MODIFICATION || rec.type == EVENT_FILE_MISSING) {
        AddLabelledField(out, 12061, 25, FieldText(rec.fileSpec), 53);
    }
    if (rec.type == EVENT_FILE_MODIFICATION) {
        static constexpr struct {
            uint8_t bit;
            int textId;
        } kCriteria[] = {{CHANGE_DATE, 12049},   {CHANGE_TIME, 12050},   {CHANGE_SIZE, 12051},
                         {CHANGE_READONLY, 12052}, {CHANGE_HIDDEN, 12053}, {CHANGE_SYSTEM, 12054},
                         {CHANGE_ARCHIVED, 12055}};
        Line criteria;
        criteria.put(0, Text(12047));
        size_t column = 25;
        for (const auto& criterion : kCriteria) {
            if ((rec.changeCriteria & criterion.bit) == 0) continue;
            const std::string_view name = Text(criterion.textId);
            criteria.put(column, name);
            column += name.size() + 2;
        }
        AddLine(out, criteria.full());
        AddLine(out, Line().put(0, Text(12048)).put(25, Text(AvailabilityTextId(rec.availability))).full());
    } else if (rec.type == EVENT_JOB_TERMINATION) {
        // A watched task that is no longer defined shows no name.
        Line line;
        line.put(5, event.watchedTask);
        line.put(20, Text(12009)).number(32, 36, rec.lowReturnCode);
        line.put(39, Text(12010)).number(51, 55, rec.highReturnCode);
        AddLine(out, line.full());
    } else if (rec.type == EVENT_PERIODIC) {
        const int unitId = PeriodUnitTextId(rec.periodUnit);
        Line line;
        line.put(0, Text(12059)).put(26, ReportDate(rec.baseDate), 10).put(37, TimeText(rec.baseTime), 8);
        line.put(48, Text(12060)).number(61, 64, rec.periodCount);
        if (unitId != 0) line.put(66, Text(unitId));
        AddLine(out, line.full());
    }
    bool first = true;
    for (const std::string& task : event.linkedTasks) {
        AddLinkLine(out, first, 12011, task);
        first = false;
    }
    AddLine(out, std::string());
}

int SessionTypeTextId(char sessionType) {
    switch (sessionType) {
    case SESSION_FULLSCREEN: return 12016;
    case SESSION_WINDOW: return 12017;
    case SESSION_DOS_FULLSCREEN: return 12039;
    case SESSION_DOS_WINDOW: return 12040;
    case SESSION_WIN_COMMON: return 12041;
    case SESSION_WIN_PRIVATE: return 12042;
    case SESSION_DEFAULT: return 12062;
    default: return 12018;
    }
}

void AddTask(ReportOutput& out, const TaskCopy& task) {
    const TaskRecord& rec = task.rec;
    {
        Line line;
        line.put(0, NameText(rec.name)).put(14, Text(SessionTypeTextId(rec.sessionType)), 12);
        PutEligibleRange(line, rec.rules, rec.maxConcurrentRuns);
        AddLine(out, line.full());
    }
    AddLabelledField(out, 12033, 24, FieldText(rec.description), 54);
    AddLabelledField(out, 12019, 24, FieldText(rec.program), 54);
    AddLabelledField(out, 12020, 24, FieldText(rec.parameters), 54);
    AddLabelledField(out, 12021, 24, FieldText(rec.workingDirectory), 54);
    {
        // A job queue that is no longer defined shows no name.
        Line line;
        line.put(0, Text(12043)).put(24, task.jobQueue);
        line.put(40, Text(12044)).number(68, 69, rec.priority, true);
        AddLine(out, line.full());
    }
    AddMonthsLine(out, rec.rules.calendar);
    AddDayGrid(out, rec.rules.calendar);
    bool first = true;
    for (const std::string& event : task.linkedEvents) {
        AddLinkLine(out, first, 12024, event);
        first = false;
    }
    AddLine(out, std::string());
}

// Returns 0 for a class without a text; AddJobQueue then leaves its columns blank.
int PriorityClassTextId(char priorityClass) {
    switch (priorityClass) {
    case PRIORITY_IDLE_TIME: return 12034;
    case PRIORITY_REGULAR: return 12035;
    case PRIORITY_TIME_CRITICAL: return 12036;
    case PRIORITY_SERVER: return 12037;
    case PRIORITY_TASK: return 12038;
    default: return 0;
    }
}

// Names start 15 columns apart at 3, 18, 33, 48 and 63. With at most 12 characters each, at least
// three blanks separate them and the last one ends at column 74.
constexpr int kNamesPerLine = 5;

void AddJobQueue(ReportOutput& out, const ReportKind& kind, const JobQueueCopy& queue) {
    const JobQueueRecord& rec = queue.rec;
    const std::vector<std::string>& assigned = queue.assignedTasks;
    const int nameLines = static_cast<int>((assigned.size() + kNamesPerLine - 1) / kNamesPerLine);
    // Ten lines, the lines of names and the empty line that follows them: every line written
    // is counted, so the page breaks where its threshold says.
    const int needed = 10 + nameLines + (nameLines > 0 ? 1 : 0);
    MakeRoom(out, kind, needed);
    out.lineCount += needed;

    {
        Line line;
        line.put(0, NameText(rec.name));
        if (const int classId = PriorityClassTextId(rec.priorityClass); classId != 0) line.put(14, Text(classId), 4);
        line.put(23, rec.priorityDelta >= 0 ? "+" : "-").number(24, 25, std::labs(rec.priorityDelta), true);
        PutEligibleRange(line, rec.rules, rec.maxRunningTasks);
        AddLine(out, line.full());
    }
    AddLabelledField(out, 12033, 24, FieldText(rec.description), 54);
    AddMonthsLine(out, rec.rules.calendar);
    AddDayGrid(out, rec.rules.calendar);
    AddLine(out, std::string());
    AddLine(out, Line().put(0, "Assigned Tasks:").full());
    AddLine(out, std::string(REPORT_WIDTH, ' '));
    for (size_t first = 0; first < assigned.size(); first += kNamesPerLine) {
        Line line;
        for (size_t i = first; i < assigned.size() && i < first + kNamesPerLine; ++i) {
            line.put(3 + 15 * (i - first), assigned[i]);
        }
        AddLine(out, line.full());
    }
    if (!assigned.empty()) AddLine(out, std::string());
}

std::vector<HolidayRecord> CopyHolidays() {
    std::vector<HolidayRecord> copies;
    for (const HolidayNode* holiday = gHolidayList; holiday != nullptr; holiday = holiday->next) {
        copies.push_back(holiday->rec);
    }
    return copies;
}

std::vector<EventCopy> CopyEvents() {
    std::vector<EventCopy> copies;
    for (const EventNode* event = gEventList; event != nullptr; event = event->next) {
        EventCopy& copy = copies.emplace_back();
        copy.rec = event->rec;
        if (event->rec.type == EVENT_JOB_TERMINATION) copy.watchedTask = NameOf(FindTaskById(event->rec.taskId));
        for (const LinkNode* link = event->firstLink; link != nullptr; link = link->nextInEvent) {
            copy.linkedTasks.push_back(NameOf(link->task));
        }
    }
    return copies;
}

std::vector<TaskCopy> CopyTasks() {
    std::vector<TaskCopy> copies;
    for (const TaskNode* task = gTaskList; task != nullptr; task = task->next) {
        TaskCopy& copy = copies.emplace_back();
        copy.rec = task->rec;
        copy.jobQueue = NameOf(FindJobQueueById(task->rec.jobQueueId));
        for (const LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) {
            copy.linkedEvents.push_back(NameOf(link->event));
        }
    }
    return copies;
}

std::vector<JobQueueCopy> CopyJobQueues() {
    std::unordered_map<int32_t, std::vector<std::string>> assigned;
    for (const TaskNode* task = gTaskList; task != nullptr; task = task->next) {
        assigned[task->rec.jobQueueId].push_back(NameOf(task));
    }
    std::vector<JobQueueCopy> copies;
    for (const JobQueueNode* queue = gJobQueueList; queue != nullptr; queue = queue->next) {
        JobQueueCopy& copy = copies.emplace_back();
        copy.rec = queue->rec;
        if (const auto names = assigned.find(queue->rec.id); names != assigned.end()) copy.assignedTasks = names->second;
    }
    return copies;
}

void BuildHolidayReport(ReportOutput& out, const std::vector<HolidayRecord>& holidays) {
    const ReportKind& kind = *ReportKindOf(UM_REPORT_HOLIDAYS);
    NewPage(out, kind);
    if (holidays.empty()) {
        NothingDefined(out, 12002, true);
        return;
    }
    for (const HolidayRecord& rec : holidays) {
        if (out.lineCount > REPORT_LINES_PER_PAGE) NewPage(out, kind);
        Line line;
        line.put(0, ShownDateText(std::string_view(rec.date, HOLIDAY_DATE_SIZE), out.international));
        line.put(11, std::string_view(rec.name, HOLIDAY_NAME_SIZE));
        line.put(44, HolidayWeekdayShown(rec));
        AddLine(out, line.full());
        out.lineCount += 1;
    }
}

void BuildEventReport(ReportOutput& out, const std::vector<EventCopy>& events) {
    const ReportKind& kind = *ReportKindOf(UM_REPORT_EVENTS);
    NewPage(out, kind);
    if (events.empty()) {
        NothingDefined(out, 12012, false);
        return;
    }
    for (const EventCopy& event : events) {
        const int needed = EventLinesNeeded(event);
        MakeRoom(out, kind, needed);
        out.lineCount += needed + 1;
        AddEvent(out, event);
    }
}

void BuildTaskReport(ReportOutput& out, const std::vector<TaskCopy>& tasks) {
    const ReportKind& kind = *ReportKindOf(UM_REPORT_TASKS);
    NewPage(out, kind);
    if (tasks.empty()) {
        NothingDefined(out, 12025, false);
        return;
    }
    for (const TaskCopy& task : tasks) {
        const int needed = 12 + static_cast<int>(task.linkedEvents.size());
        MakeRoom(out, kind, needed);
        out.lineCount += needed;
        AddTask(out, task);
    }
}

void BuildJobQueueReport(ReportOutput& out, const std::vector<JobQueueCopy>& queues) {
    const ReportKind& kind = *ReportKindOf(UM_REPORT_JOB_QUEUES);
    NewPage(out, kind);
    if (queues.empty()) {
        NothingDefined(out, 12031, false);
        return;
    }
    for (const JobQueueCopy& queue : queues) {
        AddJobQueue(out, kind, queue);
    }
}

// The whole report is built in memory first, so the engine lock is free again before the file and
// the editor are touched. A failed write or close still opens the editor on what reached the file;
// without an opened file there is nothing to show.
int WriteFor(uint32_t reportMessage, const std::string& path) {
    const ReportKind* kind = ReportKindOf(reportMessage);
    if (kind == nullptr) return REPORT_UNKNOWN;
    const ReportOutput out = BuildReport(*kind);
    const int rc = WriteReportFile(*kind, path, out);
    if (rc != REPORT_NOT_OPENED) ShowReportFile(path, kind->editorTitle);
    return rc;
}

}  // namespace

// The pointer leads into the constant table and stays valid. It is nullptr for an unknown message,
// which WriteFor tests; the builders use it untested because they pass messages that the table
// holds.
const ReportKind* ReportKindOf(uint32_t reportMessage) {
    for (const ReportKind& kind : kKinds) {
        if (kind.message == reportMessage) return &kind;
    }
    return nullptr;
}

int WriteReportPageHeader(ReportOutput& out, const char* pageTitle, int page, const char* columnHeader,
                          const char* dashes, int width) {
    if (page > 1) out.text += REPORT_FORM_FEED;
    // The stamp is "MM/DD/YYYY HH:MM:SS" (INTL "DD.MM.YYYY HH.MM.SS"): the date, then the time.
    char stamp[kStampBufferSize];
    if (FormatDateTime(out.now, stamp, DATE_MODE_LONG_YEAR, out.international) != 0) stamp[0] = '\0';
    const std::string_view stampText(stamp);
    const std::string_view date = stampText.substr(0, std::min<size_t>(stampText.size(), 10));
    const std::string_view time = stampText.size() > 11 ? stampText.substr(11, 8) : std::string_view();

    const std::string_view title(pageTitle != nullptr ? pageTitle : "");
    const size_t shown = width < 0 ? 0 : static_cast<size_t>(width);
    Line first;
    first.put(0, date).put(25, Text(12027), 22).put(49, FieldText(gVersionText), 5).put(69, Text(12028), 4);
    first.number(74, 77, page);
    AddLine(out, first.full());
    AddLine(out, Line().put(0, time).full());
    AddLine(out, Line().put((REPORT_WIDTH - std::min<size_t>(title.size(), REPORT_WIDTH)) / 2, title).full());
    AddLine(out, std::string(REPORT_WIDTH, ' '));
    AddLine(out, Line().put(0, columnHeader != nullptr ? columnHeader : "", shown).full());
    AddLine(out, Line().put(0, dashes != nullptr ? dashes : "", shown).full());
    return REPORT_HEADER_LINES;
}

ReportOutput BuildReport(const ReportKind& kind) {
    ReportOutput out;
    out.now = QueryDateTime();
    // The engine lock is held only while the lists are copied.
    std::vector<HolidayRecord> holidays;
    std::vector<EventCopy> events;
    std::vector<TaskCopy> tasks;
    std::vector<JobQueueCopy> queues;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        out.international = gIntlDates;
        switch (kind.message) {
        case UM_REPORT_HOLIDAYS: holidays = CopyHolidays(); break;
        case UM_REPORT_EVENTS: events = CopyEvents(); break;
        case UM_REPORT_TASKS: tasks = CopyTasks(); break;
        default: queues = CopyJobQueues(); break;
        }
    }
    // About a line of the report's width for each line a record takes, so that the text is
    // not moved again and again while it grows.
    constexpr size_t kLineBytes = REPORT_WIDTH + 2;
    out.text.reserve(kLineBytes * (64 + 2 * holidays.size() + 16 * events.size() + 16 * tasks.size() +
                                   16 * queues.size()));
    switch (kind.message) {
    case UM_REPORT_HOLIDAYS: BuildHolidayReport(out, holidays); break;
    case UM_REPORT_EVENTS: BuildEventReport(out, events); break;
    case UM_REPORT_TASKS: BuildTaskReport(out, tasks); break;
    default: BuildJobQueueReport(out, queues); break;
    }
    return out;
}

int WriteReportFile(const ReportKind& kind, const std::string& path, const ReportOutput& out) {
    FileOpenMode mode;
    mode.access = FileAccess::Write;
    mode.action = FileOpenAction::Replace;
    mode.share = FileShare::DenyWrite;
    const int fd = OpenFile(path, mode);
    if (fd < 0) {
        if (fd == -ERROR_ACCESS_DENIED && kind.message != UM_REPORT_JOB_QUEUES) {
            if (IsWindowThread()) ShowMessageBox(MSG_ERROR, kAccessDeniedText, MB_OK);
            else PostShowMessage(kAccessDeniedText, true);
        } else {
            ReportError(kMsgOpening, -fd, kModule, __LINE__, false, true);
        }
        return REPORT_NOT_OPENED;
    }
    // The whole report in one write and one sync; a failure is logged and shown once.
    int rc = 0;
    if (WriteTextBlock(fd, out.text, kMsgWriting) != 0) {
        rc = REPORT_NOT_WRITTEN;
    }
    if (const int closed = CloseFile(fd); closed < 0) {
        ReportError(kMsgClosing, -closed, kModule, __LINE__, false, true);
        if (rc == 0) rc = REPORT_NOT_CLOSED;
    }
    return rc;
}

int WriteHolidayReport(const std::string& path) {
    return WriteFor(UM_REPORT_HOLIDAYS, path);
}

int WriteEventReport(const std::string& path) {
    return WriteFor(UM_REPORT_EVENTS, path);
}

int WriteTaskReport(const std::string& path) {
    return WriteFor(UM_REPORT_TASKS, path);
}

int WriteJobQueueReport(const std::string& path) {
    return WriteFor(UM_REPORT_JOB_QUEUES, path);
}

void ShowReportFile(const std::string& fileName, const char* reportTitle) {
    // The launcher starts the editor detached with the file as its one argument; a window
    // title cannot be handed to an arbitrary editor, so the title stays unused here.
    static_cast<void>(reportTitle);
    if (LaunchEditor(fileName) == 0) return;
    // The report file is complete: an editor that cannot be started leaves it for the user to
    // open, and the log and a box say where it is.
    std::string text = QelString(kMsgReportNotShown);
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, fileName);
    WriteLogLine(text.c_str());
    if (IsWindowThread()) ShowMessageBox(MSG_WARNING, text.c_str(), MB_OK);
    else PostShowMessage(text.c_str(), false);
}
