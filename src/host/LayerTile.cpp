#include "host/LayerTile.h"

#include "host/HostLog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSocketNotifier>
#include <QStyleHints>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <linux/input-event-codes.h>
#include <poll.h>

#include "relative-pointer-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include <wayland-client.h>

namespace velk::host {

namespace {
// How long the host waits for the compositor to take its requests before it gives up on it.
constexpr int kSendWaitMs = 5000;
// Surfaces made before the compositor is asked to catch up.
constexpr int kSurfacesPerTrip = 16;
} // namespace

struct LayerDesktop::Globals {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    zwp_relative_pointer_manager_v1* relativeManager = nullptr;
    zwp_relative_pointer_v1* relativePointer = nullptr;
    std::vector<std::unique_ptr<LayerOutput>> outputs;
};

QRect LayerOutput::area() const
{
    if (logicalKnown) return logical;
    const int s = std::max(1, scale);
    return QRect(modeAt, modeSize / s);
}

// ---------------------------------------------------------------------------------------
// The menu: a popup of the tile's layer surface

class LayerMenu {
public:
    LayerMenu(LayerDesktop& desktop, LayerTile* parent, std::vector<TileMenuEntry> entries, QPointF at,
              uint32_t serial);
    ~LayerMenu();
    LayerMenu(const LayerMenu&) = delete;
    LayerMenu& operator=(const LayerMenu&) = delete;

    LayerTile* parent() const { return parent_; }
    wl_surface* surface() const { return surface_; }
    void hover(QPointF at);
    // The entry's action at `at`, if any (the menu then closes).
    std::function<void()> activate(QPointF at);
    void configured(uint32_t serial);
    bool dismissed = false;

private:
    int entryAt(QPointF at) const;
    void paint();

    static constexpr int kRow = 26;
    static constexpr int kSeparator = 9;
    static constexpr int kPad = 4;

