// The console windows: set-up, tiling, rescaling, painting, scrolling, their buttons and keys,
// and the console font.
#include "ui/main/console_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "engine/log/log.h"
#include "engine/log/object_window.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "include/user_messages.h"
#include "platform/pm/font_qt.h"
#include "platform/pm/font_record.h"
#include "platform/pm/pm_services.h"
#include "ui/main/main_window_commands.h"

// Draws three scrolling text consoles and moves, scrolls and repaints them. A client posts itself
// UM_INIT when built; its set-up then places the frame, either tiled through the host or where it
// was last stored. Scroll bars, wheel and keys end in VerticalScroll or HorizontalScroll, which
// change the console's shared scroll state and ask for a paint. Paint fetches the lines afresh,
// corrects that state, measures the font and sets the bars to match, so the state rules and the
// bars follow it. Closing a frame posts the console's toggle command instead of destroying
// anything.
int32_t gConsoleLineHeight = 0;
// Both measures stay 0 until a console has painted; Paint then keeps them at 1 or more, because
// the line height is used as a divisor.
int32_t gConsoleCharWidth = 0;

namespace {

constexpr const char* kFontDialogTitle = "QEL Console Window Font Selection";
constexpr int kSystemMenuSnapShot = 536;
constexpr int kSystemMenuClearWindow = 539;

// Indexed by the value of ConsoleKind, so the rows must keep the order of its enumerators. The
// last number is the slot in gConsoleCoordinates, four values each: slot 1 (Log) takes elements 4
// to 7.
const ConsoleIdentity kIdentities[] = {
    {"QEL Log", CMD_LOG_CONSOLE, 257, 1105, PARMS_LOG_CONSOLE_OPEN, 1},
    {"QEL Status", CMD_STATUS_CONSOLE, 258, 1106, PARMS_STATUS_CONSOLE_OPEN, 2},
    {"QEL Running Tasks", CMD_RUNNING_CONSOLE, 259, 1107, PARMS_RUNNING_CONSOLE_OPEN, 3},
};

// What a console keeps from one opening to the next within a run.
struct ConsoleScrollState {
    int32_t top = 0;
    // Added to the x of each drawn line: 0 or negative, so -30 hides the first 30 pixels.
    int32_t offset = 0;
    // Whole lines that fit in the height, from the last paint; a partly visible last line does not
    // count.
    int32_t fit = 0;
    // Widest line in pixels among those measured by the last paint, which starts at the top line;
    // it can therefore change as the view scrolls.
    int32_t widest = 0;
    // The Log console keeps its newest line in sight while its view is at the end: set when it
    // opens and by a paint that shows the last line, cleared by the user's scrolling.
    bool followEnd = false;
};
// Kept outside the windows, so a console's position outlives its client until
// ResetConsoleScrollStates runs.
ConsoleScrollState gScroll[3];

ConsoleScrollState& ScrollOf(ConsoleKind console) {
    return gScroll[static_cast<int>(console)];
}

}  // namespace

void ResetConsoleScrollStates() {
    for (ConsoleScrollState& state : gScroll) state = ConsoleScrollState{};
}

