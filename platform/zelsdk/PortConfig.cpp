/*
 * Takes apart the two halves of an open's configuration text and finds the device for a port
 * number. Port number and rate pass the same strict decimal check, and a rate must then also be in
 * the termios table. A refusal goes back as a reason; nothing is printed here.
 */
#include "PortConfig.h"

#include "Diagnostics.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace zelsdk {

namespace {

constexpr int kLastPort = 255;

// Rates that termios names; only these can be set on a line.
constexpr std::array kRates = std::to_array<std::pair<int, speed_t>>({
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
    {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
});

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, which a plain char can hold, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Digits only, no leading zero, no sign; gives false on anything else or overflow.
bool parseCanonicalDecimal(std::string_view text, int& out)
{
    // This refuses "0" as well, so a parsed number is at least 1 and deviceForPort never counts
    // below ttyS0 for it.
    if (text.empty() || text.front() == '0')
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    // The loop above is needed because from_chars would accept a minus sign; digits too many for
    // an int come back as an error in ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

Expected<int> parsePortName(std::string_view text)
{
    // One colon at most is dropped: "COM3:" gives 3, while "COM3::" fails on the digit check.
    if (!text.empty() && text.back() == ':')
        text.remove_suffix(1);
    int number = 0;
    // The length test comes first so that substr(3) is within the text and holds at least one
    // character.
    if (text.size() < 4 || !equalsIgnoringCase(text.substr(0, 3), "COM") ||
        !parseCanonicalDecimal(text.substr(3), number) || number > kLastPort)
        return fail("not a COM port name (COM1 to COM255)");
    return number;
}

std::string deviceForPort(int number)
{
    const std::string variable = "ZELSDK_COM" + std::to_string(number);
    // A variable set to an empty string counts as unset, so COM3 then gives /dev/ttyS2.
    if (const char* device = std::getenv(variable.c_str()); device && *device)
        return device;
    return "/dev/ttyS" + std::to_string(number - 1);
}

Expected<LineRate> parseBaud(std::string_view text)
{
    int baud = 0;
    if (parseCanonicalDecimal(text, baud)) {
        for (const auto& [rate, code] : kRates) {
            if (rate == baud)
                return LineRate{baud, code};
        }
    }
    return fail("unsupported baud rate \"" + printable(text) + "\"");
}

}  // namespace zelsdk
