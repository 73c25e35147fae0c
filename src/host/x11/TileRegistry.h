#pragma once
// Every tile shown on X11, by its window: the server's events name windows, and a desktop with
// thousands of widgets must not look through all of them for each map, exposure or restack.
// The one list of them, for the stacking, the read-back after a manager change and the end.
// It hands each tile the moves and frames the server reports for it, so that the tile looks
// at its place only when a manager has done something to it.
//
// Qt answers the map of a window with an exposure of the whole window, and the X server sends
// one of its own for the same map: both reach the window, and each would lay out and send the
// whole tile, at every start. The registry hands the tile its map and the server's exposures
// (they carry the map's sequence number), so that the tile asks for a paint only where it has
// not been painted since, and Qt's exposure draws it once.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <unordered_map>
#include <vector>

class QWindow;

namespace velk::host {

// What the X11 side asks of a tile it knows by its window.
class X11TileWindow {
public:
    virtual QWindow* tileWindow() = 0;
    // The window was mapped by the request with that sequence number (low 16 bits); an exposure
    // made by the same request is taken (true) as a request for a paint.
    virtual void mapped(uint16_t sequence) = 0;
    virtual bool exposedByMap(uint16_t sequence, bool last) = 0;
    // On screen at `at` (its inside's corner on the root and its size, server pixels), with an
    // X border `border` wide: moved back and given its own size again (and no border, where no
    // manager holds it) where that is not what was asked. Or left unmapped, and shown again.
    virtual void keepPlace(QRect at, int border) = 0;
    virtual void showAgain() = 0;
    // The server's word that the window was moved or resized (by the host, or by a manager):
    // `at` (its inside) as the event gives it, on the root where `synthetic` (a manager's word,
    // ICCCM 4.1.5), else in its parent. And that it was put into a manager's frame, or back on
    // the root.
    virtual void configured(QRect at, int border, bool synthetic) = 0;
    virtual void reparented(bool framed) = 0;

protected:
    ~X11TileWindow() = default;
};

class TileRegistry : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The one of the application's X11 connection, made at the first call (a child of the
    // application object); null off X11.
    static TileRegistry* instance();
    // Without making one (as the host ends).
    static TileRegistry* existing();
    ~TileRegistry() override;

    // Known by `window` from now on. Qt makes a window anew when it is shown again with other
    // flags: the tile is then known by its new window only.
    void add(X11TileWindow* tile, uint32_t window);
    void remove(X11TileWindow* tile);

    X11TileWindow* tileOf(uint32_t window) const;
    // 0 for a tile not known.
    uint32_t windowOf(X11TileWindow* tile) const;
    // Every tile shown (a hidden tile is left alone), with its window.
    std::vector<std::pair<X11TileWindow*, uint32_t>> shown() const;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

private:
    TileRegistry();

    static inline QPointer<TileRegistry> made_;
    std::unordered_map<uint32_t, X11TileWindow*> tiles_;
    std::unordered_map<X11TileWindow*, uint32_t> windows_;
};

} // namespace velk::host
