#include "host/WidgetWindow.h"

#include "host/CompositorWatch.h"
#include "host/HostLog.h"
#include "host/WidgetTimeline.h"
#include "host/X11Stacking.h"
#include "host/X11WorkArea.h"

#include <QBackingStore>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#ifdef VELK_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <map>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace velk::host {

#ifdef VELK_HAVE_XCB
namespace {
// Whether the server takes the image's pixels as they are at `depth`: 32 bits each, rows padded
// to 32 bits, in this machine's byte order. Others go through Qt, which converts.
bool takesImagePixels(xcb_connection_t* c, uint8_t depth)
{
    if (depth != 24 && depth != 32) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) return false;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i)
        if (formats[i].depth == depth) return formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32;
    return false;
}

// Every tile shown on X11, by its window: the server's events name windows, and a desktop with
// thousands of widgets must not look through all of them for each map or exposure.
//
// Qt answers the map of a window with an exposure of the whole window, and the X server sends
// one of its own for the same map: both reach the window, and each would lay out and send the
// whole tile, at every start. The server's exposure made by the map (it carries the map's
// sequence number) is taken here: it only asks for a paint when the window has not been painted
// since, so Qt's exposure draws the tile once.
//
// After a window manager came, restarted, was replaced or went, every tile the host shows is
// looked at on the server for a few seconds: one that a leaving manager unmapped (or a new one
// never mapped) is shown again, one it left elsewhere is moved back, and one that still is not
// on screen at the end is named in the log.
class TileWatch : public QObject, public QAbstractNativeEventFilter {
public:
    static TileWatch& instance()
    {
        if (!made_) made_ = new TileWatch;
        return *made_;
    }
    static TileWatch* existing() { return made_; }

    void add(WidgetWindow* tile, xcb_window_t window)
    {
        if (const auto [at, added] = windows_.try_emplace(tile, window); !added && at->second != window) {
            tiles_.erase(at->second);
            at->second = window;
        }
        tiles_[window] = tile;
    }
    void remove(WidgetWindow* tile)
    {
        if (const auto at = windows_.find(tile); at != windows_.end()) {
            tiles_.erase(at->second);
            windows_.erase(at);
        }
    }

    // Every tile shown, with no look after a change of manager still to come: the host is
    // taking them down. (A hidden tile is never looked at.)
    std::vector<std::pair<WidgetWindow*, xcb_window_t>> takeShown()
    {
        next_.stop();
        std::vector<std::pair<WidgetWindow*, xcb_window_t>> shown;
        for (const auto& [tile, window] : windows_)
            if (tile->isVisible()) shown.emplace_back(tile, window);
        return shown;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            // The window's own, not the copy the root sends where the host watches the stack.
            if (map->event != map->window) return false;
            if (WidgetWindow* tile = tileOf(map->window)) tile->mapped(map->sequence);
            return false;
        }
        if (kind != XCB_EXPOSE) return false;
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        WidgetWindow* tile = tileOf(expose->window);
        return tile && tile->exposedByMap(expose->sequence, expose->count == 0);
    }

