// The calendar pages: their controls, the slider code map, the day limit of the date fields,
// and the load and store of each page's part of the EligibilityBlock.
#include "ui/notebooks/calendar_pages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>
#include <string>

#include "engine/calendar/date_text.h"

namespace {

// Builds the calendar pages and moves run rules between their controls and an EligibilityBlock.
// Each constructor creates its controls and registers them under numeric ids; loading and storing
// then reach a control by id alone, often computed as a first id plus an index. LoadRecord and
// StoreRecord look the block up anew on each call and pass it to the page's LoadBlock or
// StoreBlock, so between the two the controls hold the values. A user's change is reported through
// NoteUserEdit, and the dates and times page also remembers which rows were touched.
constexpr uint8_t kCodeOfPosition[4] = {DAY_DONT_RUN, DAY_RUN, DAY_HOLIDAY, DAY_NON_HOLIDAY};

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The labels of the four slider positions, top (3) to bottom (0).
const char* const kSliderLabels[4] = {"Non-Holiday", "Holiday", "Run", "Don't Run"};

// The stretch at the end takes up spare height and keeps the group at the top of the page. The
// outer layout is returned so that a caller can insert more widgets between the two, as
// SpecialDaysPage does at index 1.
QVBoxLayout* PageWithGroup(QWidget* page, const char* title, QGroupBox** group) {
    auto* outer = new QVBoxLayout(page);
    *group = new QGroupBox(QString::fromUtf8(title), page);
    outer->addWidget(*group);
    outer->addStretch(1);
    return outer;
}

// A spin button that shows its value with at least two digits.
class TwoDigitSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Pads with zeros to a width of two, so 5 shows as 05; longer numbers are not cut.
    QString textFromValue(int value) const override { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
};

QSlider* NewCodeSlider(QWidget* parent, int positions) {
    auto* slider = new QSlider(Qt::Vertical, parent);
    slider->setRange(0, positions - 1);
    slider->setPageStep(1);
    slider->setSingleStep(1);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setTickInterval(1);
    // The heights are paired with the labels beside the sliders: 84 is the height of the
    // four-label legend, 40 that of the Run / Don't Run column on the special days page. Change
    // them together, or the labels drift from the tick marks.
    slider->setFixedHeight(positions == 4 ? 84 : 40);
    return slider;
}

// The column of the four position labels, aligned with four-position sliders.
QWidget* NewSliderLegend(QWidget* parent) {
    auto* legend = new QWidget(parent);
    auto* column = new QVBoxLayout(legend);
    // A gap between the labels and the tick marks of the first slider beside them.
    column->setContentsMargins(0, 0, legend->fontMetrics().averageCharWidth(), 0);
    column->setSpacing(0);
    // A vertical slider has its maximum at the top, so the label of position 3 must be added
    // first. The order is the reverse of kCodeOfPosition.
    for (const char* text : kSliderLabels) {
        auto* label = new QLabel(QString::fromUtf8(text), legend);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(label);
    }
    legend->setFixedHeight(84);
    legend->setMinimumWidth(legend->sizeHint().width());
    return legend;
}

QLabel* NewHeading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return label;
}

}  // namespace

int SliderPositionOfCode(uint8_t code) {
    // Bits above the low two are ignored. Don't Run has no case of its own and takes the default,
    // position 0. The cases must stay the inverse of kCodeOfPosition, or a load followed by a
    // store would change codes nobody touched.
    switch (code & 3) {
    case DAY_RUN: return 1;
    case DAY_HOLIDAY: return 2;
    case DAY_NON_HOLIDAY: return 3;
    default: return 0;
    }
}

uint8_t CodeOfSliderPosition(int position) {
    // A position outside 0 to 3 gives Don't Run instead of reading past the table.
    return position >= 0 && position < 4 ? kCodeOfPosition[position] : DAY_DONT_RUN;
}


CalendarPage::CalendarPage(BlockOfRecord blockOf)
    : blockOf_(blockOf) {}

