// Tiling for every combination of open consoles, rescaling with truncation, and the scroll
// commands with their limits.
#include <gtest/gtest.h>

#include "ui/main/console_layout.h"

namespace {

// Checks the arithmetic behind console placement and scrolling against tables of hand-worked
// numbers, without creating a window. Each test walks its rows, hands the inputs to one free
// function and compares the returned rectangle, scroll value or top line. Rectangles are written
// as x, y, width, height, and y grows upwards: Log, the topmost console, has the largest y and
// Running Tasks sits at 0. No state passes between the tests, so a row can be added or moved
// freely as long as its expected value is worked out by hand.
struct TileCase {
    bool log, status, running;
    ConsoleRect logRect, statusRect, runningRect;   // for the open ones
};

}  // namespace

TEST(ConsoleLayout, TilingStacksLogStatusRunningFromTheTop) {
    // The height is odd and not a multiple of 3 on purpose of the table: 301 / 2 gives 150 and 301
    // / 3 gives 100, so the expected tiles show that the remainder is dropped and one row of
    // pixels stays uncovered.
    constexpr int32_t W = 640;
    constexpr int32_t H = 301;
    const TileCase cases[] = {
        {true, false, false, {0, 0, W, H}, {}, {}},
        {false, true, false, {}, {0, 0, W, H}, {}},
        {false, false, true, {}, {}, {0, 0, W, H}},
        {true, true, false, {0, 150, W, 150}, {0, 0, W, 150}, {}},
        {true, false, true, {0, 150, W, 150}, {}, {0, 0, W, 150}},
        {false, true, true, {}, {0, 150, W, 150}, {0, 0, W, 150}},
        {true, true, true, {0, 200, W, 100}, {0, 100, W, 100}, {0, 0, W, 100}},
    };
    for (const TileCase& c : cases) {
        // Each bool adds 0 or 1, so Log and Running Tasks open give 2 and a tile height of 150.
        // The function gets this count instead of the three flags.
        const int32_t open = c.log + c.status + c.running;
        SCOPED_TRACE(testing::Message() << "log " << c.log << " status " << c.status << " running " << c.running);
        // A closed console has an empty rectangle in its row and is not asked for, since a tile is
        // defined just for open consoles.
        if (c.log) {
            EXPECT_EQ(TiledConsoleRect(ConsoleKind::Log, open, c.running, W, H), c.logRect);
        }
        if (c.status) {
            // Status needs to know whether Running Tasks lies below it: with all three open it
            // starts at 100, with Log alone beside it at 0.
            EXPECT_EQ(TiledConsoleRect(ConsoleKind::Status, open, c.running, W, H), c.statusRect);
        }
        if (c.running) {
            EXPECT_EQ(TiledConsoleRect(ConsoleKind::Running, open, c.running, W, H), c.runningRect);
        }
    }
}

// Each axis has its own ratio of new to old size, applied to position and extent alike. Going from
// 400 to 600 wide turns a width of 401 into 601.5, cut to 601; going from 300 to 200 high turns
// 100 into 66.67, cut to 66. An old size of 0 would mean a division by zero, so the ratio is then
// 1 and the rectangle stays as it was.
TEST(ConsoleLayout, RescaleMultipliesByTheRatioAndTruncates) {
    const struct {
        ConsoleRect rect;
        uint32_t oldSize, newSize;
        ConsoleRect expected;
    } cases[] = {
        {{10, 20, 401, 99}, PackClientSize(400, 300), PackClientSize(600, 300), {15, 20, 601, 99}},
        {{0, 100, 400, 100}, PackClientSize(400, 300), PackClientSize(400, 200), {0, 66, 400, 66}},
        {{7, 7, 33, 33}, PackClientSize(4, 4), PackClientSize(1, 1), {1, 1, 8, 8}},
        {{5, 6, 7, 8}, PackClientSize(0, 0), PackClientSize(500, 500), {5, 6, 7, 8}},   // ratio 1 from 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RescaleConsoleRect(c.rect, c.oldSize, c.newSize), c.expected)
            << c.rect.x << "," << c.rect.y << "," << c.rect.cx << "," << c.rect.cy;
    }
}

// The size is cut to the area and the position is shifted just far enough for the far edge to fit.
// At x 500 with width 300 the right edge would be 800 in an area of 600, so x becomes 600 - 300 =
// 300. A rectangle wider and higher than the area ends up equal to it. An empty rectangle on the
// edge still fits and is left alone.
TEST(ConsoleLayout, APlaceOutsideItsAreaIsMovedInAndCutToItsSize) {
    const ConsoleRect area{0, 0, 600, 400};
    const struct {
        ConsoleRect rect;
        ConsoleRect expected;
    } cases[] = {
        {{10, 20, 300, 200}, {10, 20, 300, 200}},      // inside: unchanged
        {{500, 300, 300, 200}, {300, 200, 300, 200}},  // beyond the far corner
        {{-50, -236, 300, 200}, {0, 0, 300, 200}},     // before the near corner
        {{-10, 50, 900, 700}, {0, 0, 600, 400}},       // larger than the area
        {{100, 390, 200, 0}, {100, 390, 200, 0}},      // empty, at the edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeepRectInside(c.rect, area), c.expected)
            << c.rect.x << "," << c.rect.y << "," << c.rect.cx << "," << c.rect.cy;
    }
    // An area that does not begin at 0 shows that the near limit is the area's own corner, 50 and
    // 60, and not the origin.
    EXPECT_EQ(KeepRectInside({0, 0, 100, 100}, {50, 60, 400, 300}), (ConsoleRect{50, 60, 100, 100}));
}

