// Access to the resources embedded in the test binary, and their language.
#pragma once

#include <gtest/gtest.h>

#include "win/resources.h"
#include "windows.h"

namespace restest {

inline constexpr std::uint16_t kLanguage = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);

// The resource's bytes; fails the test (and gives an empty span) when missing.
inline win::Bytes Embedded(std::uint16_t type, std::uint16_t id)
{
    const win::ResourceEntry* e = win::ModuleResources().Find(type, id, kLanguage);
    EXPECT_NE(e, nullptr) << "type " << type << " id " << id;
    return e ? e->data : win::Bytes{};
}

inline std::u16string U16(const char* ascii)
{
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

}  // namespace restest
