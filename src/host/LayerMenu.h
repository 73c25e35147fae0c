#pragma once
// A tile's right-click menu on the layer road: a popup of the tile's layer surface, grabbed
// with the press that opened it (a click anywhere else dismisses it), drawn here in the
// application palette's colours. Escape closes it too (LayerPointer hears the key).
#include "host/Tile.h"

#include <QPointF>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

struct wl_surface;
struct xdg_popup;
struct xdg_surface;

namespace velk::host {

class LayerShellConnection;
class LayerTile;

class LayerMenu {
public:
    LayerMenu(LayerShellConnection& connection, LayerTile* parent, std::vector<TileMenuEntry> entries, QPointF at,
              uint32_t serial);
    ~LayerMenu();
    LayerMenu(const LayerMenu&) = delete;
    LayerMenu& operator=(const LayerMenu&) = delete;

    LayerTile* parent() const { return parent_; }
    wl_surface* surface() const { return surface_; }
    void hover(QPointF at);
    // The entry's action at `at`, if any (the menu then closes).
    std::function<void()> activate(QPointF at);
    // Dismissed by the compositor (a click elsewhere): closed once the dispatch is over.
    bool dismissed = false;

private:
    struct Events; // the popup's listeners
    void configured(uint32_t serial);
    int entryAt(QPointF at) const;
    void paint();

    static constexpr int kRow = 26;
    static constexpr int kSeparator = 9;
    static constexpr int kPad = 4;

    LayerShellConnection& connection_;
    LayerTile* parent_;
    std::vector<TileMenuEntry> entries_;
    std::vector<QRect> rows_;
    QSize size_;
    int scale_ = 1;
    int hovered_ = -1;
    bool configured_ = false;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_popup* popup_ = nullptr;
};

} // namespace velk::host
