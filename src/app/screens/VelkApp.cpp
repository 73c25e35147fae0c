#include "app/screens/VelkApp.h"

#include "app/screens/AppLinks.h"
#include "app/screens/ApplicationService.h"
#include "app/screens/ButtonKeys.h"
#include "app/screens/MainWindow.h"
#include "app/screens/NotesManagerView.h"
#include "app/screens/SettingsView.h"
#include "app/screens/WindowPlace.h"
#include "platform/core/SessionBusCheck.h"
#include "platform/core/StartedPrograms.h"
#include "platform/timeline/WidgetCenter.h"
#include "platform/view/Fonts.h"
#include "shared/look/ThemeStore.h"
#include "tray/TrayWatch.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velk::app {

namespace {

constexpr int kDbusTimeoutMs = 2000;
const QString kAppInterface = QStringLiteral("org.freedesktop.Application");

QString hostProgram()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Installed side by side; in the build tree the host sits in its own folder.
    for (const QString& candidate :
         {dir + QStringLiteral("/velk-widgets"), dir + QStringLiteral("/../../host/velk-widgets")})
        if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("velk-widgets"));
}

} // namespace

// Whether the user has done anything with a window since it was offered: a key, a click, a wheel
// turn or a touch in it, or focusing it. The window is shown without taking the focus, so on
// X11 its focus is the user's doing; on Wayland the compositor focuses a new window itself, so
// there only input counts.
class TouchWatch : public QObject {
public:
    explicit TouchWatch(QWidget* window)
        : window_(window), focusCounts_(!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    {
        qApp->installEventFilter(this);
    }
    bool touched() const { return touched_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool touch = false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin: {
            const auto* widget = qobject_cast<QWidget*>(watched);
            touch = widget && widget->window() == window_;
            break;
        }
        case QEvent::WindowActivate:
            touch = focusCounts_ && watched == window_;
            break;
        default:
            break;
        }
        if (touch) {
            touched_ = true;
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* window_;
    bool focusCounts_;
    bool touched_ = false;
};

void bringForward(QWidget* window)
{
    // show() alone leaves a minimised window minimised: clear that state first, so "Open
    // VELK", a second start or a link puts the window itself in front, not a sheet over an
    // icon.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void placeOver(QWidget* window, const QWidget* over)
{
    // Centred on the window it was opened from (else on the screen), and kept whole on that
    // screen: its title bar never below the screen's edge, never off to a side.
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(), window->size());
    frame.moveCenter(over ? over->frameGeometry().center() : area.center());
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    window->move(frame.topLeft());
}

QIcon monogramIcon()
{
    QIcon icon;
    for (int side : {16, 22, 32, 48, 64, 128}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(17, 17, 17));
        p.drawRoundedRect(QRectF(0, 0, side, side), side * 0.3, side * 0.3);
        QFont f(QStringLiteral("JetBrains Mono"));
        f.setStyleHint(QFont::Monospace);
        f.setBold(true);
        f.setPixelSize(int(side * 0.6));
        p.setFont(f);
        p.setPen(QColor(245, 245, 247));
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QStringLiteral("V"));
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon trayIcon()
{
    // The desktop's own terminal symbol, drawn to match the panel; the monogram where the
    // icon theme has none.
    return QIcon::fromTheme(QStringLiteral("utilities-terminal"), monogramIcon());
}

bool VelkApp::forwardToRunningInstance(const Launch& launch)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kBusName)) return false;
    // The bus started this one for a call while another took the name: the call went there,
    // and nothing is to be shown.
    if (launch.service && launch.urls.isEmpty()) return true;
    QDBusMessage call;
    if (launch.urls.isEmpty()) {
        call = QDBusMessage::createMethodCall(kBusName, kObjectPath, kAppInterface, QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const QUrl& u : launch.urls)
            uris << u.toString();
        call = QDBusMessage::createMethodCall(kBusName, kObjectPath, kAppInterface, QStringLiteral("Open"));
        call << uris << QVariantMap();
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, kDbusTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

VelkApp::Instance VelkApp::claimOrHandOver(const Launch& launch, int patienceMs)
{
    QElapsedTimer waited;
    waited.start();
    // The bus's own answers (the claim, who holds the name) get the bus check's deadline, not
    // the bus library's 25 s: a bus that let the app in and then stalled is asked again within
    // the patience, as a busy holder is.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    const int timeoutBefore = names ? names->timeout() : -1;
    if (names) names->setTimeout(kSessionBusAnswerMs);
    const auto restore = qScopeGuard([&] {
        if (names) names->setTimeout(timeoutBefore);
    });
    for (;;) {
        if (claimInstance()) return Instance::claimed;
        // The claim is a call to the bus itself, whoever holds the name: unanswered, it is the
        // bus that stalled, not a VELK.
        const QDBusError::ErrorType failed = bus.lastError().type();
        const bool busSilent = failed == QDBusError::NoReply || failed == QDBusError::Timeout;
        if (!busSilent && forwardToRunningInstance(launch)) return Instance::handedOver;
        if (waited.elapsed() >= patienceMs) return busSilent ? Instance::busSilent : Instance::noAnswer;
        // The holder may be ending (its name then comes free) or still starting up.
        QThread::msleep(100);
    }
}

VelkApp::VelkApp(AppLinks* links, QObject* parent)
    : QObject(parent), links_(links), theme_(std::make_unique<ThemeStore>()),
      quitAction_([] { QCoreApplication::quit(); }), trayWait_(new QTimer(this))
{
    new ApplicationService(this);
    ButtonKeys::install();
    trayWait_->setSingleShot(true);
    trayWait_->setInterval(kTrayWaitMs);
    connect(trayWait_, &QTimer::timeout, this, [this] {
        if (tray_) return;
        std::fprintf(stderr, "velk: no system tray here; the window stays the way back into VELK\n");
        // A window opened meanwhile is the way back already, and stays as the user has it.
        if ((main_ && main_->isVisible()) || (settings_ && settings_->isVisible())) return;
        offerWindow();
    });
}

VelkApp::~VelkApp() = default;

bool VelkApp::claimInstance()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return true;
    // The object before the name: when the bus started this program for a call, the call is
    // delivered as soon as the name is taken.
    auto* service = findChild<ApplicationService*>(QString(), Qt::FindDirectChildrenOnly);
    const bool exported = bus.registerObject(kObjectPath, service, QDBusConnection::ExportAdaptors);
    if (!bus.registerService(kBusName)) {
        if (exported) bus.unregisterObject(kObjectPath);
        return false;
    }
    return true;
}

