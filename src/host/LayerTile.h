#pragma once
// A tile on a Wayland desktop that offers a layer shell: a surface in the bottom layer, under
// every window and on every workspace, placed by its margins from the top-left corner of its
// output, taking no keyboard focus. A window cannot place itself on Wayland; a layer surface
// can. Drawn with QPainter into shared-memory buffers at its output's scale.
//
// A drag follows the pointer's relative motion (the pointer's place on a surface that moves
// under it lags behind the move) and takes the tile to whichever output the nearest-output
// rule gives for where the pointer has taken it; a layer surface belongs to one output, so the
// tile gets a new surface there. The right-click menu is a popup of the tile's surface
// (LayerMenu).
#include "host/Tile.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <optional>

struct wl_surface;
struct zwlr_layer_surface_v1;
struct org_kde_kwin_blur;

namespace velk::wayland {
struct WaylandOutput;
}

namespace velk::host {

class LayerShellConnection;

class LayerTile : public QObject, public Tile {
    Q_OBJECT
public:
    LayerTile(LayerShellConnection& connection, const Placement& placement, WidgetTimeline* timeline);
    ~LayerTile() override;

    QPoint tilePosition() const override { return position_; }
    void moveTile(QPoint position) override;
    void showTile() override;
    void hideTile() override;
    QObject* tileObject() override { return this; }
    bool showTileMenu(const std::vector<TileMenuEntry>& entries, QPoint globalPos) override;

    // From the connection.
    wl_surface* surface() const { return surface_; }
    zwlr_layer_surface_v1* layerSurface() const { return layer_; }
    const wayland::WaylandOutput* output() const { return output_; }
    // Makes its surface, when it still wants one (its turn came).
    void makeSurfaceNow();
    void outputChanged(const wayland::WaylandOutput* output);
    void outputGone(const wayland::WaylandOutput* output);
    // What bars leave of its output changed: shown clear of them, its place kept.
    void areaChanged() { place(); }
    // Shown again where another tile's change moved where it is shown.
    void settle();
    // The connection goes: its surface with it.
    void detach();
    // From the pointer.
    void pressed(QPointF local);
    void dragBy(QPointF delta);
    // The pointer came onto the tile's surface at `local` (a new one, after a drag took it to
    // another output: motion while no surface of ours was under the pointer never came).
    void pointerEntered(QPointF local);
    // The press is still on the surface it began on (no drag took the tile to another output).
    bool pressStartedOn(const wl_surface* surface) const { return pressAt_ && surface == surface_ && !leftSurface_; }
    // The button was let go: a tap, or the end of a drag. `lost`: the compositor ended the press
    // without a release; a drag ends where the tile is shown, and nothing is tapped.
    void released(bool lost = false);
    void rightPressed(QPointF local);

protected:
    void tileResized() override;
    void paintSoon() override;
    bool laysOutWhenPainting() const override { return true; }

private:
    struct Events; // the layer surface's listener
    void place();
    void makeSurface();
    void dropSurface();
    void setMargins();
    void paintNow();
    void configured(zwlr_layer_surface_v1* layer, uint32_t serial, QSize size);
    void closed(zwlr_layer_surface_v1* layer);
    void dropLeftSurface();

    LayerShellConnection* connection_;
    QPoint position_; // as the user placed it
    QPoint shownAt_;  // where it is shown: its place, kept inside its output
    bool visible_ = false;
    const wayland::WaylandOutput* output_ = nullptr;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    org_kde_kwin_blur* blur_ = nullptr;
    // The surface a drag to another output started on: kept, empty, until the drag ends, as
    // the compositor sends the drag's motion and its release to the surface it started on.
    wl_surface* leftSurface_ = nullptr;
    zwlr_layer_surface_v1* leftLayer_ = nullptr;
    bool configured_ = false;
    int closedInARow_ = 0;
    QTimer paintTimer_;
    // A drag: the place it started from, the pointer's motion summed since the press.
    std::optional<QPointF> pressAt_;
    QPoint dragStart_;
    QPointF dragged_;
    bool dragging_ = false;
    QPointF lastLocal_;
};

} // namespace velk::host
