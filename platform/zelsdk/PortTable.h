// The open ports of the process, by handle.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Expected.h"
#include "ModbusLink.h"
#include "SerialLine.h"

namespace zelsdk {

struct Port {
    std::string device;
    SerialLine line;
    ModbusLink link;  // after the line: it goes first, the line closes after it
};

using HandleValue = std::uintptr_t;

class PortTable {
public:
    // Handles count up from 1 and are never given twice, so a closed handle
    // can never reach another port. They stay below 2^31 so that they survive
    // being kept in a 32-bit word, and are never 0 or all bits set.
    Expected<HandleValue> add(std::unique_ptr<Port> port);

    // Gives the port out of the table (to be closed by the caller), or null.
    std::unique_ptr<Port> take(HandleValue handle);

    // Runs f on the open port of the handle while no one can close it;
    // false when the handle is not open.
    template <class F>
    bool with(HandleValue handle, F&& f)
    {
        std::lock_guard lock(mutex_);
        const auto it = ports_.find(handle);
        if (it == ports_.end())
            return false;
        f(*it->second);
        return true;
    }

private:
    std::mutex mutex_;
    std::map<HandleValue, std::unique_ptr<Port>> ports_;
    HandleValue next_ = 1;
};

}  // namespace zelsdk
