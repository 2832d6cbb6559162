/*
 * Converts text between UTF-16 and UTF-8 and builds two C-style routines of the platform, _wtoi
 * and wsprintfA, beside it. Ill-formed input does not stop a conversion: a byte or unit that
 * cannot be decoded becomes U+FFFD and reading goes on. wsprintfA reads the format itself,
 * rebuilds each directive and lets snprintf format one argument at a time, with wide text passing
 * through Utf16ToUtf8 first. The pieces gather in an Output, which holds the length limit, and
 * reach the caller's buffer only at the end.
 */
#include "win/text.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace win {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes one to four bytes, the lead byte carrying the top bits and each further byte six more:
// U+20AC becomes E2 82 AC. The callers pass no surrogates and nothing past U+10FFFF, so there is
// no check here.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Past U+FFFF the value less 0x10000 has 20 bits, split ten and ten over a surrogate pair: U+1F600
// leaves 0xF600 and gives D83D DE00.
void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | c >> 10));
        out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
}

// Decodes one well-formed UTF-8 sequence at text[i], or gives U+FFFD for one
// byte. Overlong forms, surrogates and values past U+10FFFF are ill-formed.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // min is the smallest value that needs this length; it exposes overlong forms, such as C0 80,
    // which decodes to 0 and is below 0x80.
    char32_t c = 0, min = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The caller keeps i inside the text, so the subtraction cannot wrap. A sequence cut off by
    // the end gives one U+FFFD per byte: E2 82 at the end gives two.
    if (text.size() - i < length) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a lead: E2 41 42 gives U+FFFD, A, B.
            ++i;
            return kReplacement;
        }
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before the look at the next unit. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200, which is U+1F600; a half without its partner is replaced.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    // DecodeUtf8 moves i forward by at least one byte, so the loop ends.
    for (std::size_t i = 0; i < text.size();) {
        AppendUtf16(out, DecodeUtf8(text, i));
    }
    return out;
}

std::size_t WideLength(const WCHAR* s)
{
    std::size_t n = 0;
    if (s != nullptr) {
        while (s[n] != 0) {
            ++n;
        }
    }
    return n;
}

}  // namespace win