// The area the lines are drawn in.
class ConsoleText : public QWidget {
public:
    explicit ConsoleText(ConsoleClient* client) : QWidget(client), client_(client) {
        // Qt no longer erases the background for this widget, so Paint must fill the whole area
        // itself or old text would remain.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { client_->Paint(this); }
    // The wheel over the lines scrolls them, whoever sent the event.
    void wheelEvent(QWheelEvent* event) override { client_->wheelEvent(event); }

private:
    ConsoleClient* client_;
};

// The font record counts as chosen only when it decodes (result 0) and its flags are not 0. It is
// read again at each paint, so a changed gFontDlg needs only a repaint to take effect.
QFont ConsoleFont() {
    FontRecord record{};
    if (FontRecordFromBytes(gFontDlg, &record) == 0 && record.flags != 0) {
        return QFontFromRecord(record);
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

const ConsoleIdentity& IdentityOf(ConsoleKind console) {
    return kIdentities[static_cast<int>(console)];
}

void ChooseConsoleFont(ConsoleHost& host) {
    FontRecord font{};
    if (FontRecordFromBytes(gFontDlg, &font) != 0 || font.flags == 0) {
        // Without a chosen font the dialog starts from the font the consoles are showing now.
        font = FontRecordFromQFont(ConsoleFont());
    }
    // Any answer but OK leaves gFontDlg and the stored setting as they were.
    if (CurrentPmServices().ShowFontDialog(kFontDialogTitle, &font) != kDialogOk) {
        return;
    }
    FontRecordToBytes(font, gFontDlg);
    host.RepaintConsoles();
    // Without this bit the new font still applies, but only in memory.
    if ((gRestart & RESTART_SAVE_ENVIRONMENT) != 0) {
        WriteSettingData("FONTDLG", gFontDlg, kFontDlgSize);
    }
}

// The client receives this frame while the frame is still under construction, so its constructor
// may only store the pointer. Its real set-up waits for the posted UM_INIT.
ConsoleFrame::ConsoleFrame(ConsoleKind console, ConsoleHost* host)
    : kind_(console), client_(new ConsoleClient(console, this, host)) {
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(IdentityOf(console).title));
    setWidget(client_);
    // The close button must not delete the frame, as the toggle command decides what becomes of
    // the console.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The system menu's Snap Shot and Clear Window items; the title-row buttons carry both
    // actions, these items do nothing.
    if (QMenu* menu = systemMenu(); menu != nullptr && console != ConsoleKind::Running) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Snap Shot"))->setData(kSystemMenuSnapShot);
        if (console == ConsoleKind::Log) {
            menu->addAction(QStringLiteral("Clear Window"))->setData(kSystemMenuClearWindow);
        }
    }
}

// Turns Qt's y, counted down from the top, into y counted up from the bottom edge. In a client 600
// high, a frame at y 100 with height 200 gives 600 - 100 - 200 = 300.
ConsoleRect ConsoleFrame::FrameRect(int32_t clientCy) const {
    const QRect place = geometry();
    return {place.x(), clientCy - place.y() - place.height(), place.width(), place.height()};
}

// The inverse of FrameRect: y 300 and height 200 in a client 600 high give Qt's y 100 again. Both
// calls need the client height that belongs to the rectangle they handle.
void ConsoleFrame::SetFrameRect(const ConsoleRect& rect, int32_t clientCy) {
    setGeometry(rect.x, clientCy - rect.y - rect.cy, rect.cx, rect.cy);
}

void ConsoleFrame::closeEvent(QCloseEvent* event) {
    // The close is refused here and the toggle posted, so that the menu check and the count of
    // open consoles stay in step with the window.
    event->ignore();
    PostMainWindowCommand(IdentityOf(kind_).toggleCommand);
}

ConsoleClient::ConsoleClient(ConsoleKind console, ConsoleFrame* frame, ConsoleHost* host)
    : ControlWindow(this),
      kind_(console),
      frame_(frame),
      host_(host),
      text_(new ConsoleText(this)),
      vertical_(new QScrollBar(Qt::Vertical, this)),
      horizontal_(new QScrollBar(Qt::Horizontal, this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    if (console != ConsoleKind::Running) {
        // The title-bar buttons, in a row at the top: Clear Window left of Snap Shot.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(2, 2, 2, 2);
        row->addStretch(1);
        if (console == ConsoleKind::Log) {
            auto* clear = new QPushButton(QStringLiteral("Clear Window"), this);
            // Without focus on the buttons, a click leaves it with the text, and the arrow and
            // page keys go on scrolling.
            clear->setFocusPolicy(Qt::NoFocus);
            RegisterControl(CONSOLE_CLEAR_WINDOW, clear);
            row->addWidget(clear);
        }
        auto* snap = new QPushButton(QStringLiteral("Snap Shot"), this);
        snap->setFocusPolicy(Qt::NoFocus);
        RegisterControl(CONSOLE_SNAP_SHOT, snap);
        row->addWidget(snap);
        grid->addLayout(row, 0, 0, 1, 2);
    }
    grid->addWidget(text_, 1, 0);
    grid->addWidget(vertical_, 1, 1);
    grid->addWidget(horizontal_, 2, 0);
    // Focus given to the client goes to the text area. Keys that area does not handle come back up
    // to keyPressEvent here.
    setFocusProxy(text_);
    SetHelpPanel(IdentityOf(console).helpPanel);

    // Translates Qt's slider actions into scroll commands. The vertical and horizontal names of a
    // pair have equal values, so the flag only picks the fitting name.
    auto scrollAction = [](int action, bool vertical) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return vertical ? SB_LINEUP : SB_LINELEFT;
        case QAbstractSlider::SliderSingleStepAdd: return vertical ? SB_LINEDOWN : SB_LINERIGHT;
        case QAbstractSlider::SliderPageStepSub: return vertical ? SB_PAGEUP : SB_PAGELEFT;
        case QAbstractSlider::SliderPageStepAdd: return vertical ? SB_PAGEDOWN : SB_PAGERIGHT;
        case QAbstractSlider::SliderMove: return SB_SLIDERTRACK;
        default: return SB_ENDSCROLL;
        }
    };
    // With tracking off, Qt leaves a bar's value alone while its thumb is dragged; sliderReleased
    // below hands over the final position.
    vertical_->setTracking(false);
    horizontal_->setTracking(false);
    // Wheel events over the bars are caught in eventFilter; otherwise the bars would scroll by
    // Qt's own step.
    vertical_->installEventFilter(this);
    horizontal_->installEventFilter(this);
    // Qt emits actionTriggered after moving the slider position but before changing the value,
    // hence sliderPosition() and not value().
    connect(vertical_, &QAbstractSlider::actionTriggered, this,
            [this, scrollAction](int action) { VerticalScroll(scrollAction(action, true), vertical_->sliderPosition()); });
    connect(horizontal_, &QAbstractSlider::actionTriggered, this, [this, scrollAction](int action) {
        HorizontalScroll(scrollAction(action, false), horizontal_->sliderPosition());
    });
    connect(vertical_, &QAbstractSlider::sliderReleased, this,
            [this] { VerticalScroll(SB_SLIDERPOSITION, vertical_->sliderPosition()); });
    connect(horizontal_, &QAbstractSlider::sliderReleased, this,
            [this] { HorizontalScroll(SB_SLIDERPOSITION, horizontal_->sliderPosition()); });
    // Posted rather than called, so the creator can finish first: SetRestoring has to be called
    // before this message is handled.
    PostToSelf(UM_INIT);
}

