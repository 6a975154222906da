/*
 * Adds one atom to a window's _NET_WM_STATE property over Qt's own X connection. The present list
 * is read first and written back with the new atom at its end, so states already set survive.
 * Without a connection or the atoms the property is left untouched.
 */
#include "X11WindowState.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vantrel {

namespace {

constexpr xcb_atom_t NoAtom = XCB_ATOM_NONE;

// xcb allocates replies with malloc, so they must be released with free rather than delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    // The 0 lets the server create an atom for a name it does not know yet, so NoAtom stands for a
    // failed request.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : NoAtom;
}

std::vector<xcb_atom_t> AtomList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    // A property that is not set answers with type None and gives an empty list, as a failed
    // request does.
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) {
        return {};
    }
    const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 8 bytes make two atoms.
    return {first, first + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t)};
}

} // namespace

void SetSkipTaskbar(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Other platform plugins answer too, with no connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == NoAtom || skipTaskbar == NoAtom) {
        return;
    }
    std::vector<xcb_atom_t> states = AtomList(connection, id, state);
    if (std::find(states.begin(), states.end(), skipTaskbar) != states.end()) {
        return;
    }
    states.push_back(skipTaskbar);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // xcb buffers requests; flushing sends the change now instead of with some later request.
    xcb_flush(connection);
}

} // namespace vantrel
