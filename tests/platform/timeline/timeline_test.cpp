/*
 * Exercises the widget layer end to end. A typed provider with placeholder, snapshot and timeline
 * methods is wrapped by AppIntentConfiguration into a WidgetDefinition. A host then drives it
 * through the type-erased AnyProvider, passing stored JSON configuration and getting AnyTimeline
 * and AnyEntry values back. Further cases cover family design sizes, gallery overrides, bundle
 * ordering and duplicate refusal, and buttons whose actions run through the shared intent
 * registry.
 */
#include "platform/core/Clock.h"
#include "platform/timeline/IntentButton.h"
#include "platform/timeline/WidgetBundle.h"
#include "platform/view/Layout.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::timeline;

namespace {

enum class Backdrop { follow, solid };
// The second string of each pair is what JSON carries: the placeholder dumps its surface as
// "follow".
VELK_APP_ENUM(Backdrop, "Background", {Backdrop::follow, "follow", "Follow"}, {Backdrop::solid, "solid", "Solid"})

struct Reading {
    qint64 level = 0;
    VELK_FIELDS(Reading, level)
};

struct BackdropConfig {
    // typeName is what the definition reports as its configuration intent and what the shared
    // registry describes it by.
    static constexpr const char* typeName = "BackdropConfig";
    static constexpr const char* title = "Options";
    Backdrop surface = Backdrop::follow;
    qint64 step = 10;
    static auto parameters()
    {
        return std::make_tuple(intents::parameter("surface", "Background", &BackdropConfig::surface),
                               intents::parameter("step", "Step", &BackdropConfig::step));
    }
};

using ReadingEntry = Entry<std::optional<Reading>, Backdrop>;

// Two entries `step` minutes apart from now, reloading after the second.
struct ReadingProvider {
    // The placeholder ignores configuration and always carries level 50 with the follow backdrop.
    ReadingEntry placeholder(const TimelineContext&) const { return {Clock::now(), Reading{50}, Backdrop::follow}; }
    ReadingEntry snapshot(const BackdropConfig& c, const TimelineContext& ctx) const
    {
        // Outside a preview the data is nullopt, which a host sees as JSON null.
        return {Clock::now(), ctx.isPreview ? std::optional<Reading>(Reading{99}) : std::nullopt, c.surface};
    }
    Timeline<ReadingEntry> timeline(const BackdropConfig& c, const TimelineContext&) const
    {
        const Date now = Clock::now();
        // With the clock pinned at 1000 and the default step of 10, the second entry lands at 1000
        // + 10 × 60 = 1600, which is also where atEnd reloads.
        return {{{now, Reading{1}, c.surface}, {now.addingSeconds(double(c.step) * 60.0), Reading{2}, c.surface}},
                ReloadPolicy::atEnd()};
    }
};

WidgetDefinition readingWidget(const QString& kind)
{
    return AppIntentConfiguration<BackdropConfig>(
               kind, ReadingProvider{},
               [](const ReadingEntry& e) { return view::Text(QString::number(e.data ? e.data->level : -1)); })
        .configurationDisplayName("Reading")
        .description("A level")
        .supportedFamilies(WidgetFamily::medium)
        .contentMarginsDisabled();
}

struct TapIntent {
    static constexpr const char* typeName = "TapIntent";
    static constexpr const char* title = "Tap";
    // This counter is shared by every TapIntent, so a test must reset it before counting.
    static inline int taps = 0;
    qint64 times = 1;
    static auto parameters() { return std::make_tuple(intents::parameter("times", "Times", &TapIntent::times)); }
    void perform() const { taps += int(times); }
};

} // namespace

TEST(WidgetFamilyTest, DesignSizesAndNames)
{
    struct Case {
        WidgetFamily family;
        QSizeF size;
        const char* name;
    };
    for (const Case& c :
         {Case{WidgetFamily::small, {160, 160}, "small"}, Case{WidgetFamily::medium, {344, 160}, "medium"},
          Case{WidgetFamily::large, {344, 344}, "large"}}) {
        EXPECT_EQ(designSize(c.family), c.size) << c.name;
        EXPECT_EQ(familyName(c.family), c.name);
    }
}

TEST(ProviderTest, HostAsksAnyWidgetWithStoredConfigurationJson)
{
    // Pinning the clock makes Clock::now() return Date(1000) inside the provider, so entry dates
    // can be checked exactly.
    ClockPin pin(Date(1000));
    const WidgetDefinition w = readingWidget("test.reading");
    const AnyProvider& p = w.provider();

    EXPECT_EQ(p.placeholder({}).toJson(),
              (QJsonObject{{"date", 1000}, {"data", QJsonObject{{"level", 50}}}, {"surface", "follow"}}));
    // Only the snapshot looks at the preview flag; nothing dumps as null.
    EXPECT_TRUE(p.snapshot({}, {}).data().isNull());
    TimelineContext preview;
    preview.isPreview = true;
    EXPECT_EQ(p.snapshot({{"surface", "solid"}}, preview).data(), QJsonValue(QJsonObject{{"level", 99}}));

    // A stored value that is no longer valid takes its default; the rest is kept.
    const AnyTimeline t = p.timeline({{"surface", "solid"}, {"step", "ten"}}, {});
    ASSERT_EQ(t.entries.size(), 2u);
    // "ten" is not a number, so step falls back to 10 while the valid "solid" is kept; that is why
    // the second date is 1600.
    EXPECT_EQ(t.entries[1].date(), Date(1600));
    EXPECT_EQ(t.entries[1].surface(), "solid");
    EXPECT_EQ(t.reloadDate(), Date(1600));
    EXPECT_EQ(t.toJson()["policy"], QJsonValue("atEnd"));

    // The typed entry survives the trip for the content.
    ASSERT_TRUE(t.entries[0].as<ReadingEntry>());
    EXPECT_EQ(t.entries[0].as<ReadingEntry>()->data->level, 1);
    // Asking for a different Entry type than the one stored yields nothing rather than a
    // conversion.
    EXPECT_FALSE((t.entries[0].as<Entry<Reading, Backdrop>>()));
}

