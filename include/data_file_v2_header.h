// The header of a data file of the previous version (version 2): 20 bytes whose five record
// lengths are that version's mark. The migration reads the rest of that version's layout; the
// scheduler reads only this header, to tell a version 2 file from a damaged one.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int16_t kV2PrefixLength = 4;
inline constexpr int16_t kV2EventLength = 292;
inline constexpr int16_t kV2TaskLength = 864;
inline constexpr int16_t kV2LinkLength = 8;
inline constexpr int16_t kV2HolidayLength = 45;

struct V2DataFileHeader {
    uint8_t notExamined[8];
    int16_t prefixLength;
    int16_t eventLength;
    int16_t taskLength;
    int16_t linkLength;
    int16_t holidayLength;
    uint8_t notExamined2[2];
};
static_assert(sizeof(V2DataFileHeader) == 20);
static_assert(offsetof(V2DataFileHeader, prefixLength) == 8);
static_assert(offsetof(V2DataFileHeader, eventLength) == 10);
static_assert(offsetof(V2DataFileHeader, taskLength) == 12);
static_assert(offsetof(V2DataFileHeader, linkLength) == 14);
static_assert(offsetof(V2DataFileHeader, holidayLength) == 16);

// True when all five record lengths are those of version 2.
inline bool V2DataFileLengthsMatch(const V2DataFileHeader& h) {
    return h.prefixLength == kV2PrefixLength && h.eventLength == kV2EventLength && h.taskLength == kV2TaskLength &&
           h.linkLength == kV2LinkLength && h.holidayLength == kV2HolidayLength;
}
