// Core types of the window platform, as the system's code expects them.
// Wide text is UTF-16 throughout; Linux's 32-bit wchar_t is never used for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winuser.h"

typedef int BOOL;
typedef unsigned char BYTE;
typedef std::uint16_t WORD;
// Fixed at 32 bits, as is LONG, because long has 64 bits on 64-bit Linux.
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef unsigned int UINT;
typedef int INT;
typedef char16_t WCHAR;
typedef WCHAR TCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
// WPARAM, LPARAM and LRESULT are as wide as a pointer, so messages can carry strings and icon
// handles.
typedef UINT_PTR WPARAM;
typedef INT_PTR LPARAM;
typedef INT_PTR LRESULT;

// Opaque, pointer-sized values.
typedef void* HANDLE;
// Declared but never defined: each handle kind gets its own pointer type, and the compiler rejects
// an HICON passed as an HWND.
struct HWND__;
typedef HWND__* HWND;
struct HICON__;
typedef HICON__* HICON;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define _T(x) u##x
#define _TEXT(x) u##x
#define TEXT(x) u##x

#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
// True when nothing is set above the low 16 bits, which is how a number packed by MAKEINTRESOURCE
// is told from a real string pointer. Null counts as number 0.
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
#define LOWORD(l) ((WORD)(((std::uintptr_t)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((std::uintptr_t)(l)) >> 16) & 0xFFFF))
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
// The low word goes first: MAKEWPARAM(5, 2) gives 0x00020005, which LOWORD and HIWORD split into 5
// and 2 again.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>((static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))
