#include "tileroad/TileRoad.h"

#include <cstring>
#include <wayland-client.h>

namespace velk::host {

RoadChoice pickTileRoad(const QString& asked, bool layerShellOffered)
{
    const QString a = asked.trimmed().toLower();
    if (a == QLatin1String("x11")) return {TileRoad::x11, {}};
    if (a == QLatin1String("wayland")) {
        if (layerShellOffered) return {TileRoad::layer, {}};
        return {TileRoad::x11, QStringLiteral("VELK_TILES=wayland, but the desktop offers no Wayland layer shell; "
                                              "widgets are shown as X11 windows")};
    }
    RoadChoice choice{layerShellOffered ? TileRoad::layer : TileRoad::x11, {}};
    if (!a.isEmpty() && a != QLatin1String("auto"))
        choice.warning = QStringLiteral("VELK_TILES=%1 is not one of auto, wayland, x11; taken as auto").arg(asked);
    return choice;
}

namespace {
void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (!std::strcmp(interface, "zwlr_layer_shell_v1")) *static_cast<bool*>(data) = true;
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {onGlobal, onGlobalRemove};
} // namespace

bool waylandOffersLayerShell(const QProcessEnvironment& env)
{
    const QByteArray name = env.value(QStringLiteral("WAYLAND_DISPLAY")).toLocal8Bit();
    if (name.isEmpty()) return false;
    wl_display* display = wl_display_connect(name.constData());
    if (!display) return false;
    bool offered = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

RoadChoice chooseTileRoad(const QProcessEnvironment& env)
{
    const QString asked = env.value(QStringLiteral("VELK_TILES"));
    // Asking the compositor costs a connection; not when X11 is asked for.
    const bool offered = asked.trimmed().toLower() != QLatin1String("x11") && waylandOffersLayerShell(env);
    return pickTileRoad(asked, offered);
}

bool preferX11ForRoad(TileRoad road, const QProcessEnvironment& env)
{
    if (road != TileRoad::x11) return false;
    if (env.value(QStringLiteral("DISPLAY")).isEmpty()) return false;
    if (!env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace velk::host
