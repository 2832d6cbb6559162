// The process entry: the run-time start-up has built the static objects
// (among them the application object); the rest is wWinMain's.
#include <afxwin.h>

#include <cxxabi.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

extern "C" int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

namespace {

// A program started with descriptor 0, 1 or 2 closed would hand the first
// file it opens (the serial device, the display connection) to whatever writes
// to that number: diagnostics would land on the line or on the X connection.
// Each closed one is opened on /dev/null. This runs from the executable's
// .preinit_array, before the initialisers of any shared library (Qt's among
// them) and of the program, so nothing can have taken those numbers yet.
void OpenStandardDescriptors(int, char**, char**)
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lower numbers are open, so this one is the lowest free.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0) {
            return;
        }
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

[[gnu::section(".preinit_array"), gnu::used]] void (*const g_openStandardDescriptors)(int, char**, char**) =
    &OpenStandardDescriptors;

// The exception being handled, named by its type and, for a standard
// exception, its message.
std::string CurrentExceptionName()
{
    std::string name = "unknown exception";
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = -1;
        char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        name = status == 0 && readable != nullptr ? readable : type->name();
        std::free(readable);
    }
    try {
        throw;
    } catch (const std::exception& e) {
        name += ": ";
        name += e.what();
    } catch (...) {
    }
    return name;
}

// An exception that left wWinMain has unwound the stack (the dialog object is
// gone); the process now ends abnormally, without the exit list, as it does
// when the run-time library's last-chance handler takes an exception.
[[noreturn]] void EndByException() noexcept
{
    const std::string line =
        std::string(program_invocation_short_name) + ": exception not handled: " + CurrentExceptionName() + "\n";
    // The line must not cost the abnormal end its signal: a stderr nobody
    // reads would otherwise end the process by SIGPIPE first.
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    // The command line without the program's name, as wWinMain receives it.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    std::u16string commandLine = win::Utf8ToUtf16(line);
    // The image's base address stands for the instance handle.
    HINSTANCE hInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
    try {
        return wWinMain(hInstance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
    } catch (abi::__forced_unwind&) {
        throw;  // a thread's cancellation, which must go on unwinding
    } catch (...) {
        EndByException();
    }
}
