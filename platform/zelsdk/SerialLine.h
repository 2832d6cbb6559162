// An open, exclusively held serial device, set raw 8N1 without flow control,
// and put back as it was found when it is closed.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

#include "Expected.h"
#include "PortConfig.h"

namespace zelsdk {

// Owns a file descriptor; closing it also releases the lock taken on it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    int release();

private:
    int fd_ = -1;
};

// What the line was before we set it, put back before its descriptor closes.
struct FoundLine {
    termios settings{};
    bool exclusive = false;  // someone had set TIOCEXCL before us
    pid_t owner = 0;         // the process that set the line
};

class SerialLine {
public:
    // Opens the device without making it the controlling terminal and without
    // waiting for a carrier, takes it exclusively, then sets the line. The lock
    // comes first, so that a refused open never touches the holder's settings;
    // it is an advisory lock on the device itself, so it holds by any name or
    // link and against root too. The terminal's exclusive mode then also keeps
    // out unprivileged programs that take no lock.
    static Expected<SerialLine> open(const std::string& device, LineRate rate);

    SerialLine(SerialLine&& other) noexcept = default;
    SerialLine& operator=(SerialLine&&) = delete;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    // Restores the found settings and exclusive mode, then closes: on
    // uart_Close and, for a port still open, at the process's exit.
    ~SerialLine();

    int fd() const { return fd_.get(); }

private:
    SerialLine(FileDescriptor fd, const FoundLine& found) : fd_(std::move(fd)), found_(found) {}

    FileDescriptor fd_;
    FoundLine found_;
};

}  // namespace zelsdk
