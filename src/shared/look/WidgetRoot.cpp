/*
 * Draws the frame around every widget. The root reads the look from the environment, resolves the
 * theme for light or dark, and settles the surface and its background. Inside a geometry reader it
 * then works out the scale unit and builds the WCtx. It stacks the widget's content, framed to the
 * real size and glowing, under the scanlines, all over the filled background. The free helpers
 * each handle one step of that path and can also be called on their own.
 */
#include "shared/look/WidgetRoot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace velk {

using Surface = ThemeSettings::SurfaceStyle;

namespace {

// The glow radius is in design points and is scaled by u; the scanline period and height are real
// points and are never scaled.
constexpr qreal kGlowRadius = 7;      // design points
constexpr double kGlowStrength = 0.8; // of the theme's glow opacity
constexpr qreal kScanPeriod = 3;
constexpr qreal kScanHeight = 1;

} // namespace

view::Font WCtx::numerals(qreal size, view::Weight weight) const
{
    // Black is drawn bold, and the result is scaled from design points to real ones by u.
    const view::Weight w = weight == view::Weight::black ? view::Weight::bold : weight;
    const view::Design design = resolved.isMacFamily ? view::Design::proportional : view::Design::monospaced;
    return view::Font::system(size * u, w, design);
}

double ScanlineOverlay::lineOpacity(double opacity)
{
    // The theme's strength is boosted and capped: 0.3 gives 0.54, while 0.6 would give 1.08 and is
    // clamped to 1.
    return std::min(opacity * 1.8, 1.0);
}

std::vector<QRectF> ScanlineOverlay::lines(QSizeF size)
{
    std::vector<QRectF> out;
    // The negated test also rejects NaN, so a zero, negative, NaN or infinite height gives no
    // lines.
    if (!(size.height() > 0) || !std::isfinite(size.height())) return out;
    // For example, a height of 10 reserves ceil(10 / 3) = 4 lines, placed at y 0, 3, 6 and 9.
    out.reserve(size_t(std::ceil(size.height() / kScanPeriod)));
    for (qreal y = 0; y < size.height(); y += kScanPeriod)
        out.emplace_back(0, y, size.width(), kScanHeight);
    return out;
}

view::View ScanlineOverlay::body() const
{
    // Written negated so that a NaN opacity, like zero or a negative one, draws nothing.
    if (!(opacity > 0)) return view::EmptyView();
    // The lines are drawn opaque and faded as one, which paints the same as fading each line
    // (they never overlap) and keeps the strength visible in the inspected tree.
    return view::Canvas([](QPainter& p, QSizeF size, const view::Environment&) {
               const std::vector<QRectF> rects = lines(size);
               p.setPen(Qt::NoPen);
               p.setBrush(Qt::black);
               p.drawRects(rects.data(), int(rects.size()));
           })
        .opacity(lineOpacity(opacity))
        .allowsHitTesting(false);
}

Surface effectiveSurface(SurfaceOption option, Surface appStyle, view::RenderingMode mode)
{
    // Every mode other than full colour forces glass, whatever the option says.
    if (mode != view::RenderingMode::fullColor) return Surface::glass;
    switch (option) {
    case SurfaceOption::followApp:
        return appStyle;
    case SurfaceOption::solid:
        return Surface::solid;
    case SurfaceOption::glass:
        return Surface::glass;
    case SurfaceOption::accent:
        return Surface::accent;
    }
    // Reached only by a value outside the enum's listed cases.
    return appStyle;
}

view::Fill backgroundFill(const WidgetBackground& background, const VelkTheme& theme)
{
    switch (background.kind) {
    case WidgetBackground::Kind::color:
        return background.color;
    case WidgetBackground::Kind::ultraThinMaterial:
        // The material is the theme's pane colour at 0.4 opacity.
        return theme.pane.opacity(kUltraThinMaterialOpacity);
    case WidgetBackground::Kind::linearGradient:
        // The background's first two gradient colours run evenly from the top to the bottom.
        return view::LinearGradient::evenly({background.gradient[0], background.gradient[1]}, view::UnitPoint::top,
                                            view::UnitPoint::bottom);
    }
    return background.color;
}

view::EnvironmentValue lookValue(const ThemeSettings& settings)
{
    return view::EnvironmentValue::of(settings);
}

ThemeSettings lookOf(const view::Environment& env)
{
    const ThemeSettings* settings = env.look.as<ThemeSettings>();
    // An environment with no look, or with one of another type, draws the default settings.
    return settings ? *settings : ThemeSettings::defaultValue();
}

qreal VelkWidgetRoot::scaleUnit(QSizeF designSize, QSizeF size)
{
    // The ratio starts at infinity so that a non-positive design side drops out. A design of
    // 170×170 at 340×200 gives min(2, 1.18) = 1.18. With no usable side at all u stays infinite
    // and becomes 1, and a negative real size is clamped to 0.
    qreal u = std::numeric_limits<qreal>::infinity();
    if (designSize.width() > 0) u = std::min(u, size.width() / designSize.width());
    if (designSize.height() > 0) u = std::min(u, size.height() / designSize.height());
    return std::isfinite(u) ? std::max<qreal>(u, 0) : 1;
}

view::View VelkWidgetRoot::body() const
{
    using namespace view;
    // Copied into the readers: the root value may be gone by the time the layout runs them.
    return EnvironmentReader([designSize = designSize, option = surface, content = content](const Environment& env) {
        const ThemeSettings settings = lookOf(env);
        const VelkTheme& resolved = VelkThemes::resolve(settings.themeID, env.colorScheme == ColorScheme::dark);
        const Surface style = effectiveSurface(option, settings.surface, env.renderingMode);
        // In tinted modes the background is always the ultra-thin material, in line with the
        // forced glass surface.
        const WidgetBackground background = env.renderingMode == RenderingMode::fullColor
                                                ? WidgetPalette::background(style, resolved)
                                                : WidgetBackground::ultraThinMaterial();

        return GeometryReader([=](QSizeF size) {
                   const qreal u = scaleUnit(designSize, size);
                   const WCtx ctx{settings, resolved, WidgetPalette::resolve(style, resolved), u};
                   // Only a non-glass surface glows. On glass the radius may still be set, but the
                   // colour is clear, so no shadow shows.
                   const bool glows = style != Surface::glass && resolved.glowA > 0;
                   const Color glow = glows ? resolved.t.opacity(resolved.glowA * kGlowStrength) : Color::clear();
                   const qreal radius = resolved.glowA > 0 ? kGlowRadius * u : 0;
                   // A root with no content still draws its background and, where the surface
                   // allows, its scanlines.
                   View body = content ? content(ctx) : EmptyView();
                   // The scanlines are laid above the content and only on non-glass surfaces.
                   // Their strength comes from the theme's scanA.
                   return ZStack(Alignment::center,
                                 {body.frame(size.width(), size.height()).shadow(glow, radius),
                                  style != Surface::glass ? View(ScanlineOverlay{resolved.scanA}) : EmptyView()});
               })
            .background(Rectangle().fill(backgroundFill(background, resolved)));
    });
}

} // namespace velk
