// The real libzelsdk.so against a Modbus RTU module on a pseudo-terminal.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "rtu_peer.h"
#include "test_support.h"
#include "zelsdk.h"

using namespace std::chrono_literals;

namespace {

std::uintptr_t value(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }
HANDLE handleOf(std::uintptr_t v) { return reinterpret_cast<HANDLE>(v); }

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A unique path for a link or file under the test's temporary directory.
std::string tempPath(const std::string& name)
{
    // The process id keeps parallel runs apart and the counter keeps the calls within one process
    // apart. Nothing is created here; whoever makes the file or link removes it.
    static int counter = 0;
    return (std::filesystem::temp_directory_path() /
            ("zelsdk-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + name))
        .string();
}

// ---------------------------------------------------------------- opening

// Who the failure line names: the configuration text when it named no
// device, else the device.
enum class Names { Nothing, Config, Device };

struct OpenCase {
    const char* config;
    bool opens;
    Names names;
    const char* reason;  // part of the failure line
};

std::ostream& operator<<(std::ostream& os, const OpenCase& c) { return os << '"' << c.config << '"'; }

class OpenConfig : public ::testing::TestWithParam<OpenCase> {
protected:
    // Declared before the variables because their initialisers ask it for its slave path. Members
    // go in reverse order, so the variables are restored before the module is gone.
    RtuPeer peer_;
    // COM1, COM5 and COM255 all lead to the module.
    ScopedEnv com1_{"ZELSDK_COM1", peer_.slavePath()};
    ScopedEnv com5_{"ZELSDK_COM5", peer_.slavePath()};
    ScopedEnv com255_{"ZELSDK_COM255", peer_.slavePath()};
};

TEST_P(OpenConfig, OpensOrFailsWithOneLine)
{
    const OpenCase& c = GetParam();
    StderrCapture err;
    OpenedPort port(c.config);
    const auto lines = err.lines();
    if (c.opens) {
        EXPECT_TRUE(port.ok());
        // The text after << is evaluated only when the check fails, which is when there is a line,
        // so front() is not called on an empty vector.
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_EQ(port.close(), 1);
        return;
    }
    EXPECT_EQ(port.get(), INVALID_HANDLE_VALUE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], "zelsdk: ")) << lines[0];
    EXPECT_TRUE(contains(lines[0], c.reason)) << lines[0];
    if (c.names == Names::Config) {
        EXPECT_TRUE(contains(lines[0], std::string("\"") + c.config + "\"")) << lines[0];
    }
    if (c.names == Names::Device) {
        EXPECT_TRUE(contains(lines[0], peer_.slavePath())) << lines[0];
    }
}

// Port numbers run from 1 to 255 and have one spelling: COM255 opens, while COM0, COM256 and COM01
// do not. Letter case and a single colon after the number make no difference. The long run of
// nines does not fit a signed 64-bit integer, so it checks that an overflowing number is refused
// and does not wrap into the range.
INSTANTIATE_TEST_SUITE_P(PortNames, OpenConfig, ::testing::Values(
    OpenCase{"COM1:,9600", true, Names::Nothing, ""},
    OpenCase{"COM5,9600", true, Names::Nothing, ""},
    OpenCase{"com1:,9600", true, Names::Nothing, ""},
    OpenCase{"cOm5,9600", true, Names::Nothing, ""},
    OpenCase{"COM255:,9600", true, Names::Nothing, ""},
    OpenCase{",9600", false, Names::Config, "not a COM port name"},
    OpenCase{"", false, Names::Config, "not a COM port name"},
    OpenCase{"COM,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM:,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM0,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM01,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM256:,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM-1,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM+1,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM 1,9600", false, Names::Config, "not a COM port name"},
    OpenCase{" COM1,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM1::,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM1:x,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"LPT1:,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"/dev/ttyS0,9600", false, Names::Config, "not a COM port name"},
    OpenCase{"COM99999999999999999999,9600", false, Names::Config, "not a COM port name"}));

// The port name is good in all of these, so the failure line names the device. A rate has to be
// one of the terminal's standard rates in plain decimal spelling, from 50 to 4000000: 09600, +9600
// and 4000001 are refused. A comma with nothing after it is an unsupported rate, while no comma at
// all has a reason of its own.
INSTANTIATE_TEST_SUITE_P(BaudRates, OpenConfig, ::testing::Values(
    OpenCase{"COM1:,9600", true, Names::Nothing, ""},
    OpenCase{"COM1:,115200", true, Names::Nothing, ""},
    OpenCase{"COM1:,50", true, Names::Nothing, ""},
    OpenCase{"COM1:,4000000", true, Names::Nothing, ""},
    OpenCase{"COM1:,0", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,-9600", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,12345", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,9600x", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,09600", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:, 9600", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,+9600", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,9600,8", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,4000001", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,99999999999999999999", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:,", false, Names::Device, "unsupported baud rate"},
    OpenCase{"COM1:", false, Names::Device, "no baud rate"}));

TEST(Open, NullConfigurationFails)
{
    StderrCapture err;
    EXPECT_EQ(uart_Open(nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(err.lines().size(), 1u);
}

TEST(Open, ControlBytesInTheConfigurationAreNotPrintedRaw)
{
    StderrCapture err;
    // The string is a terminal's escape sequence for setting a window title: printed raw it would
    // act on the terminal that shows the line. The escape byte 0x1B has to come out as the four
    // characters \x1B.
    EXPECT_EQ(uart_Open("\x1b]0;x\x07,9600"), INVALID_HANDLE_VALUE);
    const auto lines = err.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(contains(lines[0], "\x1b")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "\\x1B")) << lines[0];
}

// Without its variable (or with it empty), COMn is /dev/ttyS<n-1>.
struct DefaultCase {
    const char* config;
    const char* device;
    std::optional<std::string> variable;
};

std::ostream& operator<<(std::ostream& os, const DefaultCase& c) { return os << c.config; }

class DefaultDevice : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultDevice, IsTtySOfNMinusOne)
{
    const DefaultCase& c = GetParam();
    // The path gives the port number: "/dev/ttyS" is nine characters, so "/dev/ttyS199" leaves
    // "199", and 199 + 1 is port 200 with the variable ZELSDK_COM200.
    const std::string number = std::string(c.device).substr(9);
    const int port = std::stoi(number) + 1;
    ScopedEnv env("ZELSDK_COM" + std::to_string(port), c.variable);
    // Setting up a real port here could upset whatever uses it (a console,
    // a getty); only a port we cannot open is tried.
    if (::access(c.device, R_OK | W_OK) == 0)
        GTEST_SKIP() << c.device << " is a usable port on this machine; not reconfiguring it";
    StderrCapture err;
    OpenedPort opened(c.config);
    const auto lines = err.lines();
    EXPECT_FALSE(opened.ok());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], std::string("zelsdk: ") + c.device + ": ")) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Ports, DefaultDevice, ::testing::Values(
    DefaultCase{"COM1,9600", "/dev/ttyS0", std::nullopt},
    DefaultCase{"COM200:,9600", "/dev/ttyS199", std::string()},
    DefaultCase{"COM200,9600", "/dev/ttyS199", std::nullopt},
    DefaultCase{"COM255:,9600", "/dev/ttyS254", std::nullopt}));

