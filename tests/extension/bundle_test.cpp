// The bundle as the host sees it: gallery order, and every widget it offers drawn from each
// entry a host draws (placeholder, gallery preview, placed timeline) in a dark and a light look.
// Set VELK_WIDGET_PNG_DIR to keep the renders (scale 2) for a look by eye.
#include "extension/VelkWidgetsBundle.h"
#include "fixtures/calendar/CalendarFixtures.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/timeline/WidgetExtension.h"
#include "platform/view/Layout.h"
#include "shared/data/activity/UsageLog.h"
#include "shared/look/ThemeStore.h"
#include "shared/look/TreeQuery.h"
#include "shared/look/WidgetRoot.h"
#include "support/DeclaredKinds.h"
#include "support/FixtureServer.h"

#include <QDir>
#include <QImage>
#include <QPluginLoader>
#include <QSet>
#include <gtest/gtest.h>
#include <optional>

using namespace velk;

TEST(VelkWidgetsBundleTest, OffersEveryKindOnceInTheOrderItsKindsAreDeclared)
{
    // shared/widget/WidgetKinds.h declares every kind in the order the bundle offers them (the
    // gallery's order): the bundle offers exactly those, in that order (and refuses a kind
    // offered twice itself).
    const QStringList declared = test::declaredKinds();
    ASSERT_GT(declared.size(), 1);
    EXPECT_EQ(QSet<QString>(declared.begin(), declared.end()).size(), declared.size());
    EXPECT_EQ(VelkWidgetsBundle{}.body().kinds(), declared);
}

// Share of pixels that are not fully transparent.
double coverage(const QImage& image)
{
    qint64 painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return double(painted) / double(image.width() * image.height());
}

TEST(VelkWidgetsBundleTest, EveryWidgetIsCompleteAndDrawsEveryEntryInDarkAndLightLooks)
{
    ClockPin pin{test::kFixtureNow};
    // Web services that refuse at once: the network widgets take their fallbacks.
    const test::ScopedEnv forecast("VELK_FORECAST_URL", "http://127.0.0.1:9");
    const test::ScopedEnv geocoding("VELK_GEOCODING_URL", "http://127.0.0.1:9");
    const test::ScopedEnv air("VELK_AIR_QUALITY_URL", "http://127.0.0.1:9");
    const test::ScopedEnv chart("VELK_CHART_URL", "http://127.0.0.1:9");
    // Live calendar data for the placed timeline.
    test::grantCalendarAccess();
    ASSERT_TRUE(test::copyCalendarFixtures(CalendarStore::defaultRoot()));
    // An hour of use today, so the placed screen-time widgets draw live rows (with no app used
    // today the top-apps widget is blank by design).
    Defaults::shared().setData(UsageLog::kKey, QStringLiteral(R"({"days": {"%1": {"Editor": 3600}}})")
                                                   .arg(UsageLog::dayFormat().string(Clock::now()))
                                                   .toUtf8());

    const timeline::WidgetBundle bundle = VelkWidgetsBundle{}.body();
    ASSERT_FALSE(bundle.widgets().empty());
    const QString pngDir = qEnvironmentVariable("VELK_WIDGET_PNG_DIR");
    if (!pngDir.isEmpty()) QDir().mkpath(pngDir);
    QSet<QString> seen;
    for (const timeline::WidgetDefinition& w : bundle.widgets()) {
        const QString& kind = w.kind();
        SCOPED_TRACE(kind.toStdString());
        ASSERT_TRUE(w.isValid());
        EXPECT_FALSE(seen.contains(kind));
        seen.insert(kind);
        EXPECT_TRUE(kind.startsWith("velk."));
        EXPECT_FALSE(w.displayName().isEmpty());
        EXPECT_FALSE(w.description().isEmpty());
        EXPECT_TRUE(w.isContentMarginsDisabled());
        EXPECT_TRUE(intents::IntentRegistry::shared().contains(w.configurationIntent().toUtf8().constData()));

        const QSizeF size = timeline::designSize(w.family());
        const timeline::TimelineContext gallery{w.family(), size, true}, placed{w.family(), size, false};
        const timeline::AnyProvider& provider = w.provider();
        const QJsonObject configuration = w.configuration({{"surface", "solid"}});
        const timeline::AnyTimeline t = provider.timeline(configuration, placed);
        ASSERT_FALSE(t.entries.empty());
        const timeline::AnyEntry placeholder = provider.placeholder(placed);
        EXPECT_EQ(placeholder.surface(), "followApp");
        const std::pair<const char*, timeline::AnyEntry> drawnEntries[] = {
            {"placeholder", placeholder},
            {"preview", provider.snapshot(configuration, gallery)},
            {"timeline", t.entries.front()},
        };
        for (const char* theme : {"macos", "green"}) {
            ThemeStore::save({QString::fromLatin1(theme), ThemeSettings::SurfaceStyle::solid});
            // As whoever renders reads it: once, from the bundle, for every render that follows.
            const view::EnvironmentValue stored = bundle.look();
            for (const auto& [drawn, entry] : drawnEntries) {
                for (view::ColorScheme scheme : {view::ColorScheme::dark, view::ColorScheme::light}) {
                    const char* look = scheme == view::ColorScheme::dark ? "dark" : "light";
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(drawn, theme, look).toStdString());
                    const view::Environment env{scheme, view::RenderingMode::fullColor, stored};
                    const view::View content = w.render(entry);
                    const view::LaidOutTree tree = view::layout(content, size, env);
                    EXPECT_EQ(tree.size(), size);
                    const QJsonObject dump = view::inspect(tree);
                    // Live, the devices widget of a computer with neither a battery nor a
                    // peripheral has no row to draw: only its background.
                    const bool mayBeBlank = kind == "velk.battery.devices" && QLatin1String(drawn) == "timeline";
                    EXPECT_FALSE(!mayBeBlank && velk::testing::nodesOfKind(dump, "Text").empty() &&
                                 velk::testing::nodesOfKind(dump, "RoundedRectangle").empty() &&
                                 velk::testing::nodesOfKind(dump, "Circle").empty())
                        << "draws nothing";
                    const QImage image = view::renderImage(content, size, 2, env);
                    ASSERT_EQ(image.size(), (size * 2).toSize());
                    // A solid surface covers the whole widget.
                    EXPECT_GT(coverage(image), 0.9);
                    if (!pngDir.isEmpty())
                        image.save(QStringLiteral("%1/%2-%3-%4-%5.png").arg(pngDir, kind, drawn, theme, look));
                }
            }
        }
    }
    Defaults::shared().remove(ThemeStore::kKey);
    QDir(CalendarStore::defaultRoot()).removeRecursively();
}

