#pragma once
// Tiles on a Wayland desktop that offers a layer shell (wlroots compositors such as sway, and
// KWin): each tile is a surface in the bottom layer, under every window and on every
// workspace, placed by its margins from the top-left corner of its output, taking no keyboard
// focus. A window cannot place itself on Wayland; a layer surface can.
//
// The host talks to the compositor on a connection of its own, read inside Qt's event loop,
// whatever platform Qt itself runs on (its dialogs and the tray do not need this one). Places
// are global, in logical pixels, as the placement file keeps them: an output's logical
// geometry (xdg-output) turns them into margins. A tile is drawn with QPainter into shared
// memory buffers at the output's scale. A drag follows the pointer's relative motion (the
// pointer's place on a surface that moves under it lags behind the move); the right-click menu
// is a popup of the tile's surface, drawn here too.
#include "host/ShmBufferPool.h"
#include "host/Tile.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct wl_buffer;
struct wl_callback;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct zxdg_output_v1;
struct wl_surface;
struct zwlr_layer_surface_v1;
class QSocketNotifier;

namespace velk::host {

class LayerDesktop;
class LayerMenu;
struct LayerOutput;

class LayerTile : public QObject, public Tile {
    Q_OBJECT
public:
    LayerTile(LayerDesktop& desktop, const Placement& placement, WidgetTimeline* timeline);
    ~LayerTile() override;

    QPoint tilePosition() const override { return position_; }
    void moveTile(QPoint position) override;
    void showTile() override;
    void hideTile() override;
    QObject* tileObject() override { return this; }
    bool showTileMenu(const std::vector<TileMenuEntry>& entries, QPoint globalPos) override;

    // Where the tile is shown now (global, logical pixels): its place, kept inside its output.
    QPoint shownAt() const { return shownAt_; }

    // From the desktop.
    wl_surface* surface() const { return surface_; }
    zwlr_layer_surface_v1* layerSurface() const { return layer_; }
    const LayerOutput* output() const { return output_; }
    void place();
    void outputGone(const LayerOutput* output);
    void closed();
    void scaleChanged(const LayerOutput* output);
    void detach();
    void pressed(QPointF local);
    void dragBy(QPointF delta);
    void released();
    void rightPressed(QPointF local);
    void configured(uint32_t serial, QSize size);
    // Makes its surface, when it still wants one (the desktop's turn for it came).
    void makeSurfaceNow();

protected:
    void tileResized() override;
    void paintSoon() override;

private:
    friend class LayerDesktop;
    void makeSurface();
    void dropSurface();
    void setMargins();
    void paintNow();

    LayerDesktop* desktop_;
    QPoint position_; // as the user placed it
    QPoint shownAt_;
    bool visible_ = false;
    const LayerOutput* output_ = nullptr;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    bool configured_ = false;
    int bufferScale_ = 1;
    int closedInARow_ = 0;
    QTimer paintTimer_;
    // A drag: the place it started from, the pointer's motion summed since the press.
    std::optional<QPointF> pressAt_;
    QPoint dragStart_;
    QPointF dragged_;
    bool dragging_ = false;
    QPointF lastLocal_;
};

// An output as the layer road knows it.
struct LayerOutput {
    uint32_t name = 0; // the global's
    ::wl_output* output = nullptr;
    ::zxdg_output_v1* xdgOutput = nullptr;
    QRect logical;  // from xdg-output, else from the mode and scale
    QPoint modeAt;  // wl_output.geometry's place, the fallback
    QSize modeSize; // the current mode, in pixels
    int scale = 1;
    bool logicalKnown = false;
    QRect area() const;
};

class LayerDesktop : public QObject {
    Q_OBJECT
public:
    // Connects to the compositor WAYLAND_DISPLAY names; null, with the reason in `why`, when
    // there is none or it offers no layer shell.
    static std::unique_ptr<LayerDesktop> connect(QString* why);
    ~LayerDesktop() override;

    // The logical area of the first output (the one at 0,0 when there is one).
    std::optional<QRect> primaryArea() const;
    // The output a tile at `rect` belongs on: the one holding its top-left corner, else the
    // nearest.
    const LayerOutput* outputFor(QRect rect) const;
    std::vector<QRect> outputAreas() const;

    // For tiles and their menu.
    struct Globals;
    Globals& globals() { return *g_; }
    ShmBufferPool& buffers() { return *buffers_; }
    // Sends what is queued now, waiting for room while the compositor is slow to read.
    void send();
    // A tile wants a surface: made in turn, a few per answer of the compositor.
    void wantSurface(LayerTile* tile);
    void cancelSurface(LayerTile* tile);
    void addTile(LayerTile* tile);
    void removeTile(LayerTile* tile);
    bool openMenu(LayerTile* parent, std::vector<TileMenuEntry> entries);
    void closeMenu();
    bool menuOpenFor(const LayerTile* tile) const;

signals:
    void outputsChanged();

private:
    LayerDesktop();
    friend struct LayerDesktopEvents;
    void readEvents();
    void makeWantedSurfaces();
    void flush();
    void lost();
    LayerTile* tileOf(wl_surface* surface) const;
    void outputAdded(LayerOutput* output);
    void outputRemoved(uint32_t name);
    void outputDone(LayerOutput* output);

    std::unique_ptr<Globals> g_;
    std::unique_ptr<ShmBufferPool> buffers_;
    wl_event_queue* spareQueue_ = nullptr; // always empty: see send()
    std::deque<LayerTile*> wantSurface_;
    wl_callback* surfacesAnswered_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<LayerTile*> tiles_;
    std::unique_ptr<LayerMenu> menu_;
    // The pointer: the surface it is over, where on it, the serial of the last button press,
    // and the tile a left press started on.
    wl_surface* pointerOn_ = nullptr;
    QPointF pointerAt_;
    uint32_t pressSerial_ = 0;
    LayerTile* pressed_ = nullptr;
    bool relative_ = false; // relative motion arrives for drags
    bool lost_ = false;
    bool dispatching_ = false;
};

} // namespace velk::host
