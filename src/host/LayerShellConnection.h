#pragma once
// The host's own connection to a Wayland compositor that offers a layer shell (wlroots
// compositors such as sway, and KWin): the tiles of the layer road (LayerTile) are surfaces
// made on it, their menu (LayerMenu) a popup, their pictures shared-memory buffers passed from
// tile to tile (ShmBufferPool), the pointer over them followed by LayerPointer.
//
// It is read inside Qt's event loop whatever platform Qt itself runs on (its dialogs and the
// tray do not need this one). Places are global, in logical pixels, as the placement file
// keeps them: an output's logical geometry (WaylandOutputs) turns them into margins.
#include "host/ShmBufferPool.h"
#include "host/Tile.h"
#include "wayland/WaylandConnection.h"
#include "wayland/WaylandOutputs.h"
#include "wayland/WaylandProxy.h"

#include <QObject>
#include <QRect>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct wl_callback;
struct wl_compositor;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct org_kde_kwin_blur_manager;

namespace velk::host {

class LayerFreeAreas;
class LayerMenu;
class LayerPointer;
class LayerTile;

class LayerShellConnection : public QObject {
    Q_OBJECT
public:
    // Connects to the compositor WAYLAND_DISPLAY names; null, with the reason in `why`, when
    // there is none, it does not answer or it offers no layer shell.
    static std::unique_ptr<LayerShellConnection> connect(QString* why);
    ~LayerShellConnection() override;

    // The logical area of the first output (the one at 0,0 when there is one).
    std::optional<QRect> primaryArea() const { return outputs_->primaryArea(); }
    // Where tiles on `output` are clear of other surfaces' exclusive zones (bars), in its
    // logical area; the first output's, for placing new tiles.
    QRect clearArea(const wayland::WaylandOutput* output) const;
    std::optional<QRect> primaryClearArea() const;
    // The clear areas of every output, the first one's first, then the others from the left.
    std::vector<QRect> clearAreas() const;
    // The output a tile at `rect` belongs on: the one holding its top-left corner, else the
    // nearest.
    const wayland::WaylandOutput* outputFor(QRect rect) const { return outputs_->outputFor(rect); }

    // For tiles, their menu and the pointer.
    wl_compositor* compositor() const { return compositor_.get(); }
    uint32_t compositorVersion() const;
    zwlr_layer_shell_v1* layerShell() const { return layerShell_.get(); }
    xdg_wm_base* wmBase() const { return wmBase_.get(); }
    wl_shm* shm() const { return shm_.get(); }
    // KWin's blur behind surfaces; null elsewhere.
    org_kde_kwin_blur_manager* blurManager() const { return blurManager_.get(); }
    ShmBufferPool& buffers() { return *buffers_; }
    LayerPointer& pointer() { return *pointer_; }
    // Sends what is queued now, waiting for room while the compositor is slow to read.
    void send();
    // A tile wants a surface: made in turn, a few per answer of the compositor.
    void wantSurface(LayerTile* tile);
    void cancelSurface(LayerTile* tile);
    void addTile(LayerTile* tile);
    void removeTile(LayerTile* tile);
    // Where `tile`, placed at `place`, is shown on `output`: inside its clear area, and off the
    // tiles there that a bar would otherwise push it onto (see shownPlaces). Worked out for all
    // the tiles at once after a change, and once in a burst of changes (thousands of tiles
    // made at the start): a pushed tile asked about again in the burst is shown where it was
    // last worked out to be, or where its output keeps it, until the settle that ends it.
    QPoint shownAt(const LayerTile* tile, const wayland::WaylandOutput* output, QPoint place);
    // Where `tile`, dropped at `at` on `output`, is stored: inside its clear area and off the
    // tiles there that it would otherwise be put on (droppedPlace).
    QPoint droppedAt(const LayerTile* tile, const wayland::WaylandOutput* output, QPoint at);
    // A tile's place or size changed: the others are shown again where that moves them.
    void tilesChanged();
    LayerTile* tileOf(const wl_surface* surface) const;
    bool openMenu(LayerTile* parent, std::vector<TileMenuEntry> entries, QPointF at);
    void closeMenu();
    LayerMenu* menu() const { return menu_.get(); }
    bool menuOpenFor(const LayerTile* tile) const;

signals:
    void outputsChanged();

private:
    explicit LayerShellConnection(std::unique_ptr<wayland::WaylandConnection> connection);
    void makeWantedSurfaces();
    void afterDispatch();
    void lost();
    void outputChanged(const wayland::WaylandOutput* output);
    void outputRemoved(const wayland::WaylandOutput* output);
    void freeAreaChanged();
    // Where the pushed tiles of every output are shown, for the outputs' clear areas now.
    void workOutPlaces();
    // The tiles that belong on `output` (by their places), in the order of their ids.
    std::vector<const LayerTile*> tilesOn(const wayland::WaylandOutput* output) const;

    // Declared first, so that it goes last: everything below is made on it.
    std::unique_ptr<wayland::WaylandConnection> connection_;
    wayland::Proxy<wl_compositor> compositor_;
    wayland::Proxy<wl_shm> shm_;
    wayland::Proxy<xdg_wm_base> wmBase_;
    wayland::Proxy<zwlr_layer_shell_v1> layerShell_;
    wayland::Proxy<org_kde_kwin_blur_manager> blurManager_;
    std::unique_ptr<wayland::WaylandOutputs> outputs_;
    std::unique_ptr<LayerFreeAreas> freeAreas_;
    std::unique_ptr<ShmBufferPool> buffers_;
    std::unique_ptr<LayerPointer> pointer_;
    wayland::Proxy<wl_event_queue> spareQueue_; // always empty: see send()
    wayland::Proxy<wl_callback> surfacesAnswered_;
    std::vector<LayerTile*> tiles_;
    std::deque<LayerTile*> wantSurface_;
    QTimer settleSoon_; // once for a burst of tiles' changes
    // Where the pushed tiles are shown, worked out for the clear areas seen and left so until a
    // change of a tile or an output.
    bool placesDue_ = true;
    bool workedOutInBurst_ = false; // since the last settle
    std::vector<std::pair<const wayland::WaylandOutput*, QRect>> areasSeen_;
    std::unordered_map<const LayerTile*, QPoint> pushedShown_;
    std::unique_ptr<LayerMenu> menu_;
    bool lost_ = false;
};

} // namespace velk::host
