// Driving dialogs in tests: the open dialog's controls as Qt widgets by id,
// DoModal with a script of steps that run inside the dialog's modal loop (and
// inside the loops of message boxes that a step opens), and the message boxes.
//
//   INT_PTR r = dlgtest::ModalScript()
//       .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })   // may open a box: later steps run inside it
//       .WaitForMessageBoxes(1)
//       .Then([] { dlgtest::DismissMessageBox(); })
//       .Then([] { dlgtest::Key(Qt::Key_Escape); })
//       .Run(dlg);
//
// Every wait is bounded: a script that does not finish within its limit fails
// the test, dismisses every box and ends the dialog with kAborted.
#pragma once

#include <afxwin.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <Qt>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace dlgtest {

inline constexpr INT_PTR kAborted = -1000;

class ModalScript {
public:
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;

    // Runs once when reached. An action that opens a message box returns only
    // when the box is gone; the steps after it run meanwhile.
    ModalScript& Then(Action action);
    // Waits (polling) until the condition holds.
    ModalScript& WaitUntil(Condition condition, std::string what);
    ModalScript& WaitForMessageBoxes(std::size_t count);
    // Waits for a message box, runs whileUp (if any) while it is up, dismisses
    // it with OK and waits until every box has returned.
    ModalScript& AnswerMessageBox(Action whileUp = {});

    // DoModal on dlg with the steps; the first runs once the dialog is shown.
    // Fails the test when a step is not reached or the limit passes. With no
    // steps, a dialog that is shown runs until the limit (for dialogs that
    // must end during their initialisation).
    INT_PTR Run(CDialog& dlg, std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    struct Step {
        Action action;
        Condition condition;
        std::string what;
    };
    std::vector<Step> m_steps;
};

// The application object of the test program, started as the program's
// start-up would (dialog constructors find it through AfxGetApp).
CWinApp& TestApplication();

// Fixture: the test application is up before each test.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
};

// Names the cases of a parameterised test by their `name` field.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

// The innermost dialog in a modal loop, as handle and as widget.
HWND Dialog();
QWidget* DialogWidget();

// A control of the open dialog by id (nullptr when none); As<T> casts it.
QWidget* Control(int id);
template <typename T>
T* ControlAs(int id)
{
    return qobject_cast<T*>(Control(id));
}

// The control that has the keyboard focus in the open dialog (the combo box
// for its edit field); its id, or 0 for none.
QWidget* FocusedControl();
int FocusedId();

// Input as the operator gives it.
void Click(int id);                          // a left click in the control's middle
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);  // to the focused widget
void Type(int id, const QString& text);      // focus the control, then type each character
void RequestClose();                         // the title bar's close button

// Message boxes that are up, innermost last, a box's text, and dismissing the
// innermost with OK.
std::vector<QDialog*> MessageBoxes();
QString MessageBoxText(const QDialog* box);
bool DismissMessageBox();

// A widget's picture as it paints itself, its background included, and that
// background's colour.
QImage Picture(QWidget* widget);
QRgb Background(const QWidget* widget);
// The smallest rectangle within area that holds every pixel of the picture
// other than the background; a null rectangle when there is none.
QRect InkBounds(const QImage& picture, QRgb background, const QRect& area);

// Processes events until the condition holds or the limit passes.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace dlgtest
