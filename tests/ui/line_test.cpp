// The four commands end to end on the real I/O library, against a Modbus RTU
// module on a pseudo-terminal that the port name COM1 is pointed at.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "command_testing.h"
#include "rtu_peer.h"
#include "zelsdk.h"

namespace {

using cmdtest::ButtonState;
using cmdtest::SetText;

// Gives each case a fresh module holding unit 1 and points COM1 at its slave path before the
// dialog exists, so the dialog's own code opens a real terminal. The handle lives in the global
// g_hPort, which outlasts the dialog, so TearDown has to look there and not in the dialog.
class LineTest : public cmdtest::CommandTest {
protected:
    void SetUp() override
    {
        cmdtest::CommandTest::SetUp();
        RtuPeerOptions options;
        options.units = {1};
        options.coils = m_coils;
        m_peer = std::make_unique<RtuPeer>(options);
        ::setenv("ZELSDK_COM1", m_peer->slavePath().c_str(), 1);
    }
    void TearDown() override
    {
        // A port the dialog left open is released before the next case's module.
        if (g_hPort != 0 && g_hPort != INVALID_HANDLE_VALUE) {
            // gtest destroys the fixture's members after TearDown, so m_peer and its
            // pseudo-terminal still exist while the port is closed.
            uart_Close(g_hPort);
        }
        ::unsetenv("ZELSDK_COM1");
    }

    // Step 1 of the dialog: "COM1:" from the list, 9600 baud, then "Open COM".
    static void OpenCom1()
    {
        dlgtest::ControlAs<QComboBox>(IDC_COMBO_PORT)->setCurrentIndex(0);
        SetText(IDC_EDIT_ADDRESS, "1");
        SetText(IDC_EDIT_BAUD, "9600");
        dlgtest::Click(IDC_BUTTON_OPEN);
    }

