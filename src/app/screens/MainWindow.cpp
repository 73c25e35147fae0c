/*
 * The app's main window: a sidebar with a search field and a list of pages, and a stacked area on
 * the right showing the chosen page. The list holds All Widgets, one row per category and Theme.
 * Selecting a row goes through select(), which updates selection_, mirrors it back onto the list
 * with syncList() and rebuilds the page with showDetail(). The search text is kept in the window
 * and handed to each new gallery page. handleUrl() serves velkwidgets links: it opens the notes
 * page and its sheet, or starts the user's weather, calendar or reminders app.
 */
#include "app/screens/MainWindow.h"

#include "app/screens/AddWidgetGuide.h"
#include "app/screens/AppLinks.h"
#include "app/screens/GalleryView.h"
#include "app/screens/SecondaryText.h"
#include "app/screens/SymbolIcon.h"
#include "app/screens/ThemeView.h"
#include "platform/core/Clock.h"
#include "platform/view/Layout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velk::app {

using Category = CatalogWidget::Category;

namespace {

// Each list row stores its sidebar kind and its category as ints under these roles. The All
// Widgets and Theme rows also carry Category::clocks, and syncList rebuilds a SidebarItem from
// both roles to find the selected row.
constexpr int kRoleKind = Qt::UserRole;
constexpr int kRoleCategory = Qt::UserRole + 1;
// Seconds in which a repeated "open" link for the same target starts nothing more.
constexpr double kOpenRepeatGap = 3;

// Four hard-edged quarters clockwise from the top: the themes' signature colours.
QIcon themeWheelIcon()
{
    QIcon icon;
    // One pixmap at 1x and one at 2x, so the icon stays sharp on high-density screens.
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pm(QSize(16, 16) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Clockwise from the top, one quarter each; pies meet without blending.
        const QColor quarters[] = {QColor(64, 224, 207), QColor(255, 176, 0), QColor(93, 240, 93), QColor(76, 76, 76)};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(quarters[i]);
            // Angles are in sixteenths of a degree, and a negative span runs clockwise. For i = 0
            // the pie starts at 90° (the top) and sweeps to 0°; for i = 1 it starts at 0° and
            // sweeps to -90°. So quarters[0] fills the top-right quarter, and the 14-pixel circle
            // leaves a one-pixel margin.
            p.drawPie(QRectF(1, 1, 14, 14), (90 - 90 * i) * 16, -90 * 16);
        }
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

// showDetail at the end builds the first page from selection_, or All Widgets when nothing is
// selected.
MainWindow::MainWindow(ThemeStore* theme, AppLinks* links, NotesSheet notesSheet, QWidget* parent)
    : QWidget(parent), theme_(theme), links_(links), notesSheet_(std::move(notesSheet))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("VELK"));
    setMinimumSize(940, 620);
    resize(1144, 720);

    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    auto* side = new QFrame(this);
    side->setObjectName(QStringLiteral("sidebarColumn"));
    side->setMinimumWidth(200);
    side->setMaximumWidth(260);
    side->setFixedWidth(220);
    side->setStyleSheet(QStringLiteral("#sidebarColumn { background: palette(alternate-base);"
                                       " border-right: 1px solid rgba(128,128,128,0.25); }"));
    auto* sv = new QVBoxLayout(side);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 14, 16, 10);
    header->setSpacing(10);
    header->addWidget(makeMonogram(26, 8, 15, side));
    auto* name = new QLabel(QStringLiteral("VELK"), side);
    name->setObjectName(QStringLiteral("appName"));
    name->setStyleSheet(QStringLiteral("font-family: 'JetBrains Mono', monospace; font-size: 15px; font-weight: 700;"));
    header->addWidget(name);
    header->addStretch(1);
    sv->addLayout(header);

    search_ = new QLineEdit(side);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    // Qt's clear button shows only over some text; it is asked for with the first text, as
    // finding its icon reads the whole icon theme, a good tenth of the window's start.
    connect(search_, &QLineEdit::textChanged, search_, [this](const QString& text) {
        if (!text.isEmpty() && !search_->isClearButtonEnabled()) search_->setClearButtonEnabled(true);
    });
    search_->setAccessibleName(QStringLiteral("Search"));
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 0, 12, 8);
    searchRow->addWidget(search_);
    sv->addLayout(searchRow);
    // Every keystroke goes on to the shown gallery through setSearchText.
    connect(search_, &QLineEdit::textChanged, this, &MainWindow::setSearchText);

    list_ = new QListWidget(side);
    list_->setObjectName(QStringLiteral("sidebar"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAccessibleName(QStringLiteral("Sidebar"));
    list_->setIconSize(QSize(16, 16));
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                        " QListWidget::item { padding: 4px 8px; border-radius: 6px; }"
                                        " QListWidget::item:selected { background: palette(highlight);"
                                        " color: palette(highlighted-text); }"));
    const QColor ink = palette().color(QPalette::WindowText);
    // Rows are appended in call order: All Widgets, then the categories in kAllCategories order,
    // then Theme.
    auto addRow = [&](const QString& title, const QIcon& icon, SidebarItem::Kind kind, Category c) {
        auto* item = new QListWidgetItem(icon, title, list_);
        item->setData(kRoleKind, int(kind));
        item->setData(kRoleCategory, int(c));
    };
    addRow(QStringLiteral("All Widgets"), symbolIcon(QStringLiteral("circle.grid.3x3.fill"), ink),
           SidebarItem::Kind::all, Category::clocks);
    for (Category c : kAllCategories)
        addRow(rawValue(c), symbolIcon(symbol(c), ink), SidebarItem::Kind::category, c);
    addRow(QStringLiteral("Theme"), themeWheelIcon(), SidebarItem::Kind::theme, Category::clocks);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // syncList changes the selection itself, and without this guard it would call select()
        // again from inside select().
        if (syncing_) return;
        const QList<QListWidgetItem*> items = list_->selectedItems();
        // An empty selection makes selection_ empty, and showDetail then shows All Widgets.
        if (items.isEmpty()) {
            select(std::nullopt);
            return;
        }
        const auto kind = SidebarItem::Kind(items.first()->data(kRoleKind).toInt());
        select(SidebarItem{kind, Category(items.first()->data(kRoleCategory).toInt())});
    });
    sv->addWidget(list_, 1);

    auto* settings = new QPushButton(QStringLiteral("Settings"), side);
    settings->setObjectName(QStringLiteral("settingsLink"));
    settings->setIcon(symbolIcon(QStringLiteral("gearshape"), palette().color(QPalette::PlaceholderText)));
    settings->setFlat(true);
    settings->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 16px; border: none; }"));
    makeSecondary(settings);
    connect(settings, &QPushButton::clicked, this, &MainWindow::settingsRequested);
    sv->addWidget(settings);
    // The way out that every desktop has, tray or none; Ctrl+Q does the same.
    auto* quit = new QPushButton(QStringLiteral("Quit VELK"), side);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setToolTip(QStringLiteral("Quit VELK (Ctrl+Q)"));
    quit->setFlat(true);
    quit->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0px 16px 12px 16px; border: none; }"));
    makeSecondary(quit);
    connect(quit, &QPushButton::clicked, this, &MainWindow::quitRequested);
    sv->addWidget(quit);
    h->addWidget(side);

    detailHost_ = new QWidget(this);
    detail_ = new QStackedLayout(detailHost_);
    h->addWidget(detailHost_, 1);

    syncList();
    showDetail();
}

