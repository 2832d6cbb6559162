// "On" and "Off": what the DO write reads from the boxes and hands to the
// library, what each answer leaves behind, and writes nested in error boxes.
#include "command_testing.h"
#include "fakezel.h"

namespace {

using cmdtest::Handle;
using cmdtest::SetText;

// Fixture for the write tests, with helpers that make one press and fetch the one call it should
// have caused. The fake library is reset last, so that call is the only one on record.
class WriteTest : public cmdtest::CommandTest {
protected:
    void SetUp() override
    {
        cmdtest::CommandTest::SetUp();
        fakezel::reset();
    }

    // Fills the three boxes the write reads, presses the button, ends the dialog.
    static void PressWith(const QString& address, const QString& total, const QString& channel,
                          int button)
    {
        // The dialog exists only inside this function. Run returns after Esc has ended it, so the
        // parameters captured by reference stay valid and the caller can look at the recorded
        // calls afterwards.
        CDigitalOutputDlg dlg;
        dlgtest::ModalScript()
            .Then([&] {
                SetText(IDC_EDIT_ADDRESS, address);
                SetText(IDC_EDIT_TOTAL_DO, total);
                SetText(IDC_EDIT_WRITE_CHANNEL, channel);
                dlgtest::Click(button);
            })
            .Then([] { dlgtest::Key(Qt::Key_Escape); })
            .Run(dlg);
    }

    // Returns the single recorded call. It uses the EXPECT checks because the fatal ASSERT ones
    // cannot be used in a function that returns a value.
    static fakezel::Call OnlyWrite()
    {
        const auto calls = fakezel::calls();
        EXPECT_EQ(calls.size(), 1u);
        // The failure is already noted above; returning an empty call keeps the index below from
        // reading past the end.
        if (calls.size() != 1u) {
            return {};
        }
        EXPECT_EQ(calls[0].kind, fakezel::Kind::Write);
        return calls[0];
    }
};

// One row: the text of the channel box and the channel number the library must receive.
struct ChannelCase {
    std::string name;
    friend void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }
    QString text;
    int channel;
};

class ChannelText : public WriteTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelText, IsReadAsHexadecimal)
{
    PressWith("1", "16", GetParam().text, IDC_BUTTON_ON);
    EXPECT_EQ(OnlyWrite().channel, GetParam().channel);
}

// The text is narrowed to low bytes, cut to 19 characters and scanned as hexadecimal. With 19
// zeros before it, the "1" is the 20th character and is lost; with 18 it is still read. U+0131 has
// the low byte 0x31, the digit '1'. 0x123456789 needs 33 bits and keeps 0x23456789. "20" is 32,
// above the total of 16, and is still handed on.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelText,
    ::testing::Values(
        ChannelCase{"Ten", "10", 16}, ChannelCase{"LowerFF", "ff", 255},
        ChannelCase{"UpperFF", "FF", 255}, ChannelCase{"Prefixed", "0x1f", 31},
        ChannelCase{"LeadingBlank", " 7", 7}, ChannelCase{"Empty", "", 0},
        ChannelCase{"NotHex", "g", 0}, ChannelCase{"HexThenJunk", "1g", 1},
        ChannelCase{"OnlyNineteenCharactersScanned", QString(19, '0') + "1", 0},
        ChannelCase{"NineteenCharactersAllScanned", QString(18, '0') + "1", 1},
        // The low byte of U+0131 is '1'.
        ChannelCase{"LowByteOfWideCharacter", QString(QChar(0x131)), 1},
        // The low byte of U+0100 is zero and ends the scanned text.
        ChannelCase{"ZeroLowByteEndsTheText", QString("1") + QChar(0x100) + "2", 1},
        ChannelCase{"Negative", "-1", -1},
        // Wider than 32 bits: the low 32 bits of the scanned value.
        ChannelCase{"LowThirtyTwoBitsKept", "123456789", 0x23456789},
        // Beyond the scan's range: glibc gives the largest value, all bits set.
        ChannelCase{"BeyondTheScansRange", QString(19, 'f'), -1},
        ChannelCase{"BeyondTheTotal", "20", 32}),
    dlgtest::CaseName());

// Shared by the address and total tests, which both read their box as a decimal number.
struct NumberCase {
    std::string name;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
    QString text;
    int value;
};

class AddressText : public WriteTest, public ::testing::WithParamInterface<NumberCase> {};

