#include "ByteReader.h"

#include "win/resources.h"

namespace win {

namespace {

constexpr std::uint16_t kAnyLanguage = 0xFFFF;

// One entry header of a .res: sizes, type and name, then the fixed fields
// after DWORD alignment. The header size must cover at least what was read.
std::optional<ResourceEntry> ReadEntry(detail::ByteReader& in)
{
    const std::size_t start = in.Pos();
    const std::uint32_t dataSize = in.U32();
    const std::uint32_t headerSize = in.U32();
    ResourceEntry e;
    e.type = in.NameOrOrdinal();
    e.name = in.NameOrOrdinal();
    in.Align(4);
    e.dataVersion = in.U32();
    e.memoryFlags = in.U16();
    e.language = in.U16();
    e.version = in.U32();
    e.characteristics = in.U32();
    const std::size_t read = in.Pos() - start;
    if (!in.Ok() || headerSize < read) {
        return std::nullopt;
    }
    in.Skip(headerSize - read);
    e.data = in.Take(dataSize);
    in.Align(4);
    if (!in.Ok()) {
        return std::nullopt;
    }
    return e;
}

}  // namespace

std::optional<ResourceTable> ResourceTable::Parse(Bytes file)
{
    detail::ByteReader in(file);
    // The file opens with an empty entry that marks it as a 32-bit .res.
    std::optional<ResourceEntry> first = ReadEntry(in);
    if (!first || !first->data.empty() || !first->type.isId || first->type.id != 0 ||
        !first->name.isId || first->name.id != 0) {
        return std::nullopt;
    }
    ResourceTable table;
    while (!in.AtEnd()) {
        std::optional<ResourceEntry> e = ReadEntry(in);
        if (!e) {
            return std::nullopt;
        }
        table.m_entries.push_back(*e);
    }
    return table;
}

const ResourceEntry* ResourceTable::Find(std::uint16_t type, std::uint16_t id,
                                         std::uint16_t language) const
{
    for (const ResourceEntry& e : m_entries) {
        if (e.type.isId && e.type.id == type && e.name.isId && e.name.id == id &&
            (language == kAnyLanguage || e.language == language)) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace win
