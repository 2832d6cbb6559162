/*
 * Drives a modal dialog from a list of steps and gives tests the means to find its controls, send
 * input and handle message boxes. DoModal does not return until the dialog ends, so
 * ModalScript::Run first sets up a ScriptRun, whose timers then carry out the steps from whichever
 * event loop is running, the dialog's or a box's. A watchdog timer ends a script that takes too
 * long. The control and input helpers look up the active dialog anew on each call, so they belong
 * inside steps, and TestApplication has to come before the first dialog is constructed.
 */
#include "dialog_testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <win/testing.h>
#include <win/window.h>

namespace dlgtest {
namespace {

// One run of a script: owns its timers (through the context object), so
// nothing of it fires after Run has returned.
class ScriptRun {
public:
    // Keeps references to the three vectors, which must outlive it and have equal lengths, as one
    // index serves them all. The clock starts here, so the limit also covers the time the dialog
    // needs to appear.
    ScriptRun(const std::vector<std::function<void()>>& actions,
              const std::vector<std::function<bool()>>& conditions, const std::vector<std::string>& whats,
              std::chrono::milliseconds limit)
        : m_actions(actions), m_conditions(conditions), m_whats(whats), m_limit(limit)
    {
        m_clock.start();
        m_watchdog.setInterval(50);
        QObject::connect(&m_watchdog, &QTimer::timeout, &m_context, [this] { Watch(); });
        m_watchdog.start();
        Schedule(0, 0);
    }

    // Index of the next step, which equals the number of steps started or, for waits, fulfilled.
    std::size_t Reached() const { return m_next; }
    bool Aborted() const { return m_aborted; }

private:
    void Schedule(std::size_t index, int delayMs)
    {
        QTimer::singleShot(delayMs, &m_context, [this, index] { RunStep(index); });
    }

    void RunStep(std::size_t index)
    {
        // Also the normal end of the chain: the last action queues one index past the end, and
        // that call stops here.
        if (m_aborted || index >= m_actions.size()) {
            return;
        }
        if (m_conditions[index]) {
            // While the condition fails, m_next stays at this index, so a timeout names the wait
            // that is stuck; the check is repeated every 5 ms.
            if (m_conditions[index]()) {
                m_next = index + 1;
                Schedule(index + 1, 0);
            } else {
                Schedule(index, 5);
            }
            return;
        }
        // Set before the action runs, because an action that opens a box returns only after later
        // steps have run inside it. If step 1 opened a box and steps up to 4 ran meanwhile,
        // setting it afterwards would turn 5 back into 2.
        m_next = index + 1;
        // The next step is queued first: should this action open a box, it
        // runs inside the box's loop.
        Schedule(index + 1, 0);
        m_actions[index]();
    }

    void Watch()
    {
        // Once aborted, each 50 ms tick goes past this check and closes things again, since a
        // handler that resumes after its box may open another.
        if (!m_aborted && m_clock.elapsed() < m_limit.count()) {
            return;
        }
        if (!m_aborted) {
            m_aborted = true;
            // Reported on the first such tick only. m_next equals the number of steps when all
            // have run and the dialog is still open; there is no name to print then.
            ADD_FAILURE() << "script did not finish within " << m_limit.count() << " ms; waiting at step "
                          << m_next << (m_next < m_whats.size() ? " (" + m_whats[m_next] + ")" : std::string());
        }
        // Boxes go before the dialog, whose loop cannot return while a handler is still waiting in
        // a box.
        for (QDialog* box : win::testing::MessageBoxes()) {
            box->done(0);
        }
        if (HWND h = win::testing::ActiveDialog()) {
            ::EndDialog(h, kAborted);
        }
    }