struct DeviceFailureCase {
    const char* name;
    std::string device;
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const DeviceFailureCase& c) { return os << c.device; }

class DeviceFailure : public ::testing::TestWithParam<DeviceFailureCase> {};

TEST_P(DeviceFailure, FailsNamingTheDevice)
{
    const auto& c = GetParam();
    ScopedEnv env("ZELSDK_COM3", c.device);
    StderrCapture err;
    EXPECT_EQ(uart_Open("COM3:,9600"), INVALID_HANDLE_VALUE);
    const auto lines = err.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], "zelsdk: " + c.device + ": ")) << lines[0];
    EXPECT_TRUE(contains(lines[0], c.reason)) << lines[0];
}

// The first two reasons are the system's own texts for a failed open: a directory cannot be opened
// for writing. /dev/null does open and is refused only because it is not a terminal, so its reason
// is the library's own wording.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceFailure, ::testing::Values(
    DeviceFailureCase{"Missing", "/nonexistent/ttyUSB0", "No such file or directory"},
    DeviceFailureCase{"Directory", "/", "Is a directory"},
    DeviceFailureCase{"NotATerminal", "/dev/null", "not a serial line"}),
    [](const auto& info) { return info.param.name; });

// Permission is denied even to root once it has given up its rights: the
// open runs in a child that drops to nobody before it tries a 0000 device.
TEST(Open, DeviceWithoutPermissionFails)
{
    const std::string path = tempPath("noaccess");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::chmod(path.c_str(), 0);
    ScopedEnv env("ZELSDK_COM4", path);

    // Started before the fork, so the child inherits descriptor 2 on the same memory file and its
    // failure line is read here after waitpid.
    StderrCapture err;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first and the user last: once the user id is given up, the process may no
        // longer change its groups. Exit code 3 tells a failed drop from 1, an open that
        // succeeded. _exit keeps the child from running the exit handlers it copied from the test
        // program.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(uart_Open("COM4,9600") == INVALID_HANDLE_VALUE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto lines = err.lines();
    ::unlink(path.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], path + ": Permission denied")) << lines[0];
}

// A held device refuses a second open, by its own name or through a link,
// and the refused open leaves the holder's line as it set it.
class HeldDevice : public ::testing::TestWithParam<bool> {};

// The second open asks for another speed so that any touch of the line shows: it must still read
// B9600 after the refusal, and B115200 only once the first handle is closed. In the link case two
// names lead to one device, so a hold tied to the text of the path would not be enough.
TEST_P(HeldDevice, SecondOpenFailsAndLeavesTheLine)
{
    const bool throughLink = GetParam();
    RtuPeerOptions options;
    options.link = tempPath("link");
    RtuPeer peer(options);
    ScopedEnv com1("ZELSDK_COM1", peer.slavePath());
    ScopedEnv com2("ZELSDK_COM2", throughLink ? peer.linkPath() : peer.slavePath());

    OpenedPort first("COM1:,9600");
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(lineSpeed(peer.slavePath()), static_cast<unsigned long>(B9600));
    {
        StderrCapture err;
        OpenedPort second("COM2:,115200");
        EXPECT_FALSE(second.ok());
        const auto lines = err.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(contains(lines[0], "device is in use")) << lines[0];
    }
    EXPECT_EQ(lineSpeed(peer.slavePath()), static_cast<unsigned long>(B9600));
    // The holder still works.
    EXPECT_EQ(zel_WriteDOBit(first.get(), 0x1001, 16, 3, 1), 1);

    // Closing releases the device.
    EXPECT_EQ(first.close(), 1);
    OpenedPort again("COM2:,115200");
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(lineSpeed(peer.slavePath()), static_cast<unsigned long>(B115200));
}

INSTANTIATE_TEST_SUITE_P(Names, HeldDevice, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughLink" : "SameName"; });

TEST(Open, LineIsRaw8N1WithoutFlowControl)
{
    RtuPeer peer;
    // Start from a cooked line with parity, two stop bits and flow control.
    {
        const int fd = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        termios tio{};
        ::tcgetattr(fd, &tio);
        // Each setting here is the opposite of what the open must establish, so a flag it forgot
        // to set or clear shows up below. They stay with the terminal when this descriptor is
        // closed.
        tio.c_cflag |= PARENB | CSTOPB | CRTSCTS;
        tio.c_cflag &= ~CLOCAL;
        tio.c_iflag |= IXON | IXOFF | ICRNL;
        tio.c_lflag |= ICANON | ECHO;
        ::tcsetattr(fd, TCSANOW, &tio);
        ::close(fd);
    }
    ScopedEnv com1("ZELSDK_COM1", peer.slavePath());
    OpenedPort port("COM1:,19200");
    ASSERT_TRUE(port.ok());
    // The line is in exclusive mode now, so this second open needs root's rights; another user
    // gets EBUSY.
    const int fd = ::open(peer.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B19200));
}

// ---------------------------------------------------------------- the line as found

