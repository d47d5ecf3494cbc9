// The console font record: its stored bytes and its checks.
#include "platform/pm/font_record.h"

#include <algorithm>
#include <cstring>

// Moves the font record between its struct and its stored bytes by plain copies, which relies on
// the layout the header asserts. Reading works on a local copy that reaches the caller only after
// the checks.
int FontRecordFromBytes(const uint8_t* bytes, FontRecord* record) {
    FontRecord read;
    std::memcpy(&read, bytes, sizeof read);
    *record = FontRecord{};
    if (read.flags == 0) {
        return 0;   // no font chosen: the zero record, as stored
    }
    // The search stays inside the array, so a name filling all 128 bytes is refused before it is
    // used as a string.
    const bool terminated = std::memchr(read.familyName, '\0', sizeof read.familyName) != nullptr;
    const bool sane = terminated && read.familyName[0] != '\0' && read.pointSizeTenths > 0 &&
                      read.pointSizeTenths <= 10000 && read.weight >= 1 && read.weight <= 1000 &&
                      (read.italic == 0 || read.italic == 1);
    if (!sane) {
        return -1;
    }
    *record = read;
    std::memset(record->reserved, 0, sizeof record->reserved);
    return 0;
}

void FontRecordToBytes(const FontRecord& record, uint8_t* bytes) {
    std::memcpy(bytes, &record, sizeof record);
}

FontRecord MakeFontRecord(const std::string& family, int pointSizeTenths, int weight, bool italic) {
    FontRecord record{};
    record.flags = FONT_RECORD_CHOSEN;
    // At most 127 bytes are copied; the zeroed record supplies the terminator.
    const size_t length = std::min(family.size(), sizeof record.familyName - 1);
    std::memcpy(record.familyName, family.data(), length);
    record.pointSizeTenths = std::clamp(pointSizeTenths, 1, 10000);
    record.weight = std::clamp(weight, 1, 1000);
    record.italic = italic ? 1 : 0;
    return record;
}
