// An open, exclusively held serial device, set raw 8N1 without flow control.
#pragma once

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

class SerialLine {
public:
    // Opens the device without making it the controlling terminal and without
    // waiting for a carrier, takes it exclusively, then sets the line. The lock
    // comes first, so that a refused open never touches the holder's settings;
    // it is an advisory lock on the device itself, so it holds by any name or
    // link and against root too.
    static Expected<SerialLine> open(const std::string& device, LineRate rate);

    int fd() const { return fd_.get(); }

private:
    explicit SerialLine(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
};

}  // namespace zelsdk