// Runs f in a forked child; gives its answer, or -1 when it did not exit.
int inChild(const std::function<int()>& f)
{
    // Only the calling thread exists in the child, so a peer's serving thread goes on in the
    // parent and can answer what the child sends. The child leaves by _exit, which runs no exit
    // handlers, unless f itself calls exit. The answer passes through an exit status, which keeps
    // 8 bits, so f must stay within 0 to 255.
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(f());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Fits an exit status and lies above Linux's errno values, so openAsNobody cannot confuse the two.
constexpr int kCannotDrop = 200;

// The errno of an open of the device by the unprivileged user nobody; 0 when
// it opened.
int openAsNobody(const std::string& device)
{
    return inChild([&] {
        // Rights are given up in the child alone; the test process keeps its own. When it is not
        // root there is nothing to give up and the open runs as the current user.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return kCannotDrop;
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno;
        ::close(fd);
        return 0;
    });
}

// A peer whose device anyone may open, as a serial port of the dialout group
// is to its members.
struct OpenPeer {
    RtuPeer peer;
    ScopedEnv com1{"ZELSDK_COM1", peer.slavePath()};
    // Everyone may read and write, so a refusal of nobody while the port is open comes from the
    // exclusive mode (EBUSY) and not from the file's permissions (EACCES).
    OpenPeer() { ::chmod(peer.slavePath().c_str(), 0666); }
};

// Another program's terminal settings: 4800 baud, 7E1 with flow control,
// cooked, with echo and signals, and control characters of its own.
void setOtherSettings(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // An ASSERT leaves only this function, not the test that called it; LineAsFound therefore
    // checks the speed itself before it goes on.
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::cfsetispeed(&tio, B4800);
    ::cfsetospeed(&tio, B4800);
    tio.c_iflag |= ICRNL | IXON | IXANY;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | CLOCAL)) | CS7 | PARENB | CRTSCTS;
    tio.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    tio.c_cc[VMIN] = 3;
    tio.c_cc[VTIME] = 7;
    tio.c_cc[VINTR] = 0x05;
    tio.c_cc[VEOF] = 0x1A;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    ::close(fd);
}

void expectSameSettings(const termios& was, const termios& now)
{
    EXPECT_EQ(now.c_iflag, was.c_iflag);
    EXPECT_EQ(now.c_oflag, was.c_oflag);
    EXPECT_EQ(now.c_cflag, was.c_cflag);
    EXPECT_EQ(now.c_lflag, was.c_lflag);
    EXPECT_EQ(now.c_line, was.c_line);
    for (std::size_t i = 0; i < NCCS; ++i)
        EXPECT_EQ(now.c_cc[i], was.c_cc[i]) << "c_cc[" << i << "]";
    EXPECT_EQ(::cfgetispeed(&now), ::cfgetispeed(&was));
    EXPECT_EQ(::cfgetospeed(&now), ::cfgetospeed(&was));
}

// How a port ends: closed, or left open when its program exits.
enum class PortEnd { Close, Exit };

std::ostream& operator<<(std::ostream& os, PortEnd end)
{
    return os << (end == PortEnd::Close ? "closed" : "left open at exit");
}

class LineAsFound : public ::testing::TestWithParam<PortEnd> {};

// Both ways to end a port must leave the same line behind. The first closes it here; the second
// runs in a program of its own, so that the library's clean-up happens in the very process that
// opened the port.
TEST_P(LineAsFound, SettingsAndExclusiveModeComeBack)
{
    OpenPeer open;
    const std::string device = open.peer.slavePath();
    setOtherSettings(device);
    // Read back from the device, not taken from what was asked for: a terminal driver may accept a
    // request and keep only part of it.
    const termios before = lineSettings(device);
    ASSERT_EQ(::cfgetospeed(&before), static_cast<speed_t>(B4800));

    if (GetParam() == PortEnd::Close) {
        OpenedPort port("COM1:,9600");
        ASSERT_TRUE(port.ok());
        EXPECT_EQ(lineSpeed(device), static_cast<unsigned long>(B9600));
        EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1001, 16, 2, 1), 1);
        EXPECT_EQ(port.close(), 1);
    } else {
        const char* argv[] = {OPEN_AND_EXIT_PROGRAM, "COM1:,9600", nullptr};
        pid_t pid = 0;
        // The spawned program gets this process's environ, and with it the ZELSDK_COM1 that
        // OpenPeer set. It exits with 1 when its open fails, which the status check below turns
        // into a failure.
        ASSERT_EQ(::posix_spawn(&pid, OPEN_AND_EXIT_PROGRAM, nullptr, nullptr,
                                const_cast<char* const*>(argv), environ), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    expectSameSettings(before, lineSettings(device));
    // termios does not show the exclusive mode; that nobody can open the device again does.
    EXPECT_EQ(openAsNobody(device), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, LineAsFound, ::testing::Values(PortEnd::Close, PortEnd::Exit),
                         [](const auto& info) {
                             return info.param == PortEnd::Close ? "Closed" : "LeftOpenAtExit";
                         });

// TIOCEXCL keeps out the programs that take no lock, short of root.
TEST(Open, UnprivilegedOpenerIsRefusedWhileTheLineIsOpen)
{
    OpenPeer open;
    const std::string device = open.peer.slavePath();
    // Shows that the device is open to nobody beforehand, so the EBUSY below is the port's doing.
    ASSERT_EQ(openAsNobody(device), 0);
    OpenedPort port("COM1:,9600");
    ASSERT_TRUE(port.ok());
    EXPECT_EQ(openAsNobody(device), EBUSY);
    EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1001, 16, 2, 1), 1);
    EXPECT_EQ(port.close(), 1);
    EXPECT_EQ(openAsNobody(device), 0);
}

// A forked child holds copies of the descriptors; its exit runs the
// library's clean-up, which must not undo the parent's line.
TEST(Open, ForkedChildsExitLeavesTheParentsLine)
{
    OpenPeer open;
    const std::string device = open.peer.slavePath();
    OpenedPort port("COM1:,19200");
    ASSERT_TRUE(port.ok());
    inChild([] {
        // exit, not inChild's _exit: it runs the exit handlers copied from the parent, the
        // library's among them. The return after it is never reached and only gives the lambda its
        // int.
        std::exit(0);
        return 0;
    });
    EXPECT_EQ(lineSpeed(device), static_cast<unsigned long>(B19200));
    // The exclusive mode belongs to the terminal, not to one descriptor, so a child that lifted it
    // would lift it for the parent too.
    EXPECT_EQ(openAsNobody(device), EBUSY);
    EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1001, 16, 2, 1), 1);
}

