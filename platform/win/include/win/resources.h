// The program's embedded resources: the compiled resource file (.res) that the
// build links into the executable, searched by type, id and language, and
// parsers for the resource forms the dialog uses. Every parser reports failure
// (an empty optional) on corrupt or truncated data and never reads past the end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace win {

using Bytes = std::span<const std::uint8_t>;

// A name or id field: resources, dialog classes, menus and texts may be an
// ordinal (0xFFFF prefix) or a UTF-16 string.
struct NameOrId {
    bool isId = false;
    std::uint16_t id = 0;
    std::u16string name;
    bool operator==(const NameOrId&) const = default;
};

struct ResourceEntry {
    NameOrId type;
    NameOrId name;
    std::uint16_t language = 0;
    std::uint16_t memoryFlags = 0;
    std::uint32_t dataVersion = 0;
    std::uint32_t version = 0;
    std::uint32_t characteristics = 0;
    Bytes data;
};

class ResourceTable {
public:
    // Parses a whole .res file (the 32-byte empty header entry first); the
    // table holds the entries after it, in file order.
    static std::optional<ResourceTable> Parse(Bytes file);

    // language 0xFFFF means "any language" (the first match in file order).
    const ResourceEntry* Find(std::uint16_t type, std::uint16_t id,
                              std::uint16_t language = 0xFFFF) const;
    const std::vector<ResourceEntry>& Entries() const { return m_entries; }

private:
    std::vector<ResourceEntry> m_entries;
};

// The .res embedded in this executable (empty table when none was linked).
const ResourceTable& ModuleResources();

// Classic DLGTEMPLATE and its DLGITEMTEMPLATEs.
struct DialogItem {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    NameOrId windowClass;   // ordinal 0x80 button, 0x81 edit, 0x82 static, 0x85 combo box
    NameOrId text;
    std::vector<std::uint8_t> creationData;   // the bytes after its size word
};

struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu;          // isId false with an empty name: none
    NameOrId windowClass;   // likewise: the platform's dialog class
    std::u16string caption;
    bool hasFont = false;   // DS_SETFONT
    std::uint16_t pointSize = 0;
    std::u16string faceName;
    std::vector<DialogItem> items;
};
std::optional<DialogTemplate> ParseDialogTemplate(Bytes data);

// Control-initialisation data (RT_DLGINIT): records up to the 16-bit zero.
struct DlgInitRecord {
    std::uint16_t controlId = 0;
    std::uint16_t message = 0;
    std::vector<std::uint8_t> data;   // as stored, the terminating zero byte included
};
std::optional<std::vector<DlgInitRecord>> ParseDlgInit(Bytes data);

// Icon group directory (RT_GROUP_ICON) and its entries.
struct IconGroupEntry {
    std::uint8_t width = 0, height = 0, colorCount = 0, reserved = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::uint32_t bytesInRes = 0;
    std::uint16_t id = 0;
};
struct IconGroup {
    std::uint16_t reserved = 0, type = 0;
    std::vector<IconGroupEntry> entries;
};
std::optional<IconGroup> ParseIconGroup(Bytes data);

// One RT_ICON image (BITMAPINFOHEADER, colour table, XOR bitmap, AND mask)
// decoded to 32-bit ARGB, row 0 at the top.
struct IconImage {
    int width = 0, height = 0, bitCount = 0;
    std::vector<std::uint32_t> argb;
};
std::optional<IconImage> DecodeIconImage(Bytes data);

}  // namespace win