void MainWindow::select(std::optional<SidebarItem> item)
{
    // Choosing the current item again does not rebuild the page, so its search, size and selection
    // stay.
    if (item == selection_) return;
    selection_ = item;
    syncList();
    showDetail();
}

void MainWindow::setSearchText(const QString& text)
{
    searchText_ = text;
    // When setText runs it emits textChanged, which calls back here. By then the texts match, so
    // the loop stops after one round.
    if (search_->text() != text) search_->setText(text);
    // While the theme page is up there is no gallery. The text waits in searchText_ and is applied
    // when the next gallery is built.
    if (gallery_) gallery_->setSearchText(text);
}

void MainWindow::syncList()
{
    syncing_ = true;
    // With no selection, the list is left with no row selected.
    list_->clearSelection();
    if (selection_) {
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem* it = list_->item(i);
            const SidebarItem row{SidebarItem::Kind(it->data(kRoleKind).toInt()),
                                  Category(it->data(kRoleCategory).toInt())};
            if (row == *selection_) {
                it->setSelected(true);
                list_->setCurrentItem(it);
            }
        }
    }
    syncing_ = false;
}

void MainWindow::showDetail()
{
    // An empty selection shows All Widgets.
    const SidebarItem item = selection_.value_or(SidebarItem::all());
    QWidget* old = detail_->currentWidget();
    std::optional<CatalogWidget::Size> keptSize;
    std::optional<QString> keptSelection;
    // Moving from one category to another keeps the page's own choices.
    if (gallery_ && gallery_->category() && item.kind == SidebarItem::Kind::category) {
        keptSize = gallery_->sizeFilter();
        keptSelection = gallery_->selectedKind();
    }
    // Both pointers are cleared first, so at most one of them refers to a page, and only to the
    // one being built.
    gallery_ = nullptr;
    themeView_ = nullptr;
    QWidget* page = nullptr;
    if (item.kind == SidebarItem::Kind::theme) {
        themeView_ = new ThemeView(theme_, detailHost_);
        page = themeView_;
    } else {
        const std::optional<Category> category =
            item.kind == SidebarItem::Kind::category ? std::optional<Category>(item.category) : std::nullopt;
        gallery_ = new GalleryView(theme_, links_, category, detailHost_);
        gallery_->setSearchText(searchText_);
        if (keptSize) gallery_->setSizeFilter(keptSize);
        // On a fresh page nothing is selected, so the toggle selects the kept kind.
        if (keptSelection) gallery_->toggleSelection(*keptSelection);
        connect(gallery_, &GalleryView::openNotesManager, this, &MainWindow::openNotesManager);
        page = gallery_;
    }
    // The new page is shown before the old one leaves the stack. deleteLater then waits for the
    // event loop, so a call that came from the old page's own signal does not destroy it mid-call.
    detail_->addWidget(page);
    detail_->setCurrentWidget(page);
    if (old) {
        detail_->removeWidget(old);
        old->deleteLater();
    }
}

