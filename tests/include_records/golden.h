// Hand-made byte fixtures: a record image of known size, zero except for the patches placed
// at the offsets that the record tables give.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

inline Bytes Le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline Bytes Txt(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes Raw(std::initializer_list<uint8_t> b) { return Bytes(b); }

struct Patch {
    size_t offset;
    Bytes bytes;
};

inline Bytes Image(size_t size, std::initializer_list<Patch> patches) {
    Bytes out(size, 0);
    for (const Patch& p : patches) {
        EXPECT_LE(p.offset + p.bytes.size(), size) << "patch at " << p.offset;
        std::memcpy(out.data() + p.offset, p.bytes.data(), p.bytes.size());
    }
    return out;
}

// Compares byte by byte and names the first offsets that differ.
inline void ExpectBytes(std::span<const uint8_t> actual, const Bytes& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    int reported = 0;
    for (size_t i = 0; i < expected.size() && reported < 8; ++i) {
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "byte " << i << ": got 0x" << std::hex << int(actual[i]) << ", want 0x"
                          << int(expected[i]);
            ++reported;
        }
    }
}

template <typename T>
std::span<const uint8_t> BytesOf(const T& v) {
    return {reinterpret_cast<const uint8_t*>(&v), sizeof(T)};
}
