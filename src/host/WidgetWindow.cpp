#include "host/WidgetWindow.h"

#include "host/HostLog.h"
#include "host/ScreenAreas.h"
#include "host/WidgetTimeline.h"
#include "host/WindowPlaces.h"
#include "host/x11/CompositorWatch.h"
#include "host/x11/ManagerChangeCheck.h"
#include "host/x11/TileFocus.h"
#include "host/x11/TileLooks.h"
#include "host/x11/TileRegistry.h"
#include "host/x11/TileWithdrawal.h"
#include "host/x11/X11Stacking.h"
#include "host/x11/X11WorkArea.h"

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
#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <map>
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
    placeLook_.setSingleShot(true);
    connect(&placeLook_, &QTimer::timeout, this, &WidgetWindow::checkPlace);
    resize(tileSize());
    WindowPlaces::instance().add(this);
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
    // Managed or not is fixed while the window is mapped: a new manager shows it again. A
    // manager that stays (one that did not keep the tiles as asked) still holds the window, may
    // yet take a map of it asked for before, and keeps the grabs it put on it: the tile is shown
    // as a new window, which that manager has never seen.
    if (X11Stacking* stacking = X11Stacking::instance())
        connect(stacking, &X11Stacking::managerChanged, this, [this, stacking] {
            if (!isVisible()) return;
            if (stacking->managerDroppedBelow()) {
                dropDepth();
                destroy();
            } else {
                hide();
            }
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
    WindowPlaces::instance().changed();
    keepOnScreen();
}

void WidgetWindow::keepOnScreen()
{
    // Set even where the window already is: a window Qt never positioned gets no position hint
    // (it starts at the origin), and a manager such as KWin then places it itself, so a tile
    // stored at the origin would open in the middle of the screen.
    showAt(WindowPlaces::instance().shownAt(this));
}

void WidgetWindow::settle(QPoint shown)
{
    // A tile in the user's hand goes where the drag takes it.
    if (!pressAt_ && shown != askedAt_) showAt(shown);
}

void WidgetWindow::showAt(QPoint at)
{
    askedAt_ = at;
    asksLeft_ = kAsksAfterMove;
    setPosition(at);
}

WidgetWindow::~WidgetWindow()
{
    if (X11Stacking* stacking = X11Stacking::instance()) stacking->release(this);
    if (TileRegistry* tiles = TileRegistry::existing()) tiles->remove(this);
    if (WindowPlaces* places = WindowPlaces::existing()) places->remove(this);
}

void WidgetWindow::tileResized()
{
    resize(tileSize());
    WindowPlaces::instance().changed();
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

void WidgetWindow::dropDepth()
{
#ifdef VELK_HAVE_XCB
    // An answer still to come is not left waiting in xcb's list for ever.
    if (xcb_connection_t* c = xserver::applicationConnection(); c && geometryAsked_)
        xcb_discard_reply(c, geometryCookie_);
#endif
    geometryAsked_ = false;
    depth_ = 0;
}

void WidgetWindow::takeDepth()
{
#ifdef VELK_HAVE_XCB
    if (depth_ || !geometryAsked_) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const auto r = xserver::xcbReply(
        xcb_get_geometry_reply(x11->connection(), xcb_get_geometry_cookie_t{geometryCookie_}, nullptr));
    geometryAsked_ = false;
    depth_ = r ? r->depth : 0;
#endif
}

void WidgetWindow::mapped(uint16_t sequence)
{
    mapSequence_ = sequence;
    asksLeft_ = kAsksAfterMove;
    claimEveryDesktop();
    if (!placeChecked_) {
        placeChecked_ = true;
        placeLooks_ = 0;
        placeLook_.start(kPlaceLookMs[0]);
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
        const QPoint before = place_;
        // Dropped past an edge or under a bar: stored where the screen shows it, inside the
        // screens and clear of the bars and of the tiles that would put it on, as the layer road
        // stores it. A tile pushed aside by a bar that was shown where this one lands moves on.
        place_ = WindowPlaces::instance().droppedAt(this, startPos_ + (event->globalPosition() - *pressAt_).toPoint());
        pressAt_.reset();
        WindowPlaces::instance().changed();
        showAt(place_);
        emit notifier()->moved(place_);
        followDrop(before);
        return;
    }
    pressAt_.reset();
    tap(event->position());
}

std::optional<QPoint> WidgetWindow::serverPosition()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Through whatever frame the manager put the window in.
    const auto r = xserver::xcbReply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(winId()), root, 0, 0), nullptr));
    return r ? std::optional(QPoint(r->dst_x, r->dst_y)) : std::nullopt;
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
        const auto r = xserver::xcbReply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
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
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return;
    const xcb_atom_t* atoms = desktopAtoms(c);
    const auto window = xcb_window_t(winId());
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
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return;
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
    // Known by its window from now on (Qt may have made it anew for other flags), and looked at
    // after a change of window manager.
    if (TileRegistry* tiles = TileRegistry::instance()) {
        tiles->add(this, uint32_t(winId()));
        ManagerChangeCheck::of(tiles);
    }
    // A manager that focuses a tile all the same finds the focus given back.
    TileFocus::instance();
    if (unmanaged)
        stacking->keepAtBottom(this);
    else
        stacking->release(this);
}