// A program started with stdin, stdout and stderr closed: the device must not
// take their numbers, or the library's own failure lines would go onto it.
TEST(Open, DeviceTakesNoDescriptorBelow3)
{
    RtuPeer peer;
    ScopedEnv com1("ZELSDK_COM1", peer.slavePath());
    // The child's answers: 0 for success, else the step that went wrong.
    const int answer = inChild([&] {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        // Any descriptor the peer has on the slave came along with the fork, so the new one is
        // found as the difference between two sets.
        const std::set<int> before = descriptorsOn(peer.slavePath());
        const HANDLE h = uart_Open("COM1:,9600");
        if (h == INVALID_HANDLE_VALUE)
            return 10;
        std::set<int> added = descriptorsOn(peer.slavePath());
        for (int fd : before)
            added.erase(fd);
        if (added.size() != 1)
            return 11;
        // open gives the lowest free number, which is 0 here, so the device has to be moved up to
        // 3 or more.
        if (*added.begin() <= STDERR_FILENO)
            return 12;
        // Without close-on-exec a program started later would inherit the line and keep it open
        // after uart_Close.
        if ((::fcntl(*added.begin(), F_GETFD) & FD_CLOEXEC) == 0)
            return 13;
        zel_WriteDOBit(h, 0x1001, 16, 99, 1);  // refused: reports a failure
        if (zel_WriteDOBit(h, 0x1001, 16, 3, 1) != 1)
            return 14;
        return 0;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(peer.coil(1, 3), true);
    // The one request, and nothing of the failure line.
    EXPECT_EQ(peer.requests(), (std::vector<std::vector<std::uint8_t>>{
                                   withCrc({1, 0x05, 0x00, 0x03, 0xFF, 0x00})}));
}

// Descriptors held open for a scope.
struct Fillers {
    std::vector<int> fds;
    ~Fillers()
    {
        for (int fd : fds)
            ::close(fd);
    }
};

// Every descriptor below 1024 in use: the device gets one above, beyond what
// select() can take, and the line works all the same.
TEST(Open, DescriptorAbove1023Works)
{
    RtuPeer peer;
    ScopedEnv com1("ZELSDK_COM1", peer.slavePath());
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    // Room for the 1024 low numbers plus those that the capture, the port and the directory scan
    // need above them.
    constexpr rlim_t kNeeded = 1100;
    if (limit.rlim_cur < kNeeded) {
        if (limit.rlim_max < kNeeded)
            GTEST_SKIP() << "the hard limit of descriptors is " << limit.rlim_max;
        limit.rlim_cur = kNeeded;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    {
        Fillers fillers;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // open hands out the lowest free number, so the first one at 1024 or above proves that
            // all below are taken. That one is closed again.
            if (fd >= 1024) {
                ::close(fd);
                break;
            }
            fillers.fds.push_back(fd);
        }
        StderrCapture err;  // its own descriptors go above 1024 too
        OpenedPort port("COM1:,9600");
        ASSERT_TRUE(port.ok()) << (err.lines().empty() ? "" : err.lines().front());
        const std::set<int> fds = descriptorsOn(peer.slavePath());
        ASSERT_FALSE(fds.empty());
        // The peer's descriptors were opened before the filling and are low; the highest one on
        // the device is the library's.
        EXPECT_GE(*fds.rbegin(), 1024);
        EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1001, 16, 7, 1), 1);
        EXPECT_EQ(peer.coil(1, 7), true);
        EXPECT_EQ(port.close(), 1);
        EXPECT_TRUE(err.lines().empty()) << err.lines().front();
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // The process goes on: descriptors are back below 1024.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_LT(fd, 1024);
    ::close(fd);
}

// ---------------------------------------------------------------- handles

TEST(Handles, NeverZeroAllBitsSetOrReused)
{
    RtuPeer peer;
    ScopedEnv com1("ZELSDK_COM1", peer.slavePath());
    // Kept across the rounds, because a handle must stay unique after its close: a stale copy must
    // not come to mean a later port.
    std::set<std::uintptr_t> seen;
    for (int i = 0; i < 5; ++i) {
        const HANDLE h = uart_Open("COM1:,9600");
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_NE(value(h), 0u);
        EXPECT_LE(value(h), 0x7FFFFFFFu);  // survives being kept in 32 bits
        EXPECT_TRUE(seen.insert(value(h)).second) << "handle " << value(h) << " given twice";
        EXPECT_EQ(uart_Close(h), 1);
    }
}

TEST(Handles, CloseAnswersOnceThenRefuses)
{
    RtuPeer peer;
    ScopedEnv com1("ZELSDK_COM1", peer.slavePath());
    const HANDLE h = uart_Open("COM1:,9600");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(uart_Close(h), 1);

    // The closed handle is not revived by a later open of the same device.
    const HANDLE next = uart_Open("COM1:,9600");
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    EXPECT_NE(next, h);

    // In order: a closed handle, null, the failure value, a number not given out, and 0x100000001,
    // whose low 32 bits are 1. If handles were cut to 32 bits before the comparison, the last
    // would pass for handle 1.
    const std::vector<HANDLE> notOpen = {h, nullptr, INVALID_HANDLE_VALUE,
                                         handleOf(value(next) + 1000), handleOf(0x100000001ull)};
    for (HANDLE bad : notOpen) {
        StderrCapture err;
        EXPECT_EQ(uart_Close(bad), 0) << value(bad);
        EXPECT_EQ(zel_WriteDOBit(bad, 0x1001, 16, 0, 1), 0) << value(bad);
        const auto lines = err.lines();
        ASSERT_EQ(lines.size(), 2u) << value(bad);
        EXPECT_TRUE(contains(lines[0], "handle " + std::to_string(value(bad)) + " is not open"))
            << lines[0];
    }
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_EQ(uart_Close(next), 1);
}

// ---------------------------------------------------------------- writes

class Write : public ::testing::Test {
protected:
    static constexpr int kCoils = 32;
    static RtuPeerOptions twoUnits(int coils)
    {
        RtuPeerOptions options;
        options.units = {1, 2};
        options.coils = coils;
        return options;
    }
    explicit Write(int coils = kCoils) : coils_(coils), peer_(twoUnits(coils)) {}

    // The order matters: the variable needs the peer's path, and the port needs the variable. They
    // are destroyed the other way round, so the port closes while its module still exists.
    int coils_;
    RtuPeer peer_;
    ScopedEnv com1_{"ZELSDK_COM1", peer_.slavePath()};
    OpenedPort port_{"COM1:,9600"};

    // gtest's ASSERT cannot be used in a constructor; here its failure also keeps the test body
    // from running.
    void SetUp() override { ASSERT_TRUE(port_.ok()); }

    // The one failure line of a write, checked to name the device.
    void expectOneLine(StderrCapture& err, const std::string& reason)
    {
        const auto lines = err.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(contains(lines[0], "zelsdk: " + peer_.slavePath() + ": ")) << lines[0];
        EXPECT_TRUE(contains(lines[0], reason)) << lines[0];
    }
};

// slot carries the unit in its low byte and the flag 0x1000 above it: 0x1002 is unit 2. total is
// the count of channels, so channel must stay below it.
struct CoilCase {
    int slot, total, channel;
};

std::ostream& operator<<(std::ostream& os, const CoilCase& c)
{
    return os << "slot " << c.slot << " total " << c.total << " channel " << c.channel;
}

// A module holding every coil address, so that the address's high byte counts.
class WriteCoil : public Write, public ::testing::WithParamInterface<CoilCase> {
protected:
    WriteCoil() : Write(65536) {}
};

TEST_P(WriteCoil, SetsAndClearsTheCoil)
{
    const auto& c = GetParam();
    const int unit = c.slot & 0xFF;
    StderrCapture err;
    EXPECT_EQ(zel_WriteDOBit(port_.get(), c.slot, c.total, c.channel, 1), 1);
    EXPECT_EQ(peer_.coil(unit, c.channel), true);
    // The same value again: it must go out as a request of its own, not be dropped as no change,
    // which the list {on, on, off} below confirms.
    EXPECT_EQ(zel_WriteDOBit(port_.get(), c.slot, c.total, c.channel, 1), 1);
    EXPECT_EQ(peer_.coil(unit, c.channel), true);
    EXPECT_EQ(zel_WriteDOBit(port_.get(), c.slot, c.total, c.channel, 0), 1);
    EXPECT_EQ(peer_.coil(unit, c.channel), false);
    EXPECT_TRUE(err.lines().empty());
    // On the wire: the unit, function 05, the address high byte first, the value.
    const auto u = static_cast<std::uint8_t>(unit);
    // Channel 0x1234 gives high 0x12 and low 0x34; 16 gives 0x00 and 0x10.
    const auto high = static_cast<std::uint8_t>(c.channel >> 8);
    const auto low = static_cast<std::uint8_t>(c.channel & 0xFF);
    const std::vector<std::uint8_t> on = withCrc({u, 0x05, high, low, 0xFF, 0x00});
    const std::vector<std::uint8_t> off = withCrc({u, 0x05, high, low, 0x00, 0x00});
    EXPECT_EQ(peer_.requests(), (std::vector<std::vector<std::uint8_t>>{on, on, off}));
    // No other coil of either unit moved.
    for (int other : {1, 2})
        for (int a = 0; a < coils_; ++a)
            if (peer_.coil(other, a) != false)
                ADD_FAILURE() << "coil " << other << ":" << a;
}

// The edges of the channel range: 0 with a total of 1, 16 with 17, the smallest total that allows
// it, and 0xFFFF, the last address there is. 0x100 and 0xFF00 have one zero byte, so swapped bytes
// would hit another coil.
INSTANTIATE_TEST_SUITE_P(Coils, WriteCoil, ::testing::Values(
    CoilCase{0x1001, 32, 16},
    CoilCase{0x1001, 17, 16},
    CoilCase{0x1001, 1, 0},
    CoilCase{0x1002, 65536, 31},
    CoilCase{0x1001, 65536, 0x100},
    CoilCase{0x1002, 65536, 0x1234},
    CoilCase{0x1001, 65536, 0xFF00},
    CoilCase{0x1001, 65536, 0xFFFF}));

TEST_F(Write, IllegalCoilAnswersException)
{
    StderrCapture err;
    // coils_ is 32, so channel 32 is one past the module's last coil. It is below the total of 64,
    // so the library sends it and the refusal comes from the module as exception 2.
    EXPECT_EQ(zel_WriteDOBit(port_.get(), 0x1001, 64, coils_, 1), 0);
    expectOneLine(err, "exception 2");
}

TEST_F(Write, SilentUnitTimesOut)
{
    StderrCapture err;
    // Slot 0x1003 is unit 3, a valid address that the peer does not serve, so the request goes out
    // and the call waits its full time.
    EXPECT_EQ(zel_WriteDOBit(port_.get(), 0x1003, 16, 1, 1), 0);
    expectOneLine(err, "unit 3 coil 1: no answer");
    // The line stays usable.
    EXPECT_EQ(zel_WriteDOBit(port_.get(), 0x1001, 16, 1, 1), 1);
}

struct RefusedCase {
    const char* name;
    int slot, total, channel, value;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }

class WriteRefused : public Write, public ::testing::WithParamInterface<RefusedCase> {};

// A refusal and a lost request both answer 0, so the answer alone does not prove that nothing was
// sent. The count of requests does: the good write at the end is answered by the module, which
// takes frames in order, so a stray earlier frame would have been counted by then.
TEST_P(WriteRefused, AnswersZeroWithoutTraffic)
{
    const auto& c = GetParam();
    {
        StderrCapture err;
        EXPECT_EQ(zel_WriteDOBit(port_.get(), c.slot, c.total, c.channel, c.value), 0);
        expectOneLine(err, "write refused");
    }
    // A sound write after it is the only request the module has seen.
    EXPECT_EQ(zel_WriteDOBit(port_.get(), 0x1001, 16, 5, 1), 1);
    EXPECT_EQ(peer_.requestCount(), 1u);
    for (int u : {1, 2})
        for (int a = 0; a < coils_; ++a)
            EXPECT_EQ(peer_.coil(u, a), u == 1 && a == 5) << u << ":" << a;
}

// Several cases would pass if the library looked at the low byte alone: 0x3001 and 0x80001001 end
// in unit 1, and value 256 ends in 0. Units 248 and 255 lie above 247, the highest address Modbus
// gives to a device. 65537 is one more than the 65536 coil addresses, and channel 16 is the first
// outside a total of 16.
INSTANTIATE_TEST_SUITE_P(Arguments, WriteRefused, ::testing::Values(
    RefusedCase{"SlotWithoutFlag", 1, 16, 0, 1},
    RefusedCase{"BroadcastUnit", 0x1000, 16, 0, 1},
    RefusedCase{"Unit248", 0x1000 | 248, 16, 0, 1},
    RefusedCase{"Unit255", 0x1000 | 255, 16, 0, 1},
    RefusedCase{"OtherSlotBit", 0x3001, 16, 0, 1},
    RefusedCase{"HighSlotBits", static_cast<int>(0x80001001u), 16, 0, 1},
    RefusedCase{"NegativeSlot", -1, 16, 0, 1},
    RefusedCase{"TotalZero", 0x1001, 0, 0, 1},
    RefusedCase{"TotalNegative", 0x1001, -16, 0, 1},
    RefusedCase{"Total65537", 0x1001, 65537, 0, 1},
    RefusedCase{"ChannelNegative", 0x1001, 16, -1, 1},
    RefusedCase{"ChannelEqualsTotal", 0x1001, 16, 16, 1},
    RefusedCase{"ChannelBeyondTotal", 0x1001, 16, 32, 1},
    RefusedCase{"Value2", 0x1001, 16, 0, 2},
    RefusedCase{"ValueNegative", 0x1001, 16, 0, -1},
    RefusedCase{"Value256", 0x1001, 16, 0, 256}),
    [](const auto& info) { return info.param.name; });

TEST_F(Write, ClosedHandleAnswersZeroWithoutTraffic)
{
    const HANDLE h = port_.get();
    ASSERT_EQ(port_.close(), 1);
    StderrCapture err;
    EXPECT_EQ(zel_WriteDOBit(h, 0x1001, 16, 1, 1), 0);
    EXPECT_EQ(err.lines().size(), 1u);
    EXPECT_EQ(peer_.requestCount(), 0u);
}

// ---------------------------------------------------------------- slow lines

// The wait for the answer runs from the end of the request's wire time and
// allows for the answer's own: at 110 baud each 8-byte frame takes 0.73 s, so
// the bound is 2.455 s; at 50 baud 4.2 s; at 9600 1.017 s.
struct SlowCase {
    const char* name;
    const char* config;
    std::chrono::milliseconds delay;  // the module's, once the request is in
    BOOL expected;
    const char* reason;
    // On the line a byte takes 10 bits with its start and stop bit, so a frame of 8 is 80 bits. At
    // 110 baud that is 0.727 s; twice that plus 1 s gives 2.455 s. At 50 baud it is 2 x 1.6 + 1 =
    // 4.2 s.
    std::chrono::milliseconds bound;  // of the whole call
};

std::ostream& operator<<(std::ostream& os, const SlowCase& c) { return os << c.name; }

class SlowModule : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowModule, WaitsForTheWireTimeOfRequestAndAnswer)
{
    const auto& c = GetParam();
    RtuPeerOptions options;
    options.answerDelay = c.delay;
    RtuPeer peer(options);
    ScopedEnv com1("ZELSDK_COM1", peer.slavePath());
    OpenedPort port(c.config);
    ASSERT_TRUE(port.ok());
    StderrCapture err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1001, 16, 4, 1), c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, c.bound + 500ms);
    const auto lines = err.lines();
    if (c.expected) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_EQ(peer.coil(1, 4), true);
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], "zelsdk: " + peer.slavePath() + ": unit 1 coil 4: " + c.reason))
        << lines[0];
}

