#pragma once
// What xcb hands over (a request's reply, an error, an event) is the caller's to free: held in
// an XcbReply it is freed with its holder, on every road out of the function that asked.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace velk::xserver {

struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

// Takes what xcb returned: `auto r = xcbReply(xcb_get_geometry_reply(c, cookie, nullptr));`
template <typename T>
XcbReply<T> xcbReply(T* reply)
{
    return XcbReply<T>(reply);
}

// An atom by name, asked and answered at once (XCB_ATOM_NONE when the server does not answer,
// or with `onlyIfExists` where no client has named it yet).
inline xcb_atom_t atomNamed(xcb_connection_t* c, const char* name, bool onlyIfExists = false)
{
    const auto r = xcbReply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace velk::xserver
