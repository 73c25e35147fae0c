#pragma once
// Which road the widget tiles take to the desktop, chosen once at start:
//   the layer road: surfaces in the bottom layer of a Wayland compositor that offers a layer
//     shell (wlroots compositors, KWin); they place themselves and stay under windows;
//   the X11 road: windows with window-manager hints, on an X11 desktop or through XWayland.
// A Wayland window cannot place itself, so where tiles take the X11 road the host (and the app
// the host belongs to) run Qt on X11 too, unless the user chose Qt's platform.
// VELK_TILES=auto|wayland|x11 overrides the choice; auto takes the layer road when offered.
//
// The same check finds out whether the program can start at all: Qt ends a program that
// reaches no display with an abort, and a compositor that accepts and never answers would hang
// it, so both are asked here first, with a deadline, and said in words. A display that takes the
// connection and is slow to answer (a busy machine at login, a server stopped for a while) is
// there all the same: it is waited for, however long, and said once, and the road is taken from
// what answers. The one exception is an X server of its own beside a compositor that does not
// answer (a Wayland socket left behind by a session that hangs): that X server is the road.
// An X server is the compositor's own XWayland, and so no road of its own, when its socket is
// the compositor's (compositors open their XWayland's sockets themselves and start it on
// demand) or when the server behind it is an Xwayland; then the session is a Wayland one and the
// compositor is waited for.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace velk::host {

enum class TileRoad { x11, layer };

struct RoadChoice {
    TileRoad road = TileRoad::x11;
    // Set when the road differs from the one asked for, or the asked-for value is unknown, or
    // a display did not answer: said on standard error, and the program goes on.
    QString warning;
    // Set when the program cannot run here: said on standard error, and it ends with status 1.
    QString failure;
    // Qt's platform for this road when the user has chosen none: xcb on the X11 road, wayland
    // where a Wayland compositor is the only display that answers; empty: Qt's own choice.
    QByteArray qtPlatform;
};

// The pure rule: what VELK_TILES asks for, whether the Wayland display offers a layer shell.
RoadChoice pickTileRoad(const QString& asked, bool layerShellOffered);

// What the compositor WAYLAND_DISPLAY names answered.
enum class WaylandAnswer {
    none,       // WAYLAND_DISPLAY unset, or nothing listens there
    silent,     // it accepted the connection and did not answer in time
    plain,      // it answered, with no layer shell
    layerShell, // it answered, offering zwlr_layer_shell_v1
};

// Asks the compositor WAYLAND_DISPLAY names for its globals, on a short connection of its
// own, waiting at most `answerMs`. `detail` (optional) gets a reason for none and silent.
WaylandAnswer askWayland(const QProcessEnvironment& env, int answerMs, QString* detail = nullptr);

// What the X server DISPLAY names answered.
enum class XAnswer {
    none,    // DISPLAY unset, nothing listens there, or it refused the connection
    silent,  // it took the connection and did not answer in time: there, but slow or stopped
    answers, // a client's connection is made
};

// Asks the X server at DISPLAY, waiting at most `answerMs` for its first words (xcb itself
// waits for ever). `detail` (optional) gets a reason for none and silent.
XAnswer askX(const QProcessEnvironment& env, int answerMs, QString* detail = nullptr);

// Whether an X server answers at DISPLAY within the usual deadline; `detail` (optional) gets the
// reason when none does.
bool xDisplayAnswers(const QProcessEnvironment& env, QString* detail = nullptr);

// Who asks: the host needs a place for its tiles; the app only a display for its windows.
enum class RoadNeeds { tiles, windows };

// What was found out, for the rule below.
struct DisplaysFound {
    QString asked; // VELK_TILES
    WaylandAnswer wayland = WaylandAnswer::none;
    bool x = false;                 // an X server answers at DISPLAY
    bool xSilent = false;           // an X server took the connection at DISPLAY and has not answered
    bool xOfCompositor = false;     // the X server at DISPLAY is the compositor's own XWayland
    bool platformChosen = false;    // the user set Qt's platform
    QString waylandDetail, xDetail; // why none answered, in words
};

// The rule: the road, and whether the program can run at all.
RoadChoice settleRoad(const DisplaysFound& found, RoadNeeds needs);

// What is still waited for before the road can be taken from what answered: nothing where the
// user chose Qt's platform (Qt finds its display itself); an X server that took the connection,
// unless the compositor's layer shell is the road; a compositor that took the connection, unless
// an X server of its own answers beside it (or the host needs X11 alone: VELK_TILES=x11).
struct Awaited {
    bool x = false;
    bool compositor = false;
    bool any() const { return x || compositor; }
};
Awaited stillAwaited(const DisplaysFound& found, RoadNeeds needs);

// Whether the X server at DISPLAY is the compositor's at WAYLAND_DISPLAY: its socket was opened
// by the compositor's process, or the process behind it is an Xwayland. Asked of the sockets
// alone (the kernel knows who listens there), so also while either server is stopped.
bool xServerOfCompositor(const QProcessEnvironment& env);

// The road for this session, from the environment (asking the displays, each with a
// deadline). `arguments` are the program's own (Qt's -platform there is a choice of platform).
// What stillAwaited() names is waited for, however long; `say` gets a line saying what, once,
// before the wait. Only where no display answers at all, or one closed the connection, does the
// program end; while it waits, a signal that ends it ends it at once (nothing catches them yet).
RoadChoice chooseTileRoad(const QProcessEnvironment& env, RoadNeeds needs, const QStringList& arguments = {},
                          const std::function<void(const QString&)>& say = {});

// Sets QT_QPA_PLATFORM for this process to the choice's platform, unless the user has chosen
// one. Call before the QGuiApplication is made. Answers whether it did. Only this process's own:
// the programs it starts get the session's value, or none (see StartedPrograms.h), and choose
// for themselves.
bool applyQtPlatform(const RoadChoice& choice, const QProcessEnvironment& env);

} // namespace velk::host
