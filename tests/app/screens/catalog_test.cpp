#include "app/screens/WidgetCatalog.h"
#include "extension/VelkWidgetsBundle.h"
#include "platform/core/Clock.h"
#include "platform/core/TimeZone.h"
#include "shared/look/TreeQuery.h"
#include "shared/widget/WidgetKinds.h"
#include "support/UtcDate.h"
#include "widgets/time/ClockWidgets.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>

using namespace velk;
using namespace velk::app;
using Category = CatalogWidget::Category;

TEST(WidgetCatalog, ListsEveryWidgetOfTheBundleOnceAtItsFamilysSizeCategoryByCategory)
{
    const timeline::WidgetBundle bundle = VelkWidgetsBundle{}.body();
    const QStringList bundleOrder = bundle.kinds();
    const auto& all = WidgetCatalog::all();
    ASSERT_EQ(all.size(), bundle.widgets().size());
    for (const timeline::WidgetDefinition& w : bundle.widgets()) {
        SCOPED_TRACE(w.kind().toStdString());
        const auto isIt = [&](const CatalogWidget& c) { return c.kind == w.kind(); };
        EXPECT_EQ(std::count_if(all.begin(), all.end(), isIt), 1);
        const auto at = std::find_if(all.begin(), all.end(), isIt);
        ASSERT_NE(at, all.end());
        EXPECT_EQ(at->size, w.family());
        EXPECT_EQ(at->name, w.galleryName());
        // Filed under a category the sidebar lists, or no page would ever show it.
        EXPECT_NE(std::find(kAllCategories.begin(), kAllCategories.end(), at->category), kAllCategories.end());
    }
    // Category by category in the sidebar's order; within one, as the bundle offers them.
    for (size_t i = 1; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].kind.toStdString());
        ASSERT_LE(int(all[i - 1].category), int(all[i].category));
        if (all[i - 1].category == all[i].category) {
            EXPECT_LT(bundleOrder.indexOf(all[i - 1].kind), bundleOrder.indexOf(all[i].kind));
        }
    }
    size_t total = 0;
    for (Category c : kAllCategories) {
        const auto list = WidgetCatalog::widgets(c);
        total += list.size();
        for (const CatalogWidget& w : list)
            EXPECT_EQ(w.category, c);
    }
    EXPECT_EQ(total, all.size());
    EXPECT_EQ(WidgetCatalog::widgets(std::nullopt).size(), all.size());
}

TEST(WidgetCatalog, FilesWidgetsByTheirOwnCategoryAndGalleryName)
{
    // Widgets the bundle offers beside other groups, and the ones the gallery names more
    // briefly than the host does.
    const struct {
        const char* kind;
        Category category;
        const char* name;
        const char* displayName;
    } cases[] = {
        {kinds::analogClassic, Category::clocks, "Analog Classic", "Analog Classic"},
        {kinds::moon, Category::weather, "Moon", "Moon"},
        {kinds::airQuality, Category::weather, "Air Quality", "Air Quality"},
        {kinds::stock, Category::extras, "Ticker", "Ticker"},
        {kinds::batteryRing, Category::battery, "Ring", "Battery Ring"},
        {kinds::batteryPercent, Category::battery, "Percent", "Battery"},
        {kinds::usageTotal, Category::screenTime, "Total", "Screen Time"},
        {kinds::inbox, Category::extras, "Inbox", "Inbox"},
    };
    const auto& all = WidgetCatalog::all();
    for (const auto& c : cases) {
        const auto at = std::find_if(all.begin(), all.end(), [&](const CatalogWidget& w) { return w.kind == c.kind; });
        ASSERT_NE(at, all.end()) << c.kind;
        EXPECT_EQ(at->category, c.category) << c.kind;
        EXPECT_EQ(at->name, QString::fromUtf8(c.name)) << c.kind;
        EXPECT_EQ(at->widget->displayName(), QString::fromUtf8(c.displayName)) << c.kind;
    }
    EXPECT_EQ(all.front().kind, QLatin1String(kinds::analogClassic));
    const auto media = WidgetCatalog::widgets(Category::media);
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].name, QStringLiteral("Now Playing"));
    EXPECT_EQ(media[1].name, QStringLiteral("Remote"));
    // Names are not unique: the small and the medium matrix clock share one.
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const CatalogWidget& w) { return w.name == QStringLiteral("Matrix Digital"); }),
              2);
}

TEST(WidgetCatalog, CategoryTitlesMatchExactly)
{
    EXPECT_EQ(categoryFromRawValue(QStringLiteral("Screen Time")), Category::screenTime);
    EXPECT_EQ(categoryFromRawValue(QStringLiteral("screen time")), std::nullopt);
    EXPECT_EQ(categoryFromRawValue(QStringLiteral("ScreenTime")), std::nullopt);
    EXPECT_EQ(symbol(Category::battery), QStringLiteral("battery.75percent"));
}

