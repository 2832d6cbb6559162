#include "SerialLine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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
    FileDescriptor fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(std::strerror(errno));
    // Started with stdin, stdout or stderr closed, the device would take its
    // number, and whatever the process writes there would go onto the line.
    if (fd.get() <= STDERR_FILENO) {
        FileDescriptor moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
        if (moved.get() < 0)
            return systemFailure("move descriptor", errno);
        fd = std::move(moved);
    }

    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return fail("device is in use");
        return systemFailure("lock", errno);
    }

    FoundLine found;
    if (::tcgetattr(fd.get(), &found.settings) != 0)
        return systemFailure("not a serial line", errno);
#ifdef TIOCGEXCL
    int exclusive = 0;
    found.exclusive = ::ioctl(fd.get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
#endif
    found.owner = ::getpid();
    // From here on every way out, a failure too, puts the line back.
    SerialLine line(std::move(fd), found);
    if (::ioctl(line.fd(), TIOCEXCL) != 0)
        return systemFailure("exclusive mode", errno);

    termios tio = found.settings;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, rate.code) != 0 || ::cfsetospeed(&tio, rate.code) != 0)
        return systemFailure("set rate", errno);
    if (::tcsetattr(line.fd(), TCSANOW, &tio) != 0)
        return systemFailure("set line", errno);

    // tcsetattr succeeds when any part of the change took; a rate the device
    // cannot run must not pass for an open line.
    termios applied{};
    if (::tcgetattr(line.fd(), &applied) != 0)
        return systemFailure("read line settings", errno);
    if (::cfgetospeed(&applied) != rate.code)
        return fail("baud rate " + std::to_string(rate.baud) + " not supported by the device");

    return line;
}

SerialLine::~SerialLine()
{
    // A forked child's copy of the descriptor does not own the line: its exit
    // must not undo the settings under the parent that still uses them.
    if (fd_.get() < 0 || ::getpid() != found_.owner)
        return;
    // Not waiting for output to drain: on a line whose far end reads nothing
    // that would never end.
    if (!found_.exclusive)
        ::ioctl(fd_.get(), TIOCNXCL);
    ::tcsetattr(fd_.get(), TCSANOW, &found_.settings);
}

}  // namespace zelsdk
