// Bounds-checked little-endian reader over a resource's bytes. A read past
// the end yields zeros and marks the reader failed for good, so a parser
// reads its fields in a row and checks Ok() once a length matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/resources.h"

namespace win::detail {

class ByteReader {
public:
    explicit ByteReader(Bytes data) : m_data(data) {}

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    std::size_t Pos() const { return m_pos; }
    std::size_t Remaining() const { return m_ok ? m_data.size() - m_pos : 0; }
    bool AtEnd() const { return m_ok && m_pos == m_data.size(); }

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

    // The next n bytes, or an empty span (and failure) when fewer remain.
    Bytes Take(std::size_t n);
    void Skip(std::size_t n) { Take(n); }
    // Moves to the next multiple of `alignment` from the start of the data.
    void Align(std::size_t alignment);

    // Zero-terminated UTF-16 text.
    std::u16string String();
    // Ordinal (0xFFFF, then the id) or zero-terminated UTF-16 name.
    NameOrId NameOrOrdinal();

private:
    Bytes m_data;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace win::detail
