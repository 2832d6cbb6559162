// Little-endian bytes for hand-made resources in tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace restest {

// The append methods return the builder so calls chain, and the wider ones go through U8, so U16
// decides their byte order: U32(0x11223344) appends 44 33 22 11.
struct ByteBuilder {
    std::vector<std::uint8_t> bytes;

    ByteBuilder& U8(std::uint8_t v) { bytes.push_back(v); return *this; }
    ByteBuilder& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    ByteBuilder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ByteBuilder& Str(std::u16string_view s)
    {
        for (char16_t c : s) {
            U16(c);
        }
        return U16(0);
    }
    ByteBuilder& Ordinal(std::uint16_t id) { return U16(0xFFFF).U16(id); }
    ByteBuilder& Align4()
    {
        while (bytes.size() % 4 != 0) {
            U8(0);
        }
        return *this;
    }
    // Overwrites a value already written.
    void Put16(std::size_t at, std::uint16_t v) { bytes[at] = v & 0xFF; bytes[at + 1] = v >> 8; }
    // Indexing is unchecked, so at + 3 must already lie inside bytes; the low half goes first.
    void Put32(std::size_t at, std::uint32_t v) { Put16(at, v & 0xFFFF); Put16(at + 2, v >> 16); }
};

}  // namespace restest
