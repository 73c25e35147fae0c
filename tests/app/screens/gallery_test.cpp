// The gallery and the main window driven as a user would: sidebar, search, size picker,
// selection and the add-widget guide.
#include "app/screens/AddWidgetGuide.h"
#include "app/screens/AppLinks.h"
#include "app/screens/CalendarPrompt.h"
#include "app/screens/GalleryView.h"
#include "app/screens/MainWindow.h"
#include "app/screens/WidgetCard.h"
#include "app/screens/WidgetCatalog.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/look/ThemeStore.h"
#include "support/WaitLimit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace velk;
using namespace velk::app;
using Category = CatalogWidget::Category;
using Size = CatalogWidget::Size;

namespace {

QStringList names(const std::vector<WidgetGalleryCard*>& cards)
{
    QStringList out;
    for (auto* c : cards)
        out << c->widget().name;
    return out;
}

QString labelText(QWidget* root, const char* name)
{
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

struct Window {
    ThemeStore theme;
    AppLinks links;
    int notesOpened = 0;
    bool lastComposing = true;
    MainWindow window{&theme, &links, [this](QWidget*, bool composing) {
                          ++notesOpened;
                          lastComposing = composing;
                      }};
    Window()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, test::kWaitLimitMs));
    }
    void clickRow(const QString& title)
    {
        QListWidget* list = window.sidebar();
        const auto items = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << title.toStdString();
        list->setCurrentItem(items.first());
    }
};

// The widget host's add call on the test's session bus, answering from its own connection.
class FakeHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.harrowcrest.velk.WidgetHost")
public:
    QStringList added;
    QString answer = QStringLiteral("w1");
    QString refusal; // answered as the host's error when set
public slots:
    QString AddWidget(const QString& kind) // NOLINT(readability-identifier-naming): named as on the bus
    {
        added << kind;
        if (!refusal.isEmpty()) sendErrorReply(timeline::WidgetCenter::kNotSavedError, refusal);
        return answer;
    }
};

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(Gallery, OpensOnAllWidgetsAndSidebarNarrowsIt)
{
    Window w;
    ASSERT_TRUE(w.window.gallery());
    GalleryView* g = w.window.gallery();
    EXPECT_EQ(labelText(g, "pageTitle"), QStringLiteral("All Widgets"));
    // Every widget of the bundle, however many it offers.
    const size_t everyWidget = WidgetCatalog::all().size();
    ASSERT_GT(everyWidget, 1u);
    EXPECT_EQ(labelText(g, "pageSubtitle"), QStringLiteral("%1 widgets").arg(everyWidget));
    EXPECT_EQ(g->visibleCards().size(), everyWidget);
    EXPECT_FALSE(g->bannerText());
    EXPECT_FALSE(g->findChild<QAbstractButton*>(QStringLiteral("manageNotes")));
    EXPECT_FALSE(g->findChild<QAbstractButton*>(QStringLiteral("manageHabits")));
    EXPECT_TRUE(g->findChild<QAbstractButton*>(QStringLiteral("addToDesktop")));

    w.clickRow(QStringLiteral("Battery"));
    ASSERT_TRUE(w.window.gallery());
    EXPECT_EQ(w.window.gallery()->category(), Category::battery);
    // The category's widgets, in the catalog's order.
    QStringList battery;
    for (const CatalogWidget& c : WidgetCatalog::widgets(Category::battery))
        battery << c.name;
    ASSERT_FALSE(battery.isEmpty());
    EXPECT_EQ(names(w.window.gallery()->visibleCards()), battery);
    EXPECT_EQ(labelText(w.window.gallery(), "pageTitle"), QStringLiteral("Battery"));

    w.clickRow(QStringLiteral("Notes"));
    EXPECT_TRUE(w.window.gallery()->findChild<QAbstractButton*>(QStringLiteral("manageNotes")));
    EXPECT_FALSE(w.window.gallery()->findChild<QAbstractButton*>(QStringLiteral("manageHabits")));
    w.window.gallery()->findChild<QAbstractButton*>(QStringLiteral("manageNotes"))->click();
    EXPECT_EQ(w.notesOpened, 1);
    EXPECT_FALSE(w.lastComposing);

    w.clickRow(QStringLiteral("Focus"));
    EXPECT_TRUE(w.window.gallery()->findChild<QAbstractButton*>(QStringLiteral("manageHabits")));
    EXPECT_FALSE(w.window.gallery()->findChild<QAbstractButton*>(QStringLiteral("manageNotes")));

    // No row selected still shows every widget.
    w.window.sidebar()->clearSelection();
    EXPECT_EQ(w.window.selection(), std::nullopt);
    EXPECT_EQ(w.window.gallery()->visibleCards().size(), everyWidget);

    w.clickRow(QStringLiteral("Theme"));
    EXPECT_FALSE(w.window.gallery());
    EXPECT_TRUE(w.window.themeView());
}

