// The exported functions: each checks its arguments, does its one job through
// the parts, and turns a failure into its answer and one line on stderr.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "Diagnostics.h"
#include "PortConfig.h"
#include "PortTable.h"

#pragma GCC visibility push(default)
#include "zelsdk.h"
#pragma GCC visibility pop

namespace zelsdk {
namespace {

// Must be set in every slot; the rest is the Modbus unit, so 0x1005 means unit 5.
constexpr int kSlotFlag = 0x1000;
constexpr int kFirstUnit = 1;
constexpr int kLastUnit = 247;
// The highest channel is therefore 65535, the largest address that the two address bytes of a coil
// request can hold.
constexpr int kMostChannels = 65536;

PortTable& ports()
{
    // Built on the first call, which the language makes safe between threads, and destroyed at
    // process exit together with the ports still in it.
    static PortTable table;
    return table;
}

HandleValue handleValue(HANDLE h) { return reinterpret_cast<HandleValue>(h); }

std::string handleText(HANDLE h) { return "handle " + std::to_string(handleValue(h)); }

// Parses, opens, attaches and registers in that order, and stops at the first failure with one
// report. For example "COM3:,9600" gives port 3, by default /dev/ttyS2, at 9600. Reports quote the
// configuration text until the port name is accepted, and name the device from then on.
HANDLE openPort(const char* config)
{
    if (!config) {
        reportFailure("uart_Open", "no configuration text");
        return INVALID_HANDLE_VALUE;
    }
    const std::string_view text(config);
    const std::string quoted = "\"" + printable(text) + "\"";
    const auto comma = text.find(',');
    // Without a comma, substr takes the whole text, so a bare "COM3" is accepted as a port here
    // and refused below for its missing rate.
    const auto number = parsePortName(text.substr(0, comma));
    if (!number) {
        reportFailure(quoted, number.reason());
        return INVALID_HANDLE_VALUE;
    }
    const std::string device = deviceForPort(number.value());
    const std::string shownDevice = printable(device);
    if (comma == std::string_view::npos) {
        reportFailure(shownDevice, "no baud rate given");
        return INVALID_HANDLE_VALUE;
    }
    // Everything after the first comma is the rate, so "COM3,9600,N" is refused because "9600,N"
    // is not all digits.
    const auto rate = parseBaud(text.substr(comma + 1));
    if (!rate) {
        reportFailure(shownDevice, rate.reason());
        return INVALID_HANDLE_VALUE;
    }
    auto line = SerialLine::open(device, rate.value());
    if (!line) {
        reportFailure(shownDevice, line.reason());
        return INVALID_HANDLE_VALUE;
    }
    // The link only borrows the descriptor. Moving the line into the Port below keeps the
    // descriptor number, so the link stays valid.
    auto link = ModbusLink::attach(device, rate.value().baud, line.value().fd());
    if (!link) {
        reportFailure(shownDevice, link.reason());
        return INVALID_HANDLE_VALUE;
    }
    auto handle = ports().add(std::make_unique<Port>(
        Port{device, std::move(line.value()), std::move(link.value())}));
    if (!handle) {
        reportFailure(shownDevice, handle.reason());
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(handle.value());
}

BOOL closePort(HANDLE h)
{
    // The port returned by take is a temporary that dies at the end of this condition, which
    // closes the line outside the table's lock. A second close of the same handle finds nothing
    // and gives FALSE.
    if (!ports().take(handleValue(h))) {
        reportFailure("uart_Close", handleText(h) + " is not open");
        return FALSE;
    }
    return TRUE;
}

// Why the write arguments are refused, or empty when they are sound.
std::string refusal(int slot, int total, int channel, int value)
{
    // Only the flag bit is cleared, so other high bits stay in the unit and fail the range test:
    // 0x3005 leaves 0x2005, far above 247. A negative slot stays negative and fails too.
    const int unit = slot & ~kSlotFlag;
    if ((slot & kSlotFlag) == 0 || unit < kFirstUnit || unit > kLastUnit)
        return "slot " + std::to_string(slot) + " is not 0x1000 | unit 1 to 247";
    if (total < 1 || total > kMostChannels)
        return "total " + std::to_string(total) + " is not 1 to 65536";
    // The total serves only as the bound for the channel; it is not sent to the unit.
    if (channel < 0 || channel >= total)
        return "channel " + std::to_string(channel) + " is not below total " +
               std::to_string(total);
    if (value != 0 && value != 1)
        return "value " + std::to_string(value) + " is not 0 or 1";
    return {};
}

BOOL writeDoBit(HANDLE h, int slot, int total, int channel, int value)
{
    BOOL answer = FALSE;
    // The table's mutex is held through the whole exchange, so a close from another thread waits
    // for the answer or its timeout. The lambda must not call ports() functions itself, because
    // the mutex is not recursive. The result of with tells only whether the handle was open; the
    // outcome of the write travels through answer.
    const bool open = ports().with(handleValue(h), [&](Port& port) {
        const std::string device = printable(port.device);
        if (const std::string why = refusal(slot, total, channel, value); !why.empty()) {
            reportFailure(device, "write refused: " + why);
            return;
        }
        const int unit = slot & ~kSlotFlag;
        const auto written = port.link.writeCoil(unit, channel, value == 1);
        if (!written) {
            reportFailure(device, "unit " + std::to_string(unit) + " coil " +
                                      std::to_string(channel) + ": " + written.reason());
            return;
        }
        answer = TRUE;
    });
    if (!open)
        reportFailure("zel_WriteDOBit", handleText(h) + " is not open");
    return answer;
}

// Nothing may unwind into the caller, which knows no C++.
template <class F, class R>
R guarded(const char* what, R onFailure, F&& f) noexcept
{
    try {
        return f();
    } catch (const std::exception& e) {
        reportFailure(what, e.what());
    } catch (...) {
        reportFailure(what, "unexpected failure");
    }
    // Reached only after a caught exception; a normal result has already been returned from the
    // try block.
    return onFailure;
}

}  // namespace
}  // namespace zelsdk

extern "C" HANDLE uart_Open(const char* config)
{
    return zelsdk::guarded("uart_Open", INVALID_HANDLE_VALUE,
                           [&] { return zelsdk::openPort(config); });
}

extern "C" BOOL uart_Close(HANDLE hPort)
{
    return zelsdk::guarded("uart_Close", FALSE, [&] { return zelsdk::closePort(hPort); });
}

// A closed handle, a refused argument and a failed exchange all give FALSE; only the line on
// stderr tells them apart.
extern "C" BOOL zel_WriteDOBit(HANDLE hPort, int nSlot, int nTotal, int nChannel, int nValue)
{
    return zelsdk::guarded("zel_WriteDOBit", FALSE, [&] {
        return zelsdk::writeDoBit(hPort, nSlot, nTotal, nChannel, nValue);
    });
}
