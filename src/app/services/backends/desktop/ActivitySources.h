#pragma once
// The ways DesktopActivity::system() can learn what the user is doing; it takes the focused
// application from one and the idle time from another, whichever the session offers.
#include "app/services/backends/desktop/DesktopActivity.h"
#include "app/services/backends/desktop/DesktopEntries.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <memory>

namespace velk::activity {

// Application names for window classes and Wayland app ids from the desktop files, read once
// and again at most every five minutes, so a program installed while the app runs is named by
// its entry soon after.
class ApplicationNames {
public:
    QString displayName(const QString& instance, const QString& windowClass);

private:
    std::optional<DesktopEntries> entries_;
    QElapsedTimer sinceScan_;
};

// What a source can answer.
struct Offers {
    bool focus = false;
    bool idle = false;
};

// A Wayland connection of its own to the compositor that $WAYLAND_DISPLAY names: the focused
// window from the wlr foreign-toplevel protocol, the idle time from ext-idle-notify or KDE's
// idle protocol. Nothing when there is no compositor or it closed the connection; offers tells
// what it found. A compositor that took the connection and has not answered within two seconds
// (stopped, or busy at login) is there all the same: with `late` given, that is set and the
// source is returned unfinished, for waylandAnswered(); without, nothing.
std::shared_ptr<DesktopActivity> openWayland(Offers* offers, bool* late = nullptr);

enum class LateAnswer { notYet, answered, gone };
// For the source openWayland() gave late: reads what the compositor sent since, without waiting
// for more, and once it has answered finishes the source and tells what it offers (gone: it
// closed the connection).
LateAnswer waylandAnswered(const std::shared_ptr<DesktopActivity>& late, Offers* offers);

// The X11 display of $DISPLAY: the EWMH active window and the screen saver extension's idle
// time. Nothing when no display can be opened.
std::shared_ptr<DesktopActivity> openX11();

// The idle time from GNOME's compositor over D-Bus (org.gnome.Mutter.IdleMonitor); nothing
// when that service is not on the bus.
std::shared_ptr<DesktopActivity> openMutterIdle(const QDBusConnection& bus);

// True when `service` has an owner on the bus; asked with a short timeout.
bool hasOwner(const QDBusConnection& bus, const QString& service);

} // namespace velk::activity