TEST(Gallery, SearchMatchesNameOrCategoryInAnyCaseAndPersistsAcrossRows)
{
    Window w;
    QTest::keyClicks(w.window.searchField(), QStringLiteral("SCREEN TIME"));
    EXPECT_EQ(names(w.window.gallery()->visibleCards()), (QStringList{"Total", "Elapsed", "Top Apps", "Weekly"}));
    // Qt's clear button is there once there is something to clear.
    EXPECT_TRUE(w.window.searchField()->isClearButtonEnabled());

    w.window.searchField()->clear();
    QTest::keyClicks(w.window.searchField(), QStringLiteral("ri"));
    w.clickRow(QStringLiteral("Battery"));
    // "Ring" by name; the others do not contain "ri".
    EXPECT_EQ(names(w.window.gallery()->visibleCards()), (QStringList{"Ring"}));
    EXPECT_EQ(labelText(w.window.gallery(), "pageSubtitle"), QStringLiteral("1 widget"));

    w.window.setSearchText(QStringLiteral(" "));
    w.clickRow(QStringLiteral("All Widgets"));
    for (auto* c : w.window.gallery()->visibleCards())
        EXPECT_TRUE(c->widget().name.contains(QLatin1Char(' ')) ||
                    rawValue(c->widget().category).contains(QLatin1Char(' ')))
            << c->widget().name.toStdString();

    w.window.setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(labelText(w.window.gallery(), "pageSubtitle"), QStringLiteral("0 widgets"));
}

TEST(Gallery, SizePickerThenSearchKeepsCatalogOrder)
{
    Window w;
    GalleryView* g = w.window.gallery();
    g->findChild<QAbstractButton*>(QStringLiteral("size-Large"))->click();
    EXPECT_EQ(g->sizeFilter(), Size::large);
    EXPECT_EQ(names(g->visibleCards()), (QStringList{"Today List", "Agenda"}));
    w.window.setSearchText(QStringLiteral("aGe"));
    EXPECT_EQ(names(g->visibleCards()), (QStringList{"Agenda"}));
    g->findChild<QAbstractButton*>(QStringLiteral("size-All"))->click();
    EXPECT_EQ(g->sizeFilter(), std::nullopt);
}

TEST(Gallery, SelectingACardNamesItInTheGuide)
{
    Window w;
    GalleryView* g = w.window.gallery();
    WidgetGalleryCard* world = nullptr;
    WidgetGalleryCard* dial = nullptr;
    for (auto* c : g->visibleCards()) {
        if (c->widget().name == QStringLiteral("World Clock")) world = c;
        if (c->widget().name == QStringLiteral("Dot Dial")) dial = c;
    }
    ASSERT_TRUE(world && dial);
    QTest::mouseClick(world, Qt::LeftButton);
    EXPECT_TRUE(world->isSelected());
    QTest::mouseClick(dial, Qt::LeftButton);
    EXPECT_FALSE(world->isSelected());
    EXPECT_TRUE(dial->isSelected());
    QTest::mouseClick(dial, Qt::LeftButton);
    EXPECT_EQ(g->selectedKind(), std::nullopt);

    QTest::mouseClick(world, Qt::LeftButton);
    g->findChild<QAbstractButton*>(QStringLiteral("addToDesktop"))->click();
    AddWidgetGuide* guide = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (guide = g->findChild<AddWidgetGuide*>()) && guide->isVisible(); },
                                test::kWaitLimitMs));
    EXPECT_EQ(labelText(guide, "heading"), QStringLiteral("Add \u201CWorld Clock\u201D to your desktop"));
    const auto steps = guide->findChildren<QLabel*>(QStringLiteral("stepText"));
    ASSERT_EQ(steps.size(), 3);
    EXPECT_TRUE(steps[2]->text().contains(QStringLiteral("<b>World Clock</b>")));
    // Return presses "Done".
    QTest::keyClick(guide, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !g->findChild<AddWidgetGuide*>(); }, test::kWaitLimitMs));

    // A selection the size picker hides stays, and the guide then names no widget.
    g->findChild<QAbstractButton*>(QStringLiteral("size-Small"))->click();
    EXPECT_EQ(g->selectedKind(), QStringLiteral("velk.clock.world"));
    EXPECT_EQ(g->guideWidgetName(), std::nullopt);
}

