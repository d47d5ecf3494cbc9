// FILEFINDBUF3: the 286-byte directory-entry snapshot kept in file events and compared by the
// file check. The natural struct would be padded to 288 bytes, so it is a byte array with
// accessors; all fields are little-endian at fixed offsets.
#pragma once
#include <cstdint>
#include <cstring>

struct FILEFINDBUF3 {
    static constexpr int kSize = 286;
    static constexpr int kNextEntryOffset = 0;   // uint32, always 0
    static constexpr int kCreationDate = 4;      // uint16 FAT date
    static constexpr int kCreationTime = 6;      // uint16 FAT time
    static constexpr int kLastAccessDate = 8;
    static constexpr int kLastAccessTime = 10;
    static constexpr int kLastWriteDate = 12;
    static constexpr int kLastWriteTime = 14;
    static constexpr int kFileSize = 16;         // uint32, clamped
    static constexpr int kAllocSize = 20;        // uint32, st_blocks x 512, clamped
    static constexpr int kAttributes = 24;       // uint32
    static constexpr int kNameLength = 28;       // uint8
    static constexpr int kName = 29;             // 257 bytes, zero-terminated
    static constexpr int kNameSize = 257;

    static constexpr uint32_t kAttrReadOnly = 0x01;
    static constexpr uint32_t kAttrDirectory = 0x10;

    uint8_t bytes[kSize];

    uint16_t u16(int offset) const { return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)); }
    uint32_t u32(int offset) const {
        return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
               (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
    }
    void setU16(int offset, uint16_t v) {
        bytes[offset] = static_cast<uint8_t>(v);
        bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    void setU32(int offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // The name, never read past its field even when the terminator is missing.
    const char* name() const { return reinterpret_cast<const char*>(bytes + kName); }
    size_t nameLength() const { return strnlen(name(), kNameSize); }
};
static_assert(sizeof(FILEFINDBUF3) == 286);
static_assert(alignof(FILEFINDBUF3) == 1);
