// The cost of one DO write through the controller library beside the same coil
// write made with libmodbus directly, to the same module on a pseudo-terminal,
// interleaved so that both see the same machine.
//   write_cost [writes-each]
#include <modbus.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rtu_peer.h"
#include "zelsdk.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both paths write the same coil of the same unit, so the two timings differ only in the code that
// sends the request. kChannel must stay below kTotal, which is also the coil count given to the
// peer.
constexpr int kUnit = 1;
constexpr int kChannel = 16;
constexpr int kTotal = 64;
constexpr int kWarmUp = 50;

// modbus_free releases the context but leaves the line open, so the close has to come first.
struct ModbusDeleter {
    void operator()(modbus_t* ctx) const
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};

class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the X's in place, so it needs a writable string, and the real name is
        // known only after the call.
        std::string pattern = std::filesystem::temp_directory_path() / "arvolt-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; for 1, 2,
// 3, 10 the result is (2 + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Returns microseconds for a failed write too; the failure is only counted, and main decides what
// it means.
template <typename F>
double timeOne(F&& write, int& failures)
{
    const auto start = Clock::now();
    const bool ok = write();
    const auto end = Clock::now();
    if (!ok)
        ++failures;
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number gives 0 from atoi and so becomes one write, which keeps the
    // medians defined.
    const int writes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    try {
        // Declared before the peer, so it is destroyed after it and the link's directory outlasts
        // the peer.
        TempDir dir;
        const std::string link = dir.path() / "com1";
        RtuPeerOptions options;
        options.units = {kUnit};
        options.coils = kTotal;
        options.link = link;
        RtuPeer peer(options);

        setenv("ZELSDK_COM1", link.c_str(), 1);
        HANDLE port = uart_Open("COM1:,9600");
        if (port == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "write_cost: cannot open the peer through the library\n");
            return 1;
        }
        // The library holds an advisory lock; libmodbus takes none, so a second
        // descriptor on the same line works. The two are never used at once.
        std::unique_ptr<modbus_t, ModbusDeleter> raw(
            modbus_new_rtu(peer.slavePath().c_str(), 9600, 'N', 8, 1));
        if (!raw || modbus_set_slave(raw.get(), kUnit) != 0 ||
            modbus_set_response_timeout(raw.get(), 1, 0) != 0 || modbus_connect(raw.get()) != 0) {
            std::fprintf(stderr, "write_cost: cannot open the peer with libmodbus\n");
            return 1;
        }

        auto library = [&](int value) {
            // Only the low byte counts: an answer of 0x100 is a failure.
            return (zel_WriteDOBit(port, 0x1000 | kUnit, kTotal, kChannel, value) & 0xFF) != 0;
        };
        // libmodbus returns -1 on failure, which would pass a plain truth test.
        auto direct = [&](int value) { return modbus_write_bit(raw.get(), kChannel, value) == 1; };

        int failures = 0;
        for (int i = 0; i < kWarmUp; ++i) {
            timeOne([&] { return library(i & 1); }, failures);
            timeOne([&] { return direct(i & 1); }, failures);
        }
        std::vector<double> libraryUs, directUs;
        libraryUs.reserve(writes);
        directUs.reserve(writes);
        for (int i = 0; i < writes; ++i) {
            // The value follows i % 2 and the order i % 4, so over four rounds each path goes
            // first once with 0 and once with 1.
            const int value = i & 1;
            // Alternate which goes first, so neither always follows the other.
            if (i % 4 < 2) {
                libraryUs.push_back(timeOne([&] { return library(value); }, failures));
                directUs.push_back(timeOne([&] { return direct(value); }, failures));
            } else {
                directUs.push_back(timeOne([&] { return direct(value); }, failures));
                libraryUs.push_back(timeOne([&] { return library(value); }, failures));
            }
        }
        uart_Close(port);
        // A single failure, even during warm-up, discards the whole result.
        if (failures != 0) {
            std::fprintf(stderr, "write_cost: %d writes failed\n", failures);
            return 1;
        }
        // A ratio above 1 means the library is slower: 1200 against 1000 prints 1.200.
        const double lib = median(libraryUs);
        const double mb = median(directUs);
        std::printf("write_dobit_median_us=%.1f raw_modbus_median_us=%.1f ratio=%.3f writes=%d\n",
                    lib, mb, lib / mb, writes);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_cost: %s\n", e.what());
        return 1;
    }
}
