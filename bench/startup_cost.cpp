// Time from starting a program to its window being mapped, and the program's
// peak resident memory, for two programs run alternately on the same display.
//   startup_cost RUNS NAME-A TITLE-A PROGRAM-A NAME-B TITLE-B PROGRAM-B
// The clock starts just before the program is spawned and stops when the X
// server reports the MapNotify of a top-level window carrying the title: the
// bench listens on the root window for windows being created and on each new
// one for its mapping, so no polling stands between the event and the clock.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMapBound = std::chrono::seconds(30);
constexpr auto kExitBound = std::chrono::seconds(5);

struct Program {
    std::string name;
    std::string title;
    std::string path;
    std::vector<double> startMs;
    std::vector<long> peakKb;
};

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

class XConnection {
public:
    XConnection() : conn_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(conn_))
            throw std::runtime_error("cannot connect to the X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        netWmName_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
        xcb_flush(conn_);
    }
    ~XConnection() { xcb_disconnect(conn_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_connection_t* get() const { return conn_; }
    xcb_window_t root() const { return root_; }

    std::string title(xcb_window_t w) const
    {
        for (auto [property, type] : {std::pair{netWmName_, utf8_},
                                      std::pair<xcb_atom_t, xcb_atom_t>{XCB_ATOM_WM_NAME,
                                                                        XCB_ATOM_STRING}}) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                conn_, xcb_get_property(conn_, 0, w, property, type, 0, 256), nullptr));
            if (reply && xcb_get_property_value_length(reply.get()) > 0)
                return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
        }
        return {};
    }

    bool viewable(xcb_window_t w) const
    {
        Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
            conn_, xcb_get_window_attributes(conn_, w), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    void watch(xcb_window_t w) const
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, w, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn_);
    }

    // The next event, or none once the deadline has passed.
    Reply<xcb_generic_event_t> next(Clock::time_point deadline) const
    {
        for (;;) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(conn_))
                return Reply<xcb_generic_event_t>(e);
            if (xcb_connection_has_error(conn_))
                throw std::runtime_error("lost the X server");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t* conn_;
    xcb_window_t root_ = 0;
    xcb_atom_t netWmName_ = xcb_atom_t{XCB_ATOM_NONE};
    xcb_atom_t utf8_ = xcb_atom_t{XCB_ATOM_NONE};
};

// A started program, ended by its pid when it goes out of scope.
class Child {
public:
    explicit Child(const std::string& path)
    {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + path);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + kExitBound;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(2000);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::optional<long> peakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return std::nullopt;
}

// Starts the program and waits for its titled window to be mapped; gives the
// time taken in milliseconds.
double startOnce(const XConnection& x, Program& program)
{
    while (x.next(Clock::now()))  // what earlier runs left behind
        ;
    const auto start = Clock::now();
    Child child(program.path);
    const auto deadline = start + kMapBound;
    std::optional<Clock::time_point> mapped;
    while (!mapped) {
        auto event = x.next(deadline);
        if (!event)
            throw std::runtime_error(program.name + ": no window within the bound");
        switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event.get());
            x.watch(e->window);
            // It may have been mapped before the watch took hold.
            if (x.viewable(e->window) && x.title(e->window) == program.title)
                mapped = Clock::now();
            break;
        }
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
            if (e->event == e->window && x.title(e->window) == program.title)
                mapped = Clock::now();
            break;
        }
        default:
            break;
        }
    }
    // Let it draw its first frame before its memory is read.
    const auto settle = Clock::now() + std::chrono::milliseconds(200);
    while (x.next(settle))
        ;
    if (auto kb = peakResidentKb(child.pid()))
        program.peakKb.push_back(*kb);
    child.stop();
    return std::chrono::duration<double, std::milli>(*mapped - start).count();
}

template <typename T>
double median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr,
                     "usage: startup_cost RUNS NAME-A TITLE-A PROGRAM-A NAME-B TITLE-B PROGRAM-B\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    Program programs[2] = {{argv[2], argv[3], argv[4], {}, {}}, {argv[5], argv[6], argv[7], {}, {}}};
    try {
        XConnection x;
        // One unmeasured start of each brings the files into the page cache.
        for (auto& p : programs)
            startOnce(x, p);
        for (auto& p : programs)
            p.peakKb.clear();
        for (int i = 0; i < runs; ++i)
            for (int k = 0; k < 2; ++k) {
                Program& p = programs[(i + k) % 2];  // alternate which goes first
                p.startMs.push_back(startOnce(x, p));
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_cost: %s\n", e.what());
        return 1;
    }
    const Program& a = programs[0];
    const Program& b = programs[1];
    const double ta = median(a.startMs), tb = median(b.startMs);
    std::printf("%s_startup_median_ms=%.1f %s_startup_median_ms=%.1f ratio=%.3f runs=%d\n",
                a.name.c_str(), ta, b.name.c_str(), tb, ta / tb, runs);
    if (!a.peakKb.empty() && !b.peakKb.empty()) {
        const double ma = median(a.peakKb), mb = median(b.peakKb);
        std::printf("%s_peak_rss_kb=%.0f %s_peak_rss_kb=%.0f ratio=%.3f\n", a.name.c_str(), ma,
                    b.name.c_str(), mb, ma / mb);
    }
    return 0;
}
