// The console font record as a QFont and back.
#include "platform/pm/font_qt.h"

#include <algorithm>

// Carries family, size, weight and slant between the record and a QFont, with sizes held in tenths
// of a point.
QFont QFontFromRecord(const FontRecord& record) {
    QFont font(QString::fromUtf8(record.familyName));
    font.setPointSizeF(record.pointSizeTenths / 10.0);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(record.weight, 1, 1000)));
    font.setItalic(record.italic != 0);
    return font;
}

FontRecord FontRecordFromQFont(const QFont& font) {
    // Qt reports -1 for a font sized in pixels, which is then stored as 10 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    return MakeFontRecord(font.family().toStdString(), static_cast<int>(points * 10 + 0.5),
                          static_cast<int>(font.weight()), font.italic());
}
