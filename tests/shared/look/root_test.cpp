// The root view every widget renders through: theme and surface resolution, the scale unit,
// glow, scanlines, background and numeral fonts, checked in the inspected tree.
#include "shared/look/WidgetRoot.h"

#include "TreeQuery.h"
#include "platform/core/Clock.h"
#include "shared/look/ThemeStore.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velk;
using namespace velk::view;
using velk::testing::frameOf;
using velk::testing::hasFlag;
using velk::testing::inspectAt;
using velk::testing::nodesOfKind;
using Surface = ThemeSettings::SurfaceStyle;

namespace {

// The id must name a theme in VelkThemes::all(), because the result of constFind is dereferenced
// without a check; cases only pass ids that their drawn theme is expected to resolve to.
const VelkTheme& theme(const char* id)
{
    return *VelkThemes::all().constFind(QString::fromLatin1(id));
}

// The background fill as the inspection dump writes it.
QJsonValue fillJson(const Color& c)
{
    // A solid background is written in the dump as the colour's hex string alone, so a case
    // compares its fill with this value directly.
    return c.hex();
}
// A gradient runs from the top colour at location 0 to the bottom colour at location 1, each
// written as hex, matching the dump's object form.
QJsonValue gradientJson(const Color& top, const Color& bottom)
{
    return QJsonObject{{"gradient", QJsonArray{QJsonObject{{"color", top.hex()}, {"location", 0}},
                                               QJsonObject{{"color", bottom.hex()}, {"location", 1}}}}};
}

// Holds the inspected tree together with the context the content closure last received, so one
// render can check both the drawing and the resolved look.
struct Rendered {
    QJsonObject tree;
    WCtx ctx;
};

// An environment holding a look, as whoever renders makes it.
Environment withLook(const char* themeID, Surface surface, ColorScheme scheme = ColorScheme::light,
                     RenderingMode mode = RenderingMode::fullColor)
{
    // Scheme and mode default to light and fullColor; the look value carries the theme id and
    // surface that the root is expected to resolve.
    return Environment{scheme, mode, lookValue({QString::fromLatin1(themeID), surface})};
}

class RootTest : public ::testing::Test {
protected:
    // Renders a root whose content records the context it was given.
    static Rendered render(SurfaceOption option, QSizeF design, QSizeF size, Environment env = {},
                           std::function<View(const WCtx&)> draw = {})
    {
        // The closure is copied into the root, so the optional sits behind a shared pointer; every
        // copy writes into the one slot that render reads afterwards.
        auto seen = std::make_shared<std::optional<WCtx>>();
        const VelkWidgetRoot root{WidgetPalette::Tone::dark, design, option, [seen, draw](const WCtx& ctx) {
                                      *seen = ctx;
                                      // With no draw given, the content is a rectangle filled with
                                      // the palette's ink, so the tree always has content to frame
                                      // and glow.
                                      return draw ? draw(ctx) : Rectangle().fill(ctx.pal.ink);
                                  }};
        // inspectAt builds the view, which runs the closure; ctx is left default here and filled
        // in only after that run has set seen.
        Rendered r{inspectAt(root, size, env), {}};
        // EXPECT rather than ASSERT lets render still return; if the content never ran, ctx stays
        // default and the caller's checks fail on it.
        EXPECT_TRUE(seen->has_value()) << "the content was never built";
        if (*seen) r.ctx = **seen;
        return r;
    }

