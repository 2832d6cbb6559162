// The class library's string: its length and room as the handlers rely on
// them, and running out of memory, which throws the library's exception and
// leaves the string as it was.
#include <afx.h>
#include <afx_testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the length from GetLength instead of stopping at a terminator, so a wrong length shows up
// as a wrong text.
std::u16string Text(const CString& s)
{
    return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

class StringTest : public ::testing::Test {
protected:
    // Clears failures still pending when a test stops early, so they cannot hit the strings of the
    // next test.
    void TearDown() override { afx::testing::FailStringAllocations(0); }
};

struct ConstructCase {
    const char* name;
    const WCHAR* source;
    std::u16string text;
};

class StringFrom : public StringTest, public ::testing::WithParamInterface<ConstructCase> {};

TEST_P(StringFrom, HoldsTheTextInExactlyItsRoom)
{
    const CString s(GetParam().source);
    EXPECT_EQ(Text(s), GetParam().text);
    EXPECT_EQ(s.GetLength(), static_cast<int>(GetParam().text.size()));
    EXPECT_EQ(s.GetAllocLength(), s.GetLength());
    // Reads up to the first terminator, so this also shows that one follows the text directly, and
    // that a null source still gives a readable empty string.
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(s)), GetParam().text);
    for (int i = 0; i < s.GetLength(); ++i) {
        EXPECT_EQ(s.GetAt(i), GetParam().text[static_cast<std::size_t>(i)]);
    }
    // Outside the text: a defined answer, no read past the end.
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s.GetAt(s.GetLength()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringFrom,
                         ::testing::Values(ConstructCase{"Null", nullptr, u""},
                                           ConstructCase{"Empty", u"", u""},
                                           ConstructCase{"Port", u"COM1:", u"COM1:"},
                                           ConstructCase{"Wide", u"\u0131\uFF1A0", u"\u0131\uFF1A0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringTest, EmptyReleasesTheRoom)
{
    CString s(u"1234");
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetAllocLength(), 0);
    // The room is gone, yet GetString must still point at a terminator.
    EXPECT_EQ(s.GetString()[0], 0);
}

TEST_F(StringTest, BufferOfAGivenLengthBecomesTheText)
{
    CString s;
    WCHAR* p = s.GetBufferSetLength(5);
    EXPECT_EQ(s.GetAllocLength(), 5);
    // The copy writes five characters and no terminator; ReleaseBuffer(2) then cuts the text to
    // "10" while the room stays 5.
    std::u16string(u"10xyz").copy(p, 5);
    s.ReleaseBuffer(2);
    EXPECT_EQ(Text(s), u"10");
    EXPECT_EQ(s.GetAllocLength(), 5);
}

TEST_F(StringTest, AssignmentFromItsOwnTextAndCopies)
{
    CString s(u"abcdef");
    // The source lies inside the string's own buffer, so it has to be read before that buffer is
    // overwritten or given up: "abcdef" from index 2 is "cdef".
    s = s.GetString() + 2;
    EXPECT_EQ(Text(s), u"cdef");
    // Taken before s changes again, to show that a later assignment to s does not reach the copy.
    const CString copy(s);
    s = u"x";
    EXPECT_EQ(Text(copy), u"cdef");
    EXPECT_EQ(Text(s), u"x");
    s += u"yz";
    EXPECT_EQ(Text(s), u"xyz");
    EXPECT_TRUE(s == u"xyz");
}

TEST_F(StringTest, OutOfMemoryThrowsTheLibraryExceptionAndKeepsTheString)
{
    CString s(u"kept");
    afx::testing::FailStringAllocations(1);
    // The library throws by pointer; keeping it here lets the checks run after the catch block has
    // ended.
    CException* caught = nullptr;
    try {
        s = u"a longer text";
    } catch (CException* e) {
        caught = e;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_TRUE(caught->IsKindOf(RUNTIME_CLASS(CMemoryException)));
    caught->Delete();  // the one shared object: not freed
    EXPECT_EQ(Text(s), u"kept");
    EXPECT_EQ(afx::testing::PendingStringAllocationFailures(), 0);
    // The next allocation succeeds again.
    s = u"a longer text";
    EXPECT_EQ(Text(s), u"a longer text");
}

TEST_F(StringTest, ExceptionFromGetBufferLeavesNothingBehind)
{
    // Two failures for two passes: the first pass must leave one over, or the second
    // GetBufferSetLength would succeed and EXPECT_THROW would fail.
    afx::testing::FailStringAllocations(2);
    for (int i = 0; i < 2; ++i) {
        CString s;
        EXPECT_THROW(s.GetBufferSetLength(8), CMemoryException*);
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetAllocLength(), 0);
    }
}

}  // namespace
