/*
 * Changes process-wide state for the length of a scope and puts it back: environment variables,
 * descriptor 2 and an open port. The free functions look at a terminal and at the process's
 * descriptors from outside the library, so a test can check the library's effect without asking
 * it.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "zelsdk.h"

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name))
{
    // Read before the change; an unset variable leaves saved_ empty, which the destructor takes as
    // the order to remove it again.
    if (const char* old = std::getenv(name_.c_str()))
        saved_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (saved_)
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

StderrCapture::StderrCapture()
{
    // A memory file rather than a pipe: nothing can block however much is written.
    file_ = ::memfd_create("stderr", MFD_CLOEXEC);
    saved_ = ::dup(STDERR_FILENO);
    if (file_ < 0 || saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0)
        throw std::runtime_error("cannot capture stderr");
}

StderrCapture::~StderrCapture()
{
    // Puts descriptor 2 back when nobody asked for the lines; after an earlier call it only hands
    // out the kept ones.
    lines();
    ::close(file_);
}

std::vector<std::string> StderrCapture::lines()
{
    if (!lines_) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::string text;
        char buffer[4096];
        ssize_t n;
        off_t offset = 0;
        // pread with its own offset, since the writes through descriptor 2 left the shared file
        // position at the end.
        while ((n = ::pread(file_, buffer, sizeof buffer, offset)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        }
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        lines_ = std::move(out);
    }
    return *lines_;
}

OpenedPort::OpenedPort(const std::string& config) : handle_(uart_Open(config.c_str())) {}

OpenedPort::~OpenedPort()
{
    if (ok() && !closed_)
        uart_Close(handle_);
}

BOOL OpenedPort::close()
{
    // Set whatever uart_Close answers, so the destructor never closes the handle a second time.
    closed_ = true;
    return uart_Close(handle_);
}

termios lineSettings(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + device);
    termios tio{};
    const int rc = ::tcgetattr(fd, &tio);
    ::close(fd);
    if (rc != 0)
        throw std::runtime_error("not a terminal: " + device);
    return tio;
}

unsigned long lineSpeed(const std::string& device)
{
    const termios tio = lineSettings(device);
    // A speed constant from termios.h, not a number of baud: compare it with B9600, not 9600.
    return static_cast<unsigned long>(::cfgetospeed(&tio));
}

std::set<int> descriptorsOn(const std::string& path)
{
    std::set<int> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == path)
            out.insert(std::stoi(entry.path().filename().string()));
    }
    return out;
}