private:
    // Looked at soon after the change, then less often while the new manager takes the windows
    // in: one it has just mapped may be shown again by a check that came too early, never one
    // left unmapped for good.
    static constexpr int kCheckAfterMs[] = {300, 1000, 2500, 5000};

    TileWatch()
    {
        setParent(qGuiApp);
        qGuiApp->installNativeEventFilter(this);
        next_.setSingleShot(true);
        connect(&next_, &QTimer::timeout, this, &TileWatch::check);
        if (X11Stacking* stacking = X11Stacking::instance())
            connect(stacking, &X11Stacking::managerSettled, this, [this] {
                round_ = 0;
                offScreen_.clear();
                next_.start(kCheckAfterMs[0]);
            });
    }
    ~TileWatch() override
    {
        if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    }

    WidgetWindow* tileOf(xcb_window_t window) const
    {
        const auto at = tiles_.find(window);
        return at == tiles_.end() ? nullptr : at->second;
    }

    void check()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return;
        xcb_connection_t* c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        struct Asked {
            QPointer<WidgetWindow> tile;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_translate_coordinates_cookie_t place;
        };
        // All asked at once, then all answers read: one round trip for every tile.
        std::vector<Asked> asked;
        for (const auto& [tile, window] : windows_)
            if (tile->isVisible())
                asked.push_back(
                    {tile, xcb_get_window_attributes(c, window), xcb_translate_coordinates(c, window, root, 0, 0)});
        const bool last = ++round_ == int(std::size(kCheckAfterMs));
        QStringList unseen;
        std::unordered_set<WidgetWindow*> nowOff;
        for (const Asked& a : asked) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, a.attributes, nullptr);
            xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(c, a.place, nullptr);
            const uint8_t state = attributes ? attributes->map_state : uint8_t(XCB_MAP_STATE_UNMAPPED);
            const std::optional<QPoint> at = place ? std::optional(QPoint(place->dst_x, place->dst_y)) : std::nullopt;
            free(attributes);
            free(place);
            // Hidden or gone meanwhile (a widget removed while the answers came).
            if (!a.tile || !a.tile->isVisible()) continue;
            if (state == XCB_MAP_STATE_VIEWABLE) {
                if (at) a.tile->keepPlace(*at);
                continue;
            }
            // Unmapped: asked for again. Mapped inside a frame its manager has not shown yet
            // (unviewable): the manager's to finish.
            if (state == XCB_MAP_STATE_UNMAPPED) a.tile->showAgain();
            // Off screen for two looks running, not merely just shown (a widget added meanwhile).
            if (last && offScreen_.count(a.tile)) unseen << a.tile->title();
            nowOff.insert(a.tile);
        }
        offScreen_ = std::move(nowOff);
        if (!last) {
            next_.start(kCheckAfterMs[round_] - kCheckAfterMs[round_ - 1]);
            return;
        }
        if (!unseen.isEmpty())
            qCWarning(lcHost).noquote()
                << QStringLiteral("the window manager has not shown %1 widget(s) since it changed (%2); they "
                                  "are asked for again when the window manager next changes, or when the host "
                                  "starts again")
                       .arg(unseen.size())
                       .arg(unseen.join(QStringLiteral(", ")));
    }

    static inline QPointer<TileWatch> made_; // owned by the application
    std::unordered_map<xcb_window_t, WidgetWindow*> tiles_;
    std::unordered_map<WidgetWindow*, xcb_window_t> windows_;
    QTimer next_;
    int round_ = 0;
    std::unordered_set<WidgetWindow*> offScreen_; // at the last look (compared, never followed)
};
} // namespace
#endif

WidgetWindow::WidgetWindow(const Placement& placement, WidgetTimeline* timeline) : Tile(placement, timeline)
{
    setSurfaceType(QSurface::RasterSurface);
    // A plain window, not a tool window: Qt makes a tool window transient for the program's
    // client leader, and a window manager that hides an inactive program's utility windows
    // would then hide every tile but one. The window type is set in applyDesktopHints.
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus);
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    setFormat(format);
    setTitle(timeline->widget().displayName());
    place_ = placement.position;
    dropLook_.setSingleShot(true);
    connect(&dropLook_, &QTimer::timeout, this, &WidgetWindow::lookAtDrop);
    resize(tileSize());
    keepOnScreen();
    // A screen that shrinks or goes away would leave tiles out of reach.
    auto follow = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &WidgetWindow::keepOnScreen);
        connect(screen, &QScreen::availableGeometryChanged, this, &WidgetWindow::keepOnScreen);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
        follow(screen);
        keepOnScreen();
    });
    // After the screen has left the list.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &WidgetWindow::keepOnScreen); });
    // A bar that comes or grows may cover it.
    if (X11WorkArea* bars = X11WorkArea::instance())
        connect(bars, &X11WorkArea::changed, this, &WidgetWindow::keepOnScreen);
    // Managed or not is fixed while the window is mapped: a new manager shows it again.
    if (X11Stacking* stacking = X11Stacking::instance())
        connect(stacking, &X11Stacking::managerChanged, this, [this] {
            if (!isVisible()) return;
            hide();
            show();
        });
    if (CompositorWatch* compositor = CompositorWatch::ofX11())
        connect(compositor, &CompositorWatch::compositingChanged, this, &WidgetWindow::followCompositor);
    followCompositor();
    requestUpdate();
}

