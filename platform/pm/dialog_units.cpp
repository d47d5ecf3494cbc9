// Dialog units from the font metrics, rounded to the nearest pixel.
#include "platform/pm/dialog_units.h"

#include <QFontMetrics>

namespace {

// Converts dialog units to pixels by multiplying with a font metric and dividing with rounding, by
// 4 across and 8 down; sizes and rectangles are built from the two axis conversions.
int Scaled(int units, int perChar, int unitsPerChar) {
    const long long product = static_cast<long long>(units) * perChar;
    const long long half = unitsPerChar / 2;
    // Halves round away from zero on both sides: 3 units of a 6 pixel wide character give (18 + 2)
    // / 4 = 5, and -3 units give -5.
    return static_cast<int>(product >= 0 ? (product + half) / unitsPerChar : -((-product + half) / unitsPerChar));
}

}  // namespace

DialogUnitScale DialogUnitScaleFor(const QFont& font) {
    const QFontMetrics metrics(font);
    return {metrics.averageCharWidth(), metrics.height()};
}

int DialogUnitsToPixelsX(const DialogUnitScale& scale, int units) { return Scaled(units, scale.charWidth, 4); }

int DialogUnitsToPixelsY(const DialogUnitScale& scale, int units) { return Scaled(units, scale.charHeight, 8); }

QSize DialogSizeToPixels(const DialogUnitScale& scale, int cx, int cy) {
    return {DialogUnitsToPixelsX(scale, cx), DialogUnitsToPixelsY(scale, cy)};
}

QRect DialogRectToPixels(const DialogUnitScale& scale, int parentCy, int x, int y, int cx, int cy) {
    const int left = DialogUnitsToPixelsX(scale, x);
    const int right = DialogUnitsToPixelsX(scale, x + cx);
    // The upper edge has the larger y: with parentCy 100, y 10 and cy 20, the top is at unit 70
    // and the bottom at 90.
    const int top = DialogUnitsToPixelsY(scale, parentCy - (y + cy));
    const int bottom = DialogUnitsToPixelsY(scale, parentCy - y);
    return QRect(left, top, right - left, bottom - top);
}