TEST(ProviderTest, ReloadPolicies)
{
    // atEnd echoes whatever last date it is given and has nothing without one; after keeps its own
    // date whatever is passed; never always gives nothing.
    EXPECT_EQ(ReloadPolicy::atEnd().reloadDate(Date(5)), Date(5));
    EXPECT_FALSE(ReloadPolicy::atEnd().reloadDate(std::nullopt));
    EXPECT_EQ(ReloadPolicy::after(Date(7)).reloadDate(Date(5)), Date(7));
    EXPECT_FALSE(ReloadPolicy::never().reloadDate(Date(5)));
    EXPECT_EQ(ReloadPolicy::after(Date(7)).toJson(), (QJsonObject{{"policy", "after"}, {"date", 7}}));
}

TEST(WidgetDefinitionTest, DeclaresItselfAndDrawsOnlyItsOwnEntries)
{
    const WidgetDefinition w = readingWidget("test.reading");
    EXPECT_EQ(w.kind(), "test.reading");
    EXPECT_EQ(w.displayName(), "Reading");
    EXPECT_EQ(w.description(), "A level");
    EXPECT_EQ(w.family(), WidgetFamily::medium);
    EXPECT_TRUE(w.isContentMarginsDisabled());
    EXPECT_EQ(w.configurationIntent(), "BackdropConfig");
    EXPECT_EQ(w.configuration(), (QJsonObject{{"surface", "follow"}, {"step", 10}}));
    // The host can describe the configuration by type name.
    EXPECT_TRUE(intents::IntentRegistry::shared().description("BackdropConfig"));

    EXPECT_FALSE(w.render(w.provider().placeholder({})).isEmpty());
    // The render closure only understands ReadingEntry, so an entry of another type, or an empty
    // one, draws an empty view.
    EXPECT_TRUE(w.render(AnyEntry(Entry<Reading, Backdrop>{Date(), {}, Backdrop::solid})).isEmpty());
    EXPECT_TRUE(w.render(AnyEntry()).isEmpty());
}

TEST(WidgetDefinitionTest, GalleryShowsTheFixedPreviewElseThePlaceholderUnderItsOwnName)
{
    // Comparing views by what they lay out to at the medium design size, 344 by 160, avoids
    // comparing closures.
    const auto drawn = [](const view::View& v) { return view::inspect(view::layout(v, {344, 160})); };
    const WidgetDefinition plain = readingWidget("test.reading");
    EXPECT_EQ(plain.galleryName(), "Reading");
    EXPECT_EQ(plain.galleryCategory(), 0);
    EXPECT_EQ(drawn(plain.galleryPreview()), drawn(plain.render(plain.provider().placeholder({}))));

    // gallery takes a category, a listing name and a fixed preview, and returns a new definition
    // while leaving plain unchanged.
    const WidgetDefinition listed = plain.gallery(3, "Level", [] { return view::View(view::Text("fixed")); });
    EXPECT_EQ(listed.galleryName(), "Level");
    EXPECT_EQ(listed.galleryCategory(), 3);
    EXPECT_EQ(drawn(listed.galleryPreview()), drawn(view::Text("fixed")));
    EXPECT_NE(drawn(listed.galleryPreview()), drawn(plain.galleryPreview()));
    // The name a host lists it by stays.
    EXPECT_EQ(listed.displayName(), "Reading");
}

TEST(WidgetBundleTest, KeepsOrderAndRefusesDuplicateOrEmptyKinds)
{
    WidgetBundle bundle;
    EXPECT_TRUE(bundle.add(readingWidget("b")));
    EXPECT_TRUE(bundle.add(readingWidget("a")));
    // A second "b" is refused even with a different display name; the first one stays, as the
    // Reading lookup below confirms.
    EXPECT_FALSE(bundle.add(readingWidget("b").configurationDisplayName("Impostor")));
    EXPECT_FALSE(bundle.add(readingWidget("")));
    EXPECT_FALSE(bundle.add(WidgetDefinition()));
    // Kinds come back in insertion order, not sorted.
    EXPECT_EQ(bundle.kinds(), QStringList({"b", "a"}));
    ASSERT_TRUE(bundle.widget("b"));
    EXPECT_EQ(bundle.widget("b")->displayName(), "Reading");
    EXPECT_FALSE(bundle.widget("c"));
}

TEST(IntentButtonTest, ButtonCarriesAnActionTheRegistryCanRun)
{
    const view::ButtonAction action = buttonAction(TapIntent{3});
    EXPECT_EQ(action.intentType, "TapIntent");
    EXPECT_EQ(action.parameters, (QJsonObject{{"times", 3}}));
    TapIntent::taps = 0;
    // The registry rebuilds TapIntent from its type name and JSON parameters and calls perform,
    // which adds times (3) to taps.
    EXPECT_TRUE(intents::IntentRegistry::shared().run(action.intentType, action.parameters).ok);
    EXPECT_EQ(TapIntent::taps, 3);
}