void CalendarPage::LoadRecord(uintptr_t record) {
    // When the record has no block, LoadBlock is not called and the controls are left as they
    // were.
    if (const EligibilityBlock* block = blockOf_(record)) LoadBlock(*block);
}

void CalendarPage::StoreRecord(uintptr_t record) {
    if (EligibilityBlock* block = blockOf_(record)) StoreBlock(*block);
}

// Months.

MonthsPage::MonthsPage(BlockOfRecord blockOf)
    : CalendarPage(blockOf) {
    QGroupBox* group = nullptr;
    PageWithGroup(this, "Valid Months", &group);
    auto* grid = new QGridLayout(group);
    for (int m = 0; m < 12; ++m) {
        auto* button = new QRadioButton(QString::fromUtf8(kMonthNames[m]), group);
        // Radio buttons with the same parent exclude one another by default; without this line,
        // choosing one month would clear the others.
        button->setAutoExclusive(false);
        // Fills two columns of six, downwards: August has m = 7 and lands in row 1, column 1.
        grid->addWidget(button, m % 6, m / 6);
        RegisterControl(ID_MONTH_JANUARY + m, button);
    }
}

void MonthsPage::ControlNotified(int id, int code) {
    // A click has toggled the button already (each month button stands on its own).
    if (id >= ID_MONTH_JANUARY && id < ID_MONTH_JANUARY + 12 && code == BN_CLICKED) NoteUserEdit();
}

void MonthsPage::LoadBlock(const EligibilityBlock& block) {
    // Months count from 1 in the calendar but from 0 in the ids, hence the - 1: December is m = 12
    // and id 598.
    for (int m = 1; m <= 12; ++m) SetChecked(ID_MONTH_JANUARY + m - 1, block.calendar.monthAllowed(m));
}

void MonthsPage::StoreBlock(EligibilityBlock& block) {
    // All twelve month bits are cleared first, since the loop below only ever sets bits. The low
    // byte holds nothing but months and is zeroed whole; the high byte is cleared under its mask,
    // so its other bits survive.
    block.calendar.bytes[MONTHS_LOW_BYTE] = 0;
    block.calendar.bytes[MONTHS_HIGH_BYTE] &= static_cast<uint8_t>(~MONTHS_HIGH_MASK);
    for (int m = 1; m <= 12; ++m) {
        if (IsChecked(ID_MONTH_JANUARY + m - 1)) block.calendar.setMonthAllowed(m, true);
    }
}

// Dates and times.

namespace {

struct FieldRow {
    const char* label;
    int firstId;
    bool date;
};
// Within a row the ids run on from firstId: month, day, year or hour, minute, second. The row
// order also fixes the bit numbers in editedRows_ and the order of the pointer table in
// StoreBlock, so all three must change together.
constexpr FieldRow kRows[4] = {{"Earliest Date", 630, true},
                               {"Latest Date", 633, true},
                               {"Earliest Time", 636, false},
                               {"Latest Time", 639, false}};

}  // namespace

DatesTimesPage::DatesTimesPage(BlockOfRecord blockOf)
    : CalendarPage(blockOf) {
    QGroupBox* group = nullptr;
    PageWithGroup(this, "Dates and Times", &group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(NewHeading(group, QStringLiteral("Month / Hour")), 0, 1);
    grid->addWidget(NewHeading(group, QStringLiteral("Day / Minute")), 0, 2);
    grid->addWidget(NewHeading(group, QStringLiteral("Year / Second")), 0, 3);
    for (int r = 0; r < 4; ++r) {
        const FieldRow& row = kRows[r];
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), group), r + 1, 0);
        for (int f = 0; f < 3; ++f) {
            // Months, days, hours, minutes and seconds show two digits (01/01, 00:00:00).
            auto* spin = row.date && f == 2 ? new QSpinBox(group) : new TwoDigitSpinBox(group);
            spin->setAlignment(Qt::AlignRight);
            if (row.date) {
                if (f == 0) spin->setRange(1, 12);
                if (f == 1) spin->setRange(1, 31);
                if (f == 2) spin->setRange(kFirstFieldYear, kLastFieldYear);
            } else {
                spin->setRange(0, f == 0 ? 23 : 59);
            }
            if (!row.date || f < 2) spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40);
            grid->addWidget(spin, r + 1, f + 1);
            RegisterSpinButton(row.firstId + f, spin);
        }
    }
}

