// The arithmetic of the consoles, without windows: where a console goes when it is tiled, how
// a resize of the main client rescales it, and how the scroll commands move its top line and
// horizontal offset. Rectangles count y up from the bottom of the main client, as the stored
// CONSOLE COORDINATES do.
#pragma once
#include <cstdint>

#include "engine/log/console_lines.h"

struct ConsoleRect {
    int32_t x = 0;
    int32_t y = 0;   // from the bottom edge of the main client
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const ConsoleRect&) const = default;
};

// A client size packed as a window message carries it: width in the low, height in the high
// 16 bits.
uint32_t PackClientSize(int32_t cx, int32_t cy);

// The tiled place of a console when openCount consoles are open (1 to 3) in a client of cx by
// cy; runningOpen tells whether the Running Tasks console is one of them.
ConsoleRect TiledConsoleRect(ConsoleKind console, int32_t openCount, bool runningOpen, int32_t clientCx,
                             int32_t clientCy);

// The console's rectangle after the main client changed from oldSize to newSize (packed
// sizes): x and width by the ratio of the widths, y and height by the ratio of the heights,
// each truncated toward zero; a ratio whose old side is 0 is 1.
ConsoleRect RescaleConsoleRect(const ConsoleRect& rect, uint32_t oldSize, uint32_t newSize);

// The rectangle made to lie inside the area: no larger than it, and moved in by the least
// distance. Works in either direction of y.
ConsoleRect KeepRectInside(const ConsoleRect& rect, const ConsoleRect& area);

// Scroll commands.
constexpr int SB_LINEUP = 1;
constexpr int SB_LINEDOWN = 2;
constexpr int SB_LINELEFT = 1;
constexpr int SB_LINERIGHT = 2;
constexpr int SB_PAGEUP = 3;
constexpr int SB_PAGEDOWN = 4;
constexpr int SB_PAGELEFT = 3;
constexpr int SB_PAGERIGHT = 4;
constexpr int SB_SLIDERTRACK = 5;
constexpr int SB_SLIDERPOSITION = 6;
constexpr int SB_ENDSCROLL = 7;

// The scroll bar as a scroll command finds it.
struct ScrollBarState {
    int32_t position = 0;
    int32_t maximum = 0;
};

struct ScrollResult {
    int32_t value = 0;
    bool handled = false;   // false: the command does nothing and nothing repaints
};

// The new top line: line up or down by one, page up or down by the lines that fit, slider
// position p gives p - 1, slider track one more only while the slider sits at its maximum;
// never below 0.
ScrollResult ScrollVertical(int32_t top, int32_t linesThatFit, int command, int32_t sliderPosition,
                            const ScrollBarState& bar);

// The new horizontal offset (0 or negative): a character width or half the client width per
// line or page, slider position p gives 1 - p, slider track one more at the maximum; limited to
// at most 0 and at least clientCx - widestLine - charWidth.
ScrollResult ScrollHorizontal(int command, int32_t sliderPosition, int32_t offset, int32_t clientCx,
                              int32_t widestLine, int32_t charWidth, const ScrollBarState& bar);

// The top line a paint uses: at most lineCount - linesThatFit + 1 (negative when every line
// fits; drawing then starts at line 0).
int32_t LimitTopLine(int32_t top, int32_t lineCount, int32_t linesThatFit);