    // Holds the clock at one fixed instant for every RootTest, so whatever the root reads from
    // Clock is the same on each run.
    ClockPin clock{Date(700000000)};
};

// The background rectangle is the root's second child; the glow wraps the content.
QJsonObject backgroundRect(const QJsonObject& tree)
{
    // Index 1 is the background only while the root's children keep that order; a tree with fewer
    // than two children yields an empty object here.
    return tree["children"].toArray().at(1).toObject();
}

// Stored fields describe the look put in the environment; drawnTheme and style are what the root
// is expected to resolve from it, the option and the rendering mode.
struct SurfaceCase {
    const char* name;
    const char* storedTheme;
    Surface storedSurface;
    SurfaceOption option;
    RenderingMode mode;
    ColorScheme scheme;
    const char* drawnTheme;
    Surface style;
    QJsonValue background;
    Color glow;       // clear when there is no visible glow
    qreal glowRadius; // at u = 2
    double scanlines; // line opacity, 0 for no overlay
};

// GoogleTest prints a parameter through this, so a failure names the case and does not dump the
// struct's bytes.
void PrintTo(const SurfaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class RootSurface : public RootTest, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(RootSurface, ResolvesThemeSurfaceGlowAndScanlines)
{
    const SurfaceCase& c = GetParam();
    // A 160-point design drawn at 320 points gives u = 320 / 160 = 2, the scale at which
    // glowRadius and the full-widget frames are given.
    const Rendered r =
        render(c.option, {160, 160}, {320, 320}, withLook(c.storedTheme, c.storedSurface, c.scheme, c.mode));

    // ctx.theme keeps the stored look unchanged even where the option or the mode draws another
    // surface; the drawn surface shows only through the palette.
    EXPECT_EQ(r.ctx.theme, (ThemeSettings{QString::fromLatin1(c.storedTheme), c.storedSurface}));
    EXPECT_EQ(r.ctx.resolved.id, QString::fromLatin1(c.drawnTheme));
    EXPECT_EQ(r.ctx.pal, WidgetPalette::resolve(c.style, theme(c.drawnTheme)));
    EXPECT_EQ(r.ctx.u, 2.0);

    EXPECT_EQ(backgroundRect(r.tree)["kind"].toString(), "Rectangle");
    EXPECT_EQ(backgroundRect(r.tree)["fill"], c.background);
    EXPECT_EQ(frameOf(backgroundRect(r.tree)), QRectF(0, 0, 320, 320));

    const auto shadows = nodesOfKind(r.tree, "shadow");
    // Exactly one shadow node is expected even in cases with no visible glow; there its colour is
    // the clear colour's hex and the radius may still be nonzero.
    ASSERT_EQ(shadows.size(), 1u);
    const QJsonObject shadow = shadows[0]["shadow"].toObject();
    EXPECT_EQ(shadow["color"].toString(), c.glow.hex());
    EXPECT_DOUBLE_EQ(shadow["radius"].toDouble(), c.glowRadius);
    EXPECT_EQ(shadow["x"].toDouble(), 0);
    EXPECT_EQ(shadow["y"].toDouble(), 0);

    const auto canvases = nodesOfKind(r.tree, "Canvas");
    // A scanlines value of 0 means no Canvas node at all, not a canvas at zero opacity.
    if (c.scanlines == 0) {
        EXPECT_TRUE(canvases.empty());
    } else {
        ASSERT_EQ(canvases.size(), 1u);
        EXPECT_EQ(frameOf(canvases[0]), QRectF(0, 0, 320, 320));
        // The single opacity node carries the scanline strength, so the case's value is compared
        // with it directly.
        const auto fades = nodesOfKind(r.tree, "opacity");
        ASSERT_EQ(fades.size(), 1u);
        EXPECT_DOUBLE_EQ(fades[0]["opacity"].toDouble(), c.scanlines);
    }
}

// Stands for a glow that is present in the tree but invisible.
const Color kClear = Color::clear();

// The glass cases keep radius 14 with a clear colour, so glass hides the glow by colour alone;
// accented and vibrant modes draw solid and accent as glass; the macos id resolves to macosdark or
// macoslight by colour scheme.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootSurface,
    ::testing::Values(
        SurfaceCase{"green solid follows app", "green", Surface::solid, SurfaceOption::followApp,
                    RenderingMode::fullColor, ColorScheme::dark, "green", Surface::solid,
                    fillJson(Color::rgb255(10, 18, 10)), Color::rgb255(93, 240, 93, 0.36), 14, 0.27},
        SurfaceCase{"paper accent follows app", "paper", Surface::accent, SurfaceOption::followApp,
                    RenderingMode::fullColor, ColorScheme::light, "paper", Surface::accent,
                    gradientJson(Color::rgb255(251, 251, 248), Color::rgb255(154, 91, 0, 0.14)), kClear, 0, 0.081},
        SurfaceCase{"glass option overrides a stored solid", "macdark", Surface::solid, SurfaceOption::glass,
                    RenderingMode::fullColor, ColorScheme::dark, "macdark", Surface::glass,
                    fillJson(Color::rgb255(25, 25, 27, kUltraThinMaterialOpacity)), kClear, 0, 0},
        SurfaceCase{"glass suppresses a terminal theme's glow", "teal", Surface::glass, SurfaceOption::followApp,
                    RenderingMode::fullColor, ColorScheme::dark, "teal", Surface::glass,
                    fillJson(Color::rgb255(4, 19, 18, kUltraThinMaterialOpacity)), kClear, 14, 0},
        SurfaceCase{"solid option on a glass app", "amber", Surface::glass, SurfaceOption::solid,
                    RenderingMode::fullColor, ColorScheme::dark, "amber", Surface::solid,
                    fillJson(Color::rgb255(20, 13, 4)), Color::rgb255(255, 176, 0, 0.36), 14, 0.27},
        SurfaceCase{"accented mode draws solid as glass", "green", Surface::solid, SurfaceOption::solid,
                    RenderingMode::accented, ColorScheme::dark, "green", Surface::glass,
                    fillJson(Color::rgb255(10, 18, 10, kUltraThinMaterialOpacity)), kClear, 14, 0},
        SurfaceCase{"vibrant mode draws accent as glass", "paper", Surface::solid, SurfaceOption::accent,
                    RenderingMode::vibrant, ColorScheme::light, "paper", Surface::glass,
                    fillJson(Color::rgb255(251, 251, 248, kUltraThinMaterialOpacity)), kClear, 0, 0},
        SurfaceCase{"macos in the dark", "macos", Surface::accent, SurfaceOption::followApp, RenderingMode::fullColor,
                    ColorScheme::dark, "macosdark", Surface::accent,
                    gradientJson(Color::rgb255(43, 43, 45), Color::rgb255(255, 159, 10, 0.1)), kClear, 0, 0},
        SurfaceCase{"macos in the light", "macos", Surface::solid, SurfaceOption::followApp, RenderingMode::fullColor,
                    ColorScheme::light, "macoslight", Surface::solid, fillJson(Color::rgb255(255, 255, 255)), kClear, 0,
                    0}));

TEST_F(RootTest, ScaleUnitIsTheSmallerRatioAndTheContentFillsTheWidget)
{
    struct Case {
        QSizeF design, size;
        qreal u;
    };
    // The smaller ratio wins, for example 364/344 ≈ 1.058 against 170/160 = 1.0625 gives 1.058,
    // 150/160 = 0.9375 beats 344/344 = 1, and 688/344 = 2 beats 700/344 ≈ 2.03.
    for (const Case& c : {Case{{344, 160}, {364, 170}, 364.0 / 344.0}, Case{{344, 160}, {344, 150}, 150.0 / 160.0},
                          Case{{160, 160}, {160, 160}, 1.0}, Case{{344, 344}, {688, 700}, 2.0}}) {
        const Rendered r = render(SurfaceOption::followApp, c.design, c.size);
        EXPECT_DOUBLE_EQ(r.ctx.u, c.u) << c.size.width() << "x" << c.size.height();
        // The content is framed to the whole widget, whatever it answers itself.
        const QJsonObject framed = nodesOfKind(r.tree, "shadow").at(0)["children"].toArray().at(0).toObject();
        // The shadow's first child is a frame the size of the whole widget, whatever size the
        // content itself reports.
        EXPECT_EQ(framed["kind"].toString(), "frame");
        EXPECT_EQ(frameOf(framed), QRectF(QPointF(0, 0), c.size));
    }
    // A design size with no extent in one direction cannot divide the other.
    EXPECT_EQ(VelkWidgetRoot::scaleUnit({0, 160}, {100, 320}), 2.0);
    // A zero width falls back to the height ratio, 320 / 160 = 2; with both extents zero, u is 1.
    EXPECT_EQ(VelkWidgetRoot::scaleUnit({0, 0}, {100, 320}), 1.0);
}

TEST_F(RootTest, DrawsTheLookOfItsEnvironmentNeverTheStoredOne)
{
    // A look stored meanwhile is for the next wave of renders, which puts it in the environment.
    ThemeStore::save({QStringLiteral("amber"), Surface::solid});
    // One root is inspected under several environments, so any change in fill can only come from
    // the environment.
    const VelkWidgetRoot root{WidgetPalette::Tone::dark, {160, 160}, SurfaceOption::followApp, [](const WCtx& ctx) {
                                  return Rectangle().fill(ctx.pal.ink);
                              }};
    // Amber was saved to the store just before, yet green's fill is drawn, because the root reads
    // the look only from its environment.
    EXPECT_EQ(backgroundRect(inspectAt(root, {160, 160}, withLook("green", Surface::solid, ColorScheme::dark)))["fill"],
              fillJson(Color::rgb255(10, 18, 10)));

    const QJsonObject paper = inspectAt(root, {160, 160}, withLook("paper", Surface::solid, ColorScheme::dark));
    EXPECT_EQ(backgroundRect(paper)["fill"], fillJson(Color::rgb255(251, 251, 248)));
    EXPECT_EQ(nodesOfKind(paper, "Rectangle").at(0)["fill"], fillJson(Color::rgb255(26, 28, 30)));

    // No look in the environment, or one of another layer's type: the default look.
    const Environment none{ColorScheme::dark, RenderingMode::fullColor};
    const Environment foreign{ColorScheme::dark, RenderingMode::fullColor,
                              EnvironmentValue::of(QStringLiteral("green"))};
    // Both an environment with no look and one holding a bare string resolve to the same default
    // fill.
    for (const Environment& env : {none, foreign})
        EXPECT_EQ(backgroundRect(inspectAt(root, {160, 160}, env))["fill"], fillJson(Color::rgb255(25, 25, 27)));
    // Removes the look saved above from the shared defaults, so later tests do not start with
    // amber stored.
    Defaults::shared().remove(ThemeStore::kKey);
}

TEST(LookInTheEnvironment, ReadsBackWhatWasPutInAndComparesByValue)
{
    const ThemeSettings green{QStringLiteral("green"), Surface::solid};
    // lookOf gives back the settings that lookValue wrapped; an empty environment gives
    // ThemeSettings::defaultValue().
    EXPECT_EQ(lookOf(Environment{ColorScheme::dark, RenderingMode::fullColor, lookValue(green)}), green);
    EXPECT_EQ(lookOf(Environment{}), ThemeSettings::defaultValue());
    // Two reads of one stored look make equal environments; another look or none does not.
    EXPECT_EQ(withLook("green", Surface::solid), withLook("green", Surface::solid));
    EXPECT_NE(withLook("green", Surface::solid), withLook("green", Surface::glass));
    EXPECT_NE(withLook("green", Surface::solid), Environment{});
    // An int 1 and a double 1.0 never compare equal, because the value's type takes part in the
    // comparison.
    EXPECT_NE(EnvironmentValue::of(1), EnvironmentValue::of(1.0)) << "values of two types never match";
    EXPECT_EQ(EnvironmentValue(), EnvironmentValue());
}

TEST_F(RootTest, TapsPassThroughTheScanlines)
{
    const ButtonAction action{QStringLiteral("ToggleIntent"), {}};
    const VelkWidgetRoot root{WidgetPalette::Tone::dark, {160, 160}, SurfaceOption::followApp, [action](const WCtx&) {
                                  return Button(action, Rectangle());
                              }};
    // Green solid draws scanlines, so the Canvas checked next lies over the button when the tap
    // lands.
    const LaidOutTree tree = layout(root, {160, 160}, withLook("green", Surface::solid, ColorScheme::dark));
    ASSERT_EQ(nodesOfKind(inspect(tree), "Canvas").size(), 1u);
    // A tap at the centre passes through the overlay and reaches the button's action.
    EXPECT_EQ(hitTest(tree, {80, 80}), action);
}

TEST_F(RootTest, NumeralFontsFollowTheThemeFamily)
{
    struct Case {
        const char* theme;
        Weight weight;
        const char* weightShown;
        const char* design;
    };
    // The mac themes with monospaced numerals show black as bold, macclassic keeps heavy as heavy,
    // and macosdark and macoslight use proportional digits.
    for (const Case& c :
         {Case{"macosdark", Weight::black, "bold", "proportional"},
          Case{"macdark", Weight::black, "bold", "monospaced"}, Case{"macdark", Weight::medium, "medium", "monospaced"},
          Case{"macoslight", Weight::regular, "regular", "proportional"},
          Case{"macclassic", Weight::heavy, "heavy", "monospaced"}}) {
        const Rendered r =
            render(SurfaceOption::followApp, {160, 160}, {240, 240}, withLook(c.theme, Surface::solid),
                   [&](const WCtx& ctx) { return Text(QStringLiteral("42")).font(ctx.numerals(20, c.weight)); });
        const QJsonObject font = nodesOfKind(r.tree, "Text").at(0)["font"].toObject();
        // The design is 160 and the widget 240, so u = 1.5 and numerals(20) comes out at 20 × 1.5
        // = 30.
        EXPECT_EQ(font["size"].toDouble(), 30) << c.theme;
        EXPECT_EQ(font["weight"].toString(), c.weightShown) << c.theme;
        EXPECT_EQ(font["design"].toString(), c.design) << c.theme;
    }
}

TEST(ScanlineOverlay, LinesAndStrength)
{
    // A strength of zero or below gives an empty body, with no overlay or opacity node.
    EXPECT_TRUE(ScanlineOverlay{0}.body().isEmpty());
    EXPECT_TRUE(ScanlineOverlay{-0.5}.body().isEmpty());

    // Capped at fully opaque, and never in the way of a tap.
    const QJsonObject strong = inspectAt(ScanlineOverlay{0.6}, {100, 100});
    // The outermost node turns hit testing off, which is why taps reach what lies under the lines.
    EXPECT_EQ(strong["kind"].toString(), "allowsHitTesting");
    EXPECT_TRUE(hasFlag(strong, "hitTestingDisabled"));
    // A strength of 0.6 yields an opacity of 1.0, so the strength is capped at fully opaque.
    EXPECT_EQ(nodesOfKind(strong, "opacity").at(0)["opacity"].toDouble(), 1.0);

    // A height of zero has no rows to draw and gives no lines.
    EXPECT_TRUE(ScanlineOverlay::lines({100, 0}).empty());
    // Lines are 1 point tall and start every 3 points from 0: a height of 10 gives y = 0, 3, 6 and
    // 9.
    EXPECT_EQ(ScanlineOverlay::lines({50, 10}),
              (std::vector<QRectF>{{0, 0, 50, 1}, {0, 3, 50, 1}, {0, 6, 50, 1}, {0, 9, 50, 1}}));
    // Points, not design units: a large widget at scale 1 has 115 lines, at scale 2 twice as many.
    EXPECT_EQ(ScanlineOverlay::lines({344, 344}).size(), 115u);
    EXPECT_EQ(ScanlineOverlay::lines({688, 688}).size(), 230u);

    // Painted: every third row dark at the line strength, the rows between left clear.
    const QImage painted = view::renderImage(ScanlineOverlay{0.25}, {12, 12}, 1);
    for (int y = 0; y < 12; ++y) {
        const QColor c = painted.pixelColor(6, y);
        // Line rows take lineOpacity of the strength and the rows between stay fully transparent,
        // within a tolerance of 0.01.
        EXPECT_NEAR(c.alphaF(), y % 3 == 0 ? ScanlineOverlay::lineOpacity(0.25) : 0.0, 0.01) << y;
    }
}

} // namespace
