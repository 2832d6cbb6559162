#include "WindowManager.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace win::gui {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The X connection of the toolkit, when it runs on X.
xcb_connection_t* Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property's 32-bit items (CARDINAL, ATOM, WINDOW); empty when it is not set.
std::vector<std::uint32_t> Items(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type, std::uint32_t maxItems)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, maxItems), nullptr));
    if (!reply || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window)
{
    Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature)
{
    const auto supported = Items(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), feature) != supported.end();
}

// The running window manager's name, as it announces itself; empty for none.
std::string WindowManagerName(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const auto child = Items(c, root, check, XCB_ATOM_WINDOW, 1);
    // A stale check window of a manager that has gone does not point at itself.
    if (child.size() != 1 || Items(c, child[0], check, XCB_ATOM_WINDOW, 1) != child) {
        return {};
    }
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, child[0], Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 0, 64),
        nullptr));
    if (!reply || reply->format != 8) {
        return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

std::optional<QMargins> FrameExtents(QWidget& window, std::chrono::milliseconds limit)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr) {
        return std::nullopt;
    }
    const auto w = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(c, w);
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || !Supports(c, root, request)) {
        return std::nullopt;
    }
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    // The answer is a property on the window; each read is a round trip, so
    // the window manager has had its turn in between.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto e = Items(c, w, extents, XCB_ATOM_CARDINAL, 4);
        if (e.size() == 4) {
            // Stored as left, right, top, bottom.
            return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]),
                            static_cast<int>(e[3]));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void MoveFrameTo(QWidget& window, const QPoint& topLeft, const std::optional<QMargins>& frame)
{
    if (!frame) {
        window.move(topLeft);
        return;
    }
    // The client area's own place: the window manager keeps it where it is
    // asked to be and builds the frame around it.
    window.setGeometry(QRect(topLeft + QPoint(frame->left(), frame->top()), window.size()));
}

QPoint CentredIn(const QRect& area, const QSize& size)
{
    return QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void OfferCloseOnly(QWidget& window)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr) {
        return;
    }
    const auto w = static_cast<xcb_window_t>(window.winId());
    // Openbox gives every dialog minimise and maximise whatever the window's
    // hints ask; it leaves them out only for a helper window of the
    // application (a torn-off toolbar), which otherwise it treats as a
    // dialog: decorated, focused, kept above the window it is transient for.
    // Other managers are left to the window's own hints.
    if (WindowManagerName(c, RootOf(c, w)) != "Openbox") {
        return;
    }
    const xcb_atom_t types[] = {Atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"), Atom(c, "_NET_WM_WINDOW_TYPE_DIALOG")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        2, types);
    xcb_flush(c);
}

}  // namespace win::gui
