// The three consoles: sub-windows of the main client that show the on-line log, the status
// lines with every definition, and the running tasks as scrollable text in the console font.
// Each is a frame (title, system menu, sizing border, maximize button, scroll bars) around a
// client that draws the lines and takes the console messages and commands.
#pragma once
#include <QFont>
#include <QMdiSubWindow>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log/console_lines.h"
#include "platform/pm/control_window.h"
#include "ui/main/console_host.h"
#include "ui/main/console_layout.h"

class QScrollBar;
class ConsoleClient;
class ConsoleText;

// The console font, shared by the three consoles: the one chosen (FONTDLG), else the system's
// fixed font, so that the padded columns of the lines stand under each other.
QFont ConsoleFont();

// The shared font measures, set by every paint.
extern int32_t gConsoleLineHeight;
extern int32_t gConsoleCharWidth;

// Command 537: the font dialog; on OK the host's consoles repaint in the chosen font and, with
// RESTART_SAVE_ENVIRONMENT, it is written as FONTDLG.
void ChooseConsoleFont(ConsoleHost& host);

// The console's title ("QEL Log", ...), toggle command, frame id, help panel and PARMS bit.
struct ConsoleIdentity {
    const char* title;
    int toggleCommand;
    int frameId;
    int helpPanel;
    uint8_t parmsBit;
    int coordinateSlot;   // slot of gConsoleCoordinates
};
const ConsoleIdentity& IdentityOf(ConsoleKind console);

// Every console's top line, offset and sizes back to a first opening: a new main window is a
// new run of the consoles.
void ResetConsoleScrollStates();

class ConsoleFrame : public QMdiSubWindow {
public:
    ConsoleFrame(ConsoleKind console, ConsoleHost* host);

    ConsoleKind Kind() const { return kind_; }
    ConsoleClient* Client() const { return client_; }

    // The frame's place in the main client, y counted up from the bottom of a client
    // clientCy pixels high.
    ConsoleRect FrameRect(int32_t clientCy) const;
    void SetFrameRect(const ConsoleRect& rect, int32_t clientCy);

protected:
    // Closing the frame closes the console through its toggle on the main window.
    void closeEvent(QCloseEvent* event) override;

private:
    ConsoleKind kind_;
    ConsoleClient* client_;
};

class ConsoleClient : public QWidget, public ControlWindow {
public:
    ConsoleClient(ConsoleKind console, ConsoleFrame* frame, ConsoleHost* host);

    // The lines the console shows now.
    std::vector<std::string> Lines() const;

    // WM_VSCROLL and WM_HSCROLL: a scroll command (SB_*) with the slider position it carries.
    void VerticalScroll(int command, int32_t sliderPosition = 0);
    void HorizontalScroll(int command, int32_t sliderPosition = 0);

    // The scroll state of the last paint.
    int32_t TopLine() const;
    int32_t HorizontalOffset() const;
    int32_t LinesThatFit() const;
    int32_t WidestLine() const;
    // The size of the text area.
    QSize TextSize() const;

    // Paints the text area now (tests), or at the next turn of the loop.
    void Repaint();
    void Invalidate();

    // The tiled place (UM_TILE).
    void Tile();

    // A console reopened at the start as it was at the last exit takes its stored place even
    // beside other consoles. Set before its set-up runs.
    void SetRestoring(bool restoring) { restoring_ = restoring; }

    // A line was added to the on-line log: the Log console shows it, and follows it while its
    // view is at the end.
    void NewLineLogged();

protected:
    void ControlNotified(int id, int code) override;
    uintptr_t UserMessageReceived(const UserMessage& message) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The mouse wheel scrolls the lines as the arrow keys do, three lines a notch.
    void wheelEvent(QWheelEvent* event) override;
    // A wheel over a scroll bar scrolls the same way.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ConsoleText;
    void Paint(QWidget* area);
    void SetUp();
    void RescaleWindow(uint32_t oldSize, uint32_t newSize);

    ConsoleKind kind_;
    ConsoleFrame* frame_;
    ConsoleHost* host_;
    ConsoleText* text_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    bool restoring_ = false;
    // The part of a notch that a fine-grained wheel has turned and that has not scrolled yet.
    QPoint wheelRest_;
};
