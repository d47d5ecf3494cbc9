// Places and sizes given in dialog units, with the origin at the bottom left of the parent,
// turned into pixels with the origin at the top left, as Qt places widgets. One x unit is a
// quarter of the font's average character width, one y unit an eighth of its height.
#pragma once
#include <QFont>
#include <QRect>
#include <QSize>

struct DialogUnitScale {
    int charWidth = 0;    // average character width, pixels
    int charHeight = 0;   // character height, pixels
};

DialogUnitScale DialogUnitScaleFor(const QFont& font);

int DialogUnitsToPixelsX(const DialogUnitScale& scale, int units);
int DialogUnitsToPixelsY(const DialogUnitScale& scale, int units);
QSize DialogSizeToPixels(const DialogUnitScale& scale, int cx, int cy);

// The rectangle (x, y, cx, cy) in dialog units, y measured up from the bottom edge of a
// parent parentCy dialog units high, as a Qt rectangle in the parent. Edges are converted,
// not lengths, so controls that touch in dialog units touch in pixels.
QRect DialogRectToPixels(const DialogUnitScale& scale, int parentCy, int x, int y, int cx, int cy);