void WidgetWindow::followCompositor()
{
    const CompositorWatch* compositor = CompositorWatch::ofX11();
    const bool cut = compositor && !compositor->compositing();
    if (!cut && !shaped_) return;
    shaped_ = cut;
    setMask(cut ? roundedRegion(tileSize(), cornerRadius()) : QRegion());
}

QRegion roundedRegion(QSize size, qreal radius)
{
    const int w = size.width();
    const int h = size.height();
    const qreal r = std::clamp(radius, qreal(0), qreal(std::min(w, h)) / 2);
    // How far in a row starts: a pixel is in when its centre is.
    auto insetOf = [&](int y) {
        const qreal dy = r - (std::min(y, h - 1 - y) + 0.5);
        if (dy <= 0) return 0;
        return int(std::ceil(r - std::sqrt(r * r - dy * dy) - 0.5));
    };
    QRegion region;
    // Rows alike share one rectangle.
    for (int top = 0; top < h;) {
        const int inset = insetOf(top);
        int end = top + 1;
        while (end < h && insetOf(end) == inset)
            ++end;
        if (inset * 2 < w) region += QRect(inset, top, w - 2 * inset, end - top);
        top = end;
    }
    return region;
}

void WidgetWindow::moveTile(QPoint position)
{
    // The host's own move asks anew; a drop before it is no longer looked at.
    dropFrom_.reset();
    place_ = position;
    keepOnScreen();
}

void WidgetWindow::keepOnScreen()
{
    std::vector<QRect> areas;
    // On X11 clear of the desktop's bars, which sit over the tiles.
    const X11WorkArea* bars = X11WorkArea::instance();
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(bars ? bars->clearArea(screen) : screen->geometry());
    // Set even where the window already is: a window Qt never positioned gets no position hint
    // (it starts at the origin), and a manager such as KWin then places it itself, so a tile
    // stored at the origin would open in the middle of the screen.
    showAt(keptOnScreen(place_, tileSize(), areas));
}

void WidgetWindow::showAt(QPoint at)
{
    askedAt_ = at;
    setPosition(at);
}

WidgetWindow::~WidgetWindow()
{
#ifdef VELK_HAVE_XCB
    if (TileWatch* watch = TileWatch::existing()) watch->remove(this);
#endif
    if (X11Stacking* stacking = X11Stacking::instance()) stacking->release(this);
}

void WidgetWindow::tileResized()
{
    resize(tileSize());
    keepOnScreen();
    if (shaped_) setMask(roundedRegion(tileSize(), cornerRadius()));
}

void WidgetWindow::paintSoon()
{
    // A tile already on screen draws its change at once, while the tree just laid out for it
    // is fresh in the processor's cache. Left to an update request, a wave of changes (every
    // clock at the whole minute) would hold one laid-out tree per changed tile until the
    // requests came: measured with 100 widgets, 24 trees and 2.8 MB more heap, faulted in at
    // the first minute and kept from then on.
    if (painted() && paintDue() && isExposed()) {
        paintNow();
        return;
    }
    requestUpdate();
}

bool WidgetWindow::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        // An exposure may have painted the change already (at start the first entries arrive
        // before the windows are mapped): then there is nothing left to draw.
        if (paintDue()) paintNow();
        return true;
    }
    return QWindow::event(event);
}

void WidgetWindow::exposeEvent(QExposeEvent*)
{
    if (!isExposed()) return;
    // Uncovered with nothing new to show: a kept picture is put back as it is.
    if (store_ && painted() && !holdsTree() && store_->size() == size()) {
        store_->flush(QRect(QPoint(), size()));
        return;
    }
    paintNow();
}

