/*
 * Reads icon resources: ParseIconGroup lists the images a group offers, and DecodeIconImage turns
 * one of them into ARGB pixels with the top row first. An image is a header, a colour table at low
 * depths, the colour rows and a 1-bit mask, and one ByteReader takes them in that order. The
 * header is checked before sizes are computed from it, and a failure at any point gives nullopt
 * instead of a partial image.
 */
#include "ByteReader.h"

#include "win/resources.h"

namespace win {

namespace {

constexpr std::uint16_t kIconType = 1;
constexpr std::uint32_t kInfoHeaderSize = 40;   // BITMAPINFOHEADER
constexpr std::uint32_t kUncompressed = 0;      // BI_RGB
constexpr std::int32_t kMaxSide = 256;

std::size_t RowStride(std::int64_t width, int bitCount)
{
    // Rows are padded to whole 32-bit words: 17 pixels at 4 bits are 68 bits, which take 3 words
    // or 12 bytes.
    return static_cast<std::size_t>((width * bitCount + 31) / 32 * 4);
}

int BitsAt(Bytes row, int x, int bitCount)
{
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so it is
    // byte 1 with shift 0, the low half. This works for depths that divide 8, since a pixel must
    // not straddle two bytes.
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitCount);
    const std::uint8_t byte = row[bit / 8];
    const int shift = 8 - bitCount - static_cast<int>(bit % 8);
    return (byte >> shift) & ((1 << bitCount) - 1);
}

}  // namespace

std::optional<IconGroup> ParseIconGroup(Bytes data)
{
    detail::ByteReader in(data);
    IconGroup g;
    g.reserved = in.U16();
    g.type = in.U16();
    const std::uint16_t count = in.U16();
    if (!in.Ok() || g.reserved != 0 || g.type != kIconType) {
        return std::nullopt;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        IconGroupEntry e;
        // A side of 256 doesn't fit in a byte and is stored as 0; the raw value is kept here.
        e.width = in.U8();
        e.height = in.U8();
        e.colorCount = in.U8();
        e.reserved = in.U8();
        e.planes = in.U16();
        e.bitCount = in.U16();
        e.bytesInRes = in.U32();
        e.id = in.U16();
        if (!in.Ok()) {
            return std::nullopt;
        }
        g.entries.push_back(e);
    }
    return g;
}

std::optional<IconImage> DecodeIconImage(Bytes data)
{
    detail::ByteReader in(data);
    const std::uint32_t headerSize = in.U32();
    const std::int32_t width = in.I32();
    // The height in the header counts the colour rows and the mask rows together, so a 32-pixel
    // icon says 64. That is why it must be even and is halved below.
    const std::int32_t doubleHeight = in.I32();
    const std::uint16_t planes = in.U16();
    const std::uint16_t bitCount = in.U16();
    const std::uint32_t compression = in.U32();
    in.Skip(12);   // image size, resolution: not needed to decode
    const std::uint32_t colorsUsed = in.U32();
    in.Skip(4);    // important colours
    if (!in.Ok() || headerSize < kInfoHeaderSize || planes != 1 || compression != kUncompressed ||
        width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > kMaxSide) {
        return std::nullopt;
    }
    if (bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        return std::nullopt;
    }
    // A longer header is accepted and its extra bytes are passed over. The check above for at
    // least 40 keeps this unsigned subtraction from wrapping.
    in.Skip(headerSize - kInfoHeaderSize);

    // The colour table: as many entries as the header says, else all the
    // depth allows.
    std::vector<std::uint32_t> palette;
    if (bitCount <= 8) {
        const std::uint32_t full = 1u << bitCount;
        const std::uint32_t entries = colorsUsed == 0 ? full : colorsUsed;
        if (entries > full) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < entries && in.Ok(); ++i) {
            const std::uint32_t bgrx = in.U32();
            // The bytes blue, green, red, unused read as a little-endian number already have the
            // order of ARGB; only the top byte is replaced, to make the colour opaque.
            palette.push_back(0xFF000000u | (bgrx & 0x00FFFFFFu));
        }
    }

    const int height = doubleHeight / 2;
    const std::size_t colorStride = RowStride(width, bitCount);
    const std::size_t maskStride = RowStride(width, 1);
    // With both sides at most 256, this is at most 262144 bytes. Once both reads succeed, the row
    // subspans below stay inside the data.
    Bytes colors = in.Take(colorStride * static_cast<std::size_t>(height));
    Bytes mask = in.Take(maskStride * static_cast<std::size_t>(height));
    if (!in.Ok()) {
        return std::nullopt;
    }

    IconImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    image.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const std::size_t stored = static_cast<std::size_t>(height - 1 - y);
        Bytes row = colors.subspan(stored * colorStride, colorStride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            if (bitCount <= 8) {
                const std::size_t index = static_cast<std::size_t>(BitsAt(row, x, bitCount));
                // A table may be shorter than the depth allows: with 10 entries at 4 bits, index
                // 12 has no colour and the image is refused.
                if (index >= palette.size()) {
                    return std::nullopt;
                }
                argb = palette[index];
            } else {
                const std::size_t at = static_cast<std::size_t>(x) * (bitCount / 8u);
                // Pixels are stored blue first, so the bytes 10, 20, 30 in hex become 0xFF302010.
                argb = 0xFF000000u | static_cast<std::uint32_t>(row[at + 2]) << 16 |
                       static_cast<std::uint32_t>(row[at + 1]) << 8 | row[at];
                if (bitCount == 32) {
                    const std::uint32_t alpha = row[at + 3];
                    // A 32-bit image whose alpha bytes are all zero would be wholly invisible, so
                    // it falls back on the mask. A single non-zero alpha makes the mask ignored
                    // for the whole image.
                    anyAlpha = anyAlpha || alpha != 0;
                    argb = (argb & 0x00FFFFFFu) | alpha << 24;
                }
            }
            image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = argb;
        }
    }
    // Without an alpha channel of its own, the AND mask says which pixels show:
    // a set bit is transparent.
    if (!anyAlpha) {
        for (int y = 0; y < height; ++y) {
            const std::size_t stored = static_cast<std::size_t>(height - 1 - y);
            Bytes row = mask.subspan(stored * maskStride, maskStride);
            for (int x = 0; x < width; ++x) {
                std::uint32_t& px = image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                // A masked pixel loses its colour too and becomes 0; the others are made opaque,
                // which replaces the zero alpha of a 32-bit image.
                px = BitsAt(row, x, 1) ? 0u : (px | 0xFF000000u);
            }
        }
    }
    return image;
}

}  // namespace win
