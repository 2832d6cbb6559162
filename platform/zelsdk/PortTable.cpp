/*
 * Hands ports in and out under one mutex; the map owns each port from add until take.
 */
#include "PortTable.h"

#include <cstdint>

namespace zelsdk {

Expected<HandleValue> PortTable::add(std::unique_ptr<Port> port)
{
    std::lock_guard lock(mutex_);
    if (next_ > static_cast<HandleValue>(INT32_MAX))
        return fail("no handles left");
    const HandleValue handle = next_++;
    ports_.emplace(handle, std::move(port));
    return handle;
}

std::unique_ptr<Port> PortTable::take(HandleValue handle)
{
    std::lock_guard lock(mutex_);
    const auto it = ports_.find(handle);
    if (it == ports_.end())
        return nullptr;
    // Moved out before the erase, so the caller destroys the port, and closes its line, after the
    // lock is released.
    auto port = std::move(it->second);
    ports_.erase(it);
    return port;
}

}  // namespace zelsdk