    LayerDesktop& desktop_;
    LayerTile* parent_;
    std::vector<TileMenuEntry> entries_;
    std::vector<QRect> rows_;
    QSize size_;
    int scale_ = 1;
    int hovered_ = -1;
    bool configured_ = false;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_popup* popup_ = nullptr;
};

namespace {

const xdg_surface_listener kMenuSurfaceListener = {
    [](void* data, xdg_surface*, uint32_t serial) { static_cast<LayerMenu*>(data)->configured(serial); },
};

const xdg_popup_listener kPopupListener = {
    [](void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {},
    [](void* data, xdg_popup*) {
        // Dismissed by the compositor (a click elsewhere): closed once this dispatch is over.
        static_cast<LayerMenu*>(data)->dismissed = true;
    },
    [](void*, xdg_popup*, uint32_t) {},
};

QFont menuFont()
{
    return QGuiApplication::font();
}

} // namespace

LayerMenu::LayerMenu(LayerDesktop& desktop, LayerTile* parent, std::vector<TileMenuEntry> entries, QPointF at,
                     uint32_t serial)
    : desktop_(desktop), parent_(parent), entries_(std::move(entries))
{
    const QFontMetrics metrics(menuFont());
    int width = 160;
    for (const TileMenuEntry& e : entries_)
        width = std::max(width, metrics.horizontalAdvance(e.text) + 48);
    int y = kPad;
    for (const TileMenuEntry& e : entries_) {
        const int h = e.text.isEmpty() ? kSeparator : kRow;
        rows_.emplace_back(0, y, width, h);
        y += h;
    }
    size_ = QSize(width, y + kPad);
    scale_ = parent->output() ? parent->output()->scale : 1;
    auto& g = desktop.globals();
    surface_ = wl_compositor_create_surface(g.compositor);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(g.wmBase, surface_);
    xdg_surface_add_listener(xdgSurface_, &kMenuSurfaceListener, this);
    xdg_positioner* positioner = xdg_wm_base_create_positioner(g.wmBase);
    xdg_positioner_set_size(positioner, size_.width(), size_.height());
    xdg_positioner_set_anchor_rect(positioner, int(at.x()), int(at.y()), 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(
        positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                        XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
    popup_ = xdg_surface_get_popup(xdgSurface_, nullptr, positioner);
    xdg_popup_add_listener(popup_, &kPopupListener, this);
    zwlr_layer_surface_v1_get_popup(parent->layerSurface(), popup_);
    // Grabbed with the press that opened it: a click anywhere else dismisses it.
    if (g.seat) xdg_popup_grab(popup_, g.seat, serial);
    xdg_positioner_destroy(positioner);
    wl_surface_commit(surface_);
}

LayerMenu::~LayerMenu()
{
    if (popup_) xdg_popup_destroy(popup_);
    if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
    desktop_.buffers().forget(this);
    if (surface_) wl_surface_destroy(surface_);
}

void LayerMenu::configured(uint32_t serial)
{
    xdg_surface_ack_configure(xdgSurface_, serial);
    configured_ = true;
    paint();
}

int LayerMenu::entryAt(QPointF at) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].contains(at.toPoint()) && !entries_[i].text.isEmpty()) return int(i);
    return -1;
}

void LayerMenu::hover(QPointF at)
{
    const int h = entryAt(at);
    if (h == hovered_) return;
    hovered_ = h;
    paint();
}

std::function<void()> LayerMenu::activate(QPointF at)
{
    const int i = entryAt(at);
    if (i < 0) return {};
    if (entries_[size_t(i)].run) return entries_[size_t(i)].run;
    return [] {};
}

void LayerMenu::paint()
{
    if (!configured_) return;
    ShmBuffer* b = desktop_.buffers().take(this, size_ * scale_, [this] { paint(); });
    if (!b) return;
    QImage image = b->image();
    image.setDevicePixelRatio(scale_);
    {
        const QPalette palette = QGuiApplication::palette();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(QPoint(), size_), palette.color(QPalette::Window));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(palette.color(QPalette::Mid));
        p.drawRect(QRectF(0.5, 0.5, size_.width() - 1, size_.height() - 1));
        p.setFont(menuFont());
        for (size_t i = 0; i < entries_.size(); ++i) {
            const QRect row = rows_[i];
            const TileMenuEntry& e = entries_[i];
            if (e.text.isEmpty()) {
                p.setPen(palette.color(QPalette::Mid));
                p.drawLine(row.left() + 8, row.center().y(), row.right() - 8, row.center().y());
                continue;
            }
            const bool lit = int(i) == hovered_;
            if (lit) p.fillRect(row.adjusted(2, 0, -2, 0), palette.color(QPalette::Highlight));
            p.setPen(palette.color(lit ? QPalette::HighlightedText : QPalette::WindowText));
            if (e.checked)
                p.drawText(QRect(row.left() + 8, row.top(), 20, row.height()), Qt::AlignVCenter, QStringLiteral("✓"));
            p.drawText(row.adjusted(28, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, e.text);
        }
    }
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, b->buffer(), 0, 0);
    wl_surface_damage(surface_, 0, 0, size_.width(), size_.height());
    wl_surface_commit(surface_);
    desktop_.buffers().committed(this, b);
}

// ---------------------------------------------------------------------------------------
// A tile

namespace {
const zwlr_layer_surface_v1_listener kLayerSurfaceListener = {
    [](void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height) {
        static_cast<LayerTile*>(data)->configured(serial, QSize(int(width), int(height)));
    },
    [](void* data, zwlr_layer_surface_v1*) {
        // Its output went away, or the compositor closed it: put it on another, after this
        // dispatch.
        auto* tile = static_cast<LayerTile*>(data);
        QTimer::singleShot(0, tile, [tile] { tile->closed(); });
    },
};
} // namespace

LayerTile::LayerTile(LayerDesktop& desktop, const Placement& placement, WidgetTimeline* timeline)
    : Tile(placement, timeline), desktop_(&desktop), position_(placement.position), shownAt_(placement.position)
{
    paintTimer_.setSingleShot(true);
    paintTimer_.setInterval(0);
    QObject::connect(&paintTimer_, &QTimer::timeout, this, [this] {
        if (paintDue()) paintNow();
    });
    desktop.addTile(this);
}