TEST(Guide, WithoutATrayItPlacesTheSelectedWidgetThroughTheHost)
{
    QDBusConnection hostBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-host"));
    FakeHost host;
    ASSERT_TRUE(hostBus.registerObject(timeline::WidgetCenter::kPath, &host, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(hostBus.registerService(timeline::WidgetCenter::kService));

    Window w;
    GalleryView* g = w.window.gallery();
    g->toggleSelection(QStringLiteral("velk.clock.world"));
    // Offscreen there is no tray: the steps need none, and the host is asked directly.
    g->openAddGuide();
    AddWidgetGuide* guide = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (guide = g->findChild<AddWidgetGuide*>()) && guide->isVisible(); },
                                test::kWaitLimitMs));
    EXPECT_EQ(labelText(guide, "subheadline"),
              QStringLiteral("This desktop shows no tray, so VELK places widgets from here or from a terminal."));
    QStringList steps;
    for (QLabel* l : guide->findChildren<QLabel*>(QStringLiteral("stepText")))
        steps << l->text();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_FALSE(steps.join(u' ').contains(QStringLiteral("tray")));
    EXPECT_TRUE(steps[0].contains(QStringLiteral("<b>Place on Desktop</b>")));
    EXPECT_TRUE(steps[1].contains(QStringLiteral("<b>velk-widgets add velk.clock.world</b>")));
    guide->findChild<QAbstractButton*>(QStringLiteral("placeNow"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !g->findChild<AddWidgetGuide*>(); }, test::kWaitLimitMs));
    EXPECT_EQ(host.added, QStringList{QStringLiteral("velk.clock.world")});

    // A kind the host does not place: the guide stays and says what to run instead.
    host.answer.clear();
    g->openAddGuide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (guide = g->findChild<AddWidgetGuide*>()) && guide->isVisible(); },
                                test::kWaitLimitMs));
    guide->findChild<QAbstractButton*>(QStringLiteral("placeNow"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !labelText(guide, "placeStatus").isEmpty(); }, test::kWaitLimitMs));
    EXPECT_EQ(labelText(guide, "placeStatus"),
              QStringLiteral("The widget host did not place it: try velk-widgets add velk.clock.world in a terminal."));
    guide->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g->findChild<AddWidgetGuide*>(); }, test::kWaitLimitMs));

    // A placement the host could not save: the guide stays and gives the host's reason.
    host.answer = QStringLiteral("w2");
    host.refusal = QStringLiteral("cannot write /ro/velk/widgets.json: Permission denied");
    g->openAddGuide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (guide = g->findChild<AddWidgetGuide*>()) && guide->isVisible(); },
                                test::kWaitLimitMs));
    guide->findChild<QAbstractButton*>(QStringLiteral("placeNow"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !labelText(guide, "placeStatus").isEmpty(); }, test::kWaitLimitMs));
    EXPECT_EQ(labelText(guide, "placeStatus"),
              QStringLiteral("The widget host could not save it, so it was not placed: "
                             "cannot write /ro/velk/widgets.json: Permission denied."));
    EXPECT_TRUE(guide->isVisible());
    guide->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g->findChild<AddWidgetGuide*>(); }, test::kWaitLimitMs));

    // With no host answering there is nothing to press; with a tray the steps stay as they were.
    hostBus.unregisterService(timeline::WidgetCenter::kService);
    const auto noHost = AddWidgetGuide::Placing::onThisDesktop(QStringLiteral("velk.clock.world"));
    EXPECT_FALSE(noHost.canPlaceNow());
    AddWidgetGuide alone(QStringLiteral("World Clock"), noHost);
    EXPECT_FALSE(alone.findChild<QAbstractButton*>(QStringLiteral("placeNow")));
    const AddWidgetGuide::Placing tray{true, QStringLiteral("velk.clock.world"), true};
    EXPECT_EQ(AddWidgetGuide::steps(QStringLiteral("World Clock"), tray),
              AddWidgetGuide::steps(QStringLiteral("World Clock")));
    EXPECT_TRUE(AddWidgetGuide::steps(QStringLiteral("World Clock"), tray)[0].contains(QStringLiteral("tray")));
    hostBus.unregisterObject(timeline::WidgetCenter::kPath);
}