void WidgetWindow::paintNow()
{
    if (!isExposed()) return;
    beginPaint();
    // On X11 through the one picture all tiles share; elsewhere through a kept backing store.
    if (!putOnX11()) {
        if (!store_) store_ = std::make_unique<QBackingStore>(this);
        if (store_->size() != size()) store_->resize(size());
        const QRect rect(QPoint(), size());
        store_->beginPaint(rect);
        paintTile(store_->paintDevice());
        store_->endPaint();
        store_->flush(rect);
    }
    endPaint();
}

int x11BandRows(uint32_t maxRequestUnits, size_t rowBytes)
{
    constexpr size_t kHeader = 32;
    const size_t bytes = size_t(maxRequestUnits) * 4;
    if (rowBytes == 0 || bytes <= kHeader) return 0;
    return int(std::min<size_t>((bytes - kHeader) / rowBytes, size_t(std::numeric_limits<uint16_t>::max())));
}

bool WidgetWindow::putOnX11()
{
#ifdef VELK_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    // The server is gone (the session is ending): there is nowhere to put the picture, and
    // the backing store would write to the same dead connection.
    if (xcb_connection_has_error(c)) return true;
    if (!depth_) {
        takeDepth();
        if (!depth_) return false;
    }
    if (!takesImagePixels(c, depth_)) return false;
    const qreal dpr = devicePixelRatio();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (px.isEmpty()) return true;
    // In bands as large as one request may be.
    const size_t row = size_t(px.width()) * 4;
    const int rows = x11BandRows(xcb_get_maximum_request_length(c), row);
    if (rows <= 0) return false;
    // One picture for every tile, drawn and sent whole each time: the window system keeps what
    // is on screen, so the host keeps nothing per tile, and nothing is mapped, shared or made
    // per paint. Measured against a backing store kept per tile and one made per paint (with
    // shared memory, as Qt does): the least CPU to start up and the least memory of the three.
    static std::vector<uchar> scratch;
    const size_t bytes = size_t(px.width()) * size_t(px.height()) * 4;
    if (scratch.size() < bytes) scratch.resize(bytes);
    {
        QImage image(scratch.data(), px.width(), px.height(), qsizetype(px.width()) * 4,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        paintTile(&image);
    }
    static std::map<uint8_t, xcb_gcontext_t> contexts; // one per depth
    static xcb_connection_t* contextsOf = nullptr;
    if (contextsOf != c) {
        contexts.clear();
        contextsOf = c;
    }
    const auto window = xcb_window_t(winId());
    xcb_gcontext_t& gc = contexts[depth_];
    if (!gc) {
        gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
    }
    for (int y = 0; y < px.height(); y += rows) {
        const int n = std::min(rows, px.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(px.width()), uint16_t(n), 0, int16_t(y), 0,
                      depth_, uint32_t(row * size_t(n)), scratch.data() + row * size_t(y));
    }
    xcb_flush(c);
    return true;
#else
    return false;
#endif
}

void WidgetWindow::showTile()
{
    show();
    // Qt waits for the server once it has mapped a window, so the answer about its depth
    // (asked just before) is in by now, and taken at once. Left until the first paint, the
    // answers of every tile made at start would wait in a list that xcb walks for each later
    // answer: with 20 000 tiles every round trip of the start grew with the tiles shown
    // before it.
    takeDepth();
}

void WidgetWindow::takeDepth()
{
#ifdef VELK_HAVE_XCB
    if (depth_ || !geometryAsked_) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_get_geometry_reply_t* r =
        xcb_get_geometry_reply(x11->connection(), xcb_get_geometry_cookie_t{geometryCookie_}, nullptr);
    geometryAsked_ = false;
    depth_ = r ? r->depth : 0;
    free(r);
#endif
}

void WidgetWindow::mapped(uint16_t sequence)
{
    mapSequence_ = sequence;
    claimEveryDesktop();
    if (!placeChecked_) {
        placeChecked_ = true;
        QTimer::singleShot(0, this, &WidgetWindow::checkPlace);
    }
}

bool WidgetWindow::exposedByMap(uint16_t sequence, bool last)
{
    if (!mapSequence_ || *mapSequence_ != sequence) return false;
    if (last) mapSequence_.reset();
    // Painted by the time the update request comes (Qt's exposure drew it): nothing to do then.
    setPaintDue();
    requestUpdate();
    return true;
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit notifier()->menuRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->globalPosition();
    // From the place asked, not where a manager may have shifted the window (by its frame,
    // say): else the tile would walk by that much at every drag.
    startPos_ = askedAt_;
    dragging_ = false;
    // Where a manager holds the window, where it shows it, for a drop to be judged by.
    shownAtPress_.reset();
    if (!(flags() & Qt::BypassWindowManagerHint) && X11Stacking::instance()) shownAtPress_ = serverPosition();
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPointF delta = event->globalPosition() - *pressAt_;
    if (!dragging_ && delta.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return;
    dragging_ = true;
    dragTo_ = startPos_ + delta.toPoint();
    // One move for all the motions that came together: Qt's merging of motions is off (see
    // DesktopHost.cpp), so a busy host reads a pile of them at once, and a move for each (a
    // configure request, and the server's answers) kept the tile ever further behind the
    // pointer. The move waits until the motions read with this one have been handled.
    if (std::exchange(dragMoveDue_, true)) return;
    QMetaObject::invokeMethod(this, &WidgetWindow::followDrag, Qt::QueuedConnection);
}

void WidgetWindow::followDrag()
{
    // Dropped meanwhile: the release has put the tile where it ends.
    if (!std::exchange(dragMoveDue_, false) || !dragging_) return;
    showAt(dragTo_);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressAt_) return;
    if (dragging_) {
        dragging_ = false;
        dragMoveDue_ = false;
        showAt(startPos_ + (event->globalPosition() - *pressAt_).toPoint());
        pressAt_.reset();
        const QPoint before = place_;
        place_ = askedAt_;
        emit notifier()->moved(place_);
        // Dropped under a bar: kept there, shown clear of it.
        keepOnScreen();
        followDrop(before);
        return;
    }
    pressAt_.reset();
    tap(event->position());
}

std::optional<QPoint> WidgetWindow::serverPosition()
{
#ifdef VELK_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Through whatever frame the manager put the window in.
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(winId()), root, 0, 0), nullptr);
    const std::optional<QPoint> at = r ? std::optional(QPoint(r->dst_x, r->dst_y)) : std::nullopt;
    free(r);
    return at;
