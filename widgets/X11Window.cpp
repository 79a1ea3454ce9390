/*
 * Writes window manager hints straight to X11 window properties over the toolkit's own xcb
 * connection. Each call looks up the connection and the atoms it needs, and returns without
 * writing when one of them cannot be had. When xcb is not built in, available() is false and the
 * other two functions do nothing, so callers need no conditional code of their own.
 */
#include "X11Window.h"

#include <QGuiApplication>

#ifdef OMBREL_HAS_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace X11Window {

#ifdef OMBREL_HAS_XCB

namespace {

// xcb replies are allocated with malloc and belong to the caller, so free() releases them on every
// return path.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t *connection()
{
    // Null before the application object exists and on platforms other than X11, such as Wayland.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create the atom if it does not exist yet, so a new name is no
    // failure.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// _MOTIF_WM_HINTS as window managers read it: five 32-bit fields.
struct MotifHints
{
    std::uint32_t flags = 0;
    std::uint32_t functions = 0;
    std::uint32_t decorations = 0;
    std::int32_t inputMode = 0;
    std::uint32_t status = 0;
};
constexpr std::uint32_t MotifFunctionsGiven = 1;
constexpr std::uint32_t MotifDecorationsGiven = 2;
constexpr std::uint32_t MotifFunctionClose = 32;
constexpr std::uint32_t MotifDecorationBorder = 2;
constexpr std::uint32_t MotifDecorationTitle = 8;

} // namespace

bool available()
{
    return connection() != nullptr;
}

void addStateBeforeMap(WId window, const char *state)
{
    xcb_connection_t *x = connection();
    if (!x)
        return;
    // The property is a list that may already hold other states. It is read, extended and written
    // back whole, so a second call, say for MAXIMIZED_HORZ after MAXIMIZED_VERT, keeps the first
    // state.
    const xcb_atom_t property = atom(x, "_NET_WM_STATE");
    const xcb_atom_t wanted = atom(x, state);
    if (property == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return;

    const auto id = static_cast<xcb_window_t>(window);
    std::vector<xcb_atom_t> states;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(x, 0, id, property, XCB_ATOM_ATOM, 0, 1024);
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(x, cookie, nullptr),
                                                       &std::free);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes four: 8 bytes are two states.
        states.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (xcb_atom_t present : states)
        if (present == wanted)
            return;
    states.push_back(wanted);
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // xcb buffers requests; without the flush the change could still be waiting here when it is
    // needed.
    xcb_flush(x);
}

void allowOnlyClosing(WId window)
{
    xcb_connection_t *x = connection();
    if (!x)
        return;
    const xcb_atom_t property = atom(x, "_MOTIF_WM_HINTS");
    if (property == XCB_ATOM_NONE)
        return;
    MotifHints hints;
    // Says which fields count: functions and decorations. The input mode and status stay zero and
    // unflagged.
    hints.flags = MotifFunctionsGiven | MotifDecorationsGiven;
    hints.functions = MotifFunctionClose;
    hints.decorations = MotifDecorationBorder | MotifDecorationTitle;
    // The property's type is the same atom as its name. The 5 counts 32-bit items and must match
    // the fields of MotifHints.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), property,
                        property, 32, 5, &hints);
    xcb_flush(x);
}

#else

bool available()
{
    return false;
}

void addStateBeforeMap(WId, const char *) {}

void allowOnlyClosing(WId) {}

#endif

} // namespace X11Window
