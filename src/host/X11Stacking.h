#pragma once
// Tiles on X11 sit under every other window. Most window managers keep a window there when it
// asks (_NET_WM_STATE_BELOW). Where the manager does not say it supports that (tiling managers
// float such a window above the tiled ones and focus it on a click), the tiles are windows it
// does not manage at all (override-redirect): no frame, no focus, exactly where they are put,
// and the host keeps them at the bottom of the stack itself, lowering them again whenever
// another window is put beneath them. Which of the two is decided from what the manager
// supports when the first tile is shown, and again whenever a manager starts or changes.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

class QWindow;

namespace velk::host {

class X11Stacking : public QObject {
    Q_OBJECT
public:
    // The one of the application's X11 connection; null off X11 or when it has failed.
    static X11Stacking* instance();
    ~X11Stacking() override;

    // Whether the running window manager keeps a window below the others on request.
    bool managerKeepsBelow() const { return keepsBelow_; }
    // From now on `window` (created, mapped or not) is kept under every other window, until
    // released.
    void keepAtBottom(QWindow* window);
    void release(QWindow* window);

signals:
    // A window manager started or changed, and keeping below is now supported where it was not,
    // or the reverse.
    void managerChanged();

private:
    explicit X11Stacking(void* connection);
    class Events;
    friend class Events;
    bool readKeepsBelow();
    void rootEvent(const void* event);
    bool ours(uint32_t window) const;
    void lowerAll();

    void* connection_; // xcb_connection_t
    uint32_t root_ = 0;
    uint32_t supportedAtom_ = 0;
    uint32_t checkAtom_ = 0;
    uint32_t belowAtom_ = 0;
    bool keepsBelow_ = false;
    bool watchingStack_ = false;
    std::vector<QWindow*> kept_;
    QTimer lowerSoon_;  // once for a burst of restacks
    QTimer rereadSoon_; // once for the burst of properties a starting manager sets
    Events* events_ = nullptr;
};

} // namespace velk::host