// The good delays lie where one wire time would not be enough: at 110 baud 1 s plus one frame ends
// at 1.727 s, before the answer at 1.95 s, and at 50 baud at 2.6 s, before 3.7 s. The late
// answers, 2.9 s and 1.4 s, come after their bounds of 2.455 s and 1.017 s.
INSTANTIATE_TEST_SUITE_P(Rates, SlowModule, ::testing::Values(
    // The pseudo-terminal has no wire time: the module's delay stands for it.
    SlowCase{"AnswerAfterBothWireTimesAt110", "COM1:,110", 1950ms, 1, "", 2455ms},
    SlowCase{"AnswerAfterBothWireTimesAt50", "COM1:,50", 3700ms, 1, "", 4200ms},
    SlowCase{"AnswerBeyondTheBoundAt110", "COM1:,110", 2900ms, 0, "no answer within 2.455 s",
             2455ms},
    SlowCase{"AnswerBeyondTheBoundAt9600", "COM1:,9600", 1400ms, 0, "no answer within 1.017 s",
             1017ms}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- answers

// A module that answers what the case makes of the request, all at once or a
// byte at a time. At 9600 baud the call's bound is 1 s after the request's
// wire time plus the wire time of an 8-byte answer.
constexpr auto kBoundAt9600 = 1017ms;

// How soon the call returns.
enum class Ends {
    OnTheAnswer,  // when the answer is complete
    Early,        // well before the bound: the first wrong byte decides
    AtTheBound,   // at the bound, not before and not long after
};

struct AnswerCase {
    const char* name;
    // Gets its own copy of the request as read from the line, CRC included, and gives the bytes to
    // send back; an empty vector means silence.
    std::vector<std::uint8_t> (*answer)(std::vector<std::uint8_t> request);
    BOOL expected;
    const char* reason;
    Ends ends = Ends::OnTheAnswer;
    std::chrono::milliseconds gap{0};  // between bytes; 0: the whole answer in one go
};

std::vector<std::uint8_t> echo(std::vector<std::uint8_t> r) { return r; }
std::vector<std::uint8_t> badCrc(std::vector<std::uint8_t> r) { r.back() ^= 0x01; return r; }
std::vector<std::uint8_t> withoutCrc(std::vector<std::uint8_t> r)
{
    r.resize(r.size() - 2);
    return r;
}
std::vector<std::uint8_t> changed(std::vector<std::uint8_t> r, std::size_t at, std::uint8_t to)
{
    // The old CRC is taken off and a new one made after the change. The frame is sound as such, so
    // only the comparison with the request can refuse it.
    r = withoutCrc(r);
    r[at] = to;
    return withCrc(r);
}
std::vector<std::uint8_t> otherUnit(std::vector<std::uint8_t> r) { return changed(r, 0, 2); }
std::vector<std::uint8_t> otherFunction(std::vector<std::uint8_t> r) { return changed(r, 1, 0x06); }
std::vector<std::uint8_t> otherAddress(std::vector<std::uint8_t> r) { return changed(r, 3, 0x11); }
std::vector<std::uint8_t> otherAddressHigh(std::vector<std::uint8_t> r) { return changed(r, 2, 0x01); }
std::vector<std::uint8_t> otherValue(std::vector<std::uint8_t> r) { return changed(r, 4, 0x00); }
// An exception answer has the function code with its top bit set, 0x05 | 0x80 = 0x85, then the
// code, here 4: five bytes with the CRC instead of eight.
std::vector<std::uint8_t> deviceFailure(std::vector<std::uint8_t> r) { return withCrc({r[0], 0x85, 0x04}); }
std::vector<std::uint8_t> exceptionBadCrc(std::vector<std::uint8_t> r)
{
    auto e = deviceFailure(r);
    e.back() ^= 0x80;
    return e;
}
// A sound exception, but from unit 2: the unit has to be compared before the exception is
// believed.
std::vector<std::uint8_t> otherUnitsException(std::vector<std::uint8_t>) { return withCrc({2, 0x85, 0x04}); }
std::vector<std::uint8_t> shortEcho(std::vector<std::uint8_t> r) { r.resize(5); return r; }
std::vector<std::uint8_t> unitOnly(std::vector<std::uint8_t> r) { r.resize(1); return r; }
std::vector<std::uint8_t> shortException(std::vector<std::uint8_t> r) { return {r[0], 0x85, 0x04}; }
// The start of an echo that differs at the address, then silence: refused
// at the differing byte, not at the bound.
std::vector<std::uint8_t> otherAddressThenSilence(std::vector<std::uint8_t> r)
{
    r = otherAddress(r);
    r.resize(4);
    return r;
}
// A read-coils answer announcing 250 bytes of data.
std::vector<std::uint8_t> longReadAnswer(std::vector<std::uint8_t> r)
{
    std::vector<std::uint8_t> frame{r[0], 0x03, 250};
    // 3 + 252 = 255 bytes: the data and two more where a CRC would stand. Sent at 250 ms a byte
    // this lasts over a minute, so the call must decide at byte 1 and not wait for the announced
    // length.
    frame.resize(frame.size() + 252, 0x55);
    return frame;
}
std::vector<std::uint8_t> nothing(std::vector<std::uint8_t>) { return {}; }

std::ostream& operator<<(std::ostream& os, const AnswerCase& c) { return os << c.name; }

class Answer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answer, OnlyAnExactEchoSucceeds)
{
    const auto& c = GetParam();
    PtyPair line;
    ScopedEnv com1("ZELSDK_COM1", line.slavePath());
    OpenedPort port("COM1:,9600");
    ASSERT_TRUE(port.ok());
    // Stale bytes waiting on the line must not be taken for the answer.
    line.write(withCrc({1, 0x05, 0x00, 0x10, 0xFF, 0x00}));

    // Descriptor 2 is shared by all threads, so this also catches what the writing thread reports;
    // the lines are read after that thread has finished.
    StderrCapture err;
    // The call blocks until it has an answer, so it runs in a thread of its own while this one
    // plays the module. The future is declared after all that the lambda refers to: on an early
    // return it is destroyed first and waits for the thread.
    auto write = std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        const BOOL answer = zel_WriteDOBit(port.get(), 0x1001, 32, 16, 1);
        return std::make_pair(answer, std::chrono::steady_clock::now() - start);
    });
    const auto request = line.readFrame(5s, 50ms);
    // Channel 16 is 0x0010. The stale frame written before the call equals this request, so it
    // would pass as a perfect echo; a call that took it would succeed in the cases that expect a
    // failure.
    EXPECT_EQ(request, withCrc({1, 0x05, 0x00, 0x10, 0xFF, 0x00}));
    const auto answer = c.answer(request);
    if (c.gap == 0ms) {
        line.write(answer);
    } else {
        // Dripped until the call has given up: what comes after it is stale.
        for (std::uint8_t byte : answer) {
            line.write({byte});
            if (write.wait_for(c.gap) == std::future_status::ready)
                break;
        }
    }
    ASSERT_EQ(write.wait_for(10s), std::future_status::ready);
    const auto [result, took] = write.get();
    EXPECT_EQ(result, c.expected);
    const auto lines = err.lines();
    if (c.expected) {
        EXPECT_TRUE(lines.empty());
    } else {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(contains(lines[0], "zelsdk: " + line.slavePath() + ": unit 1 coil 16: "))
            << lines[0];
        EXPECT_TRUE(contains(lines[0], c.reason)) << lines[0];
    }
    // Bounds of behaviour, with margins for a loaded machine.
    if (c.ends == Ends::Early) {
        // About half the bound. The dripping long answer still fits: its wrong byte 1 comes one
        // gap, 250 ms, after the first.
        EXPECT_LT(took, 500ms);
    }
    if (c.ends == Ends::AtTheBound) {
        // The window is 917 ms to 1517 ms: a return before it would mean that the call gave up on
        // a partial frame too soon.
        EXPECT_GE(took, kBoundAt9600 - 100ms);
        EXPECT_LT(took, kBoundAt9600 + 500ms);
    }
}