    const std::vector<std::function<void()>>& m_actions;
    const std::vector<std::function<bool()>>& m_conditions;
    const std::vector<std::string>& m_whats;
    std::chrono::milliseconds m_limit;
    QElapsedTimer m_clock;
    QObject m_context;
    QTimer m_watchdog;
    std::size_t m_next = 0;
    bool m_aborted = false;
};

}  // namespace

ModalScript& ModalScript::Then(Action action)
{
    // A step holds either an action or a condition; the null condition is what makes RunStep treat
    // it as an action.
    m_steps.push_back(Step{std::move(action), nullptr, "action"});
    return *this;
}

ModalScript& ModalScript::WaitUntil(Condition condition, std::string what)
{
    m_steps.push_back(Step{nullptr, std::move(condition), std::move(what)});
    return *this;
}

ModalScript& ModalScript::WaitForMessageBoxes(std::size_t count)
{
    // More boxes than asked for also satisfy the wait. The innermost must be visible too, so that
    // the next step does not act on a box that is still being set up.
    return WaitUntil(
        [count] {
            const auto boxes = MessageBoxes();
            return boxes.size() >= count && (boxes.empty() || boxes.back()->isVisible());
        },
        "message box " + std::to_string(count));
}

ModalScript& ModalScript::AnswerMessageBox(Action whileUp)
{
    WaitForMessageBoxes(1);
    if (whileUp) {
        Then(std::move(whileUp));
    }
    Then([] { DismissMessageBox(); });
    // Waits for no box at all, not for one fewer: with two boxes up, the single dismissal leaves
    // one and the script stays here until something else closes it or the limit passes.
    return WaitUntil([] { return MessageBoxes().empty(); }, "every message box to return");
}

INT_PTR ModalScript::Run(CDialog& dlg, std::chrono::milliseconds limit)
{
    win::testing::Application();
    std::vector<std::function<void()>> actions;
    std::vector<std::function<bool()>> conditions;
    std::vector<std::string> whats;
    // The first step waits for the dialog to be up.
    if (!m_steps.empty()) {
        // Takes index 0, so the step numbers in failure messages count the caller's own steps from
        // 1.
        actions.push_back(nullptr);
        conditions.push_back([] { return DialogWidget() != nullptr && DialogWidget()->isVisible(); });
        whats.push_back("dialog shown");
    }
    for (const Step& step : m_steps) {
        actions.push_back(step.action);
        conditions.push_back(step.condition);
        whats.push_back(step.what);
    }
    INT_PTR result = 0;
    std::size_t reached = 0;
    {
        ScriptRun run(actions, conditions, whats, limit);
        result = dlg.DoModal();
        reached = run.Reached();
        // An aborted run has already reported its failure. With two caller steps there are three
        // entries, and a closing Escape at index 2 sets Reached to 3 before it acts, so 3 < 3
        // reports nothing; an empty script gives 0 < 0.
        if (!run.Aborted() && reached < actions.size()) {
            ADD_FAILURE() << "dialog ended before step " << reached << " (" << whats[reached] << ") ran";
        }
    }
    return result;
}

namespace {
// The window system ends with the tests, before static objects are destroyed.
class WindowingEnvironment : public ::testing::Environment {
public:
    void TearDown() override { win::ShutdownWindowing(); }
};
}  // namespace

CWinApp& TestApplication()
{
    // The application object is constructed before AfxWinInit runs, and both happen once, on the
    // first call; later calls just return the object.
    static CWinApp app(u"ArvoltTests");
    static const bool initialised = [] {
        AfxWinInit(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
        ::testing::AddGlobalTestEnvironment(new WindowingEnvironment);
        return true;
    }();
    (void)initialised;
    return app;
}

HWND Dialog()
{
    return win::testing::ActiveDialog();
}

QWidget* DialogWidget()
{
    return win::testing::WidgetOf(Dialog());
}

QWidget* Control(int id)
{
    return win::testing::WidgetOf(::GetDlgItem(Dialog(), id));
}

QWidget* FocusedControl()
{
    QWidget* dialog = DialogWidget();
    if (dialog == nullptr) {
        return nullptr;
    }
    QWidget* focus = QApplication::focusWidget();
    // While a message box has the focus, the application's focus widget lies in another window,
    // and the dialog's own remembered focus widget is used.
    if (focus == nullptr || focus->window() != dialog) {
        focus = dialog->focusWidget();
    }
    // Climbs from an inner widget to the nearest one with a window handle, so the edit field
    // inside a combo box gives the combo box. The dialog itself is not an answer.
    for (QWidget* w = focus; w != nullptr && w != dialog; w = w->parentWidget()) {
        if (win::testing::HandleOf(w) != nullptr) {
            return w;
        }
    }
    return nullptr;
}

int FocusedId()
{
    QWidget* w = FocusedControl();
    return w ? ::GetDlgCtrlID(win::testing::HandleOf(w)) : 0;
}

void Click(int id)
{
    QWidget* w = Control(id);
    // ASSERT_NE leaves only this function: the failure is recorded and the script goes on with its
    // next step.
    ASSERT_NE(w, nullptr) << "no control " << id;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

namespace {
QWidget* KeyTarget()
{
    QWidget* focus = FocusedControl();
    // An editable combo box takes text through its inner line edit, so keys are sent there. With
    // no focused control they go to the dialog, which lets Escape work all the same.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) {
        return combo->lineEdit();
    }
    return focus ? focus : DialogWidget();
}
}  // namespace

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = KeyTarget();
    ASSERT_NE(target, nullptr) << "no dialog to take the key";
    QTest::keyClick(target, key, modifiers);
}

void Type(int id, const QString& text)
{
    QWidget* w = Control(id);
    ASSERT_NE(w, nullptr) << "no control " << id;
    w->setFocus(Qt::OtherFocusReason);
    QWidget* target = w;
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) {
        target = combo->lineEdit();
    }
    QTest::keyClicks(target, text);
}

void RequestClose()
{
    QWidget* dialog = DialogWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->close();
}

std::vector<QDialog*> MessageBoxes()
{
    return win::testing::MessageBoxes();
}

QString MessageBoxText(const QDialog* box)
{
    return win::testing::MessageBoxText(box);
}

bool DismissMessageBox()
{
    // False means that no box was up or that the innermost has no OK button; neither fails the
    // test by itself.
    const auto boxes = MessageBoxes();
    if (boxes.empty()) {
        return false;
    }
    QAbstractButton* ok = win::testing::MessageBoxOkButton(boxes.back());
    if (ok == nullptr) {
        return false;
    }
    ok->click();
    return true;
}

QImage Picture(QWidget* widget)
{
    // RGB32 pixels read back as opaque, as the value from Background does, so InkBounds can
    // compare the two for equality.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb Background(const QWidget* widget)
{
    return widget->palette().color(widget->backgroundRole()).rgb();
}

QRect InkBounds(const QImage& picture, QRgb background, const QRect& area)
{
    QRect bounds;
    // Clipped to the picture so that pixel() is not asked for points outside it; an empty overlap
    // skips the loops and leaves a null rectangle.
    const QRect within = area & picture.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (picture.pixel(x, y) != background) {
                // Uniting with a null rectangle gives the other one, so the first hit needs no
                // special case: ink at (3,2) and (5,4) gives x 3, y 2, width 3, height 3.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero limit. Processing events also fires timers: called from a script's action, this can run
    // the next step inside itself.
    while (!condition()) {
        if (clock.elapsed() >= limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace dlgtest
