// What tests see of the window platform beneath the Win32 form: the toolkit
// widgets behind handles, the dialogs and message boxes that are up, the
// pictures behind icon handles and the text layouts that controls draw.
// Only tests include this header.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "../windows.h"

class QApplication;
class QDialog;
class QIcon;
class QPushButton;
class QTextLayout;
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

// The layout of the text that a control draws: a static control's own lines
// (positions relative to its contents rectangle), a button's text on one line
// in the button's font. nullptr for other windows. Use it while the control
// exists: it was laid out for that control's screen.
std::shared_ptr<const QTextLayout> TextLayout(HWND hWnd);

}  // namespace win::testing
