// Text conversions of the platform. Wide text is UTF-16; 8-bit text that the
// platform writes from it is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "windows.h"

// Decimal wide text to int: leading white space, an optional sign, then
// digits; 0 when there are none or s is null. Saturates at INT_MIN/INT_MAX.
int _wtoi(const WCHAR* s);

// The platform's 8-bit formatted output. "%ls" (and "%S") take UTF-16 text
// and write it as UTF-8; "%lc" one UTF-16 unit. Everything else is as C's
// printf. Writes at most 1024 bytes and a terminator; returns the number of
// bytes written, the terminator not counted.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

namespace win {

inline constexpr std::size_t kWsprintfMax = 1024;

// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// A byte that does not begin a well-formed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Units before the terminating zero; 0 for a null pointer.
std::size_t WideLength(const WCHAR* s);

}  // namespace win
