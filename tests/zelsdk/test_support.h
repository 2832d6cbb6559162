// Helpers of the library's tests: environment, stderr capture, open ports.
#pragma once

#include <termios.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

// Sets (or, with nullopt, removes) one environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Collects what is written to file descriptor 2 while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (once) and gives the lines written.
    std::vector<std::string> lines();

private:
    int file_ = -1;
    int saved_ = -1;
    std::optional<std::vector<std::string>> lines_;
};

// A handle from uart_Open that is closed at the end of the scope if still open.
class OpenedPort {
public:
    explicit OpenedPort(const std::string& config);
    ~OpenedPort();
    OpenedPort(const OpenedPort&) = delete;
    OpenedPort& operator=(const OpenedPort&) = delete;

    HANDLE get() const { return handle_; }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now; gives uart_Close's answer.
    BOOL close();

private:
    HANDLE handle_;
    bool closed_ = false;
};

// The settings of a terminal device, read through a descriptor of our own.
termios lineSettings(const std::string& device);

// The output speed set on a terminal device, read likewise.
unsigned long lineSpeed(const std::string& device);

// This process's descriptors that are open on the file at `path`.
std::set<int> descriptorsOn(const std::string& path);
