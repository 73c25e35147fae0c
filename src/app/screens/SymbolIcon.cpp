#include "app/screens/SymbolIcon.h"

#include "platform/view/Layout.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

namespace velk::app {

namespace {

// Draws the symbol when a size is asked for, at that size's pixels: a window shows each icon
// at one scale, and drawing all of them at 1x and 2x up front was a good part of its start.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color, int side) : name_(std::move(name)), color_(color), side_(side) {}

    QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_, side_); }
    QString key() const override { return QStringLiteral("velk-symbol"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    // `size` is in device pixels: QIcon asks for the logical size times the screen's scale.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize pixels = actualSize(size, mode, state);
        if (pixels.isEmpty()) return {};
        const quint64 key = (quint64(pixels.width()) << 8) | quint64(mode);
        if (const auto it = drawn_.constFind(key); it != drawn_.cend()) return *it;
        QPixmap pm = QPixmap::fromImage(render(pixels.width()));
        pm.setDevicePixelRatio(1);
        if (mode != QIcon::Normal && mode != QIcon::Active) {
            // Disabled and selected icons as the style makes them from the normal one.
            QStyleOption opt;
            opt.palette = QGuiApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
        }
        drawn_.insert(key, pm);
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        const QSize pixels(qRound(rect.width() * ratio), qRound(rect.height() * ratio));
        QPixmap pm = pixmap(pixels, mode, state);
        if (pm.isNull()) return;
        const QSizeF shown = QSizeF(pm.size()) / ratio;
        painter->drawPixmap(QRectF(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                           rect.y() + (rect.height() - shown.height()) / 2),
                                   shown),
                            pm, QRectF(pm.rect()));
    }

private:
    // The symbol laid out at its own side and drawn at the scale that fills `pixels`, so an
    // icon asked for at 16 or 32 pixels is the one the layer draws at 1x or 2x.
    QImage render(int pixels) const
    {
        using namespace view;
        const QString drawn = hasSymbol(name_) ? name_ : QStringLiteral("circle");
        const Color c{color_.redF(), color_.greenF(), color_.blueF(), color_.alphaF()};
        const View symbol = Image(drawn).font(Font::system(side_ * 0.8, Weight::regular)).foregroundColor(c);
        QImage image = renderImage(symbol, QSizeF(side_, side_), qreal(pixels) / side_);
        image.setDevicePixelRatio(1);
        return image;
    }

    QString name_;
    QColor color_;
    int side_;
    QHash<quint64, QPixmap> drawn_;
};

} // namespace

QIcon symbolIcon(const QString& name, const QColor& color, int side)
{
    return QIcon(new SymbolIconEngine(name, color, side));
}

} // namespace velk::app
