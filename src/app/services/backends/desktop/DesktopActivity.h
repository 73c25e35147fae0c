#pragma once
// What the user is doing at the desktop: the application in front and how long since the last
// input. Each comes from the first source the session offers:
//   - on Wayland ($WAYLAND_DISPLAY), the compositor over a connection of our own: the focused
//     window from the wlr foreign-toplevel protocol (sway and other wlroots compositors), the
//     idle time from ext-idle-notify or KDE's idle protocol; on KWin the focused window from a
//     KWin script; on GNOME the idle time from its idle monitor (D-Bus);
//   - X11 ($DISPLAY, also XWayland): the EWMH active window and the screen saver extension.
// Where none answers there is no application and the idle time is 0, so a screen-time sample
// credits nothing. A compositor that took the connection and is slow to answer (stopped, or busy
// at login) is waited for: nothing is credited until it answers, and then it is the source. GNOME tells no program
// which of its Wayland windows has the focus: there only XWayland's windows are seen.
#include <QString>
#include <memory>
#include <optional>

namespace velk {

class DesktopActivity {
public:
    virtual ~DesktopActivity() = default;

    // The display name of the application whose window has the focus, or nothing.
    virtual std::optional<QString> frontmostApplicationName() = 0;
    // Seconds since the user last moved the pointer, clicked, scrolled or typed; 0 when unknown.
    virtual double idleSeconds() = 0;

    // The session's activity, from the sources above.
    static std::unique_ptr<DesktopActivity> system();
};

} // namespace velk
