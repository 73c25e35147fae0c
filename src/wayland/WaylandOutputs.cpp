/*
 * Follows the compositor's outputs through a WaylandConnection and works out each one's logical
 * area. The constructor takes the globals already listed, and the globalAdded and globalRemoved
 * signals bring later ones in and out. Each bound wl_output reports through the static callbacks
 * in Events, and so does its zxdg_output_v1 once a manager is bound; the callbacks write into the
 * WaylandOutput registered as listener data. A done event marks the output described and emits
 * outputChanged, and only described outputs are seen by outputs(), primaryArea and outputFor.
 */
#include "wayland/WaylandOutputs.h"

#include <cmath>
#include <wayland-client.h>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace velk::wayland {

namespace {
// wl_output's version 2 tells all an area needs (geometry, mode, scale, done).
constexpr uint32_t kOutputVersion = 2;
// Version 3: the logical place and size, with wl_output.done closing each change.
constexpr uint32_t kXdgOutputVersion = 3;
} // namespace

QRect WaylandOutput::area() const
{
    // Without xdg-output the current mode is divided by the scale and placed where geometry put
    // it: a 3840x2160 mode at scale 2 gives a 1920x1080 area.
    if (logicalKnown) return logical;
    return QRect(modeAt, modeSize / std::max(1, scale));
}

// Static callbacks for the C listener tables; each one takes as its data the WaylandOutput that
// add or describeLogically registered.
struct WaylandOutputs::Events {
    static WaylandOutput* out(void* data) { return static_cast<WaylandOutput*>(data); }

    static void geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                         const char*, int32_t)
    {
        out(data)->modeAt = QPoint(x, y);
    }
    static void mode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t)
    {
        // Modes without the current flag are skipped, so modeSize only ever holds the mode in use.
        if (flags & WL_OUTPUT_MODE_CURRENT) out(data)->modeSize = QSize(w, h);
    }
    // Every done reaches WaylandOutputs::done, not just the first, so outputChanged fires again
    // after each change.
    static void done(void* data, wl_output*) { out(data)->tracker->done(out(data)); }
    // Factors below 1 are stored as 1, which keeps the division in area() meaningful.
    static void scale(void* data, wl_output*, int32_t factor) { out(data)->scale = std::max(1, factor); }
    static void name(void*, wl_output*, const char*) {}
    static void description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kOutput = {geometry, mode, done, scale, name, description};

    static void logicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
    {
        out(data)->logical.moveTopLeft(QPoint(x, y));
    }
    static void logicalSize(void* data, zxdg_output_v1*, int32_t w, int32_t h)
    {
        out(data)->logical.setSize(QSize(w, h));
        // A zero or negative size leaves logicalKnown false, so area() falls back to the mode.
        out(data)->logicalKnown = w > 0 && h > 0;
    }
    // Sent by compositors older than version 3 only; later ones close with wl_output.done.
    static void xdgDone(void* data, zxdg_output_v1*) { out(data)->tracker->done(out(data)); }
    static void xdgName(void*, zxdg_output_v1*, const char*) {}
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener kXdgOutput = {logicalPosition, logicalSize, xdgDone, xdgName,
                                                           xdgDescription};
};

WaylandOutputs::WaylandOutputs(WaylandConnection& connection, QObject* parent)
    : QObject(parent), connection_(connection)
{
    connect(&connection, &WaylandConnection::globalAdded, this, &WaylandOutputs::add);
    connect(&connection, &WaylandConnection::globalRemoved, this, &WaylandOutputs::remove);
    // The manager first, so outputs already listed get their logical geometry at once.
    if (const std::optional<Global> manager = connection.global(zxdg_output_manager_v1_interface)) add(*manager);
    for (const Global& g : connection.globals())
        if (g.interface == wl_output_interface.name) add(g);
}

WaylandOutputs::~WaylandOutputs()
{
    // The xdg outputs before their manager.
    outputs_.clear();
}

