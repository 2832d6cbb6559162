#include "rtu_peer.h"

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

// RTU frames end with a silence; a pty carries no timing, so allow for a
// loaded machine. A frame with a good CRC is taken at once.
constexpr int kQuietMs = 50;
constexpr std::size_t kMaxFrame = 256;

[[noreturn]] void throwSystem(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// readlink adds no terminator, so the string is built from the returned length. A path that is
// missing or not a link gives false.
bool pointsTo(const std::string& link, const std::string& target)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target;
}

}  // namespace

void RtuPeer::FreeContext::operator()(_modbus* ctx) const
{
    // The pty belongs to PtyPair; the context only borrowed its master side.
    modbus_set_socket(ctx, -1);
    modbus_free(ctx);
}

void RtuPeer::FreeMapping::operator()(_modbus_mapping_t* mapping) const
{
    modbus_mapping_free(mapping);
}

RtuPeer::RtuPeer(RtuPeerOptions options) : options_(std::move(options))
{
    if (options_.coils < 1 || options_.coils > 65536)
        throw std::runtime_error("coils must be 1 to 65536");
    ctx_.reset(modbus_new_rtu(pty_.slavePath().c_str(), 9600, 'N', 8, 1));
    if (!ctx_)
        throwSystem("modbus_new_rtu");
    modbus_set_socket(ctx_.get(), pty_.master());
    for (int unit : options_.units) {
        if (unit < 1 || unit > 247)
            throw std::runtime_error("unit must be 1 to 247");
        std::unique_ptr<_modbus_mapping_t, FreeMapping> mapping(
            modbus_mapping_new(options_.coils, 0, 0, 0));
        if (!mapping)
            throwSystem("modbus_mapping_new");
        coils_[unit] = std::move(mapping);
    }

    if (!options_.link.empty()) {
        struct stat st{};
        // A link left by an earlier run is replaced; anything else is kept.
        if (::lstat(options_.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(options_.link.c_str());
        if (::symlink(pty_.slavePath().c_str(), options_.link.c_str()) != 0)
            throwSystem("symlink " + options_.link);
        linked_ = true;
    }

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (linked_)
            ::unlink(options_.link.c_str());
        throwSystem("pipe2");
    }
    stopRead_ = fds[0];
    stopWrite_ = fds[1];
    thread_ = std::thread([this] { serve(); });
    // A child forked while the new thread is still starting could inherit a
    // lock of the allocator's that only that thread would have released.
    std::unique_lock lock(mutex_);
    servingChanged_.wait(lock, [this] { return serving_; });
}

RtuPeer::~RtuPeer()
{
    const char stop = 0;
    // One byte makes the pipe readable, which ends the thread's poll even while it waits without a
    // time limit.
    while (::write(stopWrite_, &stop, 1) < 0 && errno == EINTR) {
    }
    // The join must come before the closes, or the thread could poll descriptors that are already
    // closed.
    thread_.join();
    ::close(stopRead_);
    ::close(stopWrite_);
    // Another process may have replaced the link since; it is removed only if it still points to
    // this slave.
    if (linked_ && pointsTo(options_.link, pty_.slavePath()))
        ::unlink(options_.link.c_str());
}

std::optional<bool> RtuPeer::coil(int unit, int address) const
{
    std::lock_guard lock(mutex_);
    const auto it = coils_.find(unit);
    if (it == coils_.end() || address < 0 || address >= it->second->nb_bits)
        return std::nullopt;
    return it->second->tab_bits[address] != 0;
}

void RtuPeer::setCoil(int unit, int address, bool value)
{
    std::lock_guard lock(mutex_);
    const auto it = coils_.find(unit);
    if (it != coils_.end() && address >= 0 && address < it->second->nb_bits)
        it->second->tab_bits[address] = value ? 1 : 0;
}

std::uint64_t RtuPeer::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::vector<std::vector<std::uint8_t>> RtuPeer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void RtuPeer::serve()
{
    std::vector<std::uint8_t> frame;
    {
        std::lock_guard lock(mutex_);
        serving_ = true;
    }
    servingChanged_.notify_all();
    for (;;) {
        pollfd fds[2] = {{pty_.master(), POLLIN, 0}, {stopRead_, POLLIN, 0}};
        const int rc = ::poll(fds, 2, frame.empty() ? -1 : kQuietMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (rc == 0) {  // the silence that ends a frame
            handle(frame);
            frame.clear();
            continue;
        }
        if (fds[0].revents & POLLIN) {
            std::uint8_t chunk[kMaxFrame];
            const ssize_t n = ::read(pty_.master(), chunk, sizeof chunk);
            if (n > 0)
                frame.insert(frame.end(), chunk, chunk + n);
            if (hasValidCrc(frame) || frame.size() >= kMaxFrame) {
                handle(frame);
                frame.clear();
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the pair holds its slave open; do not spin.
            ::poll(nullptr, 0, kQuietMs);
        }
    }
}

void RtuPeer::handle(const std::vector<std::uint8_t>& frame)
{
    bool accepted = false;
    int unit = 0, address = 0;
    bool value = false;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(frame);
        if (!hasValidCrc(frame) || coils_.count(frame[0]) == 0)
            return;  // a module drops what it cannot read, or another module's request
    }
    // Thinking, outside the lock, and given up when the peer is stopped.
    if (options_.answerDelay.count() > 0) {
        pollfd stop{stopRead_, POLLIN, 0};
        if (::poll(&stop, 1, static_cast<int>(options_.answerDelay.count())) != 0)
            return;
    }
    {
        std::lock_guard lock(mutex_);
        unit = frame[0];
        const auto it = coils_.find(unit);
        modbus_set_slave(ctx_.get(), unit);
        if (modbus_reply(ctx_.get(), frame.data(), static_cast<int>(frame.size()),
                         it->second.get()) < 0)
            return;
        if (frame.size() == 8 && frame[1] == 0x05) {
            address = (frame[2] << 8) | frame[3];
            const int data = (frame[4] << 8) | frame[5];
            accepted = address < it->second->nb_bits && (data == 0xFF00 || data == 0x0000);
            value = data == 0xFF00;
        }
    }
    if (accepted && options_.onCoilWrite)
        options_.onCoilWrite(unit, address, value);
}
