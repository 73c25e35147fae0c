#pragma once
// Tiles on X11 sit under every other window. Most window managers keep a window there when it
// asks (_NET_WM_STATE_BELOW). Where the manager does not say it supports that (tiling managers
// float such a window above the tiled ones and focus it on a click), the tiles are windows it
// does not manage at all (override-redirect): no frame, no focus, exactly where they are put,
// and the host keeps them at the bottom of the stack itself, lowering them again whenever
// another window is put beneath them. Which of the two is decided from what the manager
// supports when the first tile is shown, and again whenever a manager starts or changes.
//
// A manager that restarts or is replaced leaves the desktop in between: the old one takes its
// announcement away (or dies) while it may still hold the root's map requests, and the new one
// announces itself only once the old one is gone. Nothing is decided in between: the change is
// taken once a manager is in place again (its check window live), or, when none comes within a
// few seconds, as a desktop with no manager.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace velk::xserver {
class SelectionWatch;
}

struct xcb_connection_t;

namespace velk::host {

class X11TileWindow;

class X11Stacking : public QObject {
    Q_OBJECT
public:
    // The one of the application's X11 connection; null off X11 or when it has failed.
    static X11Stacking* instance();
    ~X11Stacking() override;

    // Whether the running window manager keeps a window below the others on request.
    bool managerKeepsBelow() const { return keepsBelow_; }
    // Where it does not: why, in words, as the running manager's case is (none runs, it keeps no
    // window below, or it lists doing so and tiles such windows all the same).
    const QString& whyUnmanaged() const { return whyUnmanaged_; }
    // Read back from tiles the manager holds (`windows`, mapped by it): whether it kept each
    // below the others, as asked, and left it without a frame. A manager that lists the state
    // may drop it all the same, and frame the tile with a title bar (fvwm): the tiles then take
    // the unmanaged road (managerChanged) until a manager starts or changes. All asked at once.
    void checkKeptBelow(const std::vector<uint32_t>& windows);
    // Whether the road was left for that reason.
    bool managerDroppedBelow() const { return droppedBy_ != 0 && droppedBy_ == checkWindow_; }
    // The running manager's name, as it gives it (on its check window, or on the root where it
    // has none); empty where none is known.
    QByteArray managerName();
    // From now on `tile` (known to the TileRegistry by its window, mapped or not) is kept under
    // every other window, until released.
    void keepAtBottom(X11TileWindow* tile);
    void release(X11TileWindow* tile);

signals:
    // A window manager started or changed, and keeping below is now supported where it was not,
    // or the reverse.
    void managerChanged();
    // A window manager came, came back after a restart, was replaced or went, and the desktop
    // has settled: after managerChanged where that came too. What the old manager did to the
    // windows on its way out (unmapped, moved by its frame) is to be looked at now.
    void managerSettled();

private:
    explicit X11Stacking(xcb_connection_t* connection);
    class Events;
    friend class Events;
    // Whether a manager is in place: it lists what it supports, and the check window it names on
    // the root exists (one that died leaves a stale name behind). Follows that window's end
    // from now on.
    bool managerThere();
    QByteArray nameOn(uint32_t window) const;
    bool readKeepsBelow(bool managerThere);
    // Whether the manager in place lays out every window it manages in its tiling, whatever
    // state or type the window asks for.
    bool tilesEveryWindow() const;
    // Under XWayland the tiles are the manager's whatever it does with them.
    bool onXWayland() const;
    // How far the frames the manager put `windows` in reach past them, on their widest side, the
    // widest of all; 0 where they have none, or the server does not answer.
    int widestFrame(const std::vector<uint32_t>& windows) const;
    // Takes the manager's change once it is in place; waits while none is.
    void settle();
    void settled(bool managerThere);
    void rootEvent(const void* event);
    bool ours(uint32_t window) const;
    // Restacks among the root's children wake the host, or no longer do.
    void watchRestacks(bool on);
    // The window the tiles are kept just above (none: the bottom of the stack), as the stack
    // is now.
    void findFloor();
    void lower(uint32_t window);
    void lowerAll();

    xcb_connection_t* connection_;
    uint32_t root_ = 0;
    uint32_t supportedAtom_ = 0;
    uint32_t checkAtom_ = 0;
    uint32_t belowAtom_ = 0;
    uint32_t nameAtom_ = 0; // _NET_WM_NAME
    uint32_t utf8Atom_ = 0;
    uint32_t checkWindow_ = 0; // the manager's check window, whose end is followed
    uint32_t droppedBy_ = 0;   // the check window of the manager that dropped the state
    uint32_t stateAtom_ = 0;
    uint32_t floor_ = 0;                   // a manager's window that shows nothing, under the tiles only
    mutable std::optional<bool> xwayland_; // the server's answer, asked once
    bool keepsBelow_ = false;
    QString whyUnmanaged_;
    bool watchingStack_ = false;
    bool floorKnown_ = false;
    // The kept tiles; their windows are the registry's (a desktop may have thousands, and
    // every restack on it asks).
    std::unordered_set<X11TileWindow*> kept_;
    std::unique_ptr<xserver::SelectionWatch> managerSelection_; // WM_S<screen>
    QTimer lowerSoon_;                                          // once for a burst of restacks
    QTimer rereadSoon_; // once for the burst of properties a starting manager sets
    QTimer noManager_;  // how long a manager that went is waited for before none is taken
    Events* events_ = nullptr;
};

} // namespace velk::host