void WaylandOutputs::add(const Global& global)
{
    if (global.interface == zxdg_output_manager_v1_interface.name) {
        // A second manager global is ignored; one binding serves every output.
        if (xdgManager_) return;
        xdgManager_ = connection_.bind<zxdg_output_manager_v1>(global, zxdg_output_manager_v1_interface,
                                                               kXdgOutputVersion, zxdg_output_manager_v1_destroy);
        for (auto& o : outputs_)
            describeLogically(*o);
        return;
    }
    if (global.interface != wl_output_interface.name) return;
    auto output = std::make_unique<WaylandOutput>();
    output->tracker = this;
    output->name = global.name;
    output->output = connection_.bind<wl_output>(global, wl_output_interface, kOutputVersion, wl_output_destroy);
    // The listener data is the heap WaylandOutput. Its address survives outputs_ growing, because
    // the vector only moves the unique_ptr.
    wl_output_add_listener(output->output.get(), &Events::kOutput, output.get());
    describeLogically(*output);
    outputs_.push_back(std::move(output));
}

void WaylandOutputs::describeLogically(WaylandOutput& output)
{
    // Does nothing without a manager, and gives each output at most one xdg output, since both add
    // paths call this.
    if (!xdgManager_ || output.xdgOutput) return;
    output.xdgOutput = Proxy<zxdg_output_v1>(
        zxdg_output_manager_v1_get_xdg_output(xdgManager_.get(), output.output.get()), zxdg_output_v1_destroy);
    zxdg_output_v1_add_listener(output.xdgOutput.get(), &Events::kXdgOutput, &output);
}

void WaylandOutputs::done(WaylandOutput* output)
{
    output->described = true;
    emit outputChanged(output);
}

void WaylandOutputs::remove(const Global& global)
{
    const auto it =
        std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->name == global.name; });
    if (it == outputs_.end()) return;
    // Out of the list before it is told, so that nobody places anything on it meanwhile.
    const std::unique_ptr<WaylandOutput> gone = std::move(*it);
    outputs_.erase(it);
    // Outputs that never sent done were never announced, so they leave silently. gone and its
    // proxies are destroyed only after the signal returns.
    if (gone->described) emit outputRemoved(gone.get());
}

std::vector<const WaylandOutput*> WaylandOutputs::outputs() const
{
    std::vector<const WaylandOutput*> described;
    for (const auto& o : outputs_)
        if (o->described) described.push_back(o.get());
    return described;
}

const WaylandOutput* WaylandOutputs::find(const wl_output* output) const
{
    for (const auto& o : outputs_)
        if (o->output.get() == output) return o.get();
    return nullptr;
}

std::optional<QRect> WaylandOutputs::primaryArea() const
{
    std::optional<QRect> first;
    for (const WaylandOutput* o : outputs()) {
        const QRect a = o->area();
        // Empty areas are passed over. For 1920,0 1280x1024 then 0,0 1920x1080, the second is
        // returned because it sits at the origin. With none at the origin the first non-empty area
        // is returned, and with none at all, nothing.
        if (a.isEmpty()) continue;
        if (a.topLeft() == QPoint(0, 0)) return a;
        if (!first) first = a;
    }
    return first;
}

int WaylandOutputs::areaFor(const std::vector<QRect>& areas, QRect rect)
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < int(areas.size()); ++i) {
        const QRect& a = areas[size_t(i)];
        if (a.isEmpty()) continue;
        // Only rect's top-left corner counts, never its size, and the first area holding that
        // corner wins at once.
        if (a.contains(rect.topLeft())) return i;
        // Each of dx and dy is the corner's distance outside the area on one axis, or 0 within its
        // span; QRect's right() is left+width-1. For area 0,0 1920x1080 and a corner at 2000,500:
        // dx = max(-2000, 0, 81) = 81, dy = max(-500, 0, -579) = 0, so the distance is 81.
        const double dx = std::max({a.left() - rect.left(), 0, rect.left() - a.right()});
        const double dy = std::max({a.top() - rect.top(), 0, rect.top() - a.bottom()});
        const double distance = std::hypot(dx, dy);
        // Only a strictly nearer area replaces the best, so on a tie the earlier one stays; -1
        // remains when every area is empty.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

const WaylandOutput* WaylandOutputs::outputFor(QRect rect) const
{
    const std::vector<const WaylandOutput*> all = outputs();
    // areas keeps the order of all, so the index that areaFor returns maps straight back to its
    // output.
    std::vector<QRect> areas;
    areas.reserve(all.size());
    for (const WaylandOutput* o : all)
        areas.push_back(o->area());
    const int i = areaFor(areas, rect);
    return i < 0 ? nullptr : all[size_t(i)];
}

} // namespace velk::wayland