LayerTile::~LayerTile()
{
    if (desktop_) {
        dropSurface();
        desktop_->removeTile(this);
    }
}

void LayerTile::detach()
{
    dropSurface();
    desktop_ = nullptr;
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
}

void LayerTile::tileResized()
{
    place();
}

void LayerTile::paintSoon()
{
    if (!paintTimer_.isActive()) paintTimer_.start();
}

void LayerTile::place()
{
    if (!desktop_ || !visible_) return;
    const LayerOutput* out = desktop_->outputFor(QRect(position_, tileSize()));
    if (!out) return; // placed when an output comes
    if (surface_ && out != output_) dropSurface();
    output_ = out;
    // Shown inside its output; its place is kept, so it comes back there when the output does.
    shownAt_ = keptOnScreen(position_, tileSize(), {out->area()});
    if (!surface_)
        desktop_->wantSurface(this);
    else
        setMargins();
}

void LayerTile::makeSurfaceNow()
{
    if (!desktop_ || !visible_ || surface_) return;
    const LayerOutput* out = desktop_->outputFor(QRect(position_, tileSize()));
    if (!out) return;
    output_ = out;
    shownAt_ = keptOnScreen(position_, tileSize(), {out->area()});
    makeSurface();
}

void LayerTile::makeSurface()
{
    auto& g = desktop_->globals();
    surface_ = wl_compositor_create_surface(g.compositor);
    layer_ = zwlr_layer_shell_v1_get_layer_surface(g.layerShell, surface_, output_->output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, "velk-widgets");
    zwlr_layer_surface_v1_add_listener(layer_, &kLayerSurfaceListener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Placed against the output's edges, whatever room panels keep for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    configured_ = false;
    setMargins();
    desktop_->send();
}

void LayerTile::setMargins()
{
    const QSize size = tileSize();
    zwlr_layer_surface_v1_set_size(layer_, uint32_t(size.width()), uint32_t(size.height()));
    const QPoint margin = shownAt_ - output_->area().topLeft();
    zwlr_layer_surface_v1_set_margin(layer_, margin.y(), 0, 0, margin.x());
    wl_surface_commit(surface_);
}

void LayerTile::dropSurface()
{
    if (desktop_) desktop_->cancelSurface(this);
    if (!surface_) return;
    if (desktop_ && desktop_->menuOpenFor(this)) desktop_->closeMenu();
    zwlr_layer_surface_v1_destroy(layer_);
    wl_surface_destroy(surface_);
    layer_ = nullptr;
    surface_ = nullptr;
    configured_ = false;
    output_ = nullptr;
    pressAt_.reset();
    // Its buffers may still be held by the compositor; they go with the surface.
    desktop_->buffers().forget(this);
    setPaintDue();
}

void LayerTile::configured(uint32_t serial, QSize size)
{
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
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

void LayerTile::closed()
{
    // A compositor that closes the surface again and again as soon as it is made would keep
    // the host busy making it: after a few in a row the tile stays off until outputs change.
    if (++closedInARow_ > 3) {
        if (closedInARow_ == 4) qCWarning(lcHost) << "the compositor keeps closing the tile of" << placementId();
        dropSurface();
        return;
    }
    outputGone(output_);
}

void LayerTile::outputGone(const LayerOutput* output)
{
    if (!surface_ || output_ != output) return;
    dropSurface();
    place();
}

void LayerTile::scaleChanged(const LayerOutput* output)
{
    if (output_ != output) return;
    place();
    setPaintDue();
    paintSoon();
}

void LayerTile::paintNow()
{
    if (!surface_ || !configured_) return; // the configure paints
    const int scale = std::max(1, output_->scale);
    ShmBuffer* b = desktop_->buffers().take(this, tileSize() * scale, [this] {
        if (paintDue()) paintNow();
    });
    if (!b) {
        // Painted when a buffer comes back from the compositor.
        setPaintDue();
        return;
    }
    beginPaint();
    QImage image = b->image();
    image.setDevicePixelRatio(scale);
    paintTile(&image);
    wl_surface_set_buffer_scale(surface_, scale);
    bufferScale_ = scale;
    wl_surface_attach(surface_, b->buffer(), 0, 0);
    if (desktop_->globals().compositorVersion >= 4)
        wl_surface_damage_buffer(surface_, 0, 0, b->pixels().width(), b->pixels().height());
    else
        wl_surface_damage(surface_, 0, 0, tileSize().width(), tileSize().height());
    wl_surface_commit(surface_);
    desktop_->buffers().committed(this, b);
    endPaint();
    desktop_->send();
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
    // Kept on the output it is on.
    const QPoint to = keptOnScreen(dragStart_ + dragged_.toPoint(), tileSize(), {output_->area()});
    if (to == shownAt_) return;
    shownAt_ = to;
    setMargins();
}

void LayerTile::released()
{
    if (!pressAt_) return;
    const QPointF at = *pressAt_;
    pressAt_.reset();
    if (dragging_) {
        dragging_ = false;
        position_ = shownAt_;
        if (onMoved) onMoved(position_);
        return;
    }
    tap(at);
}

void LayerTile::rightPressed(QPointF local)
{
    lastLocal_ = local;
    if (onMenu) onMenu((QPointF(shownAt_) + local).toPoint());
}

bool LayerTile::showTileMenu(const std::vector<TileMenuEntry>& entries, QPoint)
{
    return desktop_ && surface_ && desktop_->openMenu(this, entries);
}

// ---------------------------------------------------------------------------------------
// The connection

struct LayerDesktopEvents {
    static LayerDesktop* of(void* data) { return static_cast<LayerDesktop*>(data); }

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        LayerDesktop* d = of(data);
        auto& g = d->globals();
        auto bind = [&](const wl_interface* iface, uint32_t most) {
            return wl_registry_bind(registry, name, iface, std::min(version, most));
        };
        if (!strcmp(interface, wl_compositor_interface.name)) {
            g.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
            g.compositorVersion = std::min(version, 4u);
        } else if (!strcmp(interface, wl_shm_interface.name)) {
            g.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
        } else if (!strcmp(interface, wl_seat_interface.name) && !g.seat) {
            g.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
            wl_seat_add_listener(g.seat, &kSeat, d);
        } else if (!strcmp(interface, xdg_wm_base_interface.name)) {
            g.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(g.wmBase, &kWmBase, d);
        } else if (!strcmp(interface, zwlr_layer_shell_v1_interface.name)) {
            g.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
        } else if (!strcmp(interface, zxdg_output_manager_v1_interface.name)) {
            g.xdgOutputs = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
            for (auto& o : g.outputs)
                d->outputAdded(o.get());
        } else if (!strcmp(interface, zwp_relative_pointer_manager_v1_interface.name)) {
            g.relativeManager =
                static_cast<zwp_relative_pointer_manager_v1*>(bind(&zwp_relative_pointer_manager_v1_interface, 1));
            relativeFor(d);
        } else if (!strcmp(interface, wl_output_interface.name)) {
            auto out = std::make_unique<LayerOutput>();
            out->name = name;
            out->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
            wl_output_add_listener(out->output, &kOutput, out.get());
            g.outputs.push_back(std::move(out));
            d->outputAdded(g.outputs.back().get());
        }
    }
    static void globalRemove(void* data, wl_registry*, uint32_t name) { of(data)->outputRemoved(name); }
    static constexpr wl_registry_listener kRegistry = {global, globalRemove};

    static void ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
    static constexpr xdg_wm_base_listener kWmBase = {ping};

    static void relativeFor(LayerDesktop* d)
    {
        auto& g = d->globals();
        if (g.relativeManager && g.pointer && !g.relativePointer) {
            g.relativePointer = zwp_relative_pointer_manager_v1_get_relative_pointer(g.relativeManager, g.pointer);
            zwp_relative_pointer_v1_add_listener(g.relativePointer, &kRelative, d);
            d->relative_ = true;
        }
    }

    static void capabilities(void* data, wl_seat* seat, uint32_t caps)
    {
        LayerDesktop* d = of(data);
        auto& g = d->globals();
        const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
        if (pointer && !g.pointer) {
            g.pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(g.pointer, &kPointer, d);
            relativeFor(d);
        } else if (!pointer && g.pointer) {
            if (g.relativePointer) zwp_relative_pointer_v1_destroy(g.relativePointer);
            g.relativePointer = nullptr;
            d->relative_ = false;
            wl_pointer_release(g.pointer);
            g.pointer = nullptr;
            d->pointerOn_ = nullptr;
            d->pressed_ = nullptr;
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener kSeat = {capabilities, seatName};

    static void enter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
    {
        LayerDesktop* d = of(data);
        d->pointerOn_ = surface;
        d->pointerAt_ = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void leave(void* data, wl_pointer*, uint32_t, wl_surface* surface)
    {
        LayerDesktop* d = of(data);
        if (d->pointerOn_ == surface) d->pointerOn_ = nullptr;
    }
    static void motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        LayerDesktop* d = of(data);
        const QPointF at(wl_fixed_to_double(x), wl_fixed_to_double(y));
        const QPointF before = d->pointerAt_;
        d->pointerAt_ = at;
        if (d->menu_ && d->pointerOn_ == d->menu_->surface()) d->menu_->hover(at);
        // Without relative motion: the move on the surface, which itself moves with the drag.
        if (!d->relative_ && d->pressed_ && d->pointerOn_ == d->pressed_->surface()) d->pressed_->dragBy(at - before);
    }
    static void button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state)
    {
        LayerDesktop* d = of(data);
        const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
        if (down) d->pressSerial_ = serial;
        // A press anywhere but on the open menu closes it (the compositor closes it for
        // presses outside this program's surfaces).
        if (down && d->menu_ && d->pointerOn_ != d->menu_->surface()) {
            d->closeMenu();
            return;
        }
        if (d->menu_ && d->pointerOn_ == d->menu_->surface()) {
            if (down || button != BTN_LEFT) return;
            if (std::function<void()> run = d->menu_->activate(d->pointerAt_)) {
                // Run after this dispatch: it may remove the tile the menu belongs to.
                QTimer::singleShot(0, d, [d, run] {
                    d->closeMenu();
                    run();
                });
            }
            return;
        }
        LayerTile* tile = d->tileOf(d->pointerOn_);
        if (button == BTN_LEFT) {
            if (down && tile) {
                d->pressed_ = tile;
                tile->pressed(d->pointerAt_);
            } else if (!down && d->pressed_) {
                LayerTile* released = std::exchange(d->pressed_, nullptr);
                // A tap may remove the tile; taken after this dispatch.
                QTimer::singleShot(0, released, [released] { released->released(); });
            }
        } else if (button == BTN_RIGHT && down && tile) {
            const QPointF at = d->pointerAt_;
            QTimer::singleShot(0, tile, [tile, at] { tile->rightPressed(at); });
        }
    }
    static void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, uint32_t) {}
    static void axisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    static void axisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
    static constexpr wl_pointer_listener kPointer = {enter, leave,      motion,   button,       axis,
                                                     frame, axisSource, axisStop, axisDiscrete, axisValue120};

    static void relativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                               wl_fixed_t, wl_fixed_t)
    {
        LayerDesktop* d = of(data);
        if (d->pressed_) d->pressed_->dragBy(QPointF(wl_fixed_to_double(dx), wl_fixed_to_double(dy)));
    }
    static constexpr zwp_relative_pointer_v1_listener kRelative = {relativeMotion};

    static LayerOutput* out(void* data) { return static_cast<LayerOutput*>(data); }
    static void geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                         const char*, int32_t)
    {
        out(data)->modeAt = QPoint(x, y);
    }
    static void mode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t)
    {
        if (flags & WL_OUTPUT_MODE_CURRENT) out(data)->modeSize = QSize(w, h);
    }
    static void outputDone(void* data, wl_output*)
    {
        for (LayerDesktop* d : desktops())
            for (auto& o : d->globals().outputs)
                if (o.get() == out(data)) d->outputDone(o.get());
    }
    static void scale(void* data, wl_output*, int32_t factor) { out(data)->scale = std::max(1, factor); }
    static void name(void*, wl_output*, const char*) {}
    static void description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kOutput = {geometry, mode, outputDone, scale, name, description};

    static void logicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
    {
        out(data)->logical.moveTopLeft(QPoint(x, y));
    }
    static void logicalSize(void* data, zxdg_output_v1*, int32_t w, int32_t h)
    {
        out(data)->logical.setSize(QSize(w, h));
        out(data)->logicalKnown = w > 0 && h > 0;
    }
    static void xdgDone(void* data, zxdg_output_v1*) { outputDone(data, nullptr); }
    static void xdgName(void*, zxdg_output_v1*, const char*) {}
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener kXdgOutput = {logicalPosition, logicalSize, xdgDone, xdgName,
                                                           xdgDescription};

    // Outputs' events carry no desktop; there is one per host.
    static std::vector<LayerDesktop*>& desktops()
    {
        static std::vector<LayerDesktop*> all;
        return all;
    }
};

