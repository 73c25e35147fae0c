#include "host/x11/CompositorWatch.h"

#include "xserver/SelectionWatch.h"

#include <QGuiApplication>
#include <QPointer>

namespace velk::host {

CompositorWatch::CompositorWatch(std::unique_ptr<xserver::SelectionWatch> selection)
    : selection_(std::move(selection)),
      // Where the server cannot tell when one starts, a compositor is taken to run: a tile's
      // corners may then show black, but a running compositor never finds a tile cut.
      compositing_(!selection_->told() || selection_->owned())
{
    connect(selection_.get(), &xserver::SelectionWatch::came, this, [this] { set(true); });
    connect(selection_.get(), &xserver::SelectionWatch::went, this, [this] { set(false); });
}

CompositorWatch::~CompositorWatch() = default;

CompositorWatch* CompositorWatch::ofX11()
{
    // Ends with the application object, whose connection it watches.
    static QPointer<CompositorWatch> watch;
    if (watch) return watch;
    auto selection = xserver::SelectionWatch::ofScreen(QByteArrayLiteral("_NET_WM_CM_S"));
    if (!selection) return nullptr;
    watch = new CompositorWatch(std::move(selection));
    watch->setParent(qGuiApp);
    return watch;
}

void CompositorWatch::set(bool compositing)
{
    if (compositing == compositing_) return;
    compositing_ = compositing;
    emit compositingChanged(compositing);
}

} // namespace velk::host