// The bit is set with OR and not added: 1 becomes 4097, while 4096 already has the bit and stays
// 4096, where an addition would give 8192. For -1 all bits are set already, so nothing changes.
TEST_P(AddressText, IsDecimalWithBit0x1000Set)
{
    PressWith(GetParam().text, "16", "0", IDC_BUTTON_ON);
    EXPECT_EQ(OnlyWrite().slot, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressText,
    ::testing::Values(NumberCase{"One", "1", 4097}, NumberCase{"AlreadySet", "4096", 4096},
                      NumberCase{"AlreadySetPlusOne", "4097", 4097}, NumberCase{"Empty", "", 4096},
                      NumberCase{"NotANumber", "x", 4096},
                      NumberCase{"NegativeKeepsItsBits", "-1", -1},
                      // Converted from its first 19 characters: 12, not 123.
                      NumberCase{"TwentyCharacters", QString(17, '0') + "123", 4096 | 12}),
    dlgtest::CaseName());

class TotalText : public WriteTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(TotalText, IsPassedUnchecked)
{
    // Channel 5 is kept for all rows, so totals such as 3, 0 and -8 lie below it and must still
    // reach the library as they are.
    PressWith("1", GetParam().text, "5", IDC_BUTTON_OFF);
    const fakezel::Call call = OnlyWrite();
    EXPECT_EQ(call.total, GetParam().value);
    EXPECT_EQ(call.channel, 5);
}

// In the last row 17 zeros and "12" fill the 19 characters that are converted, so the final 3 is
// lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, TotalText,
    ::testing::Values(NumberCase{"Sixteen", "16", 16}, NumberCase{"Zero", "0", 0},
                      NumberCase{"BelowTheChannel", "3", 3}, NumberCase{"Negative", "-8", -8},
                      NumberCase{"Empty", "", 0},
                      NumberCase{"TwentyCharacters", QString(17, '0') + "123", 12}),
    dlgtest::CaseName());

