// The app's symbols as icons: drawn at the size and scale asked for, as the view layer draws
// them, and dimmed by the style when disabled.
#include "app/screens/SymbolIcon.h"
#include "platform/view/Layout.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace velk;

namespace {

QImage symbolImage(const QString& name, const QColor& color, qreal ratio)
{
    using namespace view;
    const Color c{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    const View symbol = Image(name).font(Font::system(16 * 0.8, Weight::regular)).foregroundColor(c);
    return renderImage(symbol, QSizeF(16, 16), ratio).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage pixels(const QPixmap& pm)
{
    QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    return image;
}

} // namespace

TEST(SymbolIcon, DrawsAtTheScaleAskedForAsTheViewLayerDoes)
{
    const QIcon icon = app::symbolIcon(QStringLiteral("gearshape"), Qt::black);
    for (qreal ratio : {1.0, 2.0, 1.5}) {
        const QPixmap pm = icon.pixmap(QSize(16, 16), ratio);
        EXPECT_EQ(pm.size(), QSize(16, 16) * ratio) << ratio;
        EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), ratio) << ratio;
        QImage expected = symbolImage(QStringLiteral("gearshape"), Qt::black, ratio);
        expected.setDevicePixelRatio(1);
        EXPECT_EQ(pixels(pm), expected) << ratio;
    }
}

TEST(SymbolIcon, UnknownNamesDrawARingAndDisabledIconsAreDimmed)
{
    const QIcon unknown = app::symbolIcon(QStringLiteral("no.such.symbol"), Qt::black);
    QImage ring = symbolImage(QStringLiteral("circle"), Qt::black, 1);
    ring.setDevicePixelRatio(1);
    EXPECT_EQ(pixels(unknown.pixmap(QSize(16, 16), 1.0)), ring);

    const QIcon icon = app::symbolIcon(QStringLiteral("plus"), Qt::black);
    const QImage normal = pixels(icon.pixmap(QSize(16, 16), 1.0));
    const QImage disabled = pixels(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled));
    EXPECT_EQ(disabled.size(), normal.size());
    EXPECT_NE(disabled, normal);
    // Asked again, the same picture.
    EXPECT_EQ(pixels(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled)), disabled);
}
