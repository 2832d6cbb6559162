/*
 * Answers from the platform's own records: the window table for handles, the running modal loops
 * for dialogs, the open-box list for message boxes. Widgets come back as plain pointers that the
 * caller does not own, and an unknown handle gives an empty result.
 */
#include "win/testing.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <QTextLayout>

#include "Application.h"
#include "Controls.h"
#include "DialogWindow.h"
#include "Icons.h"
#include "MessageBox.h"
#include "WindowTable.h"

namespace win::testing {

QApplication& Application()
{
    return gui::EnsureApplication();
}

QWidget* WidgetOf(HWND hWnd)
{
    const gui::WindowRecord* r = gui::WindowTable::Instance().Find(hWnd);
    // Null both for an unknown handle and for a widget already destroyed, since the record's
    // QPointer clears itself.
    return r ? r->widget.data() : nullptr;
}

HWND HandleOf(const QWidget* widget)
{
    return gui::WindowTable::Instance().HandleOf(widget);
}

HWND ActiveDialog()
{
    const auto& dialogs = gui::DialogWindow::ModalDialogs();
    return dialogs.empty() ? nullptr : dialogs.back()->Handle();
}

std::vector<QDialog*> MessageBoxes()
{
    std::vector<QDialog*> result;
    for (const auto& box : gui::OpenMessageBoxes()) {
        // An entry stays listed until its box's loop returns, so a box destroyed before that
        // leaves a null pointer here.
        if (!box.isNull()) {
            result.push_back(box.data());
        }
    }
    return result;
}

QString MessageBoxText(const QDialog* box)
{
    const auto* b = dynamic_cast<const gui::MessageBoxWindow*>(box);
    return b ? b->Text() : QString();
}

QPushButton* MessageBoxOkButton(const QDialog* box)
{
    const auto* b = dynamic_cast<const gui::MessageBoxWindow*>(box);
    return b ? b->OkButton() : nullptr;
}

QIcon IconPicture(HICON icon)
{
    return gui::IconTable::Instance().ToQIcon(icon);
}

BaseUnits DialogBaseUnits(HWND hDlg)
{
    gui::DialogWindow* dialog = gui::WindowTable::Instance().DialogOf(hDlg);
    if (dialog == nullptr) {
        // Both units are 0 when the handle is no dialog.
        return {};
    }
    return {dialog->Units().BaseX(), dialog->Units().BaseY()};
}

std::shared_ptr<const QTextLayout> TextLayout(HWND hWnd)
{
    const gui::WindowRecord* r = gui::WindowTable::Instance().Find(hWnd);
    if (r == nullptr || r->widget.isNull()) {
        return nullptr;
    }
    // The recorded kind alone justifies the unchecked casts below, so it must match the registered
    // widget's class.
    switch (r->kind) {
    case gui::ControlKind::Static: return static_cast<const gui::StaticControl*>(r->widget.data())->Layout();
    case gui::ControlKind::Button: return gui::ButtonTextLayout(*static_cast<const QPushButton*>(r->widget.data()));
    default: return nullptr;
    }
}

}  // namespace win::testing
