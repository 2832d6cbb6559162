/*
 * Opens a serial device, locks it, sets the line and checks that the rate took hold. A
 * FileDescriptor owns the descriptor from the start, so every early return closes it and gives up
 * the lock. Success moves that ownership into the SerialLine.
 */
#include "SerialLine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelsdk {

namespace {

Failure systemFailure(const char* what, int error)
{
    return fail(std::string(what) + ": " + std::strerror(error));
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int FileDescriptor::release()
{
    const int fd = fd_;
    // The -1 left behind makes the destructor of a moved-from owner do nothing.
    fd_ = -1;
    return fd;
}

Expected<SerialLine> SerialLine::open(const std::string& device, LineRate rate)
{
    // O_NONBLOCK stays set after the open: ModbusLink::dropStaleInput reads until nothing is
    // waiting and would otherwise depend on VMIN and VTIME alone.
    FileDescriptor fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(std::strerror(errno));
    // The Modbus layer waits on the line with select().
    if (fd.get() >= FD_SETSIZE)
        return fail(std::strerror(EMFILE));

    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return fail("device is in use");
        return systemFailure("lock", errno);
    }

    termios tio{};
    if (::tcgetattr(fd.get(), &tio) != 0)
        return systemFailure("not a serial line", errno);
    ::cfmakeraw(&tio);
    // cfmakeraw leaves CSTOPB and CRTSCTS as it finds them, so an earlier user's second stop bit
    // or hardware handshake would remain.
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // cfmakeraw sets VMIN to 1; with both at 0 a read returns at once, even with no data.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, rate.code) != 0 || ::cfsetospeed(&tio, rate.code) != 0)
        return systemFailure("set rate", errno);
    if (::tcsetattr(fd.get(), TCSANOW, &tio) != 0)
        return systemFailure("set line", errno);

    // tcsetattr succeeds when any part of the change took; a rate the device
    // cannot run must not pass for an open line.
    termios applied{};
    if (::tcgetattr(fd.get(), &applied) != 0)
        return systemFailure("read line settings", errno);
    if (::cfgetospeed(&applied) != rate.code)
        return fail("baud rate " + std::to_string(rate.baud) + " not supported by the device");

    return SerialLine(std::move(fd));
}

}  // namespace zelsdk
