#pragma once
// One placed widget on the desktop, whatever carries it there: a window of the window system
// (WidgetWindow) or a surface in the desktop's bottom layer (LayerTile). What every carrier
// shares lives here: laying the view out only when it is painted or looked up, the content
// hash that spares repainting what is already on screen, the one-second tick while a timer
// runs, painting the tile into any paint device, and what a tap means. A carrier only maps,
// moves and puts pixels on screen, and tells the tile when to paint.
#include "host/PlacementStore.h"
#include "platform/view/Layout.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

class QPaintDevice;

namespace velk::host {

class WidgetTimeline;

// One line of a tile's own menu (the layer road draws its menu itself): an empty text is a
// separator.
struct TileMenuEntry {
    QString text;
    bool checked = false;
    std::function<void()> run;
};

// What a tile tells its host. A QObject of its own, as the two carriers stem from different
// QObjects (a window, a plain object) and the tile is neither: connected with the receiver as
// context, a connection ends when the tile or the receiver goes, with nothing to clear by hand.
class TileNotifier : public QObject {
    Q_OBJECT
signals:
    // A drag ended at a new place; a tap on a button; a tap on the widget elsewhere when it
    // has a URL; a right click.
    void moved(QPoint position);
    void actionTapped(const velk::view::ButtonAction& action);
    void urlTapped(const QUrl& url);
    void menuRequested(QPoint globalPos);
    // Once, when the tile has been painted for the first time.
    void firstPainted();
};

class Tile {
public:
    // Corner radius of a widget tile at scale 1, in points.
    static constexpr qreal kCornerRadius = 20;

    Tile(const Placement& placement, WidgetTimeline* timeline);
    virtual ~Tile();
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    const QString& placementId() const { return id_; }
    WidgetTimeline* timeline() const { return timeline_; }
    void setWidgetScale(qreal scale);
    // The tile's size in logical pixels, for its widget family and scale.
    QSize tileSize() const;

    // Lays the current entry out again and repaints (an entry or the look changed).
    void rerender();
    // The look of the bundle the tile lays its widget out in, as the host read it for this
    // wave of renders; it shows from the next layout on.
    void setLook(view::EnvironmentValue look) { look_ = std::move(look); }
    // The view as laid out now, for inspection and hit testing (laid out on demand: the tile
    // keeps no tree between paints).
    const view::LaidOutTree& tree() const;
    bool updatesEverySecond() const { return ticker_.isActive(); }
    int paintCount() const { return paints_; }
    // How often the tile asked to be drawn because what it shows changed (the window system
    // may ask for more paints of its own, on exposure).
    int updateCount() const { return updates_; }
    // The tap a release at `pos` (tile coordinates) makes: a button's action, else the URL.
    std::optional<view::ButtonAction> actionAt(QPointF pos) const;

    // What the carrier does.
    // The place the user gave the tile (global, logical pixels); where it is shown may differ
    // while that place is off every screen.
    virtual QPoint tilePosition() const = 0;
    virtual void moveTile(QPoint position) = 0;
    virtual void showTile() = 0;
    virtual void hideTile() = 0;
    virtual QObject* tileObject() = 0;
    // Shows the tile's menu itself at `globalPos`; false where the host's Qt menu serves.
    virtual bool showTileMenu(const std::vector<TileMenuEntry>& entries, QPoint globalPos);

    // What the tile tells: it lives as long as the tile.
    TileNotifier* notifier() { return &notifier_; }

protected:
    // The size changed (a new scale); the carrier resizes and repaints.
    virtual void tileResized() = 0;
    // What the tile shows changed: the carrier paints it, at once where the tile is on screen
    // already (an X11 window) or with its next frame (once for a burst of changes).
    virtual void paintSoon() = 0;
    // Whether a change is laid out only when the carrier paints it, with the pixels to paint
    // into at hand, rather than as it comes. A carrier whose buffers come back one at a time
    // (the layer road's, a compositor round trip each) would otherwise hold a laid-out tree for
    // every tile of a wave until its turn.
    virtual bool laysOutWhenPainting() const { return false; }
    // For such a carrier, about to paint: lays a change out and tells whether it shows anything
    // new; false when it shows what is on screen already (then nothing is due any longer).
    bool contentChanged();

    bool paintDue() const { return paintDue_; }
    void setPaintDue() { paintDue_ = true; }
    // A paint the carrier could not make (no memory for its pixels): the next change paints,
    // even one that shows what is on screen already.
    void paintMissed()
    {
        paintDue_ = true;
        shown_.reset();
    }
    bool painted() const { return painted_; }
    // Around every paint the carrier makes: the content is taken before, and the laid-out tree
    // dropped after (the window system holds the picture).
    void beginPaint();
    void endPaint();
    // The radius of the tile's rounded corners at its scale, in logical pixels.
    qreal cornerRadius() const { return kCornerRadius * scale_; }
    // Paints the tile, transparent around its rounded corners, into `device` (logical size
    // tileSize(), at the device's pixel ratio).
    void paintTile(QPaintDevice* device);
    // A press and release without a drag at `pos` (tile coordinates).
    void tap(QPointF pos);
    // Whether a tree is kept for a paint still to come.
    bool holdsTree() const { return tree_.has_value(); }

private:
    view::LaidOutTree layoutNow() const;
    // Starts or stops the tick for what `tree` shows and keeps its content hash; false when it
    // shows exactly what was painted last.
    bool takeContent(const view::LaidOutTree& tree);

    TileNotifier notifier_;
    QString id_;
    WidgetTimeline* timeline_;
    view::EnvironmentValue look_;
    qreal scale_ = 1;
    // The laid-out view, only from a change until it is painted (or while a tap is looked up):
    // a tree holds every node with its measures and texts, many times what its picture needs,
    // and the window system keeps the picture anyway. A paint without one lays out again.
    mutable std::optional<view::LaidOutTree> tree_;
    std::optional<quint64> shown_; // content hash of the tree last painted; none forces a paint
    bool painted_ = false;
    bool paintDue_ = true;         // a change not painted yet
    bool contentCheckDue_ = false; // a change not laid out yet (laysOutWhenPainting)
    QTimer ticker_;
    int paints_ = 0;
    int updates_ = 1;
};

// The colour scheme of the desktop, from the application palette.
view::Environment desktopEnvironment();

} // namespace velk::host
