// The app without a mouse: Tab reaches the gallery's cards, the arrow keys move between them,
// Return selects; Return presses a focused button; Escape and Ctrl+W close Settings and the
// sheets. And every control has a name for assistive technology, read as it reads them.
#include "app/screens/AddWidgetGuide.h"
#include "app/screens/AppLinks.h"
#include "app/screens/GalleryView.h"
#include "app/screens/HabitsManagerView.h"
#include "app/screens/MainWindow.h"
#include "app/screens/SettingsView.h"
#include "app/screens/ThemeView.h"
#include "app/screens/VelkApp.h"
#include "app/screens/WindowPlace.h"
#include "platform/core/Defaults.h"
#include "shared/data/activity/ExtrasStore.h"
#include "support/WaitLimit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace velk;
using namespace velk::app;
using Category = CatalogWidget::Category;

namespace {

struct App {
    AppLinks links;
    VelkApp app{&links};
    App()
    {
        Defaults::standard().remove(WindowPlace::kMainWindowKey);
        app.setQuitAction([] {});
        app.openMain();
        activate(app.mainWindow());
    }
    static void activate(QWidget* window)
    {
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

QWidget* focused(QWidget* window)
{
    return window->focusWidget();
}

void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused(window) ? focused(window) : window;
    QTest::keyClick(target, key, modifiers);
}

// The controls a keyboard or a screen reader reaches in `root` as it shows now.
QList<QWidget*> interactive(QWidget* root)
{
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) continue;
        // A line edit's own clear button is part of the line edit.
        if (qobject_cast<QLineEdit*>(w->parentWidget())) continue;
        if (qobject_cast<QAbstractButton*>(w) || (w->focusPolicy() & Qt::TabFocus)) out << w;
    }
    return out;
}

QStringList unnamed(QWidget* root)
{
    QStringList out;
    for (QWidget* w : interactive(root)) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    }
    return out;
}

} // namespace

TEST(Keyboard, TabReachesTheCardsArrowsMoveAndReturnSelects)
{
    App a;
    MainWindow* window = a.app.mainWindow();
    GalleryView* gallery = window->gallery();
    const std::vector<WidgetGalleryCard*> cards = gallery->visibleCards();
    ASSERT_GT(cards.size(), 4u);
    ASSERT_GT(gallery->columns(), 1);

    window->searchField()->setFocus();
    ASSERT_EQ(focused(window), window->searchField());
    // Tab, through the sidebar and the page's bar, comes to the first card.
    for (int i = 0; i < 30 && !qobject_cast<WidgetGalleryCard*>(focused(window)); ++i)
        press(window, Qt::Key_Tab);
    ASSERT_EQ(focused(window), cards[0]);
    EXPECT_TRUE(cards[0]->showsFocusRing());
    EXPECT_FALSE(cards[0]->isSelected());

    const int columns = gallery->columns();
    const struct {
        Qt::Key key;
        size_t to;
    } moves[] = {
        {Qt::Key_Right, 1}, {Qt::Key_Down, size_t(1 + columns)}, {Qt::Key_Left, size_t(columns)}, {Qt::Key_Up, 0},
        {Qt::Key_Left, 0}, // the grid's edge: the focus stays
        {Qt::Key_Up, 0},
    };
    for (const auto& m : moves) {
        press(window, m.key);
        EXPECT_EQ(focused(window), cards[m.to]) << "key " << m.key;
    }
    press(window, Qt::Key_Right);
    ASSERT_EQ(focused(window), cards[1]);
    EXPECT_TRUE(cards[1]->showsFocusRing());
    EXPECT_FALSE(cards[0]->showsFocusRing());

    press(window, Qt::Key_Return);
    EXPECT_EQ(gallery->selectedKind(), cards[1]->widget().kind);
    EXPECT_TRUE(cards[1]->isSelected());
    // The guide names the widget chosen by keyboard.
    gallery->openAddGuide();
    auto* guide = gallery->findChild<AddWidgetGuide*>();
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->findChild<QLabel*>(QStringLiteral("heading"))->text(),
              AddWidgetGuide::heading(cards[1]->widget().name));
    guide->reject();
    // Space, as a second click, clears the selection.
    press(window, Qt::Key_Space);
    EXPECT_EQ(gallery->selectedKind(), std::nullopt);
}