    // Read once, in SetUp; a derived fixture must change it in its constructor, as SwitchCoil
    // does, for the module to be built with it.
    int m_coils = 64;
    std::unique_ptr<RtuPeer> m_peer;
};

struct SwitchCase {
    std::string name;
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
    QString total, channel;
    // The channel box is read as hexadecimal and the total as decimal: "10" with total "32" means
    // coil 16.
    int coil;
};

// A module holding every coil address, so that the address's high byte counts.
class SwitchCoil : public LineTest, public ::testing::WithParamInterface<SwitchCase> {
protected:
    SwitchCoil() { m_coils = 65536; }
};

TEST_P(SwitchCoil, OnAndOffSwitchTheCoilAndCloseReleasesTheDevice)
{
    const SwitchCase& c = GetParam();
    CDigitalOutputDlg dlg;
    std::optional<bool> afterOn, afterOff;
    cmdtest::Buttons afterOpen{}, afterClose{};
    // Starts at a count that cannot pass, so a script step that never ran fails the check for 0
    // boxes below.
    std::size_t boxes = 99;
    dlgtest::ModalScript()
        .Then([&] {
            OpenCom1();
            afterOpen = ButtonState();
            SetText(IDC_EDIT_TOTAL_DO, c.total);
            SetText(IDC_EDIT_WRITE_CHANNEL, c.channel);
            dlgtest::Click(IDC_BUTTON_ON);
            // Read straight after the click: this relies on the click returning only when the
            // module has answered the write.
            afterOn = m_peer->coil(1, c.coil);
            dlgtest::Click(IDC_BUTTON_OFF);
            afterOff = m_peer->coil(1, c.coil);
            dlgtest::Click(IDC_BUTTON_CLOSE);
            afterClose = ButtonState();
            boxes = dlgtest::MessageBoxes().size();
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_EQ(afterOpen, cmdtest::kOpenState);
    EXPECT_EQ(afterOn, std::optional<bool>(true));
    EXPECT_EQ(afterOff, std::optional<bool>(false));
    EXPECT_EQ(afterClose, cmdtest::kClosedState);
    EXPECT_EQ(boxes, 0u);
    // The result of the last write, not the value written: the last one switched the coil off and
    // this is still 1.
    EXPECT_EQ(g_bWriteResult, 1);
    // On the wire: unit 1, function 05, the address high byte first, then on and off.
    const auto high = static_cast<std::uint8_t>(c.coil >> 8);
    const auto low = static_cast<std::uint8_t>(c.coil & 0xFF);
    // The whole list is compared, so opening and closing the port must put nothing on the line
    // either.
    EXPECT_EQ(m_peer->requests(), (std::vector<std::vector<std::uint8_t>>{
                                      withCrc({1, 0x05, high, low, 0xFF, 0x00}),
                                      withCrc({1, 0x05, high, low, 0x00, 0x00})}));

    // Released: the device can be taken again.
    HANDLE again = uart_Open("COM1:,9600");
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(uart_Close(again), TRUE);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, SwitchCoil,
    ::testing::Values(SwitchCase{"Channel10", "32", "10", 16},
                      SwitchCase{"Channel100", "65536", "100", 0x100},
                      SwitchCase{"Channel1234", "65536", "1234", 0x1234},
                      SwitchCase{"ChannelFFFF", "65536", "FFFF", 0xFFFF}),
    dlgtest::CaseName());

struct FailureCase {
    std::string name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    QString address, total, channel;
};

class WriteFailure : public LineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailure, ShowsWriteDobitError)
{
    const FailureCase& c = GetParam();
    CDigitalOutputDlg dlg;
    cmdtest::Box box;
    dlgtest::ModalScript()
        .Then([&] {
            OpenCom1();
            // Replaces the "1" that OpenCom1 entered, after the port is open: the unit is taken
            // when the write is made.
            SetText(IDC_EDIT_ADDRESS, c.address);
            SetText(IDC_EDIT_TOTAL_DO, c.total);
            SetText(IDC_EDIT_WRITE_CHANNEL, c.channel);
            dlgtest::Click(IDC_BUTTON_ON);
        })
        .AnswerMessageBox([&] { box = cmdtest::InnermostBox(); })
        .Then([] {
            EXPECT_EQ(ButtonState(), cmdtest::kOpenState);
            dlgtest::Key(Qt::Key_Escape);
        })
        .Run(dlg);
    EXPECT_EQ(box.caption, "Ondrel");
    EXPECT_EQ(box.text, "Write dobit error");
    EXPECT_EQ(g_bWriteResult, 0);
}

// Unit 2 is not served, so the write runs into its time limit. Channel "40" is coil 64, below the
// total of 256 but one past the module's last coil, 63, so the module itself refuses it. Channel
// "10" is 16, which is not below a total of 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    ::testing::Values(FailureCase{"UnitThatDoesNotAnswer", "2", "32", "10"},
                      FailureCase{"IllegalCoil", "1", "256", "40"},  // coil 64 of 64
                      FailureCase{"ChannelNotBelowTotal", "1", "16", "10"},
                      FailureCase{"BroadcastAddress", "0", "32", "1"}),
    dlgtest::CaseName());

TEST_F(LineTest, MissingDeviceShowsOpenPortError)
{
    ::setenv("ZELSDK_COM1", "/nonexistent/arvolt-serial", 1);
    CDigitalOutputDlg dlg;
    cmdtest::Box box;
    dlgtest::ModalScript()
        .Then([] { OpenCom1(); })
        .AnswerMessageBox([&] { box = cmdtest::InnermostBox(); })
        .Then([] {
            EXPECT_EQ(ButtonState(), cmdtest::kStartState);
            dlgtest::Key(Qt::Key_Escape);
        })
        .Run(dlg);
    EXPECT_EQ(box.text, "Open Port Error");
    // TearDown tests for this value too, so it does not try to close a port that never opened.
    EXPECT_EQ(g_hPort, INVALID_HANDLE_VALUE);
}

}  // namespace
