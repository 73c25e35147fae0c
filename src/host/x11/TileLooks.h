#pragma once
// Where the server shows tiles, read for many at once. A tile looks at its place as it is mapped
// and a few times after (whether the manager kept it below, unframed), and where a manager resized
// it inside its frame; each look on its own would wait for the server on the main thread, and a
// start maps dozens of tiles together. The looks asked for within a tenth of a second are made
// together: every question sent, then every answer read, one round trip for all of them (and one
// for each level of the managers' frames where the kept-below check is due).
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <unordered_map>

struct xcb_connection_t;

namespace velk::host {

class TileLooks : public QObject {
    Q_OBJECT
public:
    // The one of the application's X11 connection, made at the first call (a child of the
    // application object); null off X11.
    static TileLooks* instance();

    // `window`, a tile's (known to the TileRegistry), is looked at soon: its place and size
    // kept (X11TileWindow::keepPlace), and with `checkBelow` whether the manager kept it below
    // and unframed (X11Stacking::checkKeptBelow).
    void lookSoon(uint32_t window, bool checkBelow);

private:
    explicit TileLooks(xcb_connection_t* connection);
    void look();

    xcb_connection_t* connection_;
    QTimer soon_;
    std::unordered_map<uint32_t, bool> due_; // window, and whether its check is due too
};

} // namespace velk::host