TEST(VelkWidgetsBundleTest, SamplesAreMadeAtTheRenderNotWhenTheBundleLoads)
{
    // The bundle loads at one moment and is asked for placeholders and previews hours later:
    // every widget then shows what a bundle loaded at that later moment shows (a stopwatch
    // started minutes ago, mail from two minutes ago), in every widget of the gallery.
    const Date loaded = test::kFixtureNow;
    const Date shown = loaded.addingSeconds(5 * 3600 + 17 * 60);
    std::optional<timeline::WidgetBundle> early;
    {
        ClockPin pin{loaded};
        early = VelkWidgetsBundle{}.body();
    }
    ClockPin pin{shown};
    const timeline::WidgetBundle fresh = VelkWidgetsBundle{}.body();
    ASSERT_EQ(early->widgets().size(), fresh.widgets().size());
    for (size_t i = 0; i < fresh.widgets().size(); ++i) {
        const timeline::WidgetDefinition& before = early->widgets()[i];
        const timeline::WidgetDefinition& now = fresh.widgets()[i];
        SCOPED_TRACE(now.kind().toStdString());
        const QSizeF size = timeline::designSize(now.family());
        const timeline::TimelineContext gallery{now.family(), size, true};
        const QJsonObject configuration = now.configuration({{"surface", "solid"}});
        auto dump = [&](const timeline::WidgetDefinition& w, const timeline::AnyEntry& entry) {
            return view::inspect(view::layout(w.render(entry), size));
        };
        EXPECT_EQ(dump(before, before.provider().placeholder(gallery)), dump(now, now.provider().placeholder(gallery)));
        EXPECT_EQ(dump(before, before.provider().snapshot(configuration, gallery)),
                  dump(now, now.provider().snapshot(configuration, gallery)));
    }
}

TEST(VelkWidgetsBundleTest, ItsLookIsTheStoredOneReadAtEveryAsk)
{
    using Surface = ThemeSettings::SurfaceStyle;
    const timeline::WidgetBundle bundle = VelkWidgetsBundle{}.body();
    EXPECT_EQ(bundle.look(), lookValue(ThemeSettings::defaultValue())) << "nothing stored";
    const ThemeSettings paper{QStringLiteral("paper"), Surface::glass};
    const ThemeSettings green{QStringLiteral("green"), Surface::solid};
    ThemeStore::save(paper);
    EXPECT_EQ(bundle.look(), lookValue(paper));
    ThemeStore app; // as the app applies a look
    app.setSettings(green);
    EXPECT_EQ(bundle.look(), lookValue(green));
    EXPECT_NE(bundle.look(), lookValue(paper));
    Defaults::shared().remove(ThemeStore::kKey);
}

TEST(VelkWidgetsBundleTest, RegistersEveryButtonActionAsRunnable)
{
    intents::IntentRegistry registry;
    VelkWidgetsBundle::registerIntents(registry);
    for (const char* type : {"FocusToggleIntent", "StopwatchToggleIntent", "StopwatchResetIntent", "HabitToggleIntent",
                             "AddWaterIntent", "AddStepsIntent", "MediaCommandIntent"}) {
        const auto d = registry.description(type);
        ASSERT_TRUE(d) << type;
        EXPECT_FALSE(d->configuration) << type;
    }
}

TEST(VelkWidgetsPluginTest, EntryHandsTheHostTheBundleAndRegistersIntoItsRegistry)
{
    QPluginLoader loader(QStringLiteral(VELK_WIDGETS_PLUGIN_FILE));
    auto* extension = qobject_cast<timeline::WidgetExtension*>(loader.instance());
    ASSERT_TRUE(extension) << loader.errorString().toStdString();
    EXPECT_EQ(extension->bundle().kinds(), VelkWidgetsBundle{}.body().kinds());
    EXPECT_TRUE(intents::IntentRegistry::shared().contains("AddWaterIntent"));
}