// Builds the lines anew on each call; nothing is cached here, and Paint calls it once per paint.
std::vector<std::string> ConsoleClient::Lines() const {
    switch (kind_) {
    case ConsoleKind::Log: return OnlineLogLines();
    case ConsoleKind::Status: return BuildStatusLines(StatusLinesFor::Console);
    case ConsoleKind::Running: return BuildRunningTaskLines();
    }
    return {};
}

int32_t ConsoleClient::TopLine() const {
    return ScrollOf(kind_).top;
}

int32_t ConsoleClient::HorizontalOffset() const {
    return ScrollOf(kind_).offset;
}

int32_t ConsoleClient::LinesThatFit() const {
    return ScrollOf(kind_).fit;
}

int32_t ConsoleClient::WidestLine() const {
    return ScrollOf(kind_).widest;
}

QSize ConsoleClient::TextSize() const {
    return text_->size();
}

void ConsoleClient::Repaint() {
    text_->repaint();
}

void ConsoleClient::Invalidate() {
    text_->update();
}

// Line and page commands start from the stored top line and not from the bar. The new top may lie
// past the end of the text; the next paint limits it. An unhandled command leaves the state and
// followEnd untouched.
void ConsoleClient::VerticalScroll(int command, int32_t sliderPosition) {
    ConsoleScrollState& state = ScrollOf(kind_);
    const ScrollBarState bar{vertical_->sliderPosition(), vertical_->maximum()};
    const ScrollResult result = ScrollVertical(state.top, state.fit, command, sliderPosition, bar);
    if (result.handled) {
        state.top = result.value;
        state.followEnd = false;   // the paint tells whether the view is at the end again
        text_->update();
    }
}

void ConsoleClient::NewLineLogged() {
    // Only asks for a paint: Paint fetches the new line and moves the view if followEnd is set. Qt
    // merges pending updates, so a burst of lines need not cost a paint each.
    text_->update();
}

void ConsoleClient::HorizontalScroll(int command, int32_t sliderPosition) {
    ConsoleScrollState& state = ScrollOf(kind_);
    const ScrollBarState bar{horizontal_->sliderPosition(), horizontal_->maximum()};
    // The limit on the offset rests on the widest line and character width of the last paint.
    const ScrollResult result = ScrollHorizontal(command, sliderPosition, state.offset, text_->width(), state.widest,
                                                 gConsoleCharWidth, bar);
    if (result.handled) {
        state.offset = result.value;
        text_->update();
    }
}

