/*
 * Renders one preview image per widget kind in the bundle, off the GUI thread. request() runs
 * once: it reads the desktop environment and the bundle's look, then hands each widget definition
 * to a worker, where renderPreview draws a preview snapshot at the family's design size and fits
 * it into a square box. Each non-null result is stored by kind and announced with previewReady.
 */
#include "host/WidgetPreviews.h"

#include "host/HostLog.h"
#include "host/WidgetWindow.h"
#include "host/Worker.h"
#include "platform/view/Layout.h"

#include <QCoreApplication>
#include <QPainter>

namespace velk::host {

QImage renderPreview(const timeline::WidgetDefinition& widget, QSize box, const view::Environment& env)
{
    timeline::TimelineContext context;
    context.family = widget.family();
    context.displaySize = timeline::designSize(widget.family());
    context.isPreview = true;
    const timeline::AnyEntry entry = widget.provider().snapshot(widget.configuration(), context);
    const QImage full = view::renderImage(widget.render(entry), context.displaySize, 1, env);
    QImage scaled = full.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(1);
    // Centred on a transparent square, so wide and square widgets give menu rows of one height.
    QImage square(box, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // For a 64×64 box and a wide 338×158 design, the scaled image is 64×30 and is drawn at (0,
    // 17).
    painter.drawImage(QPoint((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2), scaled);
    return square;
}

WidgetPreviews::WidgetPreviews(const timeline::WidgetBundle& bundle, WorkerPool* pool, QSize box, QObject* parent)
    : QObject(parent), bundle_(bundle), pool_(pool), box_(box)
{}

WidgetPreviews::~WidgetPreviews() = default;

void WidgetPreviews::request()
{
    // Later calls do nothing, so each kind is rendered at most once.
    if (requested_) return;
    requested_ = true;
    // Read here, once for every preview: the palette belongs to the GUI thread.
    view::Environment env = desktopEnvironment();
    env.look = bundle_.look();
    for (const timeline::WidgetDefinition& widget : bundle_.widgets()) {
        ++started_;
        runOnWorker(
            pool_, this, [widget, box = box_, env] { return renderPreview(widget, box, env); },
            [this, kind = widget.kind()](WorkResult<QImage> image) {
                if (!image.value) qCWarning(lcHost) << kind << "preview failed:" << image.error;
                // A failure is logged; a failed or null image is neither stored nor announced.
                if (!image.value || image.value->isNull()) return;
                images_.insert(kind, *image.value);
                emit previewReady(kind, *image.value);
            });
    }
}

} // namespace velk::host
