// What the command tests share: the state of the four buttons, entering text
// as the operator would leave it in a box, and the message boxes that are up.
#pragma once

#include <afxwin.h>

#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "DigitalOutputDlg.h"
#include "dialog_testing.h"

namespace cmdtest {

// Enabled state of "Open COM", "Close COM", "On", "Off".
struct Buttons {
    bool open, close, on, off;
    bool operator==(const Buttons&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Buttons& b)
    {
        return os << "{open " << b.open << ", close " << b.close << ", on " << b.on << ", off "
                  << b.off << "}";
    }
};
inline constexpr Buttons kStartState{true, true, true, true};
inline constexpr Buttons kOpenState{false, true, true, true};
inline constexpr Buttons kClosedState{true, false, false, false};

inline Buttons ButtonState()
{
    auto enabled = [](int id) { return dlgtest::Control(id)->isEnabled(); };
    return {enabled(IDC_BUTTON_OPEN), enabled(IDC_BUTTON_CLOSE), enabled(IDC_BUTTON_ON),
            enabled(IDC_BUTTON_OFF)};
}

// Puts the text into a box (for the port box, its edit field).
inline void SetText(int id, const QString& text)
{
    if (auto* combo = dlgtest::ControlAs<QComboBox>(id)) {
        combo->setEditText(text);
    } else {
        dlgtest::ControlAs<QLineEdit>(id)->setText(text);
    }
}

inline HANDLE Handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// The innermost box's caption and text, "" when none is up.
struct Box {
    std::string caption, text;
};
inline Box InnermostBox()
{
    const auto boxes = dlgtest::MessageBoxes();
    if (boxes.empty()) {
        return {};
    }
    return {boxes.back()->windowTitle().toStdString(), dlgtest::MessageBoxText(boxes.back()).toStdString()};
}

// Every message box has been dismissed and has returned.
inline bool NoBoxUp() { return dlgtest::MessageBoxes().empty(); }

// Fixture: the process-wide values as at the start of the process.
class CommandTest : public dlgtest::DialogTest {
protected:
    void SetUp() override
    {
        dlgtest::DialogTest::SetUp();
        g_hPort = 0;
        g_bWriteResult = 0;
        g_nDoValue = 0;
    }
};

}  // namespace cmdtest