// The order matters: the font gives the line height, that gives the fit, and fit and line count
// give the top line, which must be settled before the bars are set and the lines drawn.
void ConsoleClient::Paint(QWidget* area) {
    ConsoleScrollState& state = ScrollOf(kind_);
    QPainter painter(area);
    painter.fillRect(area->rect(), area->palette().color(QPalette::Base));
    painter.setPen(area->palette().color(QPalette::Text));
    const QFont font = ConsoleFont();
    painter.setFont(font);
    const QFontMetrics metrics(font, area);
    gConsoleLineHeight = std::max(1, metrics.lineSpacing());
    gConsoleCharWidth = std::max(1, metrics.averageCharWidth());
    const int32_t height = area->height();
    state.fit = height / gConsoleLineHeight;

    const std::vector<std::string> lines = Lines();
    const int32_t count = static_cast<int32_t>(lines.size());
    // Moves a following Log view to the end before the limit is applied: with 100 lines and 20
    // that fit, the top line becomes 80.
    if (kind_ == ConsoleKind::Log && state.followEnd) {
        state.top = std::max(0, count - state.fit);
    }
    state.top = LimitTopLine(state.top, count, state.fit);
    // Decides afresh whether the Log view shows the last line. With 100 lines and 20 that fit, top
    // 80 gives 100 and keeps following; one line up, 79 gives 99 and the view stays put when lines
    // are added.
    state.followEnd = kind_ == ConsoleKind::Log && state.top + state.fit >= count;
    {
        // Keeps the range and value set by this paint from being signalled as if the bar had
        // changed by itself.
        const QSignalBlocker quiet(vertical_);
        vertical_->setRange(0, std::max(0, count - state.fit));
        vertical_->setPageStep(std::max(1, state.fit));
        vertical_->setValue(std::max(0, state.top));
    }
    state.widest = 0;
    int32_t y = 0;
    // The Log console stops at the first line below the area, so its widest line is that of the
    // lines drawn. The other two go on to the last line and measure text that is not visible.
    for (int32_t index = std::max(0, state.top); index < count; ++index) {
        if (kind_ == ConsoleKind::Log && y >= height) {
            break;
        }
        const QString text = QString::fromUtf8(lines[index].data(), static_cast<qsizetype>(lines[index].size()));
        state.widest = std::max(state.widest, static_cast<int32_t>(metrics.horizontalAdvance(text)));
        y += gConsoleLineHeight;
        // y is already the bottom of the line here, so its top is compared. In a height of 100
        // with 16-pixel lines, the seventh line starts at 96 and is still drawn in part.
        if (y - gConsoleLineHeight < height) {
            // drawText wants the baseline. With ascent 12, descent 3 and leading 1 the first line
            // ends at y 16, and 16 - 3 - 1 puts its baseline at 12.
            painter.drawText(state.offset, y - metrics.descent() - metrics.leading(), text);
        }
    }
    {
        const QSignalBlocker quiet(horizontal_);
        // The range is 0 when the text is narrower than the area; a 500-pixel line in a 300-pixel
        // area gives a maximum of 201.
        horizontal_->setRange(0, std::max(0, state.widest - area->width() + 1));
        horizontal_->setPageStep(std::max(1, static_cast<int>(area->width())));
        // The offset is negative and the bar counts up from 0, so an offset of -30 shows as 30.
        horizontal_->setValue(-state.offset);
    }
}

// Runs once UM_INIT arrives and picks one of three placements: tile all consoles, take the stored
// place, or tile this one alone. A stored height of 0 counts as no stored place, so even a
// restored console is then tiled.
void ConsoleClient::SetUp() {
    const ConsoleIdentity& identity = IdentityOf(kind_);
    const int32_t* stored = &gConsoleCoordinates[identity.coordinateSlot * 4];
    // The Log console opens on its newest line.
    ScrollOf(kind_).followEnd = kind_ == ConsoleKind::Log;
    const QSize client = host_->ClientSize();
    if (gConsoleCount > 1 && !restoring_) {
        // Opened beside others: every open console takes its tiled place, none overlaps.
        host_->TileConsoles();
    } else if ((gRestart & RESTART_SAVE_ENVIRONMENT) != 0 && stored[3] > 0) {
        // A stored place made in a larger main window comes back inside the client.
        const ConsoleRect place = KeepRectInside({stored[0], stored[1], stored[2], stored[3]}, {0, 0, client.width(), client.height()});
        frame_->SetFrameRect(place, client.height());
        frame_->raise();
        frame_->show();
    } else {
        PostToSelf(UM_TILE);
    }
}

void ConsoleClient::Tile() {
    const QSize client = host_->ClientSize();
    const ConsoleRect rect = TiledConsoleRect(kind_, gConsoleCount, host_->IsConsoleOpen(ConsoleKind::Running),
                                              client.width(), client.height());
    // Leaves the maximized state first, so that the tiled rectangle is set on a normal window.
    if (frame_->isMaximized()) {
        frame_->showNormal();
    }
    frame_->SetFrameRect(rect, client.height());
    frame_->show();
    // The Running Tasks console is shown but not brought above the other sub-windows.
    if (kind_ != ConsoleKind::Running) {
        frame_->raise();
    }
}

