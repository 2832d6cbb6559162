// rtu-peer: a Modbus RTU module on a pseudo-terminal, for scripts.
//   rtu-peer --link PATH [--unit N]... [--coils N]
// Prints "READY <slave>" once serving, then "COIL unit=U addr=A value=V" for
// every coil write it accepts; ends on SIGTERM or SIGINT, removing the link.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "rtu_peer.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: rtu-peer --link PATH [--unit N]... [--coils N]\n");
    return 2;
}

bool parseNumber(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    RtuPeerOptions options;
    options.units.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        int number = 0;
        if (arg == "--link") {
            options.link = value;
        } else if (arg == "--unit" && parseNumber(value, 1, 247, number)) {
            options.units.push_back(number);
        } else if (arg == "--coils" && parseNumber(value, 1, 65536, number)) {
            options.coils = number;
        } else {
            return usage();
        }
    }
    if (options.link.empty())
        return usage();
    if (options.units.empty())
        options.units.push_back(1);

    std::mutex out;
    options.onCoilWrite = [&out](int unit, int address, bool on) {
        std::lock_guard lock(out);
        std::printf("COIL unit=%d addr=%d value=%d\n", unit, address, on ? 1 : 0);
        std::fflush(stdout);
    };

    // Blocked before the serving thread starts, so only sigwait sees them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    try {
        RtuPeer peer(options);
        {
            std::lock_guard lock(out);
            std::printf("READY %s\n", peer.slavePath().c_str());
            std::fflush(stdout);
        }
        int signal = 0;
        sigwait(&stops, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rtu-peer: %s\n", e.what());
        return 1;
    }
    return 0;
}
