#pragma once
// Whether a compositing manager runs on the X screen the host's tiles are on, and word when one
// starts or ends: a compositor owns the selection `_NET_WM_CM_S<screen>` while it runs.
//
// Tiles are translucent windows whose rounded corners are clear pixels: only a compositor
// blends them with what lies beneath. Without one the server shows the clear pixels as black,
// and a tile cuts its corners off with a shape instead.
#include <QObject>
#include <memory>

namespace velk::xserver {
class SelectionWatch;
}

namespace velk::host {

class CompositorWatch : public QObject {
    Q_OBJECT
public:
    // The watch of the program's X connection, made at the first call; null off X11. One
    // compositor that runs is taken for granted where the server cannot say (no XFixes).
    static CompositorWatch* ofX11();

    ~CompositorWatch() override;

    bool compositing() const { return compositing_; }

signals:
    void compositingChanged(bool compositing);

private:
    explicit CompositorWatch(std::unique_ptr<xserver::SelectionWatch> selection);
    void set(bool compositing);

    std::unique_ptr<xserver::SelectionWatch> selection_;
    bool compositing_;
};

} // namespace velk::host