LayerDesktop::LayerDesktop() : g_(std::make_unique<Globals>())
{
    LayerDesktopEvents::desktops().push_back(this);
}

LayerDesktop::~LayerDesktop()
{
    auto& all = LayerDesktopEvents::desktops();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    menu_.reset();
    for (LayerTile* t : tiles_)
        t->detach();
    tiles_.clear();
    buffers_.reset();
    if (surfacesAnswered_) wl_callback_destroy(surfacesAnswered_);
    if (spareQueue_) wl_event_queue_destroy(spareQueue_);
    if (g_->display) {
        // Everything goes with the connection; flushed first so the compositor takes the
        // surfaces off the screen at once.
        wl_display_flush(g_->display);
        wl_display_disconnect(g_->display);
    }
}

std::unique_ptr<LayerDesktop> LayerDesktop::connect(QString* why)
{
    std::unique_ptr<LayerDesktop> d(new LayerDesktop);
    auto& g = *d->g_;
    g.display = wl_display_connect(nullptr);
    if (!g.display) {
        *why = QStringLiteral("no Wayland compositor to connect to");
        return nullptr;
    }
    g.registry = wl_display_get_registry(g.display);
    wl_registry_add_listener(g.registry, &LayerDesktopEvents::kRegistry, d.get());
    // The globals, then what they tell at once (outputs' places, the seat's pointer).
    if (wl_display_roundtrip(g.display) < 0 || wl_display_roundtrip(g.display) < 0) {
        *why = QStringLiteral("the Wayland compositor did not answer");
        return nullptr;
    }
    if (!g.layerShell || !g.compositor || !g.shm) {
        *why = QStringLiteral("the Wayland compositor offers no layer shell");
        return nullptr;
    }
    d->buffers_ = std::make_unique<ShmBufferPool>(g.shm);
    d->spareQueue_ = wl_display_create_queue(g.display);
    d->notifier_ = new QSocketNotifier(wl_display_get_fd(g.display), QSocketNotifier::Read, d.get());
    QObject::connect(d->notifier_, &QSocketNotifier::activated, d.get(), [raw = d.get()] { raw->readEvents(); });
    // What the host asked for (paints, moves) goes out before the loop sleeps.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, d.get(), [raw = d.get()] { raw->flush(); });
    return d;
}

