// The console font record as a QFont and back, for the windows that draw with it.
#pragma once
#include <QFont>

#include "platform/pm/font_record.h"

QFont QFontFromRecord(const FontRecord& record);
FontRecord FontRecordFromQFont(const QFont& font);