// Reads white space, one optional sign and then digits up to the first other character; without
// digits the result is 0. Values out of range saturate at INT_MAX or INT_MIN.
int _wtoi(const WCHAR* s)
{
    if (s == nullptr) {
        return 0;
    }
    while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) {
        ++s;
    }
    bool negative = false;
    if (*s == u'+' || *s == u'-') {
        negative = *s == u'-';
        ++s;
    }
    // Accumulate the magnitude up to just past the 32-bit range, then stop
    // growing: only saturation is left to decide.
    const std::int64_t limit = static_cast<std::int64_t>(INT_MAX) + 1;
    // The last step starts below 2^31, so the value stays under about ten times that and 64 bits
    // hold it. INT_MIN works too, because its magnitude is reached before the sign is applied.
    std::int64_t value = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s) {
        if (value < limit) {
            value = value * 10 + (*s - u'0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

namespace {

// The output of wsprintfA, cut at the platform's limit.
class Output {
public:
    void Append(std::string_view s)
    {
        // The text never grows past the limit, so this cannot wrap; once it is full, further
        // pieces add nothing.
        const std::size_t room = win::kWsprintfMax - m_text.size();
        m_text.append(s.substr(0, room));
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Formats one conversion that C's printf knows, given its full directive.
template <typename T>
std::string FormatOne(const std::string& directive, T value)
{
    char buffer[win::kWsprintfMax + 1];
    // snprintf returns the length it wanted, even when it cut the text, so the count is clamped to
    // what the buffer holds. The directive must match the type of value.
    const int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (n < 0) {
        return {};
    }
    return std::string(buffer, std::min(static_cast<std::size_t>(n), win::kWsprintfMax));
}

// Formats UTF-16 text: the precision counts UTF-16 units, the width and
// flags apply to the UTF-8 bytes.
std::string FormatWide(const std::string& flagsAndWidth, int precision, std::u16string_view text)
{
    // A cut between the halves of a surrogate pair leaves a lone half, which comes out as U+FFFD.
    if (precision >= 0 && static_cast<std::size_t>(precision) < text.size()) {
        text = text.substr(0, static_cast<std::size_t>(precision));
    }
    const std::string utf8 = win::Utf16ToUtf8(text);
    return FormatOne("%" + flagsAndWidth + "s", utf8.c_str());
}

}  // namespace

// Returns the number of bytes written without the terminator. The buffer must have room for
// kWsprintfMax bytes plus the terminator, since no size is passed in.
int wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    if (buffer == nullptr) {
        return 0;
    }
    if (format == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    va_list args;
    va_start(args, format);
    Output out;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            const char* run = p;
            while (*p != '\0' && *p != '%') {
                ++p;
            }
            out.Append(std::string_view(run, static_cast<std::size_t>(p - run)));
            continue;
        }
        const char* start = p++;
        // Flags, width and precision, with '*' taking an int argument.
        std::string flagsAndWidth;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
            flagsAndWidth.push_back(*p++);
        }
        if (*p == '*') {
            ++p;
            // A negative width turns into the '-' flag and its magnitude, as in C: -5 gives "%-5".
            flagsAndWidth += std::to_string(va_arg(args, int));
        } else {
            while (*p >= '0' && *p <= '9') {
                flagsAndWidth.push_back(*p++);
            }
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                ++p;
                // A negative value counts as no precision, like the initial -1.
                precision = va_arg(args, int);
            } else {
                // Growth stops at six digits to keep the int from overflowing, and the next loop
                // drops the rest: 1234567 is taken as 123456.
                while (*p >= '0' && *p <= '9' && precision < 100000) {
                    precision = precision * 10 + (*p++ - '0');
                }
                while (*p >= '0' && *p <= '9') {
                    ++p;
                }
            }
        }
        std::string length;
        while (*p == 'h' || *p == 'l') {
            length.push_back(*p++);
        }
        const char conversion = *p;
        // Tested before p advances, so p cannot step past the terminator.
        if (conversion == '\0') {
            out.Append(start);   // a lone '%' at the end stays as written
            break;
        }
        ++p;
        std::string directive = "%" + flagsAndWidth;
        if (precision >= 0) {
            directive += "." + std::to_string(precision);
        }
        const bool wide = length == "l";
        const bool knownLength = length.empty() || length == "h" || length == "hh" || wide || length == "ll";
        // An unknown length such as "lh" is sent to the default case, which copies the directive
        // and takes no argument.
        switch (knownLength ? conversion : '\0') {
        case 'd':
        case 'i':
            if (length == "ll") {
                out.Append(FormatOne(directive + "ll" + conversion, va_arg(args, long long)));
            } else if (length == "l") {
                out.Append(FormatOne(directive + "l" + conversion, va_arg(args, long)));
            } else {
                // Arguments shorter than int arrive promoted to int; the h or hh kept in the
                // directive makes snprintf narrow them again.
                out.Append(FormatOne(directive + length + conversion, va_arg(args, int)));
            }
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (length == "ll") {
                out.Append(FormatOne(directive + "ll" + conversion, va_arg(args, unsigned long long)));
            } else if (length == "l") {
                out.Append(FormatOne(directive + "l" + conversion, va_arg(args, unsigned long)));
            } else {
                out.Append(FormatOne(directive + length + conversion, va_arg(args, unsigned int)));
            }
            break;
        case 'c':
            if (wide) {
                const char16_t unit = static_cast<char16_t>(va_arg(args, int));
                out.Append(FormatWide(flagsAndWidth, -1, std::u16string_view(&unit, 1)));
            } else {
                out.Append(FormatOne(directive + "c", va_arg(args, int)));
            }
            break;
        case 's':
        case 'S':
            if (wide || conversion == 'S') {
                const WCHAR* text = va_arg(args, const WCHAR*);
                out.Append(text == nullptr
                               ? FormatOne(directive + "s", "(null)")
                               : FormatWide(flagsAndWidth, precision,
                                            std::u16string_view(text, win::WideLength(text))));
            } else {
                const char* text = va_arg(args, const char*);
                out.Append(FormatOne(directive + "s", text == nullptr ? "(null)" : text));
            }
            break;
        case 'p':
            out.Append(FormatOne(directive + "p", va_arg(args, void*)));
            break;
        case '%':
            out.Append("%");
            break;
        default:
            // Not a conversion of this function: written as it stands.
            out.Append(std::string_view(start, static_cast<std::size_t>(p - start)));
            break;
        }
    }
    va_end(args);
    // All arguments have been read by now, so a string argument may lie in the buffer itself.
    const std::string& text = out.Text();
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}
