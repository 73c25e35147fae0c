#include "host/LayerMenu.h"

#include "host/LayerPointer.h"
#include "host/LayerShellConnection.h"
#include "host/LayerTile.h"
#include "wayland/WaylandOutputs.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace velk::host {

struct LayerMenu::Events {
    static void configure(void* data, xdg_surface*, uint32_t serial)
    {
        static_cast<LayerMenu*>(data)->configured(serial);
    }
    static constexpr xdg_surface_listener kSurface = {configure};
    static void popupConfigure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {}
    static void done(void* data, xdg_popup*) { static_cast<LayerMenu*>(data)->dismissed = true; }
    static void repositioned(void*, xdg_popup*, uint32_t) {}
    static constexpr xdg_popup_listener kPopup = {popupConfigure, done, repositioned};
};

namespace {

QFont menuFont()
{
    return QGuiApplication::font();
}

} // namespace

LayerMenu::LayerMenu(LayerShellConnection& connection, LayerTile* parent, std::vector<TileMenuEntry> entries,
                     QPointF at, uint32_t serial)
    : connection_(connection), parent_(parent), entries_(std::move(entries))
{
    const QFontMetrics metrics(menuFont());
    int width = 160;
    for (const TileMenuEntry& e : entries_)
        width = std::max(width, metrics.horizontalAdvance(e.text) + 48);
    int y = kPad;
    for (const TileMenuEntry& e : entries_) {
        const int h = e.text.isEmpty() ? kSeparator : kRow;
        rows_.emplace_back(0, y, width, h);
        y += h;
    }
    size_ = QSize(width, y + kPad);
    scale_ = parent->output() ? parent->output()->scale : 1;
    surface_ = wl_compositor_create_surface(connection.compositor());
    xdgSurface_ = xdg_wm_base_get_xdg_surface(connection.wmBase(), surface_);
    xdg_surface_add_listener(xdgSurface_, &Events::kSurface, this);
    xdg_positioner* positioner = xdg_wm_base_create_positioner(connection.wmBase());
    xdg_positioner_set_size(positioner, size_.width(), size_.height());
    xdg_positioner_set_anchor_rect(positioner, int(at.x()), int(at.y()), 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(
        positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                        XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
    popup_ = xdg_surface_get_popup(xdgSurface_, nullptr, positioner);
    xdg_popup_add_listener(popup_, &Events::kPopup, this);
    zwlr_layer_surface_v1_get_popup(parent->layerSurface(), popup_);
    // Grabbed with the press that opened it: a click anywhere else dismisses it.
    if (wl_seat* seat = connection.pointer().seat()) xdg_popup_grab(popup_, seat, serial);
    xdg_positioner_destroy(positioner);
    wl_surface_commit(surface_);
}

LayerMenu::~LayerMenu()
{
    if (popup_) xdg_popup_destroy(popup_);
    if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
    connection_.buffers().forget(this);
    if (surface_) wl_surface_destroy(surface_);
}

void LayerMenu::configured(uint32_t serial)
{
    xdg_surface_ack_configure(xdgSurface_, serial);
    configured_ = true;
    paint();
}

int LayerMenu::entryAt(QPointF at) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].contains(at.toPoint()) && !entries_[i].text.isEmpty()) return int(i);
    return -1;
}

void LayerMenu::hover(QPointF at)
{
    const int h = entryAt(at);
    if (h == hovered_) return;
    hovered_ = h;
    paint();
}

std::function<void()> LayerMenu::activate(QPointF at)
{
    const int i = entryAt(at);
    if (i < 0) return {};
    if (entries_[size_t(i)].run) return entries_[size_t(i)].run;
    return [] {};
}

void LayerMenu::paint()
{
    if (!configured_) return;
    ShmBuffer* b = connection_.buffers().take(this, size_ * scale_, [this] { paint(); });
    if (!b) return;
    QImage image = b->image();
    image.setDevicePixelRatio(scale_);
    {
        const QPalette palette = QGuiApplication::palette();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(QPoint(), size_), palette.color(QPalette::Window));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(palette.color(QPalette::Mid));
        p.drawRect(QRectF(0.5, 0.5, size_.width() - 1, size_.height() - 1));
        p.setFont(menuFont());
        for (size_t i = 0; i < entries_.size(); ++i) {
            const QRect row = rows_[i];
            const TileMenuEntry& e = entries_[i];
            if (e.text.isEmpty()) {
                p.setPen(palette.color(QPalette::Mid));
                p.drawLine(row.left() + 8, row.center().y(), row.right() - 8, row.center().y());
                continue;
            }
            const bool lit = int(i) == hovered_;
            if (lit) p.fillRect(row.adjusted(2, 0, -2, 0), palette.color(QPalette::Highlight));
            p.setPen(palette.color(lit ? QPalette::HighlightedText : QPalette::WindowText));
            if (e.checked)
                p.drawText(QRect(row.left() + 8, row.top(), 20, row.height()), Qt::AlignVCenter, QStringLiteral("✓"));
            p.drawText(row.adjusted(28, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, e.text);
        }
    }
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, b->buffer(), 0, 0);
    wl_surface_damage(surface_, 0, 0, size_.width(), size_.height());
    wl_surface_commit(surface_);
    connection_.buffers().committed(this, b);
}

} // namespace velk::host