// Relies on the id layout of a date row: the day is monthId + 1 and the year monthId + 2. With
// April in field 630, the day field 631 is limited to 1 to 30.
void DatesTimesPage::SetDayLimit(int monthId) {
    const int month = SpinValue(monthId);
    const int year = SpinValue(monthId + 2);
    SetSpinLimits(monthId + 1, 1, DaysInMonth(year, month));
}

void DatesTimesPage::ControlNotified(int id, int code) {
    if (code != SPBN_CHANGE || id < ID_EARLIEST_MONTH || id > ID_EARLIEST_MONTH + 11) return;
    if (id == 630 || id == 633) SetDayLimit(id);
    // The year alters the length of February only, so a year change in another month leaves the
    // day limit alone.
    if ((id == 632 || id == 635) && SpinValue(id - 2) == 2) SetDayLimit(id - 2);
    // The division is done before the shift: id 637, the earliest time's minutes, gives (637 -
    // 630) / 3 = 2 and sets bit 2. LoadBlock clears the bits before it fills the fields, so a row
    // is marked only if NoteUserEdit returns true, which a change made by loading must not get.
    if (NoteUserEdit()) editedRows_ = static_cast<uint8_t>(editedRows_ | 1u << (id - ID_EARLIEST_MONTH) / 3);
}

void DatesTimesPage::LoadBlock(const EligibilityBlock& block) {
    editedRows_ = 0;
    // Year and month go first, so that the day is checked against its own month's length.
    const CalendarDate* dates[2] = {&block.earliestDate, &block.latestDate};
    for (int d = 0; d < 2; ++d) {
        const int first = kRows[d].firstId;
        SetSpinValue(first + 2, dates[d]->year);
        SetSpinValue(first, dates[d]->month);
        SetDayLimit(first);
        SetSpinValue(first + 1, dates[d]->day);
    }
    const TimeOfDay* times[2] = {&block.earliestTime, &block.latestTime};
    for (int t = 0; t < 2; ++t) {
        const int first = kRows[t + 2].firstId;
        // Time fields have fixed ranges, so unlike the date fields they can be set in any order.
        SetSpinValue(first, times[t]->hours);
        SetSpinValue(first + 1, times[t]->minutes);
        SetSpinValue(first + 2, times[t]->seconds);
    }
}

void DatesTimesPage::StoreBlock(EligibilityBlock& block) {
    // A date or a time is stored as its three fields show it once one of them was edited, and
    // kept as the record holds it otherwise.
    int32_t* rows[4][3] = {{&block.earliestDate.month, &block.earliestDate.day, &block.earliestDate.year},
                           {&block.latestDate.month, &block.latestDate.day, &block.latestDate.year},
                           {&block.earliestTime.hours, &block.earliestTime.minutes, &block.earliestTime.seconds},
                           {&block.latestTime.hours, &block.latestTime.minutes, &block.latestTime.seconds}};
    for (int r = 0; r < 4; ++r) {
        // The shift binds tighter than the &. With editedRows_ at 5 (binary 0101), rows 0 and 2
        // are stored, the earliest date and the earliest time; the other two are skipped.
        if ((editedRows_ & 1u << r) == 0) continue;
        for (int f = 0; f < 3; ++f) *rows[r][f] = SpinValue(kRows[r].firstId + f);
    }
    // Must follow the copying, because it works from the block and has to see the new times. It
    // runs even when no row was edited.
    UpdateWindowSpansMidnight(&block);
}

// Day codes of the weekdays and the month days.