TEST(WidgetCatalog, GalleryMomentIsSummerAfternoonInLondon)
{
    const Date d = galleryMoment();
    EXPECT_EQ(d, galleryMoment());
    const QDateTime london = d.toQDateTime().toTimeZone(QTimeZone("Europe/London"));
    EXPECT_EQ(london.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2026-07-15 16:32:37"));
}

TEST(WidgetCatalog, PreviewsShowTheCatalogsOwnDataNotTheClock)
{
    // A winter night somewhere else: nothing of it may show.
    ClockPin clock(test::utc("2025-01-02T03:04:05"));
    TimeZonePin zone(QStringLiteral("UTC"));
    const struct {
        const char* kind;
        QStringList shown;
        QStringList hidden;
    } cases[] = {
        {kinds::matrixSmall, {"LONDON", "4:32"}, {"3:04"}},
        {kinds::matrixMedium, {"4:32"}, {"3:04"}},
        {kinds::calendarBigDate, {"15"}, {"2"}},
        {kinds::weatherNight, {"TOKYO", "31", "CLEAR NIGHT"}, {"LONDON"}},
    };
    for (const auto& c : cases) {
        std::optional<CatalogWidget> entry;
        for (const CatalogWidget& w : WidgetCatalog::all())
            if (w.kind == QLatin1String(c.kind)) entry = w;
        ASSERT_TRUE(entry) << c.kind;
        const QJsonObject tree = velk::testing::inspectAt(entry->preview(), designSize(entry->size));
        const QString texts = velk::testing::textsOf(tree).join(QStringLiteral(" | "));
        for (const QString& s : c.shown)
            EXPECT_TRUE(texts.contains(s)) << c.kind << ": " << texts.toStdString();
        for (const QString& s : c.hidden)
            EXPECT_FALSE(velk::testing::textsOf(tree).contains(s)) << c.kind << ": " << s.toStdString();
    }
}

TEST(WidgetCatalog, EveryPreviewShowsTheCatalogDateWhateverTheClock)
{
    // Drawn under two clocks far apart (another year, season, weekday and hour), every preview
    // must come out the same: what a preview shows is the catalog's own moment. Left out: the
    // samples dated relative to the moment they are drawn (a note edited just now, a countdown
    // twelve days ahead), and the clocks' GMT label, which gives the offset when drawn.
    const QStringList relative{kinds::notesQuick, kinds::notesSingle, kinds::notesPinned, kinds::countdown};
    const QRegularExpression offset(QStringLiteral("GMT[+-]\\d+(:\\d+)?"));
    TimeZonePin zone(QStringLiteral("UTC"));
    const auto texts = [&](const char* now) {
        ClockPin clock(test::utc(now));
        std::vector<QString> out;
        for (const CatalogWidget& w : WidgetCatalog::all())
            out.push_back(velk::testing::textsOf(velk::testing::inspectAt(w.preview(), designSize(w.size)))
                              .join(QStringLiteral(" | "))
                              .replace(offset, QStringLiteral("GMT")));
        return out;
    };
    const std::vector<QString> winter = texts("2025-01-02T03:04:05");
    const std::vector<QString> autumn = texts("2029-10-20T21:48:09");
    const auto& all = WidgetCatalog::all();
    int compared = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (relative.contains(all[i].kind)) continue;
        ++compared;
        EXPECT_EQ(winter[i].toStdString(), autumn[i].toStdString()) << all[i].kind.toStdString();
    }
    // Every widget but those dated from now, which are all in the catalog.
    EXPECT_EQ(compared, qsizetype(all.size()) - relative.size());

    // The day views name the catalog's Wednesday, 15 July 2026.
    const struct {
        const char* kind;
        QStringList shown;
    } days[] = {
        {kinds::calendarBigDate, {"WEDNESDAY", "15", "JULY 2026"}},
        {kinds::calendarDayEvents, {"15", "WED"}},
        {kinds::calendarAgenda, {"JUL 15", "WEDNESDAY"}},
    };
    for (const auto& d : days) {
        const auto at = std::find_if(all.begin(), all.end(),
                                     [&](const CatalogWidget& w) { return w.kind == QLatin1String(d.kind); });
        ASSERT_NE(at, all.end());
        const QStringList shown = winter[size_t(at - all.begin())].split(QStringLiteral(" | "));
        for (const QString& s : d.shown)
            EXPECT_TRUE(shown.contains(s)) << d.kind << ": " << shown.join(" | ").toStdString();
    }
}
