#include "host/LayerTile.h"

#include "host/HostLog.h"
#include "host/LayerPointer.h"
#include "host/LayerShellConnection.h"
#include "host/ScreenAreas.h"
#include "wayland/WaylandOutputs.h"

#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <algorithm>
#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#ifdef VELK_HAVE_KDE_BLUR
#include "blur-client-protocol.h"
#endif

namespace velk::host {

struct LayerTile::Events {
    static void configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
    {
        static_cast<LayerTile*>(data)->configured(layer, serial, QSize(int(width), int(height)));
    }
    static void closed(void* data, zwlr_layer_surface_v1* layer)
    {
        // Its output went away, or the compositor closed it: put it on another, after this
        // dispatch.
        auto* tile = static_cast<LayerTile*>(data);
        QTimer::singleShot(0, tile, [tile, layer] { tile->closed(layer); });
    }
    static constexpr zwlr_layer_surface_v1_listener kListener = {configure, closed};
};

LayerTile::LayerTile(LayerShellConnection& connection, const Placement& placement, WidgetTimeline* timeline)
    : Tile(placement, timeline), connection_(&connection), position_(placement.position), shownAt_(placement.position)
{
    paintTimer_.setSingleShot(true);
    paintTimer_.setInterval(0);
    QObject::connect(&paintTimer_, &QTimer::timeout, this, [this] {
        if (paintDue()) paintNow();
    });
    connection.addTile(this);
}

LayerTile::~LayerTile()
{
    if (connection_) {
        dropSurface();
        connection_->removeTile(this);
    }
}

void LayerTile::detach()
{
    dropSurface();
    connection_ = nullptr;
}

void LayerTile::showTile()
{
    visible_ = true;
    place();
}

void LayerTile::hideTile()
{
    visible_ = false;
    dropSurface();
}

void LayerTile::moveTile(QPoint position)
{
    position_ = position;
    place();
    if (connection_) connection_->tilesChanged();
}

void LayerTile::tileResized()
{
    place();
    if (connection_) connection_->tilesChanged();
}

void LayerTile::settle()
{
    // A tile in the user's hand goes where the drag takes it.
    if (!connection_ || !visible_ || !surface_ || !output_ || pressAt_) return;
    const QPoint at = connection_->shownAt(this, output_, position_);
    if (at == shownAt_) return;
    shownAt_ = at;
    setMargins();
}

void LayerTile::paintSoon()
{
    if (!paintTimer_.isActive()) paintTimer_.start();
}

void LayerTile::place()
{
    if (!connection_ || !visible_) return;
    // In the middle of a drag the tile stays where the drag has taken it: the compositor may
    // tell its outputs again meanwhile (sway does when it reloads its configuration).
    const QPoint wanted = dragging_ ? shownAt_ : position_;
    const wayland::WaylandOutput* out = connection_->outputFor(QRect(wanted, tileSize()));
    if (!out) return; // placed when an output comes
    if (surface_ && out != output_) dropSurface();
    output_ = out;
    // Shown inside its output, clear of its bars (and of the tiles they would push it onto); its
    // place is kept, so it comes back there when the output or the room does.
    shownAt_ = dragging_ ? keptOnScreen(wanted, tileSize(), {connection_->clearArea(out)})
                         : connection_->shownAt(this, out, wanted);
    if (!surface_)
        connection_->wantSurface(this);
    else
        setMargins();
}

void LayerTile::makeSurfaceNow()
{
    if (!connection_ || !visible_ || surface_) return;
    const wayland::WaylandOutput* out = connection_->outputFor(QRect(position_, tileSize()));
    if (!out) return;
    output_ = out;
    shownAt_ = connection_->shownAt(this, out, position_);
    makeSurface();
}

void LayerTile::makeSurface()
{
    surface_ = wl_compositor_create_surface(connection_->compositor());
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_->layerShell(), surface_, output_->output.get(),
                                                   ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, "velk-widgets");
    zwlr_layer_surface_v1_add_listener(layer_, &Events::kListener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Placed against the output's edges, whatever room panels keep for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
#ifdef VELK_HAVE_KDE_BLUR
    // As on X11: what lies behind the whole tile is blurred where the compositor can, which
    // shows behind a glass tile's translucent fill (an opaque tile hides it).
    if (org_kde_kwin_blur_manager* blur = connection_->blurManager()) {
        blur_ = org_kde_kwin_blur_manager_create(blur, surface_);
        org_kde_kwin_blur_commit(blur_);
    }
#endif
    configured_ = false;
    setMargins();
    connection_->send();
}

void LayerTile::setMargins()
{
    const QSize size = tileSize();
    zwlr_layer_surface_v1_set_size(layer_, uint32_t(size.width()), uint32_t(size.height()));
    const QPoint margin = shownAt_ - output_->area().topLeft();
    zwlr_layer_surface_v1_set_margin(layer_, margin.y(), 0, 0, margin.x());
    wl_surface_commit(surface_);
}

void LayerTile::dropLeftSurface()
{
    if (!leftSurface_) return;
    connection_->pointer().surfaceGone(leftSurface_);
    zwlr_layer_surface_v1_destroy(std::exchange(leftLayer_, nullptr));
    wl_surface_destroy(std::exchange(leftSurface_, nullptr));
}

void LayerTile::dropSurface()
{
    if (connection_) connection_->cancelSurface(this);
    if (!surface_) return;
    dropLeftSurface();
    if (connection_->menuOpenFor(this)) connection_->closeMenu();
    connection_->pointer().surfaceGone(surface_);
#ifdef VELK_HAVE_KDE_BLUR
    if (blur_) org_kde_kwin_blur_release(std::exchange(blur_, nullptr));
#endif
    zwlr_layer_surface_v1_destroy(layer_);
    wl_surface_destroy(surface_);
    layer_ = nullptr;
    surface_ = nullptr;
    configured_ = false;
    output_ = nullptr;
    pressAt_.reset();
    // Its buffers may still be held by the compositor; they go with the surface.
    connection_->buffers().forget(this);
    setPaintDue();
}

void LayerTile::configured(zwlr_layer_surface_v1* layer, uint32_t serial, QSize size)
{
    // The one a drag left is empty: what it was configured for ended with its contents.
    if (layer != layer_) return;
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    closedInARow_ = 0;
    const bool first = !configured_;
    configured_ = true;
    if (first || paintDue())
        paintNow();
    else if (size != tileSize())
        wl_surface_commit(surface_);
    // Else nothing changes: sway configures every surface of an output again whenever one of
    // them changes, and a commit for each would be a message per tile per change.
}

void LayerTile::closed(zwlr_layer_surface_v1* layer)
{
    if (layer != layer_) return; // gone already, or the one a drag left
    // A compositor that closes the surface again and again as soon as it is made would keep
    // the host busy making it: after a few in a row the tile stays off until outputs change.
    if (++closedInARow_ > 3) {
        if (closedInARow_ == 4) qCWarning(lcHost) << "the compositor keeps closing the tile of" << placementId();
        dropSurface();
        return;
    }
    outputGone(output_);
}

void LayerTile::outputGone(const wayland::WaylandOutput* output)
{
    if (!surface_ || output_ != output) return;
    dropSurface();
    place();
}

void LayerTile::outputChanged(const wayland::WaylandOutput* output)
{
    if (output_ == output) {
        // Its scale or size may have changed.
        place();
        setPaintDue();
        paintSoon();
        return;
    }
    if (!surface_) closedInARow_ = 0;
    place();
}

void LayerTile::paintNow()
{
    if (!surface_ || !configured_) return; // the configure paints
    const int scale = std::max(1, output_->scale);
    ShmBuffer* b = connection_->buffers().take(this, tileSize() * scale, [this] {
        if (paintDue()) paintNow();
    });
    if (!b) {
        // Painted when a buffer comes back from the compositor; when none could be made, with
        // the tile's next change, the next wave.
        if (connection_->buffers().waits(this))
            setPaintDue();
        else
            paintMissed();
        return;
    }
    if (!contentChanged()) {
        connection_->buffers().giveBack(this, b);
        return;
    }
    beginPaint();
    QImage image = b->image();
    image.setDevicePixelRatio(scale);
    paintTile(&image);
    wl_surface_set_buffer_scale(surface_, scale);
    wl_surface_attach(surface_, b->buffer(), 0, 0);
    if (connection_->compositorVersion() >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(surface_, 0, 0, b->pixels().width(), b->pixels().height());
    else
        wl_surface_damage(surface_, 0, 0, tileSize().width(), tileSize().height());
    wl_surface_commit(surface_);
    connection_->buffers().committed(this, b);
    endPaint();
    connection_->send();
}

void LayerTile::pressed(QPointF local)
{
    pressAt_ = local;
    dragStart_ = shownAt_;
    dragged_ = {};
    dragging_ = false;
}

void LayerTile::dragBy(QPointF delta)
{
    if (!pressAt_ || !output_) return;
    dragged_ += delta;
    if (!dragging_ && dragged_.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return;
    dragging_ = true;
    // On the output the pointer has taken it to, inside it.
    const QPoint wanted = dragStart_ + dragged_.toPoint();
    const wayland::WaylandOutput* out = connection_->outputFor(QRect(wanted, tileSize()));
    if (!out) return;
    const QPoint to = keptOnScreen(wanted, tileSize(), {connection_->clearArea(out)});
    if (to == shownAt_ && out == output_) return;
    shownAt_ = to;
    if (out == output_) return setMargins();
    // A layer surface stays on its output: a new one on the other, the drag going on.
    if (connection_->menuOpenFor(this)) connection_->closeMenu();
#ifdef VELK_HAVE_KDE_BLUR
    if (blur_) org_kde_kwin_blur_release(std::exchange(blur_, nullptr));
#endif
    if (!leftSurface_) {
        leftSurface_ = std::exchange(surface_, nullptr);
        leftLayer_ = std::exchange(layer_, nullptr);
        wl_surface_attach(leftSurface_, nullptr, 0, 0);
        wl_surface_commit(leftSurface_);
    } else {
        connection_->pointer().surfaceGone(surface_);
        zwlr_layer_surface_v1_destroy(std::exchange(layer_, nullptr));
        wl_surface_destroy(std::exchange(surface_, nullptr));
    }
    connection_->buffers().forget(this);
    configured_ = false;
    setPaintDue();
    output_ = out;
    makeSurface();
}

void LayerTile::pointerEntered(QPointF local)
{
    if (!pressAt_ || !dragging_) return;
    // Where the pointer is now, against where it was pressed.
    const QPointF moved = QPointF(shownAt_) + local - (QPointF(dragStart_) + *pressAt_);
    dragBy(moved - dragged_);
}

void LayerTile::released(bool lost)
{
    dropLeftSurface();
    if (!pressAt_) return;
    const QPointF at = *pressAt_;
    pressAt_.reset();
    if (dragging_) {
        dragging_ = false;
        // Stored where it is shown, and shown clear of the tiles beside a bar's band it was
        // dropped in, where keeping it inside its output would put it on one.
        if (connection_ && output_) {
            shownAt_ = connection_->droppedAt(this, output_, dragStart_ + dragged_.toPoint());
            if (surface_) setMargins();
        }
        position_ = shownAt_;
        if (connection_) connection_->tilesChanged();
        emit notifier()->moved(position_);
        return;
    }
    if (!lost) tap(at);
}

void LayerTile::rightPressed(QPointF local)
{
    lastLocal_ = local;
    emit notifier()->menuRequested((QPointF(shownAt_) + local).toPoint());
}

bool LayerTile::showTileMenu(const std::vector<TileMenuEntry>& entries, QPoint)
{
    return connection_ && surface_ && connection_->openMenu(this, entries, lastLocal_);
}

} // namespace velk::host
