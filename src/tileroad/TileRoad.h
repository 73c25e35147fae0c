#pragma once
// Which road the widget tiles take to the desktop, chosen once at start:
//   the layer road: surfaces in the bottom layer of a Wayland compositor that offers a layer
//     shell (wlroots compositors, KWin); they place themselves and stay under windows;
//   the X11 road: windows with window-manager hints, on an X11 desktop or through XWayland.
// A Wayland window cannot place itself, so where tiles take the X11 road the host (and the app
// the host belongs to) run Qt on X11 too, unless the user chose Qt's platform.
// VELK_TILES=auto|wayland|x11 overrides the choice; auto takes the layer road when offered.
#include <QProcessEnvironment>
#include <QString>

namespace velk::host {

enum class TileRoad { x11, layer };

struct RoadChoice {
    TileRoad road = TileRoad::x11;
    // Set when the road differs from the one asked for, or the asked-for value is unknown.
    QString warning;
};

// The pure rule: what VELK_TILES asks for, whether the Wayland display offers a layer shell.
RoadChoice pickTileRoad(const QString& asked, bool layerShellOffered);

// Whether the compositor WAYLAND_DISPLAY names offers zwlr_layer_shell_v1 (a short
// connection of its own; false without a Wayland display).
bool waylandOffersLayerShell(const QProcessEnvironment& env);

// The road for this session, from the environment.
RoadChoice chooseTileRoad(const QProcessEnvironment& env);

// Sets QT_QPA_PLATFORM=xcb for this process (and what it starts) when tiles take the X11 road,
// an X display is there and the user has not chosen a Qt platform. Call before the
// QGuiApplication is made. Answers whether it did.
bool preferX11ForRoad(TileRoad road, const QProcessEnvironment& env);

} // namespace velk::host