void WidgetWindow::checkPlace()
{
    if (!isVisible()) return;
    if (++placeLooks_ < int(std::size(kPlaceLookMs)))
        placeLook_.start(kPlaceLookMs[placeLooks_] - kPlaceLookMs[placeLooks_ - 1]);
    // While the user drags it, the place asked follows the pointer: the drag's own to judge.
    if (pressAt_) return;
    TileLooks* looks = TileLooks::instance();
    if (!looks) return;
    // Whether the manager kept it below and unframed, as it said it would: looked at once it
    // has had time to take the window in.
    looks->lookSoon(uint32_t(winId()), placeLooks_ > 1 && !(flags() & Qt::BypassWindowManagerHint));
}

QRect WidgetWindow::askedGeometry() const
{
    // In server pixels (screens scaled alike, their corners at multiples of the scale).
    const qreal dpr = devicePixelRatio();
    return {(QPointF(askedAt_) * dpr).toPoint(), (QSizeF(tileSize()) * dpr).toSize()};
}

void WidgetWindow::keepPlace(QRect at, int border)
{
    // A drag asks its own places.
    if (!pressAt_) askAgain(at, border);
}

void WidgetWindow::configured(QRect at, int border, bool synthetic)
{
    if (!isVisible() || pressAt_) return;
    // A manager that holds the window answers a move asked back with its placing rules again
    // (awesome keeps a tile off its bar's band that way): where it moved the window only, the
    // place is left to the looks after the map, as the manager has settled.
    if (!(flags() & Qt::BypassWindowManagerHint) && at.size() == askedGeometry().size()) return;
    const bool framed = framedWindow_ == uint32_t(winId());
    if (synthetic || !framed) {
        // On the root: what the server says is where the window is. A manager that keeps putting
        // it back where it wants is asked only so often.
        if (asksLeft_ > 0 && askAgain(at, border)) --asksLeft_;
        return;
    }
    // Moved or resized inside the manager's frame: where that shows it is asked, with the looks
    // of any other tile the manager moves with it.
    if (TileLooks* looks = TileLooks::instance()) looks->lookSoon(uint32_t(winId()), false);
}

void WidgetWindow::reparented(bool framed)
{
    framedWindow_ = framed ? uint32_t(winId()) : 0;
}

bool WidgetWindow::askAgain(QRect at, int border)
{
#ifdef VELK_HAVE_XCB
    const QRect asked = askedGeometry();
    // A manager that holds the window may draw its border on it; one that let it go (a tiling
    // manager's 1 px) leaves it behind, round a tile it no longer keeps.
    const bool ownBorder = flags() & Qt::BypassWindowManagerHint;
    if (asked.isEmpty() || (at == asked && (border == 0 || !ownBorder))) return false;
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return false;
    // Asked of the server directly: Qt may not have heard of the manager's move yet, and would
    // take the place asked for the place the window has. The size too: a tiling manager that held
    // the window gives it the size of its cell, and the window keeps it after the manager has
    // gone (or let it go), a whole screen of it shown where a compositor drops the tile's shape.
    // Only what differs: a manager may take a request with a size for one to lay the window out
    // anew by its rules (awesome then keeps it off its bar's band, its place asked or not).
    uint32_t values[5] = {uint32_t(asked.x()), uint32_t(asked.y())};
    int n = 2;
    uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    if (at.size() != asked.size()) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[n++] = uint32_t(asked.width());
        values[n++] = uint32_t(asked.height());
    }
    if (ownBorder && border != 0) {
        mask |= XCB_CONFIG_WINDOW_BORDER_WIDTH;
        values[n++] = 0;
    }
    xcb_configure_window(c, xcb_window_t(winId()), mask, values);
    xcb_flush(c);
    return true;
#else
    (void)at;
    (void)border;
    return false;
#endif
}

void WidgetWindow::withdrawAll()
{
#ifdef VELK_HAVE_XCB
    withdrawAllTiles();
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
