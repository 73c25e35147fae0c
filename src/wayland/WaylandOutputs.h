#pragma once
// The compositor's outputs as a connection learns them, coming and going: each with its
// logical geometry (xdg-output where offered, else its mode divided by its scale at the place
// wl_output gives) and its scale. Places in VELK are global and logical, as the compositor
// lays its outputs out.
#include "wayland/WaylandConnection.h"
#include "wayland/WaylandProxy.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
#include <vector>

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace velk::wayland {

class WaylandOutputs;

struct WaylandOutput {
    WaylandOutputs* tracker = nullptr; // the one that follows it
    uint32_t name = 0;                 // the global's
    Proxy<wl_output> output;
    Proxy<zxdg_output_v1> xdgOutput;
    QRect logical; // from xdg-output
    bool logicalKnown = false;
    QPoint modeAt;  // wl_output.geometry's place, the fallback
    QSize modeSize; // the current mode, in pixels
    int scale = 1;
    bool described = false; // has told its geometry once (its first done)
    // Its logical area: xdg-output's when known, else the mode's size over the scale.
    QRect area() const;
};

class WaylandOutputs : public QObject {
    Q_OBJECT
public:
    // Follows the outputs of `connection`: those already listed and those announced later.
    // Their geometry arrives with the connection's next roundtrip (or dispatch).
    explicit WaylandOutputs(WaylandConnection& connection, QObject* parent = nullptr);
    ~WaylandOutputs() override;
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // Outputs in the order they were announced; only those that have told their geometry.
    std::vector<const WaylandOutput*> outputs() const;
    const WaylandOutput* find(const wl_output* output) const;

    // The logical area of the output at 0,0, else of the first with an area.
    std::optional<QRect> primaryArea() const;
    // The output a rectangle belongs on: the one holding its top-left corner, else the
    // nearest to that corner; null with no output.
    const WaylandOutput* outputFor(QRect rect) const;
    // The same rule over areas: the index of the area for `rect`, -1 when there is none.
    static int areaFor(const std::vector<QRect>& areas, QRect rect);

signals:
    // An output told its geometry, for the first time or again (its mode, scale or place
    // changed).
    void outputChanged(const velk::wayland::WaylandOutput* output);
    // An output is going; the pointer is good until the signal returns.
    void outputRemoved(const velk::wayland::WaylandOutput* output);

private:
    struct Events;
    void add(const Global& global);
    void remove(const Global& global);
    void describeLogically(WaylandOutput& output);
    void done(WaylandOutput* output);

    WaylandConnection& connection_;
    Proxy<zxdg_output_manager_v1> xdgManager_;
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;
};

} // namespace velk::wayland
