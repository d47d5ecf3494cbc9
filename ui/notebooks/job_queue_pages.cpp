// Names & Settings of a job queue, and the calendar pages as the Job Queue Configuration
// notebook shows them.
#include "ui/notebooks/job_queue_pages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdlib>
#include <string>

#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/record_codes.h"
#include "include/record_nodes.h"
#include "resources/string_table.h"
#include "ui/notebooks/calendar_pages.h"

namespace {

// The index in this array is the value of the priority class spin button, and the same index added
// to kFirstClassText names its text. Position 2, for example, is PRIORITY_TIME_CRITICAL with text
// 14122. Reordering the letters without reordering the texts would show one class and store
// another.
constexpr char kClassLetters[5] = {PRIORITY_IDLE_TIME, PRIORITY_REGULAR, PRIORITY_TIME_CRITICAL, PRIORITY_SERVER,
                                   PRIORITY_TASK};
constexpr int kFirstClassText = 14120;   // "Idle Time" .. "Task Priority"

// Presentation colour index 10 of the window system: dark red.
const QColor kDarkRed(0x80, 0x00, 0x00);

// The record messages carry the queue as a plain number, so it must be the address of a
// JobQueueNode. No check is made here, not even for 0.
JobQueueNode* QueueOf(uintptr_t record) {
    return reinterpret_cast<JobQueueNode*>(record);
}

// Handed to the calendar pages as a function pointer, so that they can work on a queue's rules
// without knowing its node type. The result points into the node itself and lives only as long as
// the node; record 0 gives nullptr.
EligibilityBlock* QueueBlock(uintptr_t record) {
    return record == 0 ? nullptr : &QueueOf(record)->rec.rules;
}

// A spin button over a list of texts; its value is the position of the text shown.
class TextSpinButton : public QSpinBox {
public:
    TextSpinButton(QStringList texts, QWidget* parent)
        : QSpinBox(parent), texts_(std::move(texts)) {
        setRange(0, static_cast<int>(texts_.size()) - 1);
        // Stepping up from the last text goes round to the first, and stepping down from the first
        // to the last.
        setWrapping(true);
        setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Time Critical")) + 40);
    }

protected:
    QString textFromValue(int value) const override {
        return value >= 0 && value < texts_.size() ? texts_[value] : QString();
    }
    // Text that is not in the list keeps the current value, so unfinished typing can't select
    // another entry.
    int valueFromText(const QString& text) const override {
        const qsizetype index = texts_.indexOf(text);
        return index < 0 ? value() : static_cast<int>(index);
    }
    // A text outside the list is Intermediate rather than Invalid, because Invalid would refuse
    // the keystrokes on the way to a full entry, such as "Reg".
    QValidator::State validate(QString& input, int&) const override {
        return texts_.contains(input) ? QValidator::Acceptable : QValidator::Intermediate;
    }

private:
    QStringList texts_;
};

// The day sliders of a job queue open the queue rather than run a task.
void RelabelSliders(QWidget* page) {
    // The search covers nested children too, but only those that exist at the time of the call, so
    // the page must have built its labels already. The whole text has to match.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Run")) label->setText(QStringLiteral("Open"));
        else if (label->text() == QLatin1String("Don't Run")) label->setText(QStringLiteral("Don't Open"));
    }
}

// Takes a page that has just been built, because the relabelling works on finished labels, and
// returns it as the base type that the page table's procedures give.
template <class Page>
NotebookPage* QueueCalendarPage(Page* page, bool coloured) {
    RelabelSliders(page);
    if (coloured) UseJobQueueTextColour(page);
    return page;
}

}  // namespace

int PriorityClassPosition(char letter) {
    for (int i = 0; i < 5; ++i) {
        if (kClassLetters[i] == letter) return i;
    }
    return -1;
}

// The inverse of PriorityClassPosition for positions 0 to 4.
char PriorityClassOfPosition(int position) {
    return position >= 0 && position < 5 ? kClassLetters[position] : '\0';
}