void ConsoleClient::RescaleWindow(uint32_t oldSize, uint32_t newSize) {
    if (frame_->isMaximized()) {
        return;   // a maximized console follows the client by itself
    }
    // The frame still stands where the old client put it, so its bottom-based y is taken with the
    // old height and put back with the new one. Heights sit in the upper 16 bits of the packed
    // sizes.
    const ConsoleRect rect = frame_->FrameRect(static_cast<int32_t>(oldSize >> 16));
    frame_->SetFrameRect(RescaleConsoleRect(rect, oldSize, newSize), static_cast<int32_t>(newSize >> 16));
}

void ConsoleClient::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND) {
        return;
    }
    if (id == CONSOLE_SNAP_SHOT) {
        // The object window stops serving only while the scheduler stops; a snapshot asked
        // for then is not written.
        (void)PostObjectWindowMessage(kind_ == ConsoleKind::Log ? UM_SNAPSHOT_LOG : UM_SNAPSHOT_STATUS);
    } else if (id == CONSOLE_CLEAR_WINDOW && kind_ == ConsoleKind::Log) {
        // Clears the log itself and not just the view, so the lines are gone from the next paint
        // on.
        ClearOnlineLog();
        text_->update();
    }
}

// UM_PARENT_RESIZED carries the old client size in mp1 and the new one in mp2, both packed;
// swapping them would invert the scaling.
uintptr_t ConsoleClient::UserMessageReceived(const UserMessage& message) {
    switch (message.msg) {
    case UM_INIT: SetUp(); return 1;
    case UM_TILE: Tile(); return 1;
    case UM_PARENT_RESIZED:
        RescaleWindow(static_cast<uint32_t>(message.mp1), static_cast<uint32_t>(message.mp2));
        return 0;
    default: return 0;
    }
}

void ConsoleClient::wheelEvent(QWheelEvent* event) {
    constexpr int kNotch = 120;        // the wheel's unit of a notch, in eighths of a degree
    constexpr int kLinesPerNotch = 3;
    constexpr int kEighthsPerLine = kNotch / kLinesPerNotch;
    // A wheel turned with Alt, or tilted, scrolls sideways.
    QPoint delta = event->angleDelta();
    // With Alt held, the vertical turn becomes a sideways one, unless the event already has a
    // horizontal part, as it does where Qt has swapped the axes itself.
    if ((event->modifiers() & Qt::AltModifier) != 0 && delta.x() == 0) delta = QPoint(delta.y(), 0);
    // Turns add up until a whole line is reached at 40 units. A turn of 50 scrolls one line and
    // leaves 10 for the next event, so fine-grained wheels lose nothing.
    wheelRest_ += delta;
    for (; wheelRest_.y() >= kEighthsPerLine; wheelRest_.ry() -= kEighthsPerLine) VerticalScroll(SB_LINEUP);
    for (; wheelRest_.y() <= -kEighthsPerLine; wheelRest_.ry() += kEighthsPerLine) VerticalScroll(SB_LINEDOWN);
    for (; wheelRest_.x() >= kEighthsPerLine; wheelRest_.rx() -= kEighthsPerLine) HorizontalScroll(SB_LINELEFT);
    for (; wheelRest_.x() <= -kEighthsPerLine; wheelRest_.rx() += kEighthsPerLine) HorizontalScroll(SB_LINERIGHT);
    // Accepted even when no full line was reached, so the event does not travel on to a parent
    // widget.
    event->accept();
}

bool ConsoleClient::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == vertical_ || watched == horizontal_) && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Reports the event as handled, which keeps the bar from scrolling a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ConsoleClient::keyPressEvent(QKeyEvent* event) {
    // Qt marks keypad keys with a modifier of their own; it is dropped so that only the real
    // modifiers are compared with Alt.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F4 && mods == Qt::AltModifier) {
        // Alt+F4 asks the main window to exit, where closing the frame would only toggle this
        // console.
        PostMainWindowCommand(CMD_EXIT);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: VerticalScroll(SB_LINEUP); return;
    case Qt::Key_Down: VerticalScroll(SB_LINEDOWN); return;
    case Qt::Key_PageUp: VerticalScroll(SB_PAGEUP); return;
    case Qt::Key_PageDown: VerticalScroll(SB_PAGEDOWN); return;
    case Qt::Key_Left: HorizontalScroll(SB_LINELEFT); return;
    case Qt::Key_Right: HorizontalScroll(SB_LINERIGHT); return;
    // Unhandled keys go to QWidget, which ignores them so that they can reach the parent.
    default: QWidget::keyPressEvent(event);
    }
}