#else
    return std::nullopt;
#endif
}

void WidgetWindow::followDrop(QPoint before)
{
    // Left unmanaged, the window is where the host puts it.
    if (flags() & Qt::BypassWindowManagerHint || !X11Stacking::instance()) return;
    dropFrom_ = before;
    dropLooks_ = 0;
    dropLook_.start(kDropLookMs[0]);
}

void WidgetWindow::lookAtDrop()
{
#ifdef VELK_HAVE_XCB
    // Taken over by another drag, or by a move of the host's own (which asks the window
    // anew), or no longer shown.
    if (!dropFrom_ || pressAt_ || !isVisible()) {
        dropFrom_.reset();
        return;
    }
    // Followed where the window moved by as much as the drag asked: a manager may show every
    // window shifted from where it asks to be (weston by its border), and that shift stays.
    const std::optional<QPoint> at = serverPosition();
    const qreal dpr = devicePixelRatio();
    if (at && shownAtPress_ &&
        *at - *shownAtPress_ == (QPointF(askedAt_) * dpr).toPoint() - (QPointF(startPos_) * dpr).toPoint()) {
        dropFrom_.reset();
        return;
    }
    if (++dropLooks_ < int(std::size(kDropLookMs))) {
        dropLook_.start(kDropLookMs[dropLooks_] - kDropLookMs[dropLooks_ - 1]);
        return;
    }
    // The manager keeps the window where it wants it (a tiling manager may, whatever the
    // window asks): the drop is not stored, the place from before it is asked for again.
    const QPoint before = *std::exchange(dropFrom_, std::nullopt);
    qCWarning(lcHost).noquote() << QStringLiteral("the window manager did not move the widget \"%1\" where it was "
                                                  "dropped; it keeps its place")
                                       .arg(title());
    emit notifier()->moved(before);
#endif
}