void UseJobQueueTextColour(QWidget* page) {
    // Starting from the page's own palette keeps the other roles as they are. Setting a colour
    // without naming a group sets it for the active, inactive and disabled states alike.
    QPalette palette = page->palette();
    // A notebook page stands on the field background, so its labels take the Text role.
    palette.setColor(QPalette::WindowText, kDarkRed);
    palette.setColor(QPalette::Text, kDarkRed);
    palette.setColor(QPalette::ButtonText, kDarkRed);
    // Child widgets inherit the page's palette, including those added later, which is why the
    // Names page can call this before it makes its controls.
    page->setPalette(palette);
}

// Names & Settings.

JobQueueNamesPage::JobQueueNamesPage() {
    // Builds the form and registers the controls under their ids, which is how the other methods
    // reach them. Loading() is still true here, so setting up the controls counts as no user edit.
    UseJobQueueTextColour(this);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    outer->addLayout(form);
    auto* name = new QLineEdit(this);
    name->setMaxLength(NAME_MAX_LENGTH);
    form->addRow(new QLabel(QStringLiteral("Queue Name"), this), name);
    RegisterControl(ID_QUEUE_NAME, name);
    auto* description = new QLineEdit(this);
    description->setMaxLength(kQueueDescriptionStored);
    description->setMinimumWidth(description->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    form->addRow(new QLabel(QStringLiteral("Queue Description"), this), description);
    RegisterControl(ID_QUEUE_DESCRIPTION, description);
    WatchNewRecordField(ID_QUEUE_NAME, kNewJobQueueName, kMsgNameFull);
    WatchNewRecordField(ID_QUEUE_DESCRIPTION, kNewJobQueueDescription);
    auto* running = new QSpinBox(this);
    running->setRange(0, 99);
    form->addRow(new QLabel(QStringLiteral("Maximum Concurrently Running Tasks"), this), running);
    RegisterSpinButton(ID_QUEUE_MAX_RUNNING, running);
    QStringList classes;
    for (int i = 0; i < 5; ++i) classes << QString::fromStdString(QelString(kFirstClassText + i));
    auto* priorityClass = new TextSpinButton(classes, this);
    form->addRow(new QLabel(QStringLiteral("Priority Class"), this), priorityClass);
    RegisterSpinButton(ID_QUEUE_PRIORITY_CLASS, priorityClass);
    auto* deltaRow = new QHBoxLayout();
    auto* plus = new QRadioButton(QStringLiteral("+"), this);
    auto* minus = new QRadioButton(QStringLiteral("-"), this);
    // Radio buttons with the same parent exclude each other by default. With that switched off,
    // CheckSign alone keeps exactly one of the two checked.
    plus->setAutoExclusive(false);
    minus->setAutoExclusive(false);
    auto* delta = new QSpinBox(this);
    // Holds only the size of the delta; the sign comes from the two buttons, so the pair covers
    // -31 to 31.
    delta->setRange(0, 31);
    deltaRow->addWidget(plus);
    deltaRow->addWidget(minus);
    deltaRow->addWidget(delta);
    deltaRow->addStretch(1);
    form->addRow(new QLabel(QStringLiteral("Priority Delta"), this), deltaRow);
    RegisterControl(ID_QUEUE_DELTA_PLUS, plus);
    RegisterControl(ID_QUEUE_DELTA_MINUS, minus);
    RegisterSpinButton(ID_QUEUE_DELTA, delta);
    outer->addStretch(1);
}

// Sets both buttons from one id. This also checks a button again that was clicked while checked,
// since a button that isn't exclusive goes off on such a click and would leave no sign chosen.
void JobQueueNamesPage::CheckSign(int id) {
    SetChecked(ID_QUEUE_DELTA_PLUS, id == ID_QUEUE_DELTA_PLUS);
    SetChecked(ID_QUEUE_DELTA_MINUS, id == ID_QUEUE_DELTA_MINUS);
}

// Each kind of control reports a change by its own code, and other codes are ignored. Values set
// while the page loads arrive here too, but NoteUserEdit counts nothing then.
void JobQueueNamesPage::ControlNotified(int id, int code) {
    switch (id) {
    case ID_QUEUE_NAME:
    case ID_QUEUE_DESCRIPTION:
        if (code == EN_CHANGE) NoteUserEdit();
        break;
    case ID_QUEUE_MAX_RUNNING:
    case ID_QUEUE_PRIORITY_CLASS:
    case ID_QUEUE_DELTA:
        if (code == SPBN_CHANGE) NoteUserEdit();
        break;
    case ID_QUEUE_DELTA_PLUS:
    case ID_QUEUE_DELTA_MINUS:
        if (code == BN_CLICKED) {
            CheckSign(id);
            NoteUserEdit();
        }
        break;
    default:
        break;
    }
}

void JobQueueNamesPage::LoadRecord(uintptr_t record) {
    const JobQueueRecord& rec = QueueOf(record)->rec;
    SetControlText(ID_QUEUE_NAME, FieldText(rec.name));
    SetControlText(ID_QUEUE_DESCRIPTION, FieldText(rec.description));
    SetSpinValue(ID_QUEUE_MAX_RUNNING, rec.maxRunningTasks);
    // The signed delta is split over two controls: -5 shows as 5 with the minus button checked.
    // StoreRecord puts them together again.
    SetSpinValue(ID_QUEUE_DELTA, std::abs(rec.priorityDelta));
    // A letter of no class leaves the spin button where it was.
    const int position = PriorityClassPosition(rec.priorityClass);
    if (position >= 0) SetSpinValue(ID_QUEUE_PRIORITY_CLASS, position);
    // A delta of 0 counts as plus.
    CheckSign(rec.priorityDelta < 0 ? ID_QUEUE_DELTA_MINUS : ID_QUEUE_DELTA_PLUS);
}

// Writes the controls back into the node that LoadRecord read. The name comes first, because the
// node has to be refiled as soon as its name changes.
void JobQueueNamesPage::StoreRecord(uintptr_t record) {
    JobQueueNode* queue = QueueOf(record);
    JobQueueRecord& rec = queue->rec;
    const std::string name = ControlText(ID_QUEUE_NAME);
    // The text is cut to the stored length here as well, so the record's limit doesn't rest on the
    // entry field alone.
    SetFieldText(rec.name, name.substr(0, NAME_MAX_LENGTH));
    // A listed queue is found under the name it holds now.
    RefileNode(queue);
    if (name.empty()) {
        WarnAfterward(QelString(14089), ID_QUEUE_NAME);
        return;
    }
    SetFieldText(rec.description, ControlText(ID_QUEUE_DESCRIPTION).substr(0, kQueueDescriptionStored));
    rec.maxRunningTasks = SpinValue(ID_QUEUE_MAX_RUNNING);
    const int magnitude = SpinValue(ID_QUEUE_DELTA);
    // With a size of 0 both signs store 0, so a minus chosen with it shows as plus at the next
    // load.
    rec.priorityDelta = IsChecked(ID_QUEUE_DELTA_MINUS) ? -magnitude : magnitude;
    // The spin button's range is 0 to 4, so each position it can show has a letter.
    rec.priorityClass = PriorityClassOfPosition(SpinValue(ID_QUEUE_PRIORITY_CLASS));
}

NotebookPage* MakeJobQueueNamesPage() {
    return new JobQueueNamesPage();
}

NotebookPage* MakeJobQueueMonthsPage() {
    return QueueCalendarPage(new MonthsPage(&QueueBlock), true);
}

// This page gets the queue's slider labels but keeps its default text colour, unlike the other
// calendar pages here.
NotebookPage* MakeJobQueueDatesTimesPage() {
    return QueueCalendarPage(new DatesTimesPage(&QueueBlock), false);
}

// Week days and month days share one page class; the Kind passed in tells them apart.
NotebookPage* MakeJobQueueWeekDaysPage() {
    return QueueCalendarPage(new DayCodesPage(DayCodesPage::Kind::WeekDays, &QueueBlock), true);
}

NotebookPage* MakeJobQueueMonthDaysPage() {
    return QueueCalendarPage(new DayCodesPage(DayCodesPage::Kind::MonthDays, &QueueBlock), true);
}

NotebookPage* MakeJobQueueSpecialDaysPage() {
    return QueueCalendarPage(new SpecialDaysPage(&QueueBlock), true);
}
