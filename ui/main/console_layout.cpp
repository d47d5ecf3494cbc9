// Tiling, rescaling and scrolling of the consoles.
#include "ui/main/console_layout.h"

#include <algorithm>

uint32_t PackClientSize(int32_t cx, int32_t cy) {
    // Masking keeps the low 16 bits of each side, and the cast before the shift keeps a height of
    // 32768 or more out of a signed sign bit. 800 by 600 gives 0x02580320.
    return (static_cast<uint32_t>(cy & 0xFFFF) << 16) | static_cast<uint32_t>(cx & 0xFFFF);
}

ConsoleRect TiledConsoleRect(ConsoleKind console, int32_t openCount, bool runningOpen, int32_t clientCx,
                             int32_t clientCy) {
    // A count of 0 is treated as 1, so the divisions below never meet zero.
    const int32_t n = std::clamp(openCount, 1, 3);
    ConsoleRect rect;
    rect.cx = clientCx;
    rect.cy = n == 1 ? clientCy : clientCy / n;
    switch (console) {
    // The third is taken before it is doubled so that Log starts exactly where Status ends: a
    // height of 800 gives 266 each, with Log at 532 and the 2 leftover rows above it.
    case ConsoleKind::Log: rect.y = n == 1 ? 0 : n == 2 ? clientCy / 2 : 2 * (clientCy / 3); break;
    case ConsoleKind::Status: rect.y = n == 1 ? 0 : n == 2 ? (runningOpen ? clientCy / 2 : 0) : clientCy / 3; break;
    case ConsoleKind::Running: rect.y = 0; break;
    }
    return rect;
}

ConsoleRect RescaleConsoleRect(const ConsoleRect& rect, uint32_t oldSize, uint32_t newSize) {
    const double oldCx = oldSize & 0xFFFF;
    const double oldCy = oldSize >> 16;
    const double newCx = newSize & 0xFFFF;
    const double newCy = newSize >> 16;
    // The ratio needs its fraction: in integers it would be 0 whenever the client shrinks.
    const double across = oldCx == 0 ? 1.0 : newCx / oldCx;
    const double up = oldCy == 0 ? 1.0 : newCy / oldCy;
    ConsoleRect scaled;
    scaled.x = static_cast<int32_t>(rect.x * across);
    scaled.cx = static_cast<int32_t>(rect.cx * across);
    scaled.y = static_cast<int32_t>(rect.y * up);
    scaled.cy = static_cast<int32_t>(rect.cy * up);
    return scaled;
}

ScrollResult ScrollVertical(int32_t top, int32_t linesThatFit, int command, int32_t sliderPosition,
                            const ScrollBarState& bar) {
    int32_t next = top;
    switch (command) {
    case SB_LINEUP: next = top - 1; break;
    case SB_LINEDOWN: next = top + 1; break;
    case SB_PAGEUP: next = top - linesThatFit; break;
    case SB_PAGEDOWN: next = top + linesThatFit; break;
    case SB_SLIDERPOSITION: next = sliderPosition - 1; break;
    case SB_SLIDERTRACK: next = bar.position == bar.maximum ? top + 1 : top; break;
    default: return {top, false};
    }
    // There is no upper limit here; LimitTopLine applies it at the next paint.
    return {std::max(next, 0), true};
}

ScrollResult ScrollHorizontal(int command, int32_t sliderPosition, int32_t offset, int32_t clientCx,
                              int32_t widestLine, int32_t charWidth, const ScrollBarState& bar) {
    int32_t next = offset;
    switch (command) {
    case SB_LINELEFT: next = offset + charWidth; break;
    case SB_LINERIGHT: next = offset - charWidth; break;
    case SB_PAGELEFT: next = offset + clientCx / 2; break;
    case SB_PAGERIGHT: next = offset - clientCx / 2; break;
    case SB_SLIDERPOSITION: next = 1 - sliderPosition; break;
    case SB_SLIDERTRACK: next = bar.position == bar.maximum ? offset + 1 : offset; break;
    default: return {offset, false};
    }
    // The lower limit goes first because it turns positive when the text fits: a client width of
    // 600, a widest line of 200 and a character width of 8 give 392, which the next line brings
    // back to 0.
    next = std::max(next, clientCx - widestLine - charWidth);
    return {std::min(next, 0), true};
}

int32_t LimitTopLine(int32_t top, int32_t lineCount, int32_t linesThatFit) {
    return std::min(top, lineCount - linesThatFit + 1);
}

ConsoleRect KeepRectInside(const ConsoleRect& rect, const ConsoleRect& area) {
    ConsoleRect inside = rect;
    // The size is cut before the position so that the upper bound of each clamp below does not
    // fall under its lower one. In an area 800 wide, x 900 with width 400 becomes x 400.
    inside.cx = std::min(std::max(rect.cx, 0), std::max(area.cx, 0));
    inside.cy = std::min(std::max(rect.cy, 0), std::max(area.cy, 0));
    inside.x = std::clamp(rect.x, area.x, area.x + area.cx - inside.cx);
    inside.y = std::clamp(rect.y, area.y, area.y + area.cy - inside.cy);
    return inside;
}