TEST_F(WriteTest, OnWritesOneOffWritesZeroAsWholeWords)
{
    CDigitalOutputDlg dlg;
    // Neither 0 nor 1, so a step that never ran is noticed.
    int valueAfterOn = -1;
    dlgtest::ModalScript()
        .Then([&] {
            dlgtest::Click(IDC_BUTTON_ON);
            // Read between the presses, because the last one sets the global back to 0.
            valueAfterOn = g_nDoValue;
            dlgtest::Click(IDC_BUTTON_ON);
            dlgtest::Click(IDC_BUTTON_OFF);
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    const auto calls = fakezel::calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(calls[1].value, 1);  // an unchanged value is written again
    EXPECT_EQ(calls[2].value, 0);
    EXPECT_EQ(valueAfterOn, 1);
    EXPECT_EQ(g_nDoValue, 0);
}

// One row: the library's answer and the part of it that must be kept.
struct ResultCase {
    std::string name;
    friend void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }
    BOOL answer;
    BOOL stored;
};

class WriteAnswer : public WriteTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(WriteAnswer, KeepsItsLowByteAndShowsTheBoxOnZero)
{
    const ResultCase& c = GetParam();
    fakezel::pushWrite(c.answer);
    CDigitalOutputDlg dlg;
    cmdtest::Box box;
    cmdtest::Buttons buttons{};
    auto script = dlgtest::ModalScript().Then([] { dlgtest::Click(IDC_BUTTON_ON); });
    // The stored low byte decides whether there is a box, not the full answer: 0x100 is non-zero
    // but stores 0 and must show one.
    if (c.stored == 0) {
        script.AnswerMessageBox([&] { box = cmdtest::InnermostBox(); });
    } else {
        script.Then([&] { box = cmdtest::InnermostBox(); });
    }
    script.Then([&] { buttons = cmdtest::ButtonState(); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    // The byte is kept as a number and not reduced to 0 or 1: 0x1FF leaves 255 and 0x101 leaves 1.
    EXPECT_EQ(g_bWriteResult, c.stored);
    // Holds for the failing rows too: the requested value stays in the global even if the library
    // refused the write.
    EXPECT_EQ(g_nDoValue, 1);
    EXPECT_EQ(buttons, cmdtest::kStartState);  // a write never changes the buttons
    if (c.stored == 0) {
        EXPECT_EQ(box.caption, "Ondrel");
        EXPECT_EQ(box.text, "Write dobit error");
    } else {
        EXPECT_EQ(box.text, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteAnswer,
                         ::testing::Values(ResultCase{"Zero", 0, 0}, ResultCase{"HighBitsOnly", 0x100, 0},
                                           ResultCase{"One", 1, 1}, ResultCase{"LowByteOne", 0x101, 1},
                                           ResultCase{"LowByteAllSet", 0x1FF, 255}),
                         dlgtest::CaseName());

// The handle a write passes: 0 before any open, -1 after failed opens, and
// the open port's handle after a failed close.
TEST_F(WriteTest, PassesTheHandleHeldNow)
{
    // The presses run as follows: "On" with the initial 0, two failed opens, "Off" with -1, an
    // open that gives 9, a failed close, then "On" with 9.
    fakezel::pushOpen(INVALID_HANDLE_VALUE);
    fakezel::pushOpen(INVALID_HANDLE_VALUE);
    fakezel::pushOpen(Handle(9));
    // The low byte is 0, so this close counts as failed and the port stays in use.
    fakezel::pushClose(0x100);
    CDigitalOutputDlg dlg;
    dlgtest::ModalScript()
        .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
        .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
        .AnswerMessageBox()
        .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
        .AnswerMessageBox()
        .Then([] { dlgtest::Click(IDC_BUTTON_OFF); })
        .Then([] { dlgtest::Click(IDC_BUTTON_OPEN); })
        .Then([] { dlgtest::Click(IDC_BUTTON_CLOSE); })
        .AnswerMessageBox()
        .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    std::vector<HANDLE> written;
    // Opens and the close are on record as well, so only the writes are picked out, in the order
    // they were made.
    for (const auto& call : fakezel::calls()) {
        if (call.kind == fakezel::Kind::Write) {
            written.push_back(call.handle);
        }
    }
    EXPECT_EQ(written, (std::vector<HANDLE>{Handle(0), INVALID_HANDLE_VALUE, Handle(9)}));
}

// "Off" pressed while the box of a failed "On" is up writes at once; the
// later answer is the one kept.
TEST_F(WriteTest, OffWhileTheBoxOfAFailedOnIsUpWritesAtOnce)
{
    // The answers are used in press order: the failure goes to "On", the success to "Off".
    fakezel::pushWrite(0);
    fakezel::pushWrite(1);
    CDigitalOutputDlg dlg;
    std::size_t callsWhileBoxUp = 0;
    int valueWhileBoxUp = -1;
    dlgtest::ModalScript()
        .Then([] { dlgtest::Click(IDC_BUTTON_ON); })
        .AnswerMessageBox([&] {
            dlgtest::Click(IDC_BUTTON_OFF);
            // Taken before the box is answered. Two calls at this point show that "Off" was not
            // held back until the box closed.
            callsWhileBoxUp = fakezel::calls().size();
            valueWhileBoxUp = g_nDoValue;
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    EXPECT_EQ(callsWhileBoxUp, 2u);
    EXPECT_EQ(valueWhileBoxUp, 0);
    // Checked again after "On" has returned from its box, so that its end cannot bring back the
    // value 1.
    EXPECT_EQ(g_nDoValue, 0);
    // The failed "On" left 0 here; the 1 comes from the nested "Off" and must survive the return
    // of the outer press.
    EXPECT_EQ(g_bWriteResult, 1);
    const auto calls = fakezel::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(calls[1].value, 0);
}

// The boxes are read afresh at every press.
TEST_F(WriteTest, ChangedEntriesTakeEffectAtTheNextPress)
{
    CDigitalOutputDlg dlg;
    dlgtest::ModalScript()
        .Then([] {
            SetText(IDC_EDIT_ADDRESS, "1");
            SetText(IDC_EDIT_TOTAL_DO, "16");
            SetText(IDC_EDIT_WRITE_CHANNEL, "a");
            dlgtest::Click(IDC_BUTTON_ON);
            // Every box the write uses is changed between the two presses, so a value kept from
            // the first press would show in the second call.
            SetText(IDC_EDIT_ADDRESS, "2");
            SetText(IDC_EDIT_TOTAL_DO, "32");
            SetText(IDC_EDIT_WRITE_CHANNEL, "1b");
            SetText(IDC_EDIT_BAUD, "19200");  // plays no part in a write
            dlgtest::Click(IDC_BUTTON_ON);
        })
        .Then([] { dlgtest::Key(Qt::Key_Escape); })
        .Run(dlg);
    const auto calls = fakezel::calls();
    ASSERT_EQ(calls.size(), 2u);
    // Address 1 with bit 0x1000 is 4097, and channel "a" is 10 in hexadecimal.
    EXPECT_EQ(std::tie(calls[0].slot, calls[0].total, calls[0].channel), std::make_tuple(4097, 16, 10));
    // Address 2 gives 4098, and "1b" is 16 + 11 = 27, below the new total of 32.
    EXPECT_EQ(std::tie(calls[1].slot, calls[1].total, calls[1].channel), std::make_tuple(4098, 32, 27));
}

}  // namespace
