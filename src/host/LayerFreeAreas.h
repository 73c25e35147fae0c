#pragma once
// What the layer shell leaves of each output once other surfaces (bars, docks) have kept their
// exclusive zones. Learned on the host's own connection from a probe per output: a layer
// surface anchored to all four edges with no zone of its own, which the compositor places in
// what the zones leave and configures to that size, again whenever it lays the output out
// anew. The probe never gets a buffer, so it is never drawn and takes no input.
#include "wayland/WaylandProxy.h"

#include <QObject>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct wl_compositor;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace velk::wayland {
struct WaylandOutput;
}

namespace velk::host {

class LayerFreeAreas : public QObject {
    Q_OBJECT
public:
    // `send` sends what is queued (the connection's own way, see LayerShellConnection::send).
    LayerFreeAreas(wl_compositor* compositor, zwlr_layer_shell_v1* shell, std::function<void()> send);
    ~LayerFreeAreas() override;

    // An output told its geometry: probed, once.
    void follow(const wayland::WaylandOutput* output);
    // An output goes: its probe with it.
    void forget(const wayland::WaylandOutput* output);
    // The size the zones leave of `output`, once the compositor has told it.
    std::optional<QSize> freeSize(const wayland::WaylandOutput* output) const;

signals:
    // The compositor told a new free size for `output`.
    void changed(const velk::wayland::WaylandOutput* output);

private:
    struct Probe;
    struct Events;
    void configured(Probe* probe, uint32_t serial, QSize size);
    void closed(Probe* probe);

    wl_compositor* compositor_;
    zwlr_layer_shell_v1* shell_;
    std::function<void()> send_;
    std::vector<std::unique_ptr<Probe>> probes_;
};

} // namespace velk::host