namespace {

const char* const kWeekdayHeadings[7] = {"S", "M", "T", "W", "T", "F", "S"};

// One row of sliders with the legend at its left; headings above.
void AddSliderRow(RecordPage* page, QGridLayout* grid, int gridRow, int firstId, int count,
                  const std::function<QString(int)>& heading) {
    // The grid was installed on the group box, so this is the group, and the headings and sliders
    // become its children.
    QWidget* parent = grid->parentWidget();
    grid->addWidget(NewSliderLegend(parent), gridRow + 1, 0);
    for (int i = 0; i < count; ++i) {
        // A slider row takes two grid rows, headings above sliders, which is why the second half
        // of the month starts at grid row 2. Column 0 is left to the legend.
        grid->addWidget(NewHeading(parent, heading(i)), gridRow, i + 1);
        QSlider* slider = NewCodeSlider(parent, 4);
        grid->addWidget(slider, gridRow + 1, i + 1, Qt::AlignHCenter);
        page->RegisterSlider(firstId + i, slider);
    }
}

}  // namespace

DayCodesPage::DayCodesPage(Kind kind, BlockOfRecord blockOf)
    : CalendarPage(blockOf), kind_(kind) {
    QGroupBox* group = nullptr;
    PageWithGroup(this, kind == Kind::WeekDays ? "Day of Week" : "Day of Month", &group);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(2);
    if (kind == Kind::WeekDays) {
        AddSliderRow(this, grid, 0, ID_SUNDAY, 7, [](int i) { return QString::fromUtf8(kWeekdayHeadings[i]); });
    } else {
        AddSliderRow(this, grid, 0, ID_MONTH_DAY_1, 15, [](int i) { return QString::number(i + 1); });
        // The second row continues both ids and labels: i = 0 is id 674 with the label 16, i = 15
        // is id 689 with the label 31.
        AddSliderRow(this, grid, 2, ID_MONTH_DAY_1 + 15, 16, [](int i) { return QString::number(i + 16); });
    }
}

void DayCodesPage::ControlNotified(int, int code) {
    if (code == SLN_CHANGE) NoteUserEdit();
}

void DayCodesPage::LoadBlock(const EligibilityBlock& block) {
    const RunCalendar& calendar = block.calendar;
    if (kind_ == Kind::WeekDays) {
        for (int d = 0; d < 7; ++d) SetSliderPosition(ID_SUNDAY + d, SliderPositionOfCode(calendar.weekdayCode(d)));
    } else {
        for (int d = 1; d <= 31; ++d) {
            // Month days count from 1, so day 1 is id 659 and day 31 is id 689; weekdays above
            // count from 0 and need no correction.
            SetSliderPosition(ID_MONTH_DAY_1 + d - 1, SliderPositionOfCode(calendar.monthDayCode(d)));
        }
    }
}

void DayCodesPage::StoreBlock(EligibilityBlock& block) {
    RunCalendar& calendar = block.calendar;
    if (kind_ == Kind::WeekDays) {
        // Bits 6-7 of byte 1 belong to no weekday and stay as they are.
        for (int d = 0; d < 7; ++d) calendar.setWeekdayCode(d, CodeOfSliderPosition(SliderPosition(ID_SUNDAY + d)));
    } else {
        // Bits 6-7 of byte 9 are the last day's code and stay as they are.
        for (int d = 1; d <= 31; ++d) {
            calendar.setMonthDayCode(d, CodeOfSliderPosition(SliderPosition(ID_MONTH_DAY_1 + d - 1)));
        }
    }
}

// Special days.

namespace {

// Ties the id of a two-position slider to its heading and its bit in the special rule byte. The
// constructor, LoadBlock and StoreBlock all walk the same table, so a rule is described in one
// place.
struct SpecialBit {
    int id;
    const char* heading;
    uint8_t bit;
};
constexpr SpecialBit kSpecialBits[4] = {{ID_SPECIAL_LB, "L B", SPECIAL_RULE_LB},
                                        {ID_SPECIAL_FB, "F B", SPECIAL_RULE_FB},
                                        {ID_SPECIAL_15B, "B", SPECIAL_RULE_15B},
                                        {ID_SPECIAL_15A, "A", SPECIAL_RULE_15A}};

const char* const kSpecialLegend[5] = {"L   = Last Day of the Month", "LB  = Last Business Day of the Month",
                                       "FB  = First Business Day of the Month",
                                       "15B = Last Business Day Before the 15th",
                                       "15A = First Business Day After the 15th"};

}  // namespace

