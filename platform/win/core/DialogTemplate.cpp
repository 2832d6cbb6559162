#include "ByteReader.h"

#include "win/resources.h"

namespace win {

namespace {

constexpr std::uint32_t kSetFont = 0x40;   // DS_SETFONT
// The extended form opens with version 1 and the signature 0xFFFF.
constexpr std::uint32_t kExtendedSignature = 0xFFFF0001;

// One DLGITEMTEMPLATE. Its creation data opens with a 16-bit size that, in
// the classic form, counts the size word itself; 0 means none.
std::optional<DialogItem> ReadItem(detail::ByteReader& in)
{
    in.Align(4);
    DialogItem item;
    item.style = in.U32();
    item.exStyle = in.U32();
    item.x = in.I16();
    item.y = in.I16();
    item.cx = in.I16();
    item.cy = in.I16();
    item.id = in.U16();
    item.windowClass = in.NameOrOrdinal();
    item.text = in.NameOrOrdinal();
    const std::uint16_t extra = in.U16();
    if (extra == 1) {
        return std::nullopt;
    }
    if (extra > 1) {
        Bytes data = in.Take(extra - 2u);
        item.creationData.assign(data.begin(), data.end());
    }
    if (!in.Ok()) {
        return std::nullopt;
    }
    return item;
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(Bytes data)
{
    detail::ByteReader in(data);
    DialogTemplate t;
    t.style = in.U32();
    if (t.style == kExtendedSignature) {
        return std::nullopt;
    }
    t.exStyle = in.U32();
    const std::uint16_t count = in.U16();
    t.x = in.I16();
    t.y = in.I16();
    t.cx = in.I16();
    t.cy = in.I16();
    t.menu = in.NameOrOrdinal();
    t.windowClass = in.NameOrOrdinal();
    t.caption = in.String();
    if (t.style & kSetFont) {
        t.hasFont = true;
        t.pointSize = in.U16();
        t.faceName = in.String();
    }
    if (!in.Ok()) {
        return std::nullopt;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        std::optional<DialogItem> item = ReadItem(in);
        if (!item) {
            return std::nullopt;
        }
        t.items.push_back(std::move(*item));
    }
    return t;
}

}  // namespace win
