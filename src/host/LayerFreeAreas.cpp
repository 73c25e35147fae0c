#include "host/LayerFreeAreas.h"

#include "wayland/WaylandOutputs.h"

#include <algorithm>
#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace velk::host {

namespace {
void destroyLayerSurface(zwlr_layer_surface_v1* layer)
{
    zwlr_layer_surface_v1_destroy(layer);
}
void destroySurface(wl_surface* surface)
{
    wl_surface_destroy(surface);
}
} // namespace

struct LayerFreeAreas::Probe {
    LayerFreeAreas* owner = nullptr;
    const wayland::WaylandOutput* output = nullptr;
    wayland::Proxy<wl_surface> surface;
    // Declared after its surface, so that it goes first.
    wayland::Proxy<zwlr_layer_surface_v1> layer;
    std::optional<QSize> size;
};

struct LayerFreeAreas::Events {
    static void configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height)
    {
        auto* probe = static_cast<Probe*>(data);
        probe->owner->configured(probe, serial, QSize(int(width), int(height)));
    }
    static void closed(void* data, zwlr_layer_surface_v1*)
    {
        auto* probe = static_cast<Probe*>(data);
        probe->owner->closed(probe);
    }
    static constexpr zwlr_layer_surface_v1_listener kListener = {configure, closed};
};

LayerFreeAreas::LayerFreeAreas(wl_compositor* compositor, zwlr_layer_shell_v1* shell, std::function<void()> send)
    : compositor_(compositor), shell_(shell), send_(std::move(send))
{}

LayerFreeAreas::~LayerFreeAreas() = default;

void LayerFreeAreas::follow(const wayland::WaylandOutput* output)
{
    if (std::any_of(probes_.begin(), probes_.end(), [&](const auto& p) { return p->output == output; })) return;
    auto probe = std::make_unique<Probe>();
    probe->owner = this;
    probe->output = output;
    probe->surface = wayland::Proxy<wl_surface>(wl_compositor_create_surface(compositor_), destroySurface);
    probe->layer = wayland::Proxy<zwlr_layer_surface_v1>(
        zwlr_layer_shell_v1_get_layer_surface(shell_, probe->surface.get(), output->output.get(),
                                              ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "velk-widgets-area"),
        destroyLayerSurface);
    zwlr_layer_surface_v1_add_listener(probe->layer.get(), &Events::kListener, probe.get());
    // As large as what is left: anchored to every edge, its size left to the compositor, and
    // placed out of the way of other surfaces' zones (zone 0) while keeping none itself.
    zwlr_layer_surface_v1_set_anchor(probe->layer.get(),
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(probe->layer.get(), 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(probe->layer.get(), 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(probe->layer.get(),
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The first commit carries no buffer and is answered with a configure; no buffer follows.
    wl_surface_commit(probe->surface.get());
    probes_.push_back(std::move(probe));
    send_();
}

void LayerFreeAreas::forget(const wayland::WaylandOutput* output)
{
    std::erase_if(probes_, [&](const auto& p) { return p->output == output; });
}

std::optional<QSize> LayerFreeAreas::freeSize(const wayland::WaylandOutput* output) const
{
    for (const auto& p : probes_)
        if (p->output == output) return p->size;
    return std::nullopt;
}

void LayerFreeAreas::configured(Probe* probe, uint32_t serial, QSize size)
{
    zwlr_layer_surface_v1_ack_configure(probe->layer.get(), serial);
    if (size.isEmpty() || probe->size == size) return;
    probe->size = size;
    emit changed(probe->output);
}

void LayerFreeAreas::closed(Probe* probe)
{
    // Closed while its output stays: the compositor wants no such surface, and is not asked
    // again; the output counts as free of zones.
    const wayland::WaylandOutput* output = probe->output;
    const bool told = probe->size.has_value();
    forget(output);
    if (told) emit changed(output);
}

} // namespace velk::host