SpecialDaysPage::SpecialDaysPage(BlockOfRecord blockOf)
    : CalendarPage(blockOf) {
    QGroupBox* group = nullptr;
    QVBoxLayout* outer = PageWithGroup(this, "Special Day of Month", &group);
    auto* grid = new QGridLayout(group);
    // Spans columns 5 and 6, above the headings B and A, so that the two are read together as 15B
    // and 15A.
    grid->addWidget(NewHeading(group, QStringLiteral(" 15 ")), 0, 5, 1, 2);
    grid->addWidget(NewSliderLegend(group), 2, 0);
    grid->addWidget(NewHeading(group, QStringLiteral("L")), 1, 1);
    // The last day carries a full day code and gets four positions; the four rules beside it are
    // single bits and get two.
    QSlider* last = NewCodeSlider(group, 4);
    grid->addWidget(last, 2, 1, Qt::AlignHCenter);
    RegisterSlider(ID_LAST_DAY, last);
    auto* onOff = new QWidget(group);
    auto* onOffColumn = new QVBoxLayout(onOff);
    onOffColumn->setContentsMargins(0, 0, 0, 0);
    onOffColumn->addWidget(new QLabel(QStringLiteral("Run"), onOff));
    onOffColumn->addStretch(1);
    onOffColumn->addWidget(new QLabel(QStringLiteral("Don't Run"), onOff));
    onOff->setFixedHeight(40);
    // Aligned to the bottom like the two-position sliders, so that Run and Don't Run stand level
    // with their ends.
    grid->addWidget(onOff, 2, 2, Qt::AlignBottom);
    for (int i = 0; i < 4; ++i) {
        const int column = 3 + i;
        grid->addWidget(NewHeading(group, QString::fromUtf8(kSpecialBits[i].heading)), 1, column);
        QSlider* slider = NewCodeSlider(group, 2);
        grid->addWidget(slider, 2, column, Qt::AlignHCenter | Qt::AlignBottom);
        RegisterSlider(kSpecialBits[i].id, slider);
    }
    auto* legend = new QGroupBox(this);
    auto* lines = new QVBoxLayout(legend);
    for (const char* text : kSpecialLegend) {
        auto* label = new QLabel(QString::fromUtf8(text), legend);
        QFont mono = label->font();
        mono.setStyleHint(QFont::Monospace);
        // The legend lines are padded with spaces, and their equals signs line up only in a
        // fixed-width font.
        mono.setFamily(QStringLiteral("Monospace"));
        label->setFont(mono);
        lines->addWidget(label);
    }
    // Index 1 puts the legend below the group and above the stretch.
    outer->insertWidget(1, legend);
}

void SpecialDaysPage::ControlNotified(int, int code) {
    if (code == SLN_CHANGE) NoteUserEdit();
}

void SpecialDaysPage::LoadBlock(const EligibilityBlock& block) {
    SetSliderPosition(ID_LAST_DAY, SliderPositionOfCode(block.calendar.lastDayCode()));
    for (const SpecialBit& special : kSpecialBits) {
        SetSliderPosition(special.id, (block.calendar.bytes[SPECIAL_RULE_BYTE] & special.bit) != 0 ? 1 : 0);
    }
}

void SpecialDaysPage::StoreBlock(EligibilityBlock& block) {
    // Bits 0-5 of byte 9 are days 29 to 31 and stay as they are.
    block.calendar.setLastDayCode(CodeOfSliderPosition(SliderPosition(ID_LAST_DAY)));
    // Starting from zero makes a slider at 0 clear its rule: with only LB and 15A at position 1,
    // the byte becomes SPECIAL_RULE_LB | SPECIAL_RULE_15A.
    uint8_t rules = 0;
    for (const SpecialBit& special : kSpecialBits) {
        if (SliderPosition(special.id) == 1) rules |= special.bit;
    }
    block.calendar.bytes[SPECIAL_RULE_BYTE] = rules;
}
