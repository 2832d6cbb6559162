// Modbus RTU on a line that is already open, held and set.
#pragma once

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

    // Writes one coil (function 05) of a unit and waits up to 1 s for the
    // answer; succeeds only on an exact echo of the request. Stale input is
    // dropped first, so that an old answer cannot pass for this one.
    Status writeCoil(int unit, int address, bool on);

private:
    struct Free {
        void operator()(_modbus* ctx) const;
    };
    ModbusLink(std::unique_ptr<_modbus, Free> ctx, int fd) : ctx_(std::move(ctx)), fd_(fd) {}

    // Drops whatever is waiting on the line, such as a late answer to an
    // earlier request.
    Status dropStaleInput();

    std::unique_ptr<_modbus, Free> ctx_;
    int fd_;
};

}  // namespace zelsdk