TEST(Guide, TextsWithAndWithoutAName)
{
    EXPECT_EQ(AddWidgetGuide::heading(std::nullopt), QStringLiteral("Add widgets to your desktop"));
    // With a tray, choosing in the host's menu places the widget: no drag into place, no "Done".
    EXPECT_EQ(AddWidgetGuide::steps(std::nullopt),
              (QStringList{"Open the menu of the **VELK Widgets** icon in your panel's tray and choose **Add Widget**.",
                           "Find the **VELK** widgets there, grouped by what they show.",
                           "Choose any widget: it appears in free space on your desktop, and you can drag it "
                           "anywhere from there."}));
    EXPECT_TRUE(
        AddWidgetGuide::steps(QStringLiteral("World Clock"))[2].startsWith("Choose **World Clock**: it appears"));
    // A name with its own markers takes part in the styling, and its text is escaped.
    AddWidgetGuide guide(QStringLiteral("A**<b>**C"));
    const auto steps = guide.findChildren<QLabel*>(QStringLiteral("stepText"));
    ASSERT_EQ(steps.size(), 3);
    EXPECT_TRUE(steps[2]->text().contains(QStringLiteral("<b>A</b>&lt;b&gt;<b>C</b>")))
        << steps[2]->text().toStdString();
}

TEST(MainWindowUrls, NotesAndOpenLinksGoToTheirPages)
{
    Window w;
    w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://notes/new")));
    EXPECT_EQ(w.window.selection(), SidebarItem::of(Category::notes));
    EXPECT_EQ(w.notesOpened, 1);
    EXPECT_TRUE(w.lastComposing);
    w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://notes")));
    EXPECT_EQ(w.notesOpened, 2);
    EXPECT_FALSE(w.lastComposing);
    // Another scheme does nothing, even with the host "notes".
    w.window.handleUrl(QUrl(QStringLiteral("https://notes/new")));
    EXPECT_EQ(w.notesOpened, 2);
}