bool VelkApp::ensureHostRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(timeline::WidgetCenter::kService))
        return false;
    const QString program = hostProgram();
    if (program.isEmpty()) {
        std::fprintf(stderr, "velk: velk-widgets was not found; widgets are not placed on the desktop\n");
        return false;
    }
    // With the session's bus addresses, not this app's stand-ins: the host looks at the buses itself.
    return startProgram(program, {});
}

void VelkApp::start(const Launch& launch)
{
    menu_ = std::make_unique<QMenu>();
    menu_->addAction(QStringLiteral("Open VELK"), this, &VelkApp::openMain);
    menu_->addAction(QStringLiteral("Settings\u2026"), this, &VelkApp::openSettings);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit VELK"), this, &VelkApp::quit);

    tray::TrayWatch& trays = tray::TrayWatch::instance();
    connect(&trays, &tray::TrayWatch::availableChanged, this, &VelkApp::followTray);
    if (trays.available()) showTray();

    ensureHostRunning();
    if (!tray_ && !launch.loginItem)
        std::fprintf(stderr, "velk: no system tray here; the window stays the way back into VELK\n");
    if (launch.service) {
        // A start by the bus shows no window: the call that started it says what to open, if
        // anything.
    } else if (!launch.loginItem) {
        openMain();
    } else if (!tray_) {
        // The panel started beside this login may take its tray a moment later: wait a little
        // for it. Without one then, a login-item start would leave no way in: the window, out of
        // the way. A tray that comes later still gets the icon.
        trayWait_->start();
    }
    if (!launch.urls.isEmpty()) openUrls(launch.urls);
    if (main_ && main_->isVisible() && !main_->isMinimized()) {
        awaitingFirstPaint_ = true;
        QTimer::singleShot(kFirstPaintPatienceMs, this, &VelkApp::markLaunched);
    } else {
        QTimer::singleShot(0, this, &VelkApp::markLaunched);
    }
}

void VelkApp::markLaunched()
{
    awaitingFirstPaint_ = false;
    if (launched_) return;
    launched_ = true;
    emit launched();
}

void VelkApp::showTray()
{
    tray_ = new QSystemTrayIcon(trayIcon(), this);
    tray_->setToolTip(QStringLiteral("VELK"));
    tray_->setContextMenu(menu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) openMain();
    });
    tray_->show();
}

void VelkApp::followTray(bool available)
{
    if (available == (tray_ != nullptr)) return;
    if (available) {
        // A login-item start or a tray that went has its answer: the tray alone.
        trayWait_->stop();
        showTray();
        std::fprintf(stderr, "velk: a system tray is here; closing the windows leaves VELK in it\n");
        takeBackOfferedWindow();
        return;
    }
    delete tray_;
    tray_ = nullptr;
    std::fprintf(stderr, "velk: the system tray went away; closing the last window quits VELK\n");
    // With no window open nothing would lead back in; but a bar that only restarts (i3 restarts
    // i3bar at each reload) takes its tray again within a moment, and a window offered meanwhile
    // would come up in the middle of a tiling manager's workspace.
    if ((main_ && main_->isVisible()) || (settings_ && settings_->isVisible())) return;
    trayWait_->start();
}

