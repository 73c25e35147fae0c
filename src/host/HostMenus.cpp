#include "host/HostMenus.h"

#include "host/EditWidgetDialog.h"
#include "host/Tile.h"
#include "host/WidgetHost.h"
#include "host/WidgetPreviews.h"
#include "host/WidgetTimeline.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace velk::host {

QString widgetGroup(const QString& kind)
{
    const QStringList parts = kind.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts[1] : kind;
}

namespace {

QString groupTitle(const QString& group)
{
    if (group == QLatin1String("screentime")) return QStringLiteral("Screen Time");
    if (group == QLatin1String("nowplaying")) return QStringLiteral("Now Playing");
    if (group == QLatin1String("airquality")) return QStringLiteral("Air Quality");
    QString t = group;
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

QIcon trayIcon()
{
    // A dot-matrix mark of our own, so the host needs no icon theme.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x5d, 0xf0, 0x5d));
    p.setPen(Qt::NoPen);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            p.drawEllipse(QRectF(3 + x * 10, 3 + y * 10, 6, 6));
    return QIcon(pm);
}

// A menu's icons are small-icon sized, too small to tell one widget from another: the add menu
// draws its previews larger.
constexpr int kPreviewSide = 48;

class PreviewMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SmallIconSize) return kPreviewSide;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Qt's tray on the bus mirrors a menu given to the icon, and each submenu in it, in items of its
// own, one for each entry. It lets an item go when its entry is taken out of the menu, never with
// the menu: a menu that has been on the tray is emptied, its submenus first, before it goes.
void emptyMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (QMenu* submenu = action->menu()) emptyMenu(submenu);
    menu->clear();
}

} // namespace

HostMenus::HostMenus(WidgetHost* host)
    : QObject(host), host_(host), previewStyle_(std::make_unique<PreviewMenuStyle>()),
      add_(std::make_unique<QMenu>(QStringLiteral("Add Widget")))
{
    const qreal dpr = qApp->devicePixelRatio();
    previews_ = new WidgetPreviews(host_->bundle(), host_->pool(), QSize(kPreviewSide, kPreviewSide) * dpr, this);
    QMap<QString, QMenu*> groups;
    for (const auto& w : host_->bundle().widgets()) {
        const QString group = widgetGroup(w.kind());
        QMenu*& menu = groups[group];
        if (!menu) {
            menu = add_->addMenu(groupTitle(group));
            menu->setStyle(previewStyle_.get());
            connect(menu, &QMenu::aboutToShow, previews_, &WidgetPreviews::request);
        }
        const QString& kind = w.kind();
        QAction* a = menu->addAction(w.displayName(), this, [this, kind] { host_->addWidget(kind); });
        a->setToolTip(w.description());
        addActions_.insert(kind, a);
    }
    // Opening the top menu starts them, so they are usually there by the time a group opens.
    connect(add_.get(), &QMenu::aboutToShow, previews_, &WidgetPreviews::request);
    connect(previews_, &WidgetPreviews::previewReady, this, [this, dpr](const QString& kind, const QImage& image) {
        QPixmap pm = QPixmap::fromImage(image);
        pm.setDevicePixelRatio(dpr);
        if (QAction* a = addActions_.value(kind)) a->setIcon(QIcon(pm));
    });
    connect(host_, &WidgetHost::menuRequested, this, &HostMenus::showWidgetMenu);

    // A change made from a menu that could not be saved was undone: say why where the menu
    // was (the host's log says it in any case).
    connect(host_, &WidgetHost::changeRefused, this, [this](const QString& why) {
        if (tray_)
            tray_->showMessage(QStringLiteral("VELK Widgets"), QStringLiteral("Not changed: %1").arg(why),
                               QSystemTrayIcon::Warning);
    });
}

void HostMenus::setTrayShown(bool shown)
{
    if (!shown) {
        dropTray();
        return;
    }
    if (tray_) return;
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->addMenu(add_.get());
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    tray_ = new QSystemTrayIcon(trayIcon(), this);
    tray_->setToolTip(QStringLiteral("VELK Widgets"));
    tray_->setContextMenu(trayMenu_.get());
    tray_->show();
}