TEST(MainWindowUrls, OpenLinksStartTheUsersAppAndStepAside)
{
    // The private tree holds a default calendar app and nothing else: no weather app, no
    // to-do app (so reminders fall back to the calendar).
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", qgetenv("XDG_DATA_HOME"));
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(apps);
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\ntext/calendar=test-calendar.desktop\n");
    writeFile(apps + QStringLiteral("/test-calendar.desktop"), "[Desktop Entry]\nName=Calendar\nExec=true\n");

    const Date start = Date::fromUnix(1'800'000'000);
    ClockPin pin(start);
    Window w;
    QStringList launched;
    w.links.launchApp = [&](const QString& id) {
        launched << id;
        return true;
    };
    w.clickRow(QStringLiteral("Battery"));
    const struct {
        const char* url;
        QStringList launched;
    } cases[] = {
        {"velkwidgets://open/calendar", {"test-calendar.desktop"}},
        {"velkwidgets://open/reminders", {"test-calendar.desktop"}},
        {"velkwidgets://open/weather", {}},
        {"velkwidgets://open/elsewhere", {}},
        {"velkwidgets:///calendar", {}},
    };
    for (const auto& c : cases) {
        launched.clear();
        w.window.showNormal();
        w.window.handleUrl(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(launched, c.launched) << c.url;
        // Stepped aside when an app was started, still in front when none was.
        EXPECT_EQ(w.window.isMinimized(), !c.launched.isEmpty()) << c.url;
        EXPECT_EQ(w.window.selection(), SidebarItem::of(Category::battery)) << c.url;
    }

    // An app that cannot be started leaves VELK where it is (asked for after the few seconds
    // in which a repeated link starts nothing).
    Clock::pin(start.addingSeconds(10));
    w.links.launchApp = [](const QString&) { return false; };
    w.window.showNormal();
    w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://open/calendar")));
    EXPECT_FALSE(w.window.isMinimized());
    qputenv("XDG_DATA_DIRS", dataDirs);
}

TEST(MainWindowUrls, ABurstOfOpenLinksStartsEachAppOnce)
{
    // Hundreds of links in one go start each app once, without looking it up each time; the
    // same link a few seconds later starts it again.
    const Date start = Date::fromUnix(1'800'000'000);
    ClockPin pin(start);
    Window w;
    int lookups = 0;
    QStringList launched;
    w.links.findApp = [&](const QString& target) {
        ++lookups;
        return std::optional<QString>(target + QStringLiteral(".desktop"));
    };
    w.links.launchApp = [&](const QString& id) {
        launched << id;
        return true;
    };
    for (int i = 0; i < 300; ++i) {
        w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://open/weather")));
        w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://open/calendar")));
    }
    EXPECT_EQ(launched, (QStringList{"weather.desktop", "calendar.desktop"}));
    EXPECT_EQ(lookups, 2);

    Clock::pin(start.addingSeconds(2));
    w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://open/weather")));
    EXPECT_EQ(launched.size(), 2);
    Clock::pin(start.addingSeconds(5));
    w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://open/weather")));
    EXPECT_EQ(launched.size(), 3);
    // A clock set back holds nothing up.
    Clock::pin(start.addingSeconds(-60));
    w.window.handleUrl(QUrl(QStringLiteral("velkwidgets://open/weather")));
    EXPECT_EQ(launched.size(), 4);
}

TEST(Gallery, BannerFollowsConsentAndConnectAsksTheServices)
{
    ThemeStore theme;
    AppLinks links;
    bool connected = false;
    int asked = 0;
    links.remindersConnected = [&] { return connected; };
    links.connectReminders = [&] { ++asked; };
    GalleryView page(&theme, &links, Category::reminders);
    EXPECT_EQ(page.bannerText(), QStringLiteral("Connect Reminders so these widgets show your real list."));
    page.findChild<QAbstractButton*>(QStringLiteral("connect"))->click();
    EXPECT_EQ(asked, 1);
    connected = true;
    emit links.statusChanged();
    EXPECT_EQ(page.bannerText(), std::nullopt);
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("connectBanner"))->isVisibleTo(&page));
}

TEST(Gallery, ConnectSaysWhatIsMissingAndWhere)
{
    ThemeStore theme;
    AppLinks links;
    links.remindersConnected = [] { return true; };
    bool source = false;
    links.locationSourceAvailable = [&] { return source; };
    links.requestLocation = [] {};

    // Access granted, but the calendars folder holds no calendar file yet.
    const QString root = CalendarStore::defaultRoot();
    QDir(root).removeRecursively();
    GalleryView reminders(&theme, &links, Category::reminders);
    EXPECT_EQ(reminders.bannerText(), std::nullopt);
    EXPECT_EQ(
        reminders.connectNote(),
        QStringLiteral("No calendar files yet: VELK reads the .ics files in %1 (one folder per calendar)").arg(root));
    EXPECT_TRUE(reminders.findChild<QLabel*>(QStringLiteral("connectNote"))->isVisibleTo(&reminders));
    QDir().mkpath(root + QStringLiteral("/personal"));
    writeFile(root + QStringLiteral("/personal/tasks.ics"), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    emit links.statusChanged();
    EXPECT_EQ(reminders.connectNote(), std::nullopt);
    EXPECT_FALSE(reminders.findChild<QLabel*>(QStringLiteral("connectNote"))->isVisibleTo(&reminders));
    QDir(root).removeRecursively();

    // No position source: nothing said until Connect, then one line.
    GalleryView weather(&theme, &links, Category::weather);
    ASSERT_TRUE(weather.bannerText());
    EXPECT_EQ(weather.connectNote(), std::nullopt);
    weather.findChild<QAbstractButton*>(QStringLiteral("connect"))->click();
    EXPECT_EQ(
        weather.connectNote(),
        QStringLiteral("No location source: GeoClue does not answer on the system bus and VELK_NMEA_FILE is not set"));
    EXPECT_TRUE(weather.findChild<QLabel*>(QStringLiteral("connectNote"))->isVisibleTo(&weather));
    source = true;
    emit links.statusChanged();
    EXPECT_EQ(weather.connectNote(), std::nullopt);
    // A source to ask (Qt's GeoClue plug-in) with nothing answering behind it: the request
    // fails, and the page says so.
    std::optional<QString> failure = QStringLiteral("no fix in time");
    links.locationFailure = [&] { return failure; };
    emit links.statusChanged();
    EXPECT_EQ(weather.connectNote(), QStringLiteral("No location: the location service gave none (no fix in time). "
                                                    "Pick a city per widget with Edit Widget."));
    EXPECT_TRUE(weather.findChild<QLabel*>(QStringLiteral("connectNote"))->isVisibleTo(&weather));
    failure.reset();
    emit links.statusChanged();
    EXPECT_EQ(weather.connectNote(), std::nullopt);
}

TEST(Gallery, ConnectAsksBeforeCalendarsAreRead)
{
    for (const auto& [type, subject] : {std::pair{CalendarEntityType::reminder, "reminders"},
                                        std::pair{CalendarEntityType::event, "calendar events"}}) {
        for (const bool allow : {false, true}) {
            std::optional<bool> answer;
            QPointer<QMessageBox> box = CalendarPrompt::ask(type, [&](bool granted) { answer = granted; });
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->text(), QStringLiteral("Allow VELK to read your %1?").arg(QLatin1String(subject)));
            // It names the folder VELK reads.
            const QString folder = CalendarPrompt::shownFolder();
            EXPECT_TRUE(folder.endsWith(QStringLiteral("/velk/calendars/"))) << folder.toStdString();
            EXPECT_TRUE(box->informativeText().contains(folder));
            QStringList buttons;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            buttons.sort();
            EXPECT_EQ(buttons, (QStringList{"Allow", "Don't Allow"}));
            EXPECT_EQ(answer, std::nullopt); // it does not answer for the user
            box->findChild<QAbstractButton*>(allow ? QStringLiteral("allow") : QStringLiteral("deny"))->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value() && !box; }, test::kWaitLimitMs));
            EXPECT_EQ(*answer, allow);
        }
    }
    // Closed without a choice: not allowed.
    std::optional<bool> answer;
    QPointer<QMessageBox> box = CalendarPrompt::ask(CalendarEntityType::event, [&](bool granted) { answer = granted; });
    box->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, test::kWaitLimitMs));
    EXPECT_FALSE(*answer);
}

