// The console font as the profile keeps it ("FONTDLG", 168 bytes): values only, no pointers,
// so the stored bytes mean the same in every run. All zero means that no font was chosen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t FONT_RECORD_CHOSEN = 0x0001;   // flags: a font was chosen

struct FontRecord {
    uint32_t flags;                 // 0: no font chosen yet (the consoles use the system font)
    char familyName[128];           // UTF-8, zero-terminated
    int32_t pointSizeTenths;        // point size in tenths of a point
    int32_t weight;                 // 1 to 1000, 400 normal, 700 bold
    int32_t italic;                 // 0 or 1
    uint8_t reserved[24];           // zero
};
static_assert(sizeof(FontRecord) == 168);
static_assert(offsetof(FontRecord, flags) == 0);
static_assert(offsetof(FontRecord, familyName) == 4);
static_assert(offsetof(FontRecord, pointSizeTenths) == 132);
static_assert(offsetof(FontRecord, weight) == 136);
static_assert(offsetof(FontRecord, italic) == 140);
static_assert(offsetof(FontRecord, reserved) == 144);

// Reads the record from 168 stored bytes, checking what a file could have damaged: the name
// is terminated, the size, weight and italic flag are in range. Returns 0, or -1 (and a
// zero record) when the bytes do not hold a usable font.
[[nodiscard]] int FontRecordFromBytes(const uint8_t* bytes, FontRecord* record);

// Writes the record as its 168 stored bytes.
void FontRecordToBytes(const FontRecord& record, uint8_t* bytes);

// Fills a record with a chosen font; the name is cut to fit. Returns the record.
FontRecord MakeFontRecord(const std::string& family, int pointSizeTenths, int weight, bool italic);

// The font dialog: starts from *font (or the system font when none was chosen) and stores
// the choice there. Returns kDialogOk, kDialogCancel (also without a display) or
// kDialogNotShown (see file_dialog.h).
[[nodiscard]] int ShowFontDialog(const std::string& title, FontRecord* font);
