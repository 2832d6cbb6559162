// A Modbus RTU module on the far end of a pseudo-terminal: libmodbus in
// server mode, holding coils, served from a background thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"

struct _modbus;
struct _modbus_mapping_t;

struct RtuPeerOptions {
    // Unit ids it answers; requests for others get no answer, as on a bus.
    std::vector<int> units{1};
    // Coils 0 .. coils-1 per unit; other addresses answer exception 02.
    int coils = 64;
    // How long it thinks before it answers: stands in for the wire time that
    // a pseudo-terminal does not have.
    std::chrono::milliseconds answerDelay{0};
    // When not empty, a symbolic link made to the slave device, removed at the end.
    std::string link;
    // Called from the serving thread for every coil write it accepts.
    std::function<void(int unit, int address, bool value)> onCoilWrite;
};

class RtuPeer {
public:
    // Throws std::runtime_error when the line or the link cannot be made.
    explicit RtuPeer(RtuPeerOptions options = {});
    // Stops serving (bounded: the thread only ever waits in poll) and removes the link.
    ~RtuPeer();
    RtuPeer(const RtuPeer&) = delete;
    RtuPeer& operator=(const RtuPeer&) = delete;

    const std::string& slavePath() const { return pty_.slavePath(); }
    const std::string& linkPath() const { return options_.link; }

    // A coil of a served unit; nothing for an unknown unit or address.
    std::optional<bool> coil(int unit, int address) const;
    void setCoil(int unit, int address, bool value);

    // Frames received so far, for any unit, sound or not.
    std::uint64_t requestCount() const;
    // Those frames, as they came off the line.
    std::vector<std::vector<std::uint8_t>> requests() const;

private:
    struct FreeContext {
        void operator()(_modbus* ctx) const;
    };
    struct FreeMapping {
        void operator()(_modbus_mapping_t* mapping) const;
    };

    void serve();
    void handle(const std::vector<std::uint8_t>& frame);

    RtuPeerOptions options_;
    PtyPair pty_;
    std::unique_ptr<_modbus, FreeContext> ctx_;
    std::map<int, std::unique_ptr<_modbus_mapping_t, FreeMapping>> coils_;
    mutable std::mutex mutex_;
    // Set by the thread before its first wait: from then on it touches the
    // heap only for a frame, so a test may fork while it runs.
    std::condition_variable servingChanged_;
    bool serving_ = false;
    std::vector<std::vector<std::uint8_t>> requests_;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    bool linked_ = false;
    std::thread thread_;
};