void WidgetWindow::showEvent(QShowEvent* event)
{
    chooseStacking();
    applyDesktopHints();
    placeChecked_ = false;
    QWindow::showEvent(event);
}

#ifdef VELK_HAVE_XCB
namespace {
enum DesktopAtom {
    kBelow,
    kSticky,
    kSkipTaskbar,
    kSkipPager,
    kState,
    kDesktop,
    kBlur,
    kType,
    kUtility,
    kProtocols,
    kDeleteWindow,
    kPing,
    kAtoms
};

// Asked of the server once for all windows, all in one round trip.
const xcb_atom_t* desktopAtoms(xcb_connection_t* c)
{
    static xcb_connection_t* atomsOf = nullptr;
    static xcb_atom_t atoms[kAtoms] = {};
    if (atomsOf == c) return atoms;
    static const char* const names[kAtoms] = {"_NET_WM_STATE_BELOW",
                                              "_NET_WM_STATE_STICKY",
                                              "_NET_WM_STATE_SKIP_TASKBAR",
                                              "_NET_WM_STATE_SKIP_PAGER",
                                              "_NET_WM_STATE",
                                              "_NET_WM_DESKTOP",
                                              "_KDE_NET_WM_BLUR_BEHIND_REGION",
                                              "_NET_WM_WINDOW_TYPE",
                                              "_NET_WM_WINDOW_TYPE_UTILITY",
                                              "WM_PROTOCOLS",
                                              "WM_DELETE_WINDOW",
                                              "_NET_WM_PING"};
    xcb_intern_atom_cookie_t cookies[kAtoms];
    for (int i = 0; i < kAtoms; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(names[i])), names[i]);
    for (int i = 0; i < kAtoms; ++i) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
        atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
    }
    atomsOf = c;
    return atoms;
}
} // namespace
#endif

void WidgetWindow::applyDesktopHints()
{
#ifdef VELK_HAVE_XCB
    // Qt has flags for "below" but none for "every workspace" or "not in the task bar": set the
    // window-manager hints before the window is mapped, where the manager reads them (Qt keeps
    // states it did not set itself when it adds its own).
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return;
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t* atoms = desktopAtoms(c);
    const auto window = xcb_window_t(winId());
    TileWatch::instance().add(this, window);
    // The window's depth, for putting its picture; the answer is taken once the window is shown.
    if (!depth_ && !geometryAsked_) {
        geometryCookie_ = xcb_get_geometry(c, window).sequence;
        geometryAsked_ = true;
    }
    // A utility window: no decoration or task bar entry by most managers' rules (set here, as
    // Qt gives its own type only to tool windows, which it makes transient).
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[kType], XCB_ATOM_ATOM, 32, 1, &atoms[kUtility]);
    const xcb_atom_t states[] = {atoms[kBelow], atoms[kSticky], atoms[kSkipTaskbar], atoms[kSkipPager]};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[kState], XCB_ATOM_ATOM, 32, 4, states);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[kDesktop], XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // No keyboard input (Qt has set the input hint off for a window that takes no focus), and
    // without WM_TAKE_FOCUS, which Qt lists for every window: the two together say the window
    // takes the focus itself when offered it (ICCCM's "globally active" model), and a manager
    // that follows that (awesome) makes a clicked tile the active window and moves the keyboard
    // away from the user's window. The rest of Qt's list stays.
    const xcb_atom_t protocols[] = {atoms[kDeleteWindow], atoms[kPing]};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[kProtocols], XCB_ATOM_ATOM, 32, 2, protocols);
    // Ask a compositor that can blur what lies behind a window to do so for the whole tile, so
    // glass reads as glass there; elsewhere the property is ignored and glass stays a
    // translucent fill. Behind an opaque tile the blur cannot be seen.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[kBlur], XCB_ATOM_CARDINAL, 32, 0, nullptr);
    xcb_flush(c);
