/*
 * Makes a raw pseudo-terminal pair for tests and provides the Modbus RTU checksum helpers. The
 * constructor opens both ends, and readFrame and write then work on the master end only. That end
 * is non-blocking, so both use poll to wait for it. The checksum functions hold no state and work
 * on any byte buffer.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void throwSystem(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

int pollMs(std::chrono::milliseconds ms) { return static_cast<int>(ms.count()); }

}  // namespace

PtyPair::PtyPair()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        throwSystem("posix_openpt");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        // close may overwrite errno, which throwSystem reads for its message. The master is closed
        // by hand because the destructor does not run when the constructor throws.
        const int saved = errno;
        ::close(master_);
        errno = saved;
        throwSystem("pty slave");
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) {
        const int saved = errno;
        ::close(master_);
        errno = saved;
        throwSystem("open pty slave");
    }
    // Raw mode turns off echo, line editing and character translation, so binary frames pass
    // through unchanged.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    ::close(slave_);
    ::close(master_);
}

// Frames are split by silence alone, so two sent closer together than `quiet` come back as one. A
// poll or read failure ends the wait and returns what was collected so far.
std::vector<std::uint8_t> PtyPair::readFrame(std::chrono::milliseconds first,
                                             std::chrono::milliseconds quiet) const
{
    std::vector<std::uint8_t> frame;
    pollfd pfd{master_, POLLIN, 0};
    int wait = pollMs(first);
    while (::poll(&pfd, 1, wait) > 0 && (pfd.revents & POLLIN)) {
        std::uint8_t chunk[256];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        frame.insert(frame.end(), chunk, chunk + n);
        // After the first bytes, the shorter quiet time applies anew to each further chunk.
        wait = pollMs(quiet);
    }
    return frame;
}

void PtyPair::write(const std::vector<std::uint8_t>& bytes) const
{
    std::size_t done = 0;
    // The terminal may take only part of the data, so the loop goes on from `done`. When the
    // buffer is full it waits up to 100 ms for room and tries again.
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            throwSystem("write to pty");
        } else {
            pollfd pfd{master_, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        }
    }
}

// Works bit by bit, lowest bit first, starting from 0xFFFF. The single byte 0x01 gives 0x807E, so
// withCrc turns it into 01 7E 80.
std::uint16_t modbusCrc(const std::uint8_t* data, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> frame)
{
    const std::uint16_t crc = modbusCrc(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

bool hasValidCrc(const std::vector<std::uint8_t>& frame)
{
    // Also keeps size() - 2 from wrapping round on a very short frame.
    if (frame.size() < 4)
        return false;
    const std::uint16_t crc = modbusCrc(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}