TEST(Keyboard, ReturnPressesTheFocusedButtonAndShortcutsClose)
{
    App a;
    MainWindow* window = a.app.mainWindow();
    // In the window: the size picker's "Large".
    auto* large = window->gallery()->findChild<QAbstractButton*>(QStringLiteral("size-Large"));
    large->setFocus();
    press(window, Qt::Key_Return);
    EXPECT_EQ(window->gallery()->sizeFilter(), CatalogWidget::Size::large);

    // In a sheet Return on a row's delete button deletes that row, not the sheet's "Done".
    ExtrasStore::write(std::vector<HabitItem>{HabitItem(QUuid::createUuid(), QStringLiteral("Run"), {}),
                                              HabitItem(QUuid::createUuid(), QStringLiteral("Read"), {})},
                       ExtrasStore::kHabitsKey);
    auto* sheet = new HabitsManagerView(window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    App::activate(sheet);
    auto* trash = sheet->findChildren<QAbstractButton*>(QStringLiteral("delete")).front();
    trash->setFocus();
    press(sheet, Qt::Key_Return);
    ASSERT_EQ(sheet->habits().size(), 1u);
    EXPECT_EQ(sheet->habits().front().name, QStringLiteral("Read"));
    EXPECT_TRUE(sheet->isVisible());
    // Ctrl+W closes the sheet as Escape does.
    QPointer<HabitsManagerView> gone = sheet;
    press(sheet, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gone; }, test::kWaitLimitMs));
    Defaults::shared().remove(ExtrasStore::kHabitsKey);

    // Settings closes on Escape and on Ctrl+W.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers(Qt::NoModifier)},
                                         std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        a.app.openSettings();
        SettingsView* settings = a.app.settingsWindow();
        App::activate(settings);
        settings->budget()->setFocus();
        press(settings, key, modifiers);
        EXPECT_FALSE(settings->isVisible()) << "key " << key;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a.app.settingsWindow(); }, test::kWaitLimitMs));
    }
}

TEST(Accessibility, EveryControlHasAName)
{
    App a;
    MainWindow* window = a.app.mainWindow();
    // The gallery's pages with their own controls, and the theme screen.
    for (const QString& row : {QStringLiteral("All Widgets"), QStringLiteral("Focus"), QStringLiteral("Notes"),
                               QStringLiteral("Reminders"), QStringLiteral("Theme")}) {
        window->sidebar()->setCurrentItem(window->sidebar()->findItems(row, Qt::MatchExactly).first());
        EXPECT_EQ(unnamed(window), QStringList()) << row.toStdString();
    }
    window->sidebar()->setCurrentItem(window->sidebar()->findItems("All Widgets", Qt::MatchExactly).first());
    // Every card: its widget's display name, its size as the description.
    for (WidgetGalleryCard* card : window->gallery()->visibleCards()) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(card);
        ASSERT_TRUE(i);
        EXPECT_EQ(i->text(QAccessible::Name), card->widget().name);
        EXPECT_EQ(i->text(QAccessible::Description), rawValue(card->widget().size));
        EXPECT_TRUE(i->state().focusable);
        EXPECT_TRUE(i->state().selectable);
    }
    WidgetGalleryCard* first = window->gallery()->visibleCards().front();
    QAccessible::queryAccessibleInterface(first)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(first)->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->searchField())->text(QAccessible::Name), "Search");

    a.app.openSettings();
    EXPECT_EQ(unnamed(a.app.settingsWindow()), QStringList());
    // On this platform a picker's name is its value; its label is the "labelled by" relation.
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(a.app.settingsWindow()->timeFormat());
    EXPECT_EQ(picker->text(QAccessible::Name), "Follow system");
    QStringList labels;
    for (const auto& [other, relation] : picker->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    EXPECT_TRUE(labels.contains("Time format")) << labels.join(", ").toStdString();

    ExtrasStore::write(std::vector<HabitItem>{HabitItem(QUuid::createUuid(), QStringLiteral("Run"), {})},
                       ExtrasStore::kHabitsKey);
    HabitsManagerView habits(window);
    habits.show();
    EXPECT_EQ(unnamed(&habits), QStringList());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(habits.nameField())->text(QAccessible::Name), "New habit");
    auto* check = habits.findChild<QAbstractButton*>(QStringLiteral("checkIn"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(check)->text(QAccessible::Name), "Check in Run for today");
    auto* trash = habits.findChild<QAbstractButton*>(QStringLiteral("delete"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(trash)->text(QAccessible::Name), "Delete Run");
    Defaults::shared().remove(ExtrasStore::kHabitsKey);

    AddWidgetGuide guide(QStringLiteral("World Clock"));
    guide.show();
    EXPECT_EQ(unnamed(&guide), QStringList());
}