#endif
}

void WidgetWindow::claimEveryDesktop()
{
#ifdef VELK_HAVE_XCB
    // Some managers put a window on the current desktop whatever _NET_WM_DESKTOP said before it
    // was mapped, and only move a managed window on request. One left unmanaged is on every
    // desktop anyway.
    if (flags() & Qt::BypassWindowManagerHint) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return;
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t* atoms = desktopAtoms(c);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(winId());
    message.type = atoms[kDesktop];
    message.data.data32[0] = 0xFFFFFFFF;
    message.data.data32[1] = 1; // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
#endif
}

void WidgetWindow::chooseStacking()
{
    X11Stacking* stacking = X11Stacking::instance();
    if (!stacking) return;
    const bool unmanaged = !stacking->managerKeepsBelow();
    setFlag(Qt::BypassWindowManagerHint, unmanaged);
    if (unmanaged)
        stacking->keepAtBottom(this);
    else
        stacking->release(this);
}

void WidgetWindow::checkPlace()
{
    if (!isVisible()) return;
    if (const std::optional<QPoint> at = serverPosition()) keepPlace(*at);
}

void WidgetWindow::keepPlace(QPoint at)
{
#ifdef VELK_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return;
    xcb_connection_t* c = x11->connection();
    // In the server's pixels (screens scaled alike, their corners at multiples of the scale).
    const QPoint asked = (QPointF(askedAt_) * devicePixelRatio()).toPoint();
    if (at == asked) return;
    // Asked of the server directly: Qt may not have heard of the manager's move yet, and would
    // take the place asked for the place the window has.
    const uint32_t xy[] = {uint32_t(asked.x()), uint32_t(asked.y())};
    xcb_configure_window(c, xcb_window_t(winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
    xcb_flush(c);
#else
    (void)at;
#endif
}

void WidgetWindow::withdrawAll()
{
#ifdef VELK_HAVE_XCB
    TileWatch* watch = TileWatch::existing();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!watch || !x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return;
    xcb_connection_t* c = x11->connection();
    const auto shown = watch->takeShown();
    if (shown.empty()) return;
    static const char kWmState[] = "WM_STATE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(kWmState)), kWmState), nullptr);
    const xcb_atom_t wmState = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    // Those of `windows` a manager holds as its own (it has said their state, and not
    // Withdrawn), asked all at once.
    auto held = [&](const std::vector<xcb_window_t>& windows) {
        std::vector<xcb_get_property_cookie_t> asked;
        asked.reserve(windows.size());
        for (xcb_window_t window : windows)
            asked.push_back(xcb_get_property(c, 0, window, wmState, wmState, 0, 1));
        std::vector<xcb_window_t> still;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            xcb_get_property_reply_t* r = xcb_get_property_reply(c, asked[i], nullptr);
            if (r && xcb_get_property_value_length(r) >= 4 &&
                *static_cast<const uint32_t*>(xcb_get_property_value(r)) != 0) // 0: Withdrawn
                still.push_back(windows[i]);
            free(r);
        }
        return still;
    };
    std::vector<xcb_window_t> windows;
    windows.reserve(shown.size());
    for (const auto& [tile, window] : shown)
        windows.push_back(window);
    std::vector<xcb_window_t> holding = wmState == XCB_ATOM_NONE ? windows : held(windows);
    // All unmapped in one go: the manager is told of every one before it acts on any.
    X11Stacking* stacking = X11Stacking::instance();
    for (const auto& [tile, window] : shown) {
        if (stacking) stacking->release(tile);
        tile->hide();
    }
    xcb_flush(c);
    // The manager withdraws a window by saying so in its WM_STATE: once every one it held is,
    // it has nothing of the host's left to do.
    for (int round = 0; !holding.empty() && wmState != XCB_ATOM_NONE && round < 200; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holding = held(holding);
    }
#endif
}

void WidgetWindow::showAgain()
{
    // Withdrawn first (the manager may still hold it as its own), then mapped as a new window,
    // with the stacking the manager now calls for.
    hide();
    show();
}

} // namespace velk::host
