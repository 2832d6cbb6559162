/*
 * Tests the text functions of win/text.h: number parsing from UTF-16, formatting into a byte
 * buffer, conversion between UTF-8 and UTF-16, and length counting. The parsing rows are test
 * parameters, so each is reported as a test of its own, while the other tables are loops inside a
 * single test. Formatting mostly goes through Format, which supplies the buffer and checks the
 * returned count against the text. Tests of an exact-size buffer or of null pointers call
 * wsprintfA directly. Expected narrow text is written as UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "win/text.h"

namespace {

struct WtoiCase {
    std::u16string text;
    int value;
};

// Test names stay printable ASCII: other units are written as \uXXXX.
void PrintTo(const WtoiCase& c, std::ostream* os)
{
    static const char hex[] = "0123456789ABCDEF";
    *os << '"';
    for (char16_t u : c.text) {
        if (u >= 0x20 && u < 0x7F) {
            *os << static_cast<char>(u);
        } else {
            *os << "\\u" << hex[u >> 12] << hex[(u >> 8) & 15] << hex[(u >> 4) & 15] << hex[u & 15];
        }
    }
    *os << "\" -> " << c.value;
}

class Wtoi : public testing::TestWithParam<WtoiCase> {};

TEST_P(Wtoi, Converts)
{
    EXPECT_EQ(_wtoi(GetParam().text.c_str()), GetParam().value);
}

// Out-of-range numbers saturate and do not wrap: 4294967297 is 2^32 + 1 and would become 1 if cut
// to 32 bits, but INT_MAX is expected. One sign is accepted and a digit must follow it directly,
// so "+-1" and "- 1" give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Wtoi,
    testing::Values(
        WtoiCase{u"", 0}, WtoiCase{u"0", 0}, WtoiCase{u"9600", 9600}, WtoiCase{u"  \t\r\n\v\f42", 42},
        WtoiCase{u"+17", 17}, WtoiCase{u"-17", -17}, WtoiCase{u"007", 7},
        WtoiCase{u"12abc", 12}, WtoiCase{u"12 34", 12}, WtoiCase{u"abc", 0}, WtoiCase{u"-", 0},
        WtoiCase{u"+-1", 0}, WtoiCase{u"- 1", 0}, WtoiCase{u"0x10", 0}, WtoiCase{u"1.5", 1},
        WtoiCase{u"2147483647", INT_MAX}, WtoiCase{u"-2147483648", INT_MIN},
        WtoiCase{u"2147483648", INT_MAX}, WtoiCase{u"-2147483649", INT_MIN},
        WtoiCase{u"99999999999999999999999999", INT_MAX}, WtoiCase{u"-99999999999999999999999999", INT_MIN},
        WtoiCase{u"4294967297", INT_MAX},
        WtoiCase{u"\uFF11\uFF12", 0},           // full-width digits are not digits here
        WtoiCase{u"\u00A05", 0},                // nor is a no-break space white space
        WtoiCase{u"1\uFF1A", 1}));

TEST(WtoiNull, GivesZero)
{
    EXPECT_EQ(_wtoi(nullptr), 0);
}

// Formats into a local buffer and returns the text as a string. The returned count must equal the
// distance to the first zero byte, so output with an embedded zero would fail here.
std::string Format(const char* format, auto... args)
{
    // The extra byte holds the terminator when the output reaches the limit.
    char buffer[win::kWsprintfMax + 1];
    const int n = wsprintfA(buffer, format, args...);
    EXPECT_EQ(static_cast<std::size_t>(n), std::char_traits<char>::length(buffer));
    return std::string(buffer, static_cast<std::size_t>(n));
}

TEST(Wsprintf, PortConfigurationText)
{
    // Some expected literals are split in two because a hex escape takes every hex digit that
    // follows: "\xA9" "1" in one piece would be read as a single escape \xA91. The smallest int is
    // written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        const char16_t* port;
        int baud;
        std::string expected;
    } cases[] = {
        {u"COM1:", 9600, "COM1:,9600"},
        {u"", 9600, ",9600"},
        {u"COM5", 0, "COM5,0"},
        {u"123456789", -2147483647 - 1, "123456789,-2147483648"},
        {u"COM\u00E91", 115200, "COM\xC3\xA9" "1,115200"},                      // 2 bytes
        {u"\uFF23\uFF2F\uFF2D1", 9600, "\xEF\xBC\xA3\xEF\xBC\xAF\xEF\xBC\xAD" "1,9600"},  // 3 bytes each
        {u"\U0001F50C", 1, "\xF0\x9F\x94\x8C,1"},                               // a pair: 4 bytes
        {u"A\xD800" "B", 1, "A\xEF\xBF\xBD" "B,1"},                            // lone high surrogate
        {u"\xDC00", 1, "\xEF\xBF\xBD,1"},                                       // lone low surrogate
        {u"\xD83D", 2, "\xEF\xBF\xBD,2"},                                       // high at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format("%ls,%d", c.port, c.baud), c.expected);
    }
    // 9 characters, a comma and the 11 characters of -2147483648 make 21.
    EXPECT_EQ(Format("%ls,%d", u"123456789", -2147483647 - 1).size(), 21u);
}

TEST(Wsprintf, LongestPortTextFitsItsBuffer)
{
    // Nine units of 3 bytes, a comma, the longest int and the terminator.
    char buffer[9 * 3 + 13];
    const int n = wsprintfA(buffer, "%ls,%d", u"\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF",
                            -2147483647 - 1);
    // 27 bytes of port text, 1 comma and 11 characters of number make 39, which puts the
    // terminator in the last of the 40 elements.
    EXPECT_EQ(n, 39);
    EXPECT_EQ(buffer[39], '\0');
}

TEST(Wsprintf, OtherConversionsAreCs)
{
    // The calls to Format run while the table is built, so a count mismatch inside Format is
    // reported before the comparisons below begin.
    const struct {
        std::string got, expected;
    } cases[] = {
        {Format("%d|%i|%u", -5, 7, 4000000000u), "-5|7|4000000000"},
        {Format("%x|%X|%08x|%#x", 255u, 255u, 0xABu, 16u), "ff|FF|000000ab|0x10"},
        {Format("%5d|%-5d|%+d|% d|%05d", 42, 42, 42, 42, -42), "   42|42   |+42| 42|-0042"},
        {Format("%c%c", 'o', 'k'), "ok"},
        {Format("100%%"), "100%"},
        {Format("%s and %hs", "narrow", "short"), "narrow and short"},
        {Format("%ld|%lu|%lx", -1L, 5UL, 0xFFFFFFFFFFUL), "-1|5|ffffffffff"},
        {Format("%*d|%.3d", 4, 7, 7), "   7|007"},
        {Format("[%6ls][%-6ls][%.2ls]", u"ab", u"ab", u"abcdef"), "[    ab][ab    ][ab]"},
        {Format("%lc%lc", static_cast<int>(u'\u00E9'), static_cast<int>(u'x')), "\xC3\xA9x"},
        {Format("%S", u"wide"), "wide"},
        {Format("%ls|%s", static_cast<const WCHAR*>(nullptr), static_cast<const char*>(nullptr)), "(null)|(null)"},
        {Format("%q and %"), "%q and %"},
        {Format("%llld|%hld|%d", 1, 2, 3), "%llld|%hld|1"},   // unknown sizes take no argument
        {Format("plain"), "plain"},
        {Format(""), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(Wsprintf, OutputStopsAt1024Bytes)
{
    const std::string longText(2000, 'x');
    const std::u16string longWide(2000, u'\u00E9');
    // In the second row 1022 letters leave two bytes under a 1024-byte limit, so only "12" of
    // 12345 fits.
    const struct {
        std::string got;
        char fill;
    } cases[] = {
        {Format("%s", longText.c_str()), 'x'},
        {Format("%s%d", std::string(1022, 'x').c_str(), 12345), 'x'},
        {Format("%2000d", 1), ' '},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.got.size(), win::kWsprintfMax);
        EXPECT_EQ(c.got[0], c.fill);
    }
    // Each character takes two bytes, so the limit is reached after 512 of the 2000 characters,
    // with none split.
    EXPECT_EQ(Format("%ls", longWide.c_str()).size(), win::kWsprintfMax);
}

TEST(Wsprintf, NullFormatOrBuffer)
{
    // Starts non-empty, so the zero found in the first byte must have been written by the call.
    char buffer[4] = "abc";
    EXPECT_EQ(wsprintfA(buffer, nullptr), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(wsprintfA(nullptr, "%d", 1), 0);
}

TEST(Utf, RoundTripsWellFormedText)
{
    // Lone surrogates are left out because they turn into U+FFFD and cannot come back.
    const std::u16string texts[] = {u"", u"COM1:", u"Step 1\uFF1A", u"\u00E9\u4E2D\U0001F50C\uFFFF"};
    for (const auto& t : texts) {
        EXPECT_EQ(win::Utf8ToUtf16(win::Utf16ToUtf8(t)), t);
    }
    EXPECT_EQ(win::Utf16ToUtf8(u"\U0010FFFF"), "\xF4\x8F\xBF\xBF");
}

TEST(Utf, IllFormedUtf8BecomesReplacementCharacters)
{
    // Each byte that belongs to no valid sequence gives its own U+FFFD: the cut sequence E2 82
    // gives two, not one for the whole prefix. The last row is well formed and must pass
    // unchanged.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\x80" "b", u"a\uFFFD" "b"},              // stray continuation byte
        {"\xC3", u"\uFFFD"},                        // cut sequence at the end
        {"\xE2\x82", u"\uFFFD\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},   // past U+10FFFF
        {"\xFF", u"\uFFFD"},
        {"\xC3\xA9", u"\u00E9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(WideLength, CountsUnitsBeforeTheZero)
{
    EXPECT_EQ(win::WideLength(nullptr), 0u);
    EXPECT_EQ(win::WideLength(u""), 0u);
    EXPECT_EQ(win::WideLength(u"COM1:"), 5u);
    // A character beyond U+FFFF counts as its two surrogate units.
    EXPECT_EQ(win::WideLength(u"\U0001F50C"), 2u);
}

}  // namespace