TEST(Gallery, CardsFollowTheAppliedTheme)
{
    ThemeStore theme;
    GalleryView page(&theme, nullptr, Category::clocks);
    page.resize(900, 700);
    page.show();
    WidgetCard* card = page.visibleCards().front()->card();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->width() > 0; }, test::kWaitLimitMs));
    ASSERT_TRUE(card->hasPreview());
    ASSERT_GT(card->width(), 0) << card->height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->picture().isNull(); }, test::kWaitLimitMs));
    const QImage before = card->picture();
    theme.setSettings(ThemeSettings{QStringLiteral("amber"), ThemeSettings::SurfaceStyle::solid});
    EXPECT_EQ(card->theme().themeID, QStringLiteral("amber"));
    EXPECT_NE(card->picture(), before);
}

TEST(Gallery, EachCardShowsItsNameAndSizeUnderItsPreviewWithinTheCard)
{
    ThemeStore theme;
    GalleryView page(&theme, nullptr, std::nullopt);
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.columns() > 0; }, test::kWaitLimitMs));
    std::set<Size> seen;
    for (WidgetGalleryCard* c : page.visibleCards()) {
        if (!seen.insert(c->widget().size).second) continue;
        const QRect preview = c->card()->geometry();
        SCOPED_TRACE(c->widget().name.toStdString());
        EXPECT_GT(c->nameRect().top(), preview.bottom());
        EXPECT_GT(c->sizeRect().top(), c->nameRect().bottom());
        EXPECT_TRUE(c->rect().contains(c->nameRect().united(c->sizeRect())));
        // Wide enough for the longest name of the gallery in its font.
        EXPECT_GE(c->nameRect().width(), 200);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(MainWindowPages, CategoryToCategoryKeepsThePagesChoicesAllWidgetsStartsAfresh)
{
    Window w;
    w.clickRow(QStringLiteral("Clocks"));
    w.window.gallery()->setSizeFilter(Size::medium);
    w.window.gallery()->toggleSelection(QStringLiteral("velk.clock.world"));
    w.clickRow(QStringLiteral("Battery"));
    EXPECT_EQ(w.window.gallery()->sizeFilter(), Size::medium);
    EXPECT_EQ(names(w.window.gallery()->visibleCards()), (QStringList{"Devices", "Power Log"}));
    EXPECT_EQ(w.window.gallery()->selectedKind(), QStringLiteral("velk.clock.world"));
    w.clickRow(QStringLiteral("All Widgets"));
    EXPECT_EQ(w.window.gallery()->sizeFilter(), std::nullopt);
    EXPECT_EQ(w.window.gallery()->selectedKind(), std::nullopt);
}

#include "gallery_test.moc"