// With 50 ms gaps the echo's last byte comes 7 x 50 = 350 ms after its first, well inside the
// bound; with 250 ms it would come after 1.75 s, so the bound holds for the whole answer and is
// not restarted by each byte. A byte that differs is refused as soon as it is seen, a bad CRC only
// when the frame is complete.
INSTANTIATE_TEST_SUITE_P(Module, Answer, ::testing::Values(
    AnswerCase{"Echo", echo, 1, ""},
    AnswerCase{"EchoDripping", echo, 1, "", Ends::OnTheAnswer, 50ms},
    AnswerCase{"BadCrc", badCrc, 0, "Invalid CRC"},
    AnswerCase{"OtherUnit", otherUnit, 0, "does not echo the request: byte 0 is 0x02, not 0x01",
               Ends::Early},
    AnswerCase{"OtherFunction", otherFunction, 0,
               "does not echo the request: byte 1 is 0x06, not 0x05", Ends::Early},
    AnswerCase{"OtherAddress", otherAddress, 0, "does not echo the request: byte 3", Ends::Early},
    AnswerCase{"OtherAddressHighByte", otherAddressHigh, 0, "does not echo the request: byte 2",
               Ends::Early},
    AnswerCase{"OtherValue", otherValue, 0, "does not echo the request: byte 4", Ends::Early},
    AnswerCase{"OtherAddressThenSilence", otherAddressThenSilence, 0, "does not echo",
               Ends::Early},
    AnswerCase{"Exception4", deviceFailure, 0, "exception 4"},
    AnswerCase{"Exception4Dripping", deviceFailure, 0, "exception 4", Ends::OnTheAnswer, 50ms},
    AnswerCase{"ExceptionBadCrc", exceptionBadCrc, 0, "Invalid CRC"},
    AnswerCase{"OtherUnitsException", otherUnitsException, 0, "byte 0 is 0x02", Ends::Early},
    AnswerCase{"ShortEcho", shortEcho, 0, "truncated answer: 5 of 8 bytes", Ends::AtTheBound},
    AnswerCase{"UnitOnly", unitOnly, 0, "truncated answer: 1 byte", Ends::AtTheBound},
    AnswerCase{"ShortException", shortException, 0, "truncated answer: 3 of 5 bytes",
               Ends::AtTheBound},
    // A byte every 0.25 s: the frame would take longer than the bound.
    AnswerCase{"EchoTooSlow", echo, 0, "truncated answer: ", Ends::AtTheBound, 250ms},
    AnswerCase{"ExceptionTooSlow", deviceFailure, 0, "truncated answer: ", Ends::AtTheBound,
               250ms},
    AnswerCase{"LongReadAnswerDripping", longReadAnswer, 0, "byte 1 is 0x03, not 0x05",
               Ends::Early, 250ms},
    AnswerCase{"LongReadAnswer", longReadAnswer, 0, "byte 1 is 0x03, not 0x05", Ends::Early},
    AnswerCase{"Nothing", nothing, 0, "no answer within 1.017 s", Ends::AtTheBound}),
    [](const auto& info) { return info.param.name; });

