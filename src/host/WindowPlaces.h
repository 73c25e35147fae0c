#pragma once
// Where the window road's tiles are shown, all of them together: each inside the screens and,
// on X11, clear of the desktop's bars, and a tile a bar pushes aside never on another one (see
// shownPlaces). A tile's own place decides where it is shown unless a screen or a bar pushes it;
// only then are the others looked at, once for all after a change. In a burst of changes (a
// host starting thousands of tiles) that is done once, when the burst has settled: a pushed tile
// asked about in between is shown where it was last worked out to be, or where the screen keeps
// it, until then.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velk::host {

class WidgetWindow;

class WindowPlaces : public QObject {
    Q_OBJECT
public:
    // The one of the application (a child of it), made at the first call.
    static WindowPlaces& instance();
    // Without making one (as tiles go at the end).
    static WindowPlaces* existing();

    // A tile counts from `add` until `remove`, where it is stored (its place and size) at each
    // call; `changed` after its place or size changed, for the others to be looked at again.
    void add(WidgetWindow* tile);
    void remove(WidgetWindow* tile);
    void changed();

    // Where `tile` is shown now.
    QPoint shownAt(const WidgetWindow* tile);
    // Where a tile of `size` placed at `place` is shown with no other tile around: inside the
    // screens, clear of the bars.
    static QPoint keptOnScreen(QPoint place, QSize size);
    // Where `tile`, dropped at `at`, is stored: inside the screens, clear of the bars and of the
    // tiles the screen would otherwise push it onto (droppedPlace).
    QPoint droppedAt(const WidgetWindow* tile, QPoint at);

private:
    WindowPlaces();
    static inline QPointer<WindowPlaces> made_;
    static std::vector<QRect> areas();
    QPoint shownAt(const WidgetWindow* tile, const std::vector<QRect>& areas);
    void workOut(const std::vector<QRect>& areas);
    // Shows again, where they are shown elsewhere now, the tiles another one's change moved.
    void settle();

    std::unordered_set<WidgetWindow*> tiles_;
    // Where the pushed tiles are shown, worked out for these areas and left so until a change.
    bool due_ = true;
    bool workedOutInBurst_ = false; // since the last settle
    std::vector<QRect> areasSeen_;
    std::unordered_map<const WidgetWindow*, QPoint> pushedShown_;
    QTimer settleSoon_; // once for a burst of changes
};

} // namespace velk::host
