#pragma once
// The read-back after a window manager came, restarted, was replaced or went: every tile the
// host shows is looked at on the server for a few seconds. One that a leaving manager unmapped
// (or a new one never mapped) is shown again, one it left elsewhere or at another size (a
// tiling manager's) is moved back and given its own size, and one that
// still is not on screen at the end is named in the log.
#include <QObject>
#include <QTimer>

#include <unordered_set>

namespace velk::host {

class TileRegistry;
class X11TileWindow;

class ManagerChangeCheck : public QObject {
    Q_OBJECT
public:
    // The one for the tiles of `registry`, made at the first call (its child): follows
    // X11Stacking's word that a manager settled.
    static ManagerChangeCheck* of(TileRegistry* registry);

    // No look still to come: the host is taking the tiles down.
    void stop() { next_.stop(); }

private:
    explicit ManagerChangeCheck(TileRegistry* registry);
    void start();
    void check();

    TileRegistry* registry_;
    QTimer next_;
    int round_ = 0;
    std::unordered_set<X11TileWindow*> offScreen_; // at the last look (compared, never followed)
};

} // namespace velk::host