void HostMenus::dropTray()
{
    // The icon before its menu, which it refers to. The menu is emptied before it goes (see
    // emptyMenu), the add menu only taken out of it, whole: the widgets' own menus keep it, and a
    // tray that comes back shows it again.
    delete tray_;
    tray_ = nullptr;
    if (trayMenu_) trayMenu_->clear();
    trayMenu_.reset();
}

HostMenus::~HostMenus()
{
    dropTray();
    addActions_.clear();
    emptyMenu(add_.get());
}

void HostMenus::showWidgetMenu(const QString& id, QPoint globalPos)
{
    const Placement* placed = host_->placement(id);
    // A tile that draws its own menu gets the same entries, sizes inline and the add menu as
    // a window of its own.
    if (Tile* tile = host_->tile(id)) {
        std::vector<TileMenuEntry> entries;
        entries.push_back({QStringLiteral("Edit Widget…"), false, [this, id] { editWidget(id); }});
        entries.push_back({});
        for (qreal s : {1.0, 1.5, 2.0})
            entries.push_back({QStringLiteral("Size %1×").arg(s), placed && placed->scale == s,
                               [this, id, s] { host_->setScale(id, s); }});
        entries.push_back({});
        entries.push_back({QStringLiteral("Add Widget…"), false, [this] { chooseWidgetToAdd(); }});
        entries.push_back({});
        entries.push_back({QStringLiteral("Remove Widget"), false, [this, id] { host_->removeWidget(id); }});
        if (tile->showTileMenu(entries, globalPos)) return;
    }
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Edit Widget…"), this, [this, id] { editWidget(id); });
    QMenu* size = menu->addMenu(QStringLiteral("Size"));
    const Placement* p = host_->placement(id);
    for (qreal s : {1.0, 1.5, 2.0}) {
        QAction* a = size->addAction(QStringLiteral("%1×").arg(s), this, [this, id, s] { host_->setScale(id, s); });
        a->setCheckable(true);
        a->setChecked(p && p->scale == s);
    }
    menu->addMenu(add_.get());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove Widget"), this, [this, id] { host_->removeWidget(id); });
    menu->popup(globalPos);
}

void HostMenus::chooseWidgetToAdd()
{
    auto* dialog = new QDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Add Widget"));
    auto* list = new QTreeWidget(dialog);
    list->setHeaderHidden(true);
    list->setIconSize(QSize(kPreviewSide, kPreviewSide));
    QMap<QString, QTreeWidgetItem*> groups;
    for (const auto& w : host_->bundle().widgets()) {
        QTreeWidgetItem*& group = groups[widgetGroup(w.kind())];
        if (!group) {
            group = new QTreeWidgetItem(list, {groupTitle(widgetGroup(w.kind()))});
            group->setFlags(Qt::ItemIsEnabled);
        }
        auto* item = new QTreeWidgetItem(group, {w.displayName()});
        item->setData(0, Qt::UserRole, w.kind());
        item->setToolTip(0, w.description());
        if (QAction* a = addActions_.value(w.kind())) item->setIcon(0, a->icon());
    }
    list->expandAll();
    // Previews still being drawn come in while the window is open.
    connect(previews_, &WidgetPreviews::previewReady, list, [this, list](const QString& kind, const QImage&) {
        const QAction* a = addActions_.value(kind);
        for (QTreeWidgetItemIterator it(list); *it && a; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == kind) (*it)->setIcon(0, a->icon());
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Add"));
    auto add = [this, list, dialog] {
        const QTreeWidgetItem* item = list->currentItem();
        const QString kind = item ? item->data(0, Qt::UserRole).toString() : QString();
        if (kind.isEmpty()) return;
        host_->addWidget(kind);
        dialog->close();
    };
    connect(buttons, &QDialogButtonBox::accepted, dialog, add);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    connect(list, &QTreeWidget::itemActivated, dialog, add);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog->resize(360, 480);
    previews_->request();
    dialog->show();
}

void HostMenus::editWidget(const QString& id)
{
    WidgetTimeline* tl = host_->timeline(id);
    if (!tl) return;
    auto* dialog = new EditWidgetDialog(tl->widget(), tl->configuration(), host_->pool());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &EditWidgetDialog::accepted, this,
            [this, id, dialog] { host_->setConfiguration(id, dialog->values()); });
    dialog->show();
}

} // namespace velk::host
