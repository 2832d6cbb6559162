#include "ModbusLink.h"

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelsdk {

namespace {

constexpr int kWriteSingleCoil = 0x05;
constexpr int kExceptionFlag = 0x80;
constexpr int kRequestLength = 6;      // unit, function, address, value
constexpr int kEchoLength = kRequestLength + 2;  // and the CRC
constexpr int kExceptionLength = 5;    // unit, function | 0x80, code, CRC
constexpr int kBitsPerCharacter = 10;  // start, 8 data, stop
constexpr auto kModuleTime = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

std::chrono::nanoseconds wireTime(int bytes, int baud)
{
    const long long bits = static_cast<long long>(bytes) * kBitsPerCharacter;
    return std::chrono::nanoseconds((bits * 1'000'000'000LL + baud - 1) / baud);
}

std::string secondsText(std::chrono::nanoseconds time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(time).count());
    return text;
}

std::string hexByte(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// CRC-16 of Modbus RTU (polynomial 0xA001, reflected, start 0xFFFF).
std::uint16_t frameCrc(const std::uint8_t* data, int length)
{
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

}  // namespace

void ModbusLink::Free::operator()(_modbus* ctx) const
{
    // Not modbus_close(): the line belongs to its owner, and the RTU backend
    // would "restore" settings it never read.
    modbus_set_socket(ctx, -1);
    modbus_free(ctx);
}

Expected<ModbusLink> ModbusLink::attach(const std::string& device, int baud, int fd)
{
    // The device name and rate are only recorded by the context; the line was
    // opened and set by us, so it is handed over instead of connected.
    std::unique_ptr<_modbus, Free> ctx(modbus_new_rtu(device.c_str(), baud, 'N', 8, 1));
    if (!ctx)
        return fail(std::string("modbus context: ") + modbus_strerror(errno));
    // It only sends: without error recovery and RTS control a send is one
    // write(), so the context never waits on the descriptor (whose number may
    // be beyond what select() can take). The answer is read by readAnswer().
    if (modbus_set_socket(ctx.get(), fd) != 0 ||
        modbus_set_error_recovery(ctx.get(), MODBUS_ERROR_RECOVERY_NONE) != 0)
        return fail(std::string("modbus context: ") + modbus_strerror(errno));
    return ModbusLink(std::move(ctx), fd, baud);
}

Status ModbusLink::dropStaleInput()
{
    // The line is non-blocking: read what is waiting until nothing is. One
    // read that finds nothing is cheaper than a flush of the line's queues.
    std::uint8_t junk[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const ssize_t n = ::read(fd_, junk, sizeof junk);
        if (n > 0)
            continue;
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
            return Done{};  // a hung-up line fails the exchange that follows
        if (errno != EINTR)
            return fail(std::string("flush: ") + std::strerror(errno));
    }
}

std::chrono::nanoseconds ModbusLink::answerWait() const
{
    return wireTime(kEchoLength, baud_) + kModuleTime + wireTime(kEchoLength, baud_);
}

Status ModbusLink::writeCoil(int unit, int address, bool on)
{
    if (const Status drained = dropStaleInput(); !drained)
        return drained;

    const std::uint8_t request[kRequestLength] = {
        static_cast<std::uint8_t>(unit),
        kWriteSingleCoil,
        static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address & 0xFF),
        static_cast<std::uint8_t>(on ? 0xFF : 0x00),
        0x00,
    };
    const auto handed = Clock::now();
    if (modbus_send_raw_request(ctx_.get(), request, kRequestLength) < 0)
        return fail(std::string("send: ") + modbus_strerror(errno));
    return readAnswer(request, handed + answerWait());
}

Status ModbusLink::readAnswer(const std::uint8_t* request, Clock::time_point deadline)
{
    std::uint8_t answer[kEchoLength];
    int got = 0;
    // Both answers are at least this long; byte 1 tells which one comes.
    int length = kExceptionLength;
    bool lengthKnown = false;
    while (got < length) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            if (got == 0)
                return fail("no answer within " + secondsText(answerWait()));
            if (!lengthKnown)
                return fail("truncated answer: 1 byte");
            return fail("truncated answer: " + std::to_string(got) + " of " +
                        std::to_string(length) + " bytes");
        }
        pollfd pfd{fd_, POLLIN, 0};
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const int ready = ::poll(&pfd, 1, static_cast<int>(ms));
        if (ready < 0 && errno != EINTR)
            return fail(std::string("wait: ") + std::strerror(errno));
        if (ready <= 0)
            continue;
        const bool hungUp = (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        const ssize_t n = (pfd.revents & POLLIN)
                              ? ::read(fd_, answer + got, static_cast<std::size_t>(length - got))
                              : 0;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return fail(std::string("read: ") + std::strerror(errno));
        if (n <= 0) {
            // A raw line reads 0 when it has nothing; only a hang-up ends the wait.
            if (hungUp)
                return fail("line hung up");
            continue;
        }
        // Each byte is judged as it arrives, so that a frame that cannot be
        // this answer ends the wait at once.
        for (const int end = got + static_cast<int>(n); got < end; ++got) {
            const std::uint8_t byte = answer[got];
            if (got == 1 && byte == (kWriteSingleCoil | kExceptionFlag)) {
                lengthKnown = true;
                continue;
            }
            if (got == 1) {
                length = kEchoLength;
                lengthKnown = true;
            }
            // The unit, and for an echo everything before the CRC.
            const bool checked = got == 0 || (length == kEchoLength && got < kRequestLength);
            if (checked && byte != request[got])
                return fail("answer does not echo the request: byte " + std::to_string(got) +
                            " is " + hexByte(byte) + ", not " + hexByte(request[got]));
        }
    }
    const std::uint16_t crc = frameCrc(answer, length - 2);
    if (answer[length - 2] != (crc & 0xFF) || answer[length - 1] != (crc >> 8))
        return fail(modbus_strerror(EMBBADCRC));
    if (length == kExceptionLength)
        return fail("exception " + std::to_string(answer[2]) + ": " +
                    modbus_strerror(MODBUS_ENOBASE + answer[2]));
    return Done{};
}

}  // namespace zelsdk
