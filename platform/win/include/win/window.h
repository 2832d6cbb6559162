// Window services of the platform in Win32 form: windows by handle, messages,
// dialog boxes built from templates, message boxes and icons. The class
// library is written against this header only; nothing here exposes the
// toolkit underneath.
#pragma once

#include <string_view>

#include "../windows.h"
#include "resources.h"

#ifndef WM_DESTROY
#define WM_DESTROY          0x0002
#endif
#ifndef WM_GETICON
#define WM_GETICON          0x007F
#endif
#ifndef WM_NCDESTROY
#define WM_NCDESTROY        0x0082
#endif
#ifndef IDABORT
#define IDABORT             3
#endif
#ifndef SW_SHOWDEFAULT
#define SW_SHOWDEFAULT      10
#endif

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Messages. A dialog gets them through its dialog procedure; controls answer
// the ones they know (CB_ADDSTRING: the index, or CB_ERR when the window is no
// combo box). WM_SETICON/WM_GETICON keep a big and a small icon per dialog.
LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queued: delivered by the running event loop, after the caller has returned.
BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
// Gives nonzero when the window was disabled before.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL DestroyWindow(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
HWND GetParent(HWND hWnd);
HWND GetFocus();
HWND SetFocus(HWND hWnd);

// Copies at most nMaxCount - 1 characters and a terminator; gives the count copied.
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int GetWindowTextLengthW(HWND hWnd);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int nMaxCount);

// Ends a modal dialog with nResult. The dialog's loop notices it once control
// is back at the loop's own level, i.e. after nested loops have returned.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

// A box with no owner and an OK button, running its own event loop until it is
// dismissed. Other windows stay usable meanwhile, so handlers can nest.
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// Icons from the program's icon groups: every image of the group, shared for
// the life of the process. nullptr when the group is missing or unreadable.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);

// The application's own message loop, left by PostQuitMessage.
int RunMessageLoop();
void PostQuitMessage(int nExitCode);

namespace win {

// Creates the dialog and its controls from a classic DLGTEMPLATE, sends
// WM_INITDIALOG (lParam = initParam), shows it and runs its modal loop. Gives
// the code given to EndDialog, or -1 when the template cannot be used.
INT_PTR DialogBoxFromTemplate(Bytes dialogTemplate, HWND hWndOwner, DLGPROC dialogProc,
                              LPARAM initParam);

// The name under which the toolkit application is created on first need.
void SetApplicationName(std::u16string_view name);

// The program's orderly end: releases what the window system holds (every
// window is gone by then). Windows made afterwards start it afresh.
void ShutdownWindowing();

}  // namespace win
