#include "ModbusLink.h"

#include <modbus.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <unistd.h>

namespace zelsdk {

namespace {

constexpr int kWriteSingleCoil = 0x05;
constexpr int kExceptionFlag = 0x80;
constexpr int kRequestLength = 6;      // unit, function, address, value
constexpr int kEchoLength = kRequestLength + 2;  // and the CRC
constexpr int kExceptionLength = 5;    // unit, function | 0x80, code, CRC

std::string modbusReason(int error)
{
    if (error == ETIMEDOUT)
        return "no answer within 1 s";
    return modbus_strerror(error);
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
    if (modbus_set_socket(ctx.get(), fd) != 0 ||
        modbus_set_response_timeout(ctx.get(), 1, 0) != 0 ||
        modbus_set_error_recovery(ctx.get(), MODBUS_ERROR_RECOVERY_NONE) != 0)
        return fail(std::string("modbus context: ") + modbus_strerror(errno));
    return ModbusLink(std::move(ctx), fd);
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

Status ModbusLink::writeCoil(int unit, int address, bool on)
{
    // Some libmodbus versions drop answers from any unit but the context's own.
    if (modbus_set_slave(ctx_.get(), unit) != 0)
        return fail(std::string("unit: ") + modbus_strerror(errno));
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
    if (modbus_send_raw_request(ctx_.get(), request, kRequestLength) < 0)
        return fail(std::string("send: ") + modbus_strerror(errno));

    std::uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive_confirmation(ctx_.get(), answer);
    if (length < 0)
        return fail(modbusReason(errno));
    if (length == kExceptionLength && answer[0] == unit &&
        answer[1] == (kWriteSingleCoil | kExceptionFlag)) {
        return fail("exception " + std::to_string(answer[2]) + ": " +
                    modbus_strerror(MODBUS_ENOBASE + answer[2]));
    }
    if (length != kEchoLength || std::memcmp(answer, request, kRequestLength) != 0)
        return fail("answer does not echo the request");
    return Done{};
}

}  // namespace zelsdk