void LayerDesktop::readEvents()
{
    if (lost_) return;
    // The socket is readable: reading does not block.
    if (!dispatching_ && wl_display_prepare_read(g_->display) == 0) wl_display_read_events(g_->display);
    flush();
}

void LayerDesktop::flush()
{
    if (lost_) return;
    // Not again from inside a handler (a nested event loop there): the outer call goes on
    // with what is queued.
    if (!dispatching_) {
        dispatching_ = true;
        wl_display_dispatch_pending(g_->display);
        dispatching_ = false;
    }
    if (menu_ && menu_->dismissed) closeMenu();
    send();
    if (!lost_ && wl_display_get_error(g_->display)) lost();
}

void LayerDesktop::send()
{
    if (lost_) return;
    // A wave of new tiles or paints sends many requests before the event loop comes back, and
    // the compositor answers many of them, each answer a message of its own on the socket: the
    // compositor drops a client whose socket fills with unread messages, and libwayland ends
    // the connection when a request finds no room in ours. So the host reads whatever has come
    // each time it sends, and waits for room (reading meanwhile) when the socket is full.
    wl_display* display = g_->display;
    // Broken already (a request found no room): flushing would fail the same way for ever.
    if (wl_display_get_error(display)) return lost();
    const QDeadlineTimer deadline(kSendWaitMs);
    for (;;) {
        const bool sent = wl_display_flush(display) >= 0;
        if (!sent && errno != EAGAIN) return lost();
        pollfd p{wl_display_get_fd(display), short(sent ? POLLIN : POLLIN | POLLOUT), 0};
        const int ready = poll(&p, 1, sent ? 0 : int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p.revents & (POLLERR | POLLNVAL)) || (!sent && ready == 0)) {
            if (ready == 0) qCWarning(lcHost) << "the Wayland compositor takes no more requests";
            return lost();
        }
        // Read into the queues without dispatching: the caller may be a handler itself. A
        // queue of our own that is always empty lets the read go ahead whatever waits in
        // the main one; what is read is dispatched when the event loop comes back.
        if ((p.revents & (POLLIN | POLLHUP)) && wl_display_prepare_read_queue(display, spareQueue_) == 0 &&
            wl_display_read_events(display) < 0)
            return lost();
        // Sent: once all that came is read (a compositor may answer one request with a
        // message to every surface, such as sway laying out its layer anew for each new one).
        if (sent && (!(p.revents & POLLIN) || deadline.hasExpired())) return;
    }
}

