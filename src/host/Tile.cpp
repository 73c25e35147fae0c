#include "host/Tile.h"

#include "host/WidgetTimeline.h"
#include "platform/core/Clock.h"
#include "platform/view/ContentHash.h"
#include "platform/view/RunningTimers.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <utility>

namespace velk::host {

view::Environment desktopEnvironment()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return {window.lightness() < 128 ? view::ColorScheme::dark : view::ColorScheme::light,
            view::RenderingMode::fullColor};
}

Tile::Tile(const Placement& placement, WidgetTimeline* timeline)
    : id_(placement.id), timeline_(timeline), scale_(placement.scale)
{
    // Timer texts advance between entries; a coarse tick is enough for whole seconds.
    ticker_.setInterval(1000);
    ticker_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] { rerender(); });
    QObject::connect(timeline, &WidgetTimeline::entryChanged, &ticker_, [this] { rerender(); });
}

Tile::~Tile() = default;

bool Tile::showTileMenu(const std::vector<TileMenuEntry>&, QPoint)
{
    return false;
}

QSize Tile::tileSize() const
{
    return (timeline::designSize(timeline_->widget().family()) * scale_).toSize();
}

void Tile::setWidgetScale(qreal scale)
{
    scale_ = scale;
    shown_ = {};
    tileResized();
    rerender();
}

view::LaidOutTree Tile::layoutNow() const
{
    const QSizeF size = timeline::designSize(timeline_->widget().family()) * scale_;
    // Laid out at the real size: the root's scale unit sizes text and strokes for it, so they
    // stay crisp instead of being stretched.
    const view::View content = timeline_->widget().render(timeline_->entry());
    view::Environment env = desktopEnvironment();
    env.look = look_;
    return view::layout(content.frame(size.width(), size.height()), size, env);
}

const view::LaidOutTree& Tile::tree() const
{
    if (!tree_) tree_ = layoutNow();
    return *tree_;
}

void Tile::rerender()
{
    if (painted_ && laysOutWhenPainting()) {
        tree_.reset();
        contentCheckDue_ = true;
        paintDue_ = true;
        paintSoon();
        return;
    }
    if (painted_) {
        view::LaidOutTree tree = layoutNow();
        if (!takeContent(tree)) {
            tree_.reset();
            return;
        }
        tree_ = std::move(tree);
    } else {
        // Nothing on screen yet: the first paint lays out whatever entry is current then, so
        // the placeholder and the entries that come before the tile is mapped cost no layout.
        tree_.reset();
        shown_.reset();
    }
    ++updates_;
    paintDue_ = true;
    paintSoon();
}

bool Tile::takeContent(const view::LaidOutTree& tree)
{
    // Only while a timer runs: one that has ended (or a widget without one) costs nothing.
    const bool ticking = view::hasRunningTimer(tree, Clock::now());
    if (ticking && !ticker_.isActive()) ticker_.start();
    if (!ticking) ticker_.stop();
    // A new entry (or a tick) often draws exactly what is on screen already. The hash covers
    // every text as shown, colour and frame, so an equal one needs no paint; keeping only the
    // hash spares serialising (and holding) a dump of the whole tree per widget.
    const quint64 shown = view::contentHash(tree);
    if (shown == shown_) return false;
    shown_ = shown;
    return true;
}

bool Tile::contentChanged()
{
    if (!std::exchange(contentCheckDue_, false)) return true;
    if (takeContent(tree())) {
        ++updates_;
        return true;
    }
    tree_.reset();
    paintDue_ = false;
    return false;
}

void Tile::beginPaint()
{
    ++paints_;
    if (!shown_) takeContent(tree());
}

void Tile::endPaint()
{
    painted_ = true;
    paintDue_ = false;
    tree_.reset();
    if (paints_ == 1) emit notifier_.firstPainted();
}

void Tile::paintTile(QPaintDevice* device)
{
    const QRect rect(QPoint(), tileSize());
    QPainter painter(device);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    // Widgets sit on the desktop as rounded tiles; the corner grows with the user's scale.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect), cornerRadius(), cornerRadius());
    painter.setClipPath(tile);
    view::paint(tree(), painter);
}

std::optional<view::ButtonAction> Tile::actionAt(QPointF pos) const
{
    return view::hitTest(tree(), pos);
}

void Tile::tap(QPointF pos)
{
    if (auto action = actionAt(pos)) {
        emit notifier_.actionTapped(*action);
    } else if (auto url = view::widgetURL(tree())) {
        emit notifier_.urlTapped(*url);
    }
    tree_.reset();
}

} // namespace velk::host
