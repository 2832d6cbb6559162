// A pseudo-terminal pair set raw: the master side for a test's end of the
// line, the slave device for the library to open as its serial port.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyPair {
public:
    // Throws std::runtime_error when no pair can be made.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // Everything that arrives until the line has been quiet for `quiet`,
    // waiting at most `first` for the first byte; empty when nothing came.
    std::vector<std::uint8_t> readFrame(std::chrono::milliseconds first,
                                        std::chrono::milliseconds quiet) const;
    void write(const std::vector<std::uint8_t>& bytes) const;

private:
    int master_ = -1;
    // Held open so that the master never sees a hang-up while the library
    // has no descriptor on the slave.
    int slave_ = -1;
    std::string slavePath_;
};

// The Modbus RTU check of a frame (CRC-16, polynomial 0xA001, low byte first).
std::uint16_t modbusCrc(const std::uint8_t* data, std::size_t length);

// Appends the CRC, giving a complete RTU frame.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> frame);

// True when the frame is at least 4 bytes and ends with its correct CRC.
bool hasValidCrc(const std::vector<std::uint8_t>& frame);
