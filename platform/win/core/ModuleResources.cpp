#include "win/resources.h"

// Defined by the assembler file that a target with resources links in; weak
// here so that a target without them still links (both then are null).
extern "C" {
extern const std::uint8_t arvolt_res_begin[] __attribute__((weak));
extern const std::uint8_t arvolt_res_end[] __attribute__((weak));
}

namespace win {

const ResourceTable& ModuleResources()
{
    // Never destroyed: static objects of the program may still find
    // resources while they are destroyed at exit.
    static const ResourceTable* const table = new ResourceTable([] {
        const std::uint8_t* begin = arvolt_res_begin;
        const std::uint8_t* end = arvolt_res_end;
        if (begin == nullptr || end == nullptr || end < begin) {
            return ResourceTable{};
        }
        Bytes file(begin, static_cast<std::size_t>(end - begin));
        return ResourceTable::Parse(file).value_or(ResourceTable{});
    }());
    return *table;
}

}  // namespace win