TEST(Line, LostModuleFailsTheWrite)
{
    auto line = std::make_unique<PtyPair>();
    ScopedEnv com1("ZELSDK_COM1", line->slavePath());
    OpenedPort port("COM1:,9600");
    ASSERT_TRUE(port.ok());
    line.reset();  // the far end hangs up
    StderrCapture err;
    EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1001, 16, 1, 1), 0);
    EXPECT_EQ(err.lines().size(), 1u);
    EXPECT_EQ(port.close(), 1);
}

// ---------------------------------------------------------------- rtu-peer

// The program that scripts use: it links, reports each accepted coil write,
// and ends on SIGTERM, removing its link.
TEST(RtuPeerProgram, ServesThroughItsLinkUntilTerminated)
{
    const std::string link = tempPath("peer");
    int out[2];
    // Close-on-exec keeps both ends out of the program; the copy that dup2 makes on its stdout
    // does not have the flag and survives. The parent then closes its write end, so that a program
    // that dies shows as end of file.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* argv[] = {RTU_PEER_PROGRAM, "--link", link.c_str(), "--unit", "7",
                          "--coils", "8", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, RTU_PEER_PROGRAM, &actions, nullptr,
                            const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string text;
    // The text gathers over the calls, so a later wait also finds what came early. Poll waits 100
    // ms at a time to look at the deadline again; end of file ends the wait at once.
    auto readUntil = [&](const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!contains(text, wanted) && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{out[0], POLLIN, 0};
            if (::poll(&pfd, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(out[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                text.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return contains(text, wanted);
    };

    EXPECT_TRUE(readUntil("\n")) << text;
    // rfind with position 0 matches only at the start, so READY must be the first thing printed.
    EXPECT_EQ(text.rfind("READY /dev/", 0), 0u) << text;
    {
        ScopedEnv com1("ZELSDK_COM1", link);
        OpenedPort port("COM1:,115200");
        EXPECT_TRUE(port.ok());
        EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1007, 8, 3, 1), 1);
        // Coils 0 to 7 exist. Channel 9 is below the total of 16, so it reaches the program, which
        // answers with an exception and must print no COIL line.
        EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1007, 16, 9, 1), 0);  // beyond its coils
        EXPECT_EQ(zel_WriteDOBit(port.get(), 0x1007, 8, 3, 0), 1);
    }
    // The line of the last write: as they are printed in order, the earlier ones have arrived once
    // it is there.
    EXPECT_TRUE(readUntil("COIL unit=7 addr=3 value=0\n")) << text;
    EXPECT_TRUE(contains(text, "COIL unit=7 addr=3 value=1\nCOIL unit=7 addr=3 value=0\n"))
        << text;
    EXPECT_FALSE(contains(text, "addr=9")) << text;

    ::kill(pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    pid_t done = 0;
    // WNOHANG gives 0 while the program runs; the poll on no descriptors is a pause of 20 ms.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        ::poll(nullptr, 0, 20);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "rtu-peer did not end on SIGTERM";
    }
    ::close(out[0]);
    // Exit code 0 means that the program took SIGTERM through sigwait and returned from main; the
    // signal's default action would make WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Looks at the link itself, not at its target, so a link left dangling would be found.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

}  // namespace