void VelkApp::offerWindow()
{
    // Minimised from the start, never in front for a moment. Tiling managers (i3, sway) have no
    // minimised state and show it tiled: there it leaves the focus where it was, as far as the
    // manager lets a window ask (on X11 a user time of 0; sway focuses a new window itself).
    makeMain();
    main_->setAttribute(Qt::WA_ShowWithoutActivating);
    main_->showMinimized();
    offered_ = std::make_unique<TouchWatch>(main_.get());
}

void VelkApp::takeBackOfferedWindow()
{
    const bool untouched = offered_ && !offered_->touched();
    offered_.reset();
    if (!untouched || !main_ || !main_->isVisible()) return;
    // Hidden, not closed: where the manager tiled it, its size there is not the place to keep.
    main_->hide();
    releaseClosedWindows();
}

void VelkApp::quit()
{
    keepMainPlace();
    if (quitAction_) quitAction_();
}

void VelkApp::keepMainPlace()
{
    // Only a window that was shown has a place of its own; a minimised one keeps the place it
    // had before.
    if (main_ && main_->testAttribute(Qt::WA_WState_ExplicitShowHide) && !main_->isMinimized())
        WindowPlace::of(main_.get()).keep();
}

void VelkApp::addQuitShortcut(QWidget* window)
{
    auto* quit = new QAction(QStringLiteral("Quit VELK"), window);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, &VelkApp::quit);
    window->addAction(quit);
}

bool VelkApp::eventFilter(QObject* watched, QEvent* event)
{
    // Once the paint has run and the picture has gone to the window system.
    if (event->type() == QEvent::Paint && awaitingFirstPaint_ && watched == main_.get()) {
        awaitingFirstPaint_ = false;
        QTimer::singleShot(0, this, &VelkApp::markLaunched);
    }
    // A closed window is let go once the close has run its course: the app in the tray keeps
    // none of what the gallery held. Without a tray the last one closed ends the app.
    if (event->type() == QEvent::Close && (watched == main_.get() || watched == settings_.get())) {
        if (watched == main_.get()) keepMainPlace();
        // Once for closes that come together (both windows closed in one go).
        if (!afterCloseQueued_) {
            afterCloseQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                afterCloseQueued_ = false;
                releaseClosedWindows();
                quitWhenNoWindowIsLeft();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void VelkApp::quitWhenNoWindowIsLeft()
{
    if (tray_) return;
    if ((main_ && main_->isVisible()) || (settings_ && settings_->isVisible())) return;
    quit();
}

void VelkApp::releaseClosedWindows()
{
    bool released = false;
    if (main_ && !main_->isVisible()) {
        offered_.reset();
        main_.reset();
        released = true;
    }
    if (settings_ && !settings_->isVisible()) {
        settings_.reset();
        released = true;
    }
    if (!released) return;
    // Pictures drawn for the cards and icons, the fonts the cards were measured and drawn with
    // (ours, then Qt's engines and glyph caches for this thread, which it keeps up to a few MB
    // when nothing asks it to let go; fonts still in use keep theirs), then the heap's free
    // pages back to the system. Measured: 1.9 MB over a start that never opened the window,
    // 3.2 MB without letting go of the fonts.
    QPixmapCache::clear();
    view::releaseThreadText();
    QFont::cleanup();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void VelkApp::openMain()
{
    // Asked for: the window is the user's now, in front and focused.
    offered_.reset();
    makeMain();
    main_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    bringForward(main_.get());
}

void VelkApp::makeMain()
{
    if (!main_) {
        main_ = std::make_unique<MainWindow>(theme_.get(), links_, [](QWidget* parent, bool composing) {
            NotesManagerView::present(parent, composing);
        });
        main_->setWindowIcon(monogramIcon());
        WindowPlace::restore(main_.get());
        main_->installEventFilter(this);
        connect(main_.get(), &MainWindow::settingsRequested, this, &VelkApp::openSettings);
        connect(main_.get(), &MainWindow::quitRequested, this, &VelkApp::quit);
        addQuitShortcut(main_.get());
    }
}

void VelkApp::openSettings()
{
    // The form reads the stores when it is built: a closed form is built anew, so a value
    // changed meanwhile (by another program, or velk-defaults) shows when it opens again.
    offered_.reset();
    if (settings_ && !settings_->isVisible()) settings_.reset();
    if (!settings_) {
        settings_ = std::make_unique<SettingsView>(links_);
        settings_->setWindowIcon(monogramIcon());
        settings_->installEventFilter(this);
        addQuitShortcut(settings_.get());
        placeOver(settings_.get(), main_ && main_->isVisible() ? main_.get() : nullptr);
    }
    bringForward(settings_.get());
}

void VelkApp::openUrls(const QList<QUrl>& urls)
{
    openMain();
    for (const QUrl& u : urls)
        main_->handleUrl(u);
}

} // namespace velk::app
