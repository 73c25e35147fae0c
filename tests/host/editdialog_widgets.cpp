// The host's Edit Widget… form (Qt Widgets, so a binary of its own): an entity typed in the
// search box is looked up on a worker, and a search that cannot be made or finds nothing is
// said under the box, with what was typed kept and the earlier choice standing.
#include "host/EditWidgetDialog.h"
#include "host/Worker.h"
#include "platform/intents/IntentRegistry.h"
#include "support/WaitLimit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace velk;

namespace {

std::atomic<bool> g_offline{false};

struct CityQuery;
struct CityEntity {
    static constexpr const char* typeDisplayName = "City";
    using Query = CityQuery;
    QString id;
    QString displayTitle() const { return id; }
};
struct CityQuery {
    std::vector<CityEntity> entitiesFor(const QStringList& ids) const
    {
        std::vector<CityEntity> out;
        for (const QString& id : ids)
            out.push_back({id});
        return out;
    }
    std::vector<CityEntity> entitiesMatching(const QString& text) const
    {
        if (g_offline) throw std::runtime_error("the network is unreachable");
        if (text == u"Lyon") return {{"Lyon"}};
        return {};
    }
    std::vector<CityEntity> suggestedEntities() const { return {}; }
    std::optional<CityEntity> defaultResult() const { return std::nullopt; }
};

struct CityConfigIntent {
    static constexpr const char* typeName = "CityConfigIntent";
    static constexpr const char* title = "Pick a City";
    std::optional<CityEntity> city;
    static auto parameters() { return std::make_tuple(intents::parameter("city", "Place", &CityConfigIntent::city)); }
};

} // namespace

TEST(EditWidgetDialogTest, ATypedPlaceThatCannotBeLookedUpIsSaidAndKept)
{
    intents::IntentRegistry::shared().registerConfiguration<CityConfigIntent>();
    const timeline::WidgetDefinition widget(QStringLiteral("test.city"), QStringLiteral("CityConfigIntent"), nullptr,
                                            {}, {});
    host::WorkerPool pool;
    struct Case {
        bool offline;
        QString typed;
        QString says; // under the box; empty: nothing shown
        QString stored;
    };
    const Case cases[] = {
        {true, "Lyon", "“Lyon” could not be looked up: the network is unreachable.", "Paris"},
        {false, "Nowhere", "Nothing matches “Nowhere”", "Paris"},
        {false, "Lyon", "", "Lyon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.offline ? " offline" : " online"));
        g_offline = c.offline;
        host::EditWidgetDialog dialog(widget, QJsonObject{{"city", "Paris"}}, &pool);
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("entityBox"));
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("lookupNote"));
        ASSERT_TRUE(box && note);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->currentData().toString() == u"Paris"; }, test::kWaitLimitMs));
        EXPECT_TRUE(note->isHidden());

        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), c.typed);
        if (c.says.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->currentData().toString() == c.stored; }, test::kWaitLimitMs));
            EXPECT_TRUE(note->isHidden()) << note->text().toStdString();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !note->isHidden(); }, test::kWaitLimitMs));
            EXPECT_TRUE(note->text().contains(c.says)) << note->text().toStdString();
        }
        EXPECT_EQ(box->lineEdit()->text(), c.typed);
        EXPECT_EQ(dialog.values().value("city").toString(), c.stored);
    }
}

// The note that says why a search could not be made is read whole: shown in an open form, it
// wraps and the form grows to hold it, every line inside the window.
TEST(EditWidgetDialogTest, TheLookupNoteFitsTheForm)
{
    intents::IntentRegistry::shared().registerConfiguration<CityConfigIntent>();
    const timeline::WidgetDefinition widget(QStringLiteral("test.city"), QStringLiteral("CityConfigIntent"), nullptr,
                                            {}, {});
    host::WorkerPool pool;
    g_offline = true;
    host::EditWidgetDialog dialog(widget, QJsonObject{{"city", "Paris"}}, &pool);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QComboBox*>(QStringLiteral("entityBox"));
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("lookupNote"));
    ASSERT_TRUE(box && note);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("Saint-Remy-de-Provence"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, test::kWaitLimitMs));
    // Laid out as the window shows it once the events of the change have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_TRUE(note->wordWrap());
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << note->text().toStdString();
    const QRect inWindow(note->mapTo(&dialog, QPoint(0, 0)), note->size());
    EXPECT_TRUE(dialog.rect().contains(inWindow))
        << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x" << inWindow.height() << " in "
        << dialog.width() << "x" << dialog.height();
    g_offline = false;
}
