// Modbus RTU on a line that is already open, held and set.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "Expected.h"

struct _modbus;

namespace zelsdk {

class ModbusLink {
public:
    // The context never opens or closes the line itself: it is given the
    // descriptor, and the line's owner closes it after the context is gone.
    static Expected<ModbusLink> attach(const std::string& device, int baud, int fd);

    // Writes one coil (function 05) of a unit and succeeds only on an exact
    // echo of the request. Stale input is dropped first, so that an old answer
    // cannot pass for this one. The whole call is bounded by answerWait().
    Status writeCoil(int unit, int address, bool on);

    // From the moment the request is handed to the line: its wire time, 1 s
    // for the module, and the wire time of the longest answer (8 bytes).
    std::chrono::nanoseconds answerWait() const;

private:
    struct Free {
        void operator()(_modbus* ctx) const;
    };
    ModbusLink(std::unique_ptr<_modbus, Free> ctx, int fd, int baud)
        : ctx_(std::move(ctx)), fd_(fd), baud_(baud)
    {
    }

    // Drops whatever is waiting on the line, such as a late answer to an
    // earlier request.
    Status dropStaleInput();

    // Reads the answer to `request` (6 bytes, without CRC) until the deadline,
    // refusing it at the first byte that no answer to it can hold.
    Status readAnswer(const std::uint8_t* request,
                      std::chrono::steady_clock::time_point deadline);

    std::unique_ptr<_modbus, Free> ctx_;
    int fd_;
    int baud_;
};

}  // namespace zelsdk
