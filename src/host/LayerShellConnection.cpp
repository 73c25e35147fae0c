#include "host/LayerShellConnection.h"

#include "host/HostLog.h"
#include "host/LayerFreeAreas.h"
#include "host/LayerMenu.h"
#include "host/LayerPointer.h"
#include "host/LayerTile.h"
#include "host/ScreenAreas.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#ifdef VELK_HAVE_KDE_BLUR
#include "blur-client-protocol.h"
#endif

namespace velk::host {

namespace {
// How long the host waits for the compositor to take its requests before it gives up on it.
constexpr int kSendWaitMs = 5000;
// Surfaces made before the compositor is asked to catch up.
constexpr int kSurfacesPerTrip = 16;

void destroyLayerShell(zwlr_layer_shell_v1* shell)
{
    // Its destroy request came with version 3.
    if (zwlr_layer_shell_v1_get_version(shell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(shell);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
}

const xdg_wm_base_listener kWmBaseListener = {
    [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};
} // namespace

std::unique_ptr<LayerShellConnection> LayerShellConnection::connect(QString* why)
{
    std::unique_ptr<wayland::WaylandConnection> c = wayland::WaylandConnection::connectTo({}, why);
    if (!c) return nullptr;
    const auto unanswered = [&] {
        *why = c->broken() ? c->brokenWhy() : QStringLiteral("the Wayland compositor did not answer");
        return nullptr;
    };
    if (!c->roundtrip()) return unanswered();
    if (!c->offers(zwlr_layer_shell_v1_interface) || !c->offers(wl_compositor_interface) ||
        !c->offers(wl_shm_interface)) {
        *why = QStringLiteral("the Wayland compositor offers no layer shell");
        return nullptr;
    }
    std::unique_ptr<LayerShellConnection> d(new LayerShellConnection(std::move(c)));
    // What the new objects tell at once: the outputs' places, the seat's pointer; then what
    // the zones of bars leave of each output, for the first tiles' places.
    for (int trip = 0; trip < 2; ++trip) {
        if (!d->connection_->roundtrip()) {
            *why = d->connection_->broken() ? d->connection_->brokenWhy()
                                            : QStringLiteral("the Wayland compositor did not answer");
            return nullptr;
        }
    }
    d->connection_->watchInEventLoop();
    return d;
}

LayerShellConnection::LayerShellConnection(std::unique_ptr<wayland::WaylandConnection> connection)
    : connection_(std::move(connection))
{
    wayland::WaylandConnection& c = *connection_;
    compositor_ = c.bindFirst<wl_compositor>(wl_compositor_interface, 4, wl_compositor_destroy);
    shm_ = c.bindFirst<wl_shm>(wl_shm_interface, 1, wl_shm_destroy);
    wmBase_ = c.bindFirst<xdg_wm_base>(xdg_wm_base_interface, 1, xdg_wm_base_destroy);
    if (wmBase_) xdg_wm_base_add_listener(wmBase_.get(), &kWmBaseListener, nullptr);
    layerShell_ = c.bindFirst<zwlr_layer_shell_v1>(zwlr_layer_shell_v1_interface, 4, destroyLayerShell);
#ifdef VELK_HAVE_KDE_BLUR
    blurManager_ = c.bindFirst<org_kde_kwin_blur_manager>(org_kde_kwin_blur_manager_interface, 1,
                                                          org_kde_kwin_blur_manager_destroy);
#endif
    outputs_ = std::make_unique<wayland::WaylandOutputs>(c);
    QObject::connect(outputs_.get(), &wayland::WaylandOutputs::outputChanged, this,
                     &LayerShellConnection::outputChanged);
    QObject::connect(outputs_.get(), &wayland::WaylandOutputs::outputRemoved, this,
                     &LayerShellConnection::outputRemoved);
    freeAreas_ = std::make_unique<LayerFreeAreas>(compositor_.get(), layerShell_.get(), [this] { send(); });
    QObject::connect(freeAreas_.get(), &LayerFreeAreas::changed, this, &LayerShellConnection::freeAreaChanged);
    settleSoon_.setSingleShot(true);
    settleSoon_.setInterval(0);
    QObject::connect(&settleSoon_, &QTimer::timeout, this, [this] {
        workedOutInBurst_ = false;
        for (LayerTile* t : std::vector<LayerTile*>(tiles_))
            t->settle();
    });
    buffers_ = std::make_unique<ShmBufferPool>(shm_.get());
    pointer_ = std::make_unique<LayerPointer>(*this, c);
    spareQueue_ = wayland::Proxy<wl_event_queue>(wl_display_create_queue(c.display()), wl_event_queue_destroy);
    QObject::connect(&c, &wayland::WaylandConnection::broke, this, &LayerShellConnection::lost);
    QObject::connect(&c, &wayland::WaylandConnection::dispatched, this, &LayerShellConnection::afterDispatch);
}

LayerShellConnection::~LayerShellConnection()
{
    menu_.reset();
    for (LayerTile* t : tiles_)
        t->detach();
    tiles_.clear();
    buffers_.reset();
    pointer_.reset();
    freeAreas_.reset();
    // Everything else goes with the connection, whose end flushes first so the compositor
    // takes the surfaces off the screen at once.
}

uint32_t LayerShellConnection::compositorVersion() const
{
    return wl_compositor_get_version(compositor_.get());
}

void LayerShellConnection::afterDispatch()
{
    if (menu_ && menu_->dismissed) closeMenu();
}

void LayerShellConnection::send()
{
    if (lost_) return;
    // A wave of new tiles or paints sends many requests before the event loop comes back, and
    // the compositor answers many of them, each answer a message of its own on the socket: the
    // compositor drops a client whose socket fills with unread messages, and libwayland ends
    // the connection when a request finds no room in ours. So the host reads whatever has come
    // each time it sends, and waits for room (reading meanwhile) when the socket is full.
    wl_display* display = connection_->display();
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
        // the main one; what is read is dispatched when the event loop comes back (asked for
        // here: the socket is drained, so its notifier would not say so).
        if ((p.revents & (POLLIN | POLLHUP)) && wl_display_prepare_read_queue(display, spareQueue_.get()) == 0) {
            if (wl_display_read_events(display) < 0) return lost();
            connection_->dispatchSoon();
        }
        // Sent: once all that came is read (a compositor may answer one request with a
        // message to every surface, such as sway laying out its layer anew for each new one).
        if (sent && (!(p.revents & POLLIN) || deadline.hasExpired())) return;
    }
}

void LayerShellConnection::lost()
{
    if (lost_) return;
    lost_ = true;
    const QString why = connection_->broken()
                            ? connection_->brokenWhy()
                            : QStringLiteral("the Wayland compositor closed the connection (%1)")
                                  .arg(qt_error_string(wl_display_get_error(connection_->display()) ?: errno));
    // The tiles were on that compositor: with it gone the session is over.
    qCWarning(lcHost).noquote() << why << "; quitting";
    // Queued: the connection may break while the tiles are made, before the event loop runs,
    // where an exit would be lost.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void LayerShellConnection::wantSurface(LayerTile* tile)
{
    if (std::find(wantSurface_.begin(), wantSurface_.end(), tile) == wantSurface_.end()) wantSurface_.push_back(tile);
    if (!surfacesAnswered_) makeWantedSurfaces();
}

void LayerShellConnection::cancelSurface(LayerTile* tile)
{
    std::erase(wantSurface_, tile);
}

void LayerShellConnection::makeWantedSurfaces()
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
        [](void* data, wl_callback*, uint32_t) {
            auto* self = static_cast<LayerShellConnection*>(data);
            self->surfacesAnswered_.reset();
            self->makeWantedSurfaces();
        },
    };
    surfacesAnswered_ = wayland::Proxy<wl_callback>(wl_display_sync(connection_->display()), wl_callback_destroy);
    wl_callback_add_listener(surfacesAnswered_.get(), &answered, this);
    send();
}

void LayerShellConnection::addTile(LayerTile* tile)
{
    tiles_.push_back(tile);
    tilesChanged();
}

void LayerShellConnection::removeTile(LayerTile* tile)
{
    std::erase(tiles_, tile);
    pushedShown_.erase(tile);
    tilesChanged();
    cancelSurface(tile);
    pointer_->tileGone(tile);
    if (menu_ && menu_->parent() == tile) closeMenu();
}

LayerTile* LayerShellConnection::tileOf(const wl_surface* surface) const
{
    if (!surface) return nullptr;
    for (LayerTile* t : tiles_)
        if (t->surface() == surface) return t;
    return nullptr;
}

bool LayerShellConnection::openMenu(LayerTile* parent, std::vector<TileMenuEntry> entries, QPointF at)
{
    closeMenu();
    if (!wmBase_ || !parent->layerSurface()) return false;
    menu_ = std::make_unique<LayerMenu>(*this, parent, std::move(entries), at, pointer_->pressSerial());
    return true;
}

void LayerShellConnection::closeMenu()
{
    if (!menu_) return;
    pointer_->surfaceGone(menu_->surface());
    menu_.reset();
}

bool LayerShellConnection::menuOpenFor(const LayerTile* tile) const
{
    return menu_ && menu_->parent() == tile;
}

QRect LayerShellConnection::clearArea(const wayland::WaylandOutput* output) const
{
    const std::optional<QSize> free = freeAreas_->freeSize(output);
    return free ? areaClearOfZones(output->area(), *free) : output->area();
}

QPoint LayerShellConnection::shownAt(const LayerTile* tile, const wayland::WaylandOutput* output, QPoint place)
{
    const QRect area = clearArea(output);
    const QPoint kept = keptOnScreen(place, tile->tileSize(), {area});
    if (kept == place) return kept;
    if (place != tile->tilePosition()) {
        // Not where the tile is placed: worked out for this place alone.
        std::vector<const LayerTile*> here = tilesOn(output);
        if (std::find(here.begin(), here.end(), tile) == here.end()) here.push_back(tile);
        std::sort(here.begin(), here.end(),
                  [](const LayerTile* a, const LayerTile* b) { return a->placementId() < b->placementId(); });
        std::vector<QRect> stored;
        stored.reserve(here.size());
        for (const LayerTile* t : here)
            stored.emplace_back(t == tile ? place : t->tilePosition(), t->tileSize());
        const std::vector<QPoint> shown = shownPlaces(stored, {area});
        return shown[size_t(std::find(here.begin(), here.end(), tile) - here.begin())];
    }
    const bool seen = std::find(areasSeen_.begin(), areasSeen_.end(), std::pair(output, area)) != areasSeen_.end();
    const auto known = pushedShown_.find(tile);
    if (!seen) {
        workOutPlaces();
    } else if (placesDue_) {
        // Once in a burst: each of thousands of tiles working it out again made the start grow
        // nearly with the cube of their number. The settle that ends the burst shows it where it
        // belongs.
        if (workedOutInBurst_) return known == pushedShown_.end() ? kept : known->second;
        workOutPlaces();
    }
    const auto it = pushedShown_.find(tile);
    return it == pushedShown_.end() ? kept : it->second;
}

std::vector<const LayerTile*> LayerShellConnection::tilesOn(const wayland::WaylandOutput* output) const
{
    std::vector<const LayerTile*> here;
    for (const LayerTile* t : tiles_)
        if (outputFor(QRect(t->tilePosition(), t->tileSize())) == output) here.push_back(t);
    // By their ids where their places are alike (as the X11 road settles them).
    std::sort(here.begin(), here.end(),
              [](const LayerTile* a, const LayerTile* b) { return a->placementId() < b->placementId(); });
    return here;
}

void LayerShellConnection::workOutPlaces()
{
    // The tiles of each output together, each output's in the order of their ids.
    std::unordered_map<const wayland::WaylandOutput*, std::vector<const LayerTile*>> byOutput;
    for (const LayerTile* t : tiles_)
        if (const wayland::WaylandOutput* o = outputFor(QRect(t->tilePosition(), t->tileSize())))
            byOutput[o].push_back(t);
    pushedShown_.clear();
    areasSeen_.clear();
    for (const wayland::WaylandOutput* o : outputs_->outputs()) {
        const QRect area = clearArea(o);
        areasSeen_.emplace_back(o, area);
        std::vector<const LayerTile*>& here = byOutput[o];
        std::sort(here.begin(), here.end(),
                  [](const LayerTile* a, const LayerTile* b) { return a->placementId() < b->placementId(); });
        std::vector<QRect> stored;
        stored.reserve(here.size());
        for (const LayerTile* t : here)
            stored.emplace_back(t->tilePosition(), t->tileSize());
        const std::vector<QPoint> shown = shownPlaces(stored, {area});
        for (size_t i = 0; i < here.size(); ++i)
            if (shown[i] != stored[i].topLeft()) pushedShown_[here[i]] = shown[i];
    }
    placesDue_ = false;
    // A burst lasts until the settle due for it.
    workedOutInBurst_ = settleSoon_.isActive();
}

QPoint LayerShellConnection::droppedAt(const LayerTile* tile, const wayland::WaylandOutput* output, QPoint at)
{
    std::vector<QRect> shown, stored;
    for (const LayerTile* t : tilesOn(output))
        if (t != tile) {
            shown.emplace_back(shownAt(t, output, t->tilePosition()), t->tileSize());
            stored.emplace_back(t->tilePosition(), t->tileSize());
        }
    return droppedPlace(at, tile->tileSize(), shown, stored, {clearArea(output)});
}

void LayerShellConnection::tilesChanged()
{
    placesDue_ = true;
    if (!settleSoon_.isActive()) settleSoon_.start();
}

std::optional<QRect> LayerShellConnection::primaryClearArea() const
{
    const std::optional<QRect> area = primaryArea();
    const wayland::WaylandOutput* output = area ? outputFor(*area) : nullptr;
    if (!output) return area;
    return clearArea(output);
}

std::vector<QRect> LayerShellConnection::clearAreas() const
{
    const std::optional<QRect> primary = primaryArea();
    const wayland::WaylandOutput* first = primary ? outputFor(*primary) : nullptr;
    std::vector<const wayland::WaylandOutput*> others;
    for (const wayland::WaylandOutput* o : outputs_->outputs())
        if (o != first && !o->area().isEmpty()) others.push_back(o);
    std::sort(others.begin(), others.end(), [](const wayland::WaylandOutput* a, const wayland::WaylandOutput* b) {
        return std::pair(a->area().x(), a->area().y()) < std::pair(b->area().x(), b->area().y());
    });
    std::vector<QRect> areas;
    if (first) areas.push_back(clearArea(first));
    for (const wayland::WaylandOutput* o : others)
        areas.push_back(clearArea(o));
    return areas;
}

void LayerShellConnection::freeAreaChanged()
{
    // Worked out anew at the first tile asked.
    placesDue_ = true;
    workedOutInBurst_ = false;
    // A bar came, went or changed its zone: tiles under it are shown clear of it.
    for (LayerTile* t : std::vector<LayerTile*>(tiles_))
        t->areaChanged();
    emit outputsChanged();
}

void LayerShellConnection::outputChanged(const wayland::WaylandOutput* output)
{
    placesDue_ = true;
    workedOutInBurst_ = false;
    freeAreas_->follow(output);
    // Any tile may belong elsewhere now (a tile kept inside another output goes back to this
    // one when it covers its place again).
    for (LayerTile* t : std::vector<LayerTile*>(tiles_))
        t->outputChanged(output);
    emit outputsChanged();
}

void LayerShellConnection::outputRemoved(const wayland::WaylandOutput* output)
{
    placesDue_ = true;
    workedOutInBurst_ = false;
    freeAreas_->forget(output);
    // Its tiles move to the outputs that are left (the tracker no longer lists it).
    for (LayerTile* t : std::vector<LayerTile*>(tiles_))
        t->outputGone(output);
    emit outputsChanged();
}

} // namespace velk::host
