/*
 * Moves through the bytes with a single position: the number reads go through Take, which checks
 * the bounds and advances, and put their value together lowest byte first.
 */
#include "ByteReader.h"

namespace win::detail {

Bytes ByteReader::Take(std::size_t n)
{
    // Comparing n with what remains, not m_pos + n with the size, can't overflow for a huge n.
    if (!m_ok || n > m_data.size() - m_pos) {
        m_ok = false;
        return {};
    }
    Bytes out = m_data.subspan(m_pos, n);
    m_pos += n;
    return out;
}

std::uint8_t ByteReader::U8()
{
    Bytes b = Take(1);
    return b.empty() ? 0 : b[0];
}

std::uint16_t ByteReader::U16()
{
    Bytes b = Take(2);
    return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t ByteReader::U32()
{
    Bytes b = Take(4);
    if (b.empty()) {
        return 0;
    }
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void ByteReader::Align(std::size_t alignment)
{
    // The outer remainder turns a full step into none: for alignment 4, position 6 skips 2 bytes
    // and position 8 skips 0.
    std::size_t pad = (alignment - m_pos % alignment) % alignment;
    Skip(pad);
}

std::u16string ByteReader::String()
{
    std::u16string s;
    while (m_ok) {
        char16_t c = U16();
        if (!m_ok || c == 0) {
            break;
        }
        s.push_back(c);
    }
    return m_ok ? s : std::u16string{};
}

NameOrId ByteReader::NameOrOrdinal()
{
    NameOrId n;
    // The marker is only peeked at, so a name is still read from its first character.
    if (m_ok && Remaining() >= 2 && m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFF) {
        Skip(2);
        n.isId = true;
        n.id = U16();
        return n;
    }
    n.name = String();
    return n;
}

}  // namespace win::detail