TEST(ConsoleLayout, VerticalScrollCommandsAndTheirLimits) {
    // The first number is the slider's position, the second its limit. The pair matters to the
    // slider-track rows: at the limit the view moves on by one, below it the view stays.
    const ScrollBarState atMax{30, 30};
    const ScrollBarState below{10, 30};
    const struct {
        int32_t top;
        int command;
        int32_t slider;
        ScrollBarState bar;
        ScrollResult expected;
    } cases[] = {
        {5, SB_LINEUP, 0, below, {4, true}},
        {0, SB_LINEUP, 0, below, {0, true}},          // never above the first line
        {5, SB_LINEDOWN, 0, below, {6, true}},
        {5, SB_PAGEUP, 0, below, {0, true}},          // 10 lines fit
        {25, SB_PAGEUP, 0, below, {15, true}},
        {5, SB_PAGEDOWN, 0, below, {15, true}},
        {5, SB_SLIDERPOSITION, 12, below, {11, true}},   // the slider's position less one
        {5, SB_SLIDERPOSITION, 0, below, {0, true}},
        {5, SB_SLIDERTRACK, 0, atMax, {6, true}},
        {5, SB_SLIDERTRACK, 0, below, {5, true}},
        {5, SB_ENDSCROLL, 0, below, {5, false}},     // does nothing, repaints nothing
    };
    for (const auto& c : cases) {
        // The 10 is the number of lines that fit, which is also the page step: 25 becomes 15,
        // while 5 would become -5 and is held at 0. No line count is passed, so this function
        // cannot stop at the end of the text; LimitTopLine does that at the next paint.
        const ScrollResult got = ScrollVertical(c.top, 10, c.command, c.slider, c.bar);
        EXPECT_EQ(got.value, c.expected.value) << "top " << c.top << " command " << c.command;
        // The handled flag is compared apart from the value, because end-of-scroll returns the
        // same top line as a track below the limit and differs just in asking for no repaint.
        EXPECT_EQ(got.handled, c.expected.handled) << "top " << c.top << " command " << c.command;
    }
    // A paint limits the top line to N - fit + 1: one empty line below the last.
    EXPECT_EQ(LimitTopLine(500, 40, 10), 31);
    // With 40 lines and 10 fitting the limit is 40 - 10 + 1 = 31, so a top line of 3 passes
    // through unchanged.
    EXPECT_EQ(LimitTopLine(3, 40, 10), 3);
    // The result is not held at 0: 4 - 10 + 1 = -5 is below the requested 0 and is returned. Code
    // that indexes lines by the top line must allow for a negative value.
    EXPECT_EQ(LimitTopLine(0, 4, 10), -5) << "all lines fit: drawing starts at line 0";
}

TEST(ConsoleLayout, HorizontalScrollCommandsAndTheirLimits) {
    // Client 300 wide, widest line 700, character width 8: the offset stays in [-408, 0].
    const ScrollBarState below{0, 401};
    // As in the vertical case, a track at the limit moves the view by one, here from -50 to -49;
    // below the limit it stays at -50.
    const ScrollBarState atMax{401, 401};
    const struct {
        int command;
        int32_t slider;
        int32_t offset;
        ScrollBarState bar;
        ScrollResult expected;
    } cases[] = {
        {SB_LINERIGHT, 0, 0, below, {-8, true}},
        {SB_LINELEFT, 0, -8, below, {0, true}},
        {SB_LINELEFT, 0, 0, below, {0, true}},          // never right of 0
        {SB_PAGERIGHT, 0, -10, below, {-160, true}},    // half the client width
        {SB_PAGERIGHT, 0, -300, below, {-408, true}},   // never past the widest line
        {SB_PAGELEFT, 0, -160, below, {-10, true}},
        {SB_SLIDERPOSITION, 101, 0, below, {-100, true}},   // 1 - p
        {SB_SLIDERTRACK, 0, -50, atMax, {-49, true}},
        {SB_SLIDERTRACK, 0, -50, below, {-50, true}},
        {SB_ENDSCROLL, 0, -50, below, {-50, false}},
    };
    for (const auto& c : cases) {
        // The offset is 0 or negative, being where the text starts relative to the client's left
        // edge. Its lower limit is 300 - 700 - 8 = -408, one character past the widest line. A
        // page is half the client, so -10 becomes -160, while -300 would become -450 and stops at
        // -408.
        const ScrollResult got = ScrollHorizontal(c.command, c.slider, c.offset, 300, 700, 8, c.bar);
        EXPECT_EQ(got.value, c.expected.value) << "command " << c.command << " offset " << c.offset;
        EXPECT_EQ(got.handled, c.expected.handled) << "command " << c.command << " offset " << c.offset;
    }
    // Lines narrower than the client: the offset stays 0.
    EXPECT_EQ(ScrollHorizontal(SB_LINERIGHT, 0, 0, 300, 100, 8, below).value, 0);
}