void LayerDesktop::lost()
{
    if (lost_) return;
    // The failed call's error, when libwayland has not kept one.
    const int error = wl_display_get_error(g_->display) ?: errno;
    lost_ = true;
    if (notifier_) notifier_->setEnabled(false);
    // The tiles were on that compositor: with it gone the session is over.
    qCWarning(lcHost) << "the Wayland compositor closed the connection (error" << error << "); quitting";
    // Queued: the connection may break while the tiles are made, before the event loop runs,
    // where an exit would be lost.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void LayerDesktop::wantSurface(LayerTile* tile)
{
    if (std::find(wantSurface_.begin(), wantSurface_.end(), tile) == wantSurface_.end()) wantSurface_.push_back(tile);
    if (!surfacesAnswered_) makeWantedSurfaces();
}

void LayerDesktop::cancelSurface(LayerTile* tile)
{
    std::erase(wantSurface_, tile);
}

void LayerDesktop::makeWantedSurfaces()
{
    if (lost_ || wantSurface_.empty()) return;
    // A few at a time, the next few once the compositor has answered these: sway lays its
    // layer out anew for every new surface and configures every surface on the output again,
    // so a hundred made at once come back as thousands of messages, more than the socket
    // holds while the host is still busy making surfaces.
    for (int i = 0; i < kSurfacesPerTrip && !wantSurface_.empty(); ++i) {
        LayerTile* tile = wantSurface_.front();
        wantSurface_.pop_front();
        tile->makeSurfaceNow();
    }
    static const wl_callback_listener answered = {
        [](void* data, wl_callback* callback, uint32_t) {
            auto* self = static_cast<LayerDesktop*>(data);
            wl_callback_destroy(callback);
            self->surfacesAnswered_ = nullptr;
            self->makeWantedSurfaces();
        },
    };
    surfacesAnswered_ = wl_display_sync(g_->display);
    wl_callback_add_listener(surfacesAnswered_, &answered, this);
    send();
}

void LayerDesktop::addTile(LayerTile* tile)
{
    tiles_.push_back(tile);
}

void LayerDesktop::removeTile(LayerTile* tile)
{
    tiles_.erase(std::remove(tiles_.begin(), tiles_.end(), tile), tiles_.end());
    cancelSurface(tile);
    if (pressed_ == tile) pressed_ = nullptr;
    if (menu_ && menu_->parent() == tile) closeMenu();
}

LayerTile* LayerDesktop::tileOf(wl_surface* surface) const
{
    if (!surface) return nullptr;
    for (LayerTile* t : tiles_)
        if (t->surface() == surface) return t;
    return nullptr;
}

bool LayerDesktop::openMenu(LayerTile* parent, std::vector<TileMenuEntry> entries)
{
    closeMenu();
    if (!g_->wmBase || !parent->layerSurface()) return false;
    menu_ = std::make_unique<LayerMenu>(*this, parent, std::move(entries), parent->lastLocal_, pressSerial_);
    return true;
}

void LayerDesktop::closeMenu()
{
    if (menu_ && pointerOn_ == menu_->surface()) pointerOn_ = nullptr;
    menu_.reset();
}

bool LayerDesktop::menuOpenFor(const LayerTile* tile) const
{
    return menu_ && menu_->parent() == tile;
}

void LayerDesktop::outputAdded(LayerOutput* output)
{
    if (g_->xdgOutputs && !output->xdgOutput) {
        output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(g_->xdgOutputs, output->output);
        zxdg_output_v1_add_listener(output->xdgOutput, &LayerDesktopEvents::kXdgOutput, output);
    }
}

void LayerDesktop::outputDone(LayerOutput* output)
{
    // Any tile may belong elsewhere now (a tile kept inside another output goes back to this
    // one when it covers its place again).
    for (LayerTile* t : std::vector<LayerTile*>(tiles_)) {
        if (t->output() == output) {
            t->scaleChanged(output);
        } else {
            if (!t->surface()) t->closedInARow_ = 0;
            t->place();
        }
    }
    emit outputsChanged();
}

void LayerDesktop::outputRemoved(uint32_t name)
{
    auto& outs = g_->outputs;
    const auto it = std::find_if(outs.begin(), outs.end(), [&](const auto& o) { return o->name == name; });
    if (it == outs.end()) return;
    std::unique_ptr<LayerOutput> gone = std::move(*it);
    outs.erase(it);
    // Its tiles move to the outputs that are left.
    for (LayerTile* t : std::vector<LayerTile*>(tiles_))
        t->outputGone(gone.get());
    if (gone->xdgOutput) zxdg_output_v1_destroy(gone->xdgOutput);
    wl_output_destroy(gone->output);
    emit outputsChanged();
}

std::optional<QRect> LayerDesktop::primaryArea() const
{
    std::optional<QRect> first;
    for (const auto& o : g_->outputs) {
        const QRect a = o->area();
        if (a.isEmpty()) continue;
        if (a.topLeft() == QPoint(0, 0)) return a;
        if (!first) first = a;
    }
    return first;
}

std::vector<QRect> LayerDesktop::outputAreas() const
{
    std::vector<QRect> areas;
    for (const auto& o : g_->outputs)
        if (!o->area().isEmpty()) areas.push_back(o->area());
    return areas;
}

const LayerOutput* LayerDesktop::outputFor(QRect rect) const
{
    const LayerOutput* best = nullptr;
    double bestDistance = 0;
    for (const auto& o : g_->outputs) {
        const QRect a = o->area();
        if (a.isEmpty()) continue;
        if (a.contains(rect.topLeft())) return o.get();
        const double dx = std::max({a.left() - rect.left(), 0, rect.left() - a.right()});
        const double dy = std::max({a.top() - rect.top(), 0, rect.top() - a.bottom()});
        const double distance = std::hypot(dx, dy);
        if (!best || distance < bestDistance) {
            best = o.get();
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace velk::host
