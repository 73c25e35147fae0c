#pragma once
// The tile as a window of the window system (X11, or whatever Qt runs on where no layer shell
// is offered): frameless and translucent, below normal windows, off the task bar and on every
// workspace (kept there by the host where the window manager cannot, see X11Stacking), at the
// place the user gave it whatever the manager did with it, painting the widget's laid-out view
// at the screen's pixel ratio. It lays nothing out before its first paint, then draws only when
// what it shows changes, or once a second while it shows a self-updating timer that is running.
// Drags move it.
//
// The window keeps no picture of its own between paints: the window system holds what was put
// on screen (a compositor keeps every window's picture anyway). On X11 every tile is drawn into
// one picture the host keeps for all of them and put on its window as it is, with no shared
// memory mapped per paint; on other window systems a tile keeps a backing store. A window
// uncovered on a desktop without a compositor is painted again.
//
// Its rounded corners are clear pixels, which only a compositor blends with the desktop: on an
// X server where none runs the tile takes the shape of its rounded rectangle instead, and gives
// it up when a compositor starts.
#include "host/Tile.h"
#include "host/x11/TileRegistry.h"

#include <QBackingStore>
#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <optional>

namespace velk::host {

class WidgetWindow : public QWindow, public Tile, public X11TileWindow {
    Q_OBJECT
public:
    WidgetWindow(const Placement& placement, WidgetTimeline* timeline);
    ~WidgetWindow() override;

    QPoint tilePosition() const override { return place_; }
    void moveTile(QPoint position) override;
    void showTile() override;
    void hideTile() override { hide(); }
    QObject* tileObject() override { return this; }

    // X11 (see TileRegistry): an exposure made by the map is taken as a request for a paint,
    // since Qt exposes the whole window for the map anyway. Where a manager moved or resized the
    // window, and after a change of window manager (see ManagerChangeCheck), the window is kept
    // where it was asked to be at its own size, or shown again.
    QWindow* tileWindow() override { return this; }
    void mapped(uint16_t sequence) override;
    bool exposedByMap(uint16_t sequence, bool last) override;
    void keepPlace(QRect at, int border) override;
    void showAgain() override;
    void configured(QRect at, int border, bool synthetic) override;
    void reparented(bool framed) override;
    // X11, as the host ends: every tile is taken off the screen at once (see TileWithdrawal).
    static void withdrawAll();
    // Shown at `shown`, where another tile's change moved where it is shown (see WindowPlaces).
    void settle(QPoint shown);

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void tileResized() override;
    void paintSoon() override;

private:
    void applyDesktopHints();
    // Managed by the window manager where it keeps windows below; else left unmanaged and kept
    // at the bottom by the host. Before the window is mapped.
    void chooseStacking();
    // Shows the window inside the screens there are, its place kept for when they grow back.
    void keepOnScreen();
    void showAt(QPoint at);
    // Moves the window to where the drag has taken the pointer last.
    void followDrag();
    // Once the window is mapped, and a few times more: where the manager put it elsewhere than
    // asked (some place new windows by their own rules), it is asked once more for the place the
    // user gave. Looked at with the other tiles' looks (see TileLooks).
    void checkPlace();
    // Where and how large the window was last asked to be, in the server's pixels.
    QRect askedGeometry() const;
    // Asks the server (or the manager) for that, the window being at `at` with an X border
    // `border` wide; false where it is there already.
    bool askAgain(QRect at, int border);
    // After the window manager has mapped the window: asks it again to keep the window on
    // every desktop (some take the property only from a message once the window is managed).
    void claimEveryDesktop();
    // X11, where the window manager holds the window: a drop is kept once the window is shown
    // where it was dropped; one the manager has not followed after a few looks is undone.
    void followDrop(QPoint before);
    // X11: where the window's corner is on the screen, read from the server.
    std::optional<QPoint> serverPosition();
    void lookAtDrop();
    void paintNow();
    // Takes the server's answer about the window's depth, asked before it was mapped.
    void takeDepth();
    // Forgets the depth (and any question about it still out), for a window made anew.
    void dropDepth();
    // Cut to its rounded rectangle where no compositor runs, whole where one does.
    void followCompositor();
    // Paints into the one picture all tiles share and puts it on the X11 window; false where
    // there is no X11 connection (another window system), and the kept backing store serves.
    bool putOnX11();

    std::unique_ptr<QBackingStore> store_; // only off X11
    std::optional<uint16_t> mapSequence_;  // of the X11 map whose exposures are still to come
    uint8_t depth_ = 0;                    // of the X11 window, once known
    bool geometryAsked_ = false;
    unsigned int geometryCookie_ = 0;
    QPoint place_;              // where the user put it; shown inside the screens
    QPoint askedAt_;            // where the window was last asked to be (logical pixels)
    bool placeChecked_ = false; // since it was last shown
    // Looked at as soon as it is mapped, then while a busy manager may still be placing it (on a
    // loaded machine awesome has been seen to place a new window more than 2.5 s after its map),
    // and whether the manager kept it below unframed once it has had time to take it in. Each
    // costs one round trip for all the tiles mapped together (see TileLooks). A size not its own,
    // and any move of a tile no manager holds, is answered at once from the server's word.
    static constexpr int kPlaceLookMs[] = {0, 300, 1000, 2500, 5000, 10000};
    int placeLooks_ = 0;
    QTimer placeLook_;
    // A manager that answers each request with its own geometry again (as one that keeps the
    // window as it wants says it) is asked this many times at most after each map or move the
    // host makes.
    static constexpr int kAsksAfterMove = 8;
    int asksLeft_ = kAsksAfterMove;
    uint32_t framedWindow_ = 0;      // the X11 window, while it is in a manager's frame
    std::optional<QPointF> pressAt_; // global position of the left press
    QPoint startPos_;
    QPoint dragTo_; // where the motions seen so far take the tile
    bool dragging_ = false;
    bool dragMoveDue_ = false; // a move to dragTo_ is queued
    // Looked at a little after the drop, then less often, for a busy manager.
    static constexpr int kDropLookMs[] = {300, 1000, 2500};
    std::optional<QPoint> shownAtPress_; // server pixels, where a manager holds the window
    std::optional<QPoint> dropFrom_;     // the place before a drop not yet seen followed
    int dropLooks_ = 0;
    QTimer dropLook_;
    bool shaped_ = false;
};

// How many rows of `rowBytes` each one X11 request of at most `maxRequestUnits` four-byte
// units carries (with its 32-byte header); 0 when not even one row fits, which happens when
// the connection has failed (the server then answers 0 units).
int x11BandRows(uint32_t maxRequestUnits, size_t rowBytes);

// The pixels of a `size` rectangle with corners of `radius` whose centres lie inside it, as a
// window shape takes them.
QRegion roundedRegion(QSize size, qreal radius);

} // namespace velk::host
