// What tests see of the window platform beneath the Win32 form: the toolkit
// widgets behind handles, the dialogs and message boxes that are up, and the
// pictures behind icon handles. Only tests include this header.
#pragma once

#include <QString>

#include <vector>

#include "../windows.h"

class QApplication;
class QDialog;
class QIcon;
class QPushButton;
class QWidget;

namespace win::testing {

// The toolkit application, created if it does not exist yet.
QApplication& Application();

QWidget* WidgetOf(HWND hWnd);
HWND HandleOf(const QWidget* widget);

// The dialog whose modal loop runs innermost, or nullptr.
HWND ActiveDialog();

// Message boxes that are up, innermost (last shown) last; a box's text and
// its OK button (nullptr for a window that is no message box).
std::vector<QDialog*> MessageBoxes();
QString MessageBoxText(const QDialog* box);
QPushButton* MessageBoxOkButton(const QDialog* box);

// The picture of an icon handle (all its sizes); empty for an unknown handle.
QIcon IconPicture(HICON icon);

// The dialog's base units in pixels: template x * baseX / 4, y * baseY / 8.
struct BaseUnits {
    int x = 0;
    int y = 0;
};
BaseUnits DialogBaseUnits(HWND hDlg);

}  // namespace win::testing
