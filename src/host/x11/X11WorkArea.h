#pragma once
// Where the desktop's bars leave room for tiles on X11. A window manager that keeps a work area
// publishes it on the root window (_NET_WORKAREA), and Qt gives it as the screen's available
// geometry when there is one screen. A manager that dies leaves it there, bars and all, for the
// rest of the X session: it counts only while the running manager (its check window there)
// lists it among what it supports. One that does not (i3), and any on several screens (the
// work area is one rectangle for them all, and Qt then gives each screen whole), leave the bars'
// own claims to be read: the struts (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT) of the windows
// on the root and of the windows a manager framed, each on the screens its band reaches. Those
// are followed on a connection of this object's own, whose selections on the root and on other
// programs' windows cannot meet Qt's or the tiles' own.
#include <QObject>
#include <QRect>
#include <QTimer>
#include <memory>
#include <set>
#include <vector>

#include "host/ScreenAreas.h"

class QScreen;
class QSocketNotifier;

struct xcb_connection_t;

namespace velk::host {

class X11WorkArea : public QObject {
    Q_OBJECT
public:
    // The one for the application's X11 display; null off X11 or when it cannot be reached.
    static X11WorkArea* instance();
    ~X11WorkArea() override;

    // The part of `screen` (logical pixels) no bar keeps.
    QRect clearArea(const QScreen* screen) const;
    // Whether the running window manager publishes a work area (the bars' claims are then its
    // to weigh on one screen).
    bool workAreaPublished() const { return published_; }

signals:
    // A bar came, went or changed what it keeps, or a work area was published or withdrawn.
    void changed();

private:
    explicit X11WorkArea(xcb_connection_t* connection);
    void readEvents();
    void reread();
    // Whether a window manager runs that lists `atom` as supported: the check window the root
    // names is there, and the list on the root or on that window holds it.
    bool runningManagerLists(uint32_t atom);
    // Whether the bars' own claims are read: where no work area is published, or where it
    // cannot say which of several screens a bar is on.
    bool strutsPerScreen() const;

    xcb_connection_t* connection_; // this object's own
    uint32_t root_ = 0;
    uint32_t workAreaAtom_ = 0;
    uint32_t strutAtom_ = 0;
    uint32_t strutPartialAtom_ = 0;
    uint32_t typeAtom_ = 0;
    uint32_t dockAtom_ = 0;
    uint32_t supportedAtom_ = 0;
    uint32_t checkAtom_ = 0;
    uint32_t checkWindow_ = 0; // the running manager's, whose end is followed
    QSize rootSize_;
    bool published_ = false;
    std::vector<Strut> struts_;
    std::set<uint32_t> watched_; // bars and docks whose property changes this connection selected
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer rereadSoon_; // once for a burst of maps and property changes
};

} // namespace velk::host
