// The stand-in library records each call and answers what was scripted.
#include <gtest/gtest.h>

#include <cstdint>

#include "fakezel.h"
#include "zelsdk.h"

namespace {

HANDLE handleOf(std::uintptr_t v) { return reinterpret_cast<HANDLE>(v); }

// Each function draws on its own script. Once that is used up, the call falls back to the default:
// handle 1 for the third open, 1 for the second close and the third write.
TEST(FakeZel, AnswersScriptedWordsThenDefaults)
{
    fakezel::reset();
    fakezel::pushOpen(nullptr);
    fakezel::pushOpen(INVALID_HANDLE_VALUE);
    fakezel::pushClose(0x100);
    // 0x1FF here and 0x100 above must come back whole. Cut to a byte, 0x100 would read as 0.
    fakezel::pushWrite(0x1FF);
    fakezel::pushWrite(0);

    EXPECT_EQ(uart_Open("COM1:,9600"), nullptr);
    EXPECT_EQ(uart_Open("COM5,115200"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(uart_Open(nullptr), handleOf(1));
    EXPECT_EQ(uart_Close(handleOf(7)), 0x100);
    EXPECT_EQ(uart_Close(handleOf(7)), 1);
    EXPECT_EQ(zel_WriteDOBit(handleOf(7), 0x1001, 16, 16, 1), 0x1FF);
    // This 0 is the second scripted word, not a refusal. The odd arguments are passed on and
    // recorded as given.
    EXPECT_EQ(zel_WriteDOBit(INVALID_HANDLE_VALUE, -1, 0, -5, 0), 0);
    EXPECT_EQ(zel_WriteDOBit(nullptr, 0x1000, 8, 2, 1), 1);

    const auto calls = fakezel::calls();
    // Records follow call order: opens at 0 to 2, closes at 3 and 4, writes at 5 to 7.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].kind, fakezel::Kind::Open);
    EXPECT_EQ(calls[0].config, "COM1:,9600");
    EXPECT_EQ(calls[1].config, "COM5,115200");
    EXPECT_TRUE(calls[2].configNull);
    EXPECT_FALSE(calls[1].configNull);
    EXPECT_EQ(calls[3].kind, fakezel::Kind::Close);
    EXPECT_EQ(calls[3].handle, handleOf(7));
    EXPECT_EQ(calls[6].kind, fakezel::Kind::Write);
    EXPECT_EQ(calls[6].handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(calls[6].slot, -1);
    EXPECT_EQ(calls[6].total, 0);
    EXPECT_EQ(calls[6].channel, -5);
    EXPECT_EQ(calls[6].value, 0);
    EXPECT_EQ(calls[5].slot, 0x1001);
    EXPECT_EQ(calls[5].total, 16);
    EXPECT_EQ(calls[5].channel, 16);
    EXPECT_EQ(calls[5].value, 1);
}

TEST(FakeZel, CallbackRunsDuringTheCallAndMayCallAgain)
{
    fakezel::reset();
    fakezel::pushWrite(0);
    fakezel::pushWrite(0x101);
    int depth = 0;
    // -1 is neither scripted word, so a nested call that never ran would show.
    BOOL nested = -1;
    fakezel::onCall([&](const fakezel::Call& call) {
        ++depth;
        // The nested write passes 0, which fails this condition and ends the recursion at depth 2.
        if (call.kind == fakezel::Kind::Write && call.value == 1)
            nested = zel_WriteDOBit(call.handle, call.slot, call.total, call.channel, 0);
    });
    // The outer call took its answer before the nested one.
    EXPECT_EQ(zel_WriteDOBit(handleOf(3), 0x1001, 16, 4, 1), 0);
    EXPECT_EQ(nested, 0x101);
    EXPECT_EQ(depth, 2);
    const auto calls = fakezel::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(calls[1].value, 0);

    // The callback refers to depth and nested, so it has to be dropped before the test returns.
    fakezel::reset();
    EXPECT_TRUE(fakezel::calls().empty());
    EXPECT_EQ(zel_WriteDOBit(handleOf(3), 0x1001, 16, 4, 1), 1);  // no callback, default answer
    EXPECT_EQ(depth, 2);
}

}  // namespace