void MainWindow::openNotesManager()
{
    if (notesSheet_) notesSheet_(this, false);
}

void MainWindow::handleUrl(const QUrl& url)
{
    // Any other scheme is ignored.
    if (url.scheme() != QLatin1String("velkwidgets")) return;
    const QString host = url.host();
    if (host == QLatin1String("notes")) {
        // The notes page is selected first, and then the sheet opens over it.
        select(SidebarItem::of(Category::notes));
        if (notesSheet_) notesSheet_(this, url.path() == QLatin1String("/new"));
        return;
    }
    if (host != QLatin1String("open")) return;
    // The weather, calendar and reminders widgets open the user's own app for them; the
    // selection and the sheet stay as they are.
    const QString target = url.path().section(QLatin1Char('/'), -1);
    static const QStringList targets{QStringLiteral("weather"), QStringLiteral("calendar"),
                                     QStringLiteral("reminders")};
    // Without both lookup callbacks no app can be started, so the link is dropped.
    if (!targets.contains(target) || !links_ || !links_->findApp || !links_->launchApp) return;
    // One start per target within a few seconds, however many links arrive at once (a clock
    // set back does not hold it up).
    const Date now = Clock::now();
    if (const auto last = lastOpen_.constFind(target); last != lastOpen_.cend()) {
        // Example: weather opened at t = 10 s is refused again at 12 s (2 < 3) but allowed at 13.5
        // s. If the clock is set back to t = 5 s, since is -5 and the open goes ahead.
        const double since = now.secondsSince(*last);
        if (since >= 0 && since < kOpenRepeatGap) return;
    }
    // The time is recorded before the app is looked up, so a target with no app also waits out the
    // gap.
    lastOpen_.insert(target, now);
    const std::optional<QString> app = links_->findApp(target);
    // With no such app installed, VELK stays where it is.
    if (!app || !links_->launchApp(*app)) return;
    // Out of the way at once, not after the app's window shows: "Open VELK" brings it back.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->parentWidget()) w->showMinimized();
}

} // namespace velk::app
