#include "host/DesktopHost.h"

#include "host/ClockWatch.h"
#include "host/HostMenus.h"
#include "host/HostService.h"
#include "host/LayerShellConnection.h"
#include "host/WidgetCommands.h"
#include "host/WidgetHost.h"
#include "host/WidgetWindow.h"
#include "host/x11/X11Stacking.h"
#include "tray/TrayWatch.h"
#include "xserver/DisplayLoss.h"

#include <QApplication>
#include <QLockFile>
#include <QScreen>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace velk::host {

namespace {

// A debugging aid: VELK_HOST_SCREENSHOT=FILE.png grabs the whole desktop a few seconds after
// start, once the first timelines have been drawn.
// How long quitting waits for a provider or an action still running.
constexpr int kQuitWaitMs = 3000;
// How long a new host waits for one that is quitting to let the placements go: its quit wait
// and a little more.
constexpr int kHoldWaitMs = kQuitWaitMs + 2000;

void scheduleScreenshot()
{
    const QString path = qEnvironmentVariable("VELK_HOST_SCREENSHOT");
    if (path.isEmpty()) return;
    QTimer::singleShot(qEnvironmentVariableIntValue("VELK_HOST_SCREENSHOT_DELAY_MS") ?: 3000, qApp, [path] {
        if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(path);
    });
}

// A measuring aid: VELK_HOST_FIRST_PAINT=1 prints "first paint at NS" (CLOCK_REALTIME, in
// nanoseconds) on standard error once every placed widget has been painted, for
// bench/measure-host.sh.
void reportFirstPaint(WidgetHost& host, QTextStream& err)
{
    if (qEnvironmentVariableIsEmpty("VELK_HOST_FIRST_PAINT")) return;
    QObject::connect(&host, &WidgetHost::firstPaintDone, &host, [&err] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        err << "first paint at " << qint64(now.tv_sec) * 1000000000 + now.tv_nsec << '\n';
        err.flush();
    });
}

// SIGTERM (a session that ends, `kill`) still ends the host by the signal, as it did without a
// handler: nothing is saved then (every change is on disk as it is made). Only the tiles go
// first, all at once, so that the window manager withdraws them while their windows exist
// (see WidgetWindow::withdrawAll). The handler only wakes the event loop through a pipe, and
// is taken away as it runs: a second signal ends the host at once, and so does the first after
// a few seconds when the event loop does not come to it.
constexpr unsigned kTermGraceSeconds = 4;
int termPipe[2] = {-1, -1};

void endByTerm(int)
{
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
}

void wakeOnTerm(int)
{
    const char byte = 1;
    (void)!write(termPipe[1], &byte, 1);
    std::signal(SIGALRM, endByTerm);
    alarm(kTermGraceSeconds);
}

void withdrawTilesOnTerm()
{
    if (pipe2(termPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        WidgetWindow::withdrawAll();
        endByTerm(SIGTERM);
    });
    struct sigaction action {};
    action.sa_handler = wakeOnTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

QString missingDisplay(const QProcessEnvironment& env)
{
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (!env.value(QLatin1String(name)).isEmpty()) return {};
    return QStringLiteral("no desktop to place widgets on (neither WAYLAND_DISPLAY nor DISPLAY is set)");
}

int runDesktopHost(const timeline::WidgetBundle& bundle, const intents::IntentRegistry& registry, QTextStream& err,
                   TileRoad road, std::unique_ptr<QLockFile> heldBefore)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt on X11 drops a window's ConfigureNotify when another for the same window waits in its
    // queue, and looks through the whole queue for one at every such event. At start every
    // tile's window sends one while the tiles are still being made, so the queue holds an
    // event or more per tile by the time the loop reads it: with 20 000 tiles that look-up
    // alone kept the host from its event loop (and from answering on D-Bus) for minutes. The
    // host has nothing to gain from the merging: its tiles are moved and sized by the host
    // itself, and a drag takes only the newest of the motions read together (see
    // WidgetWindow::mouseMoveEvent).
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    // Qt's raster engine splits every fill taller than about a hundred rows (a tile's rounded
    // background, anything drawn under its rounded clip) across Qt's global thread pool, as
    // many threads as there are cores, each ended 30 s after its last fill: every repaint
    // would start threads and every idle half minute end them. Tiles are small; one thread
    // that stays does those fills. Nothing else of the host runs on that pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    // Made before the host, so it outlives the tiles on it.
    std::unique_ptr<LayerShellConnection> layers;
    // The placements' hold, for as long as the host runs; taken later where it could not be made
    // at first (see below).
    std::unique_ptr<QLockFile> hold = std::move(heldBefore);
    const PlacementStore store;
    WidgetHost host(bundle, registry, store);
    // Whether another host runs is known first, and said before anything of this one's start:
    // this host ends there.
    auto* service = new HostService(&host);
    QString error;
    const bool onBus = service->registerOnSessionBus(&error);
    if (!onBus && error.startsWith(QLatin1String("a widget host"))) {
        err << "velk-widgets: " << error << '\n';
        err.flush();
        return kExitFailed;
    }
    const QString noBus = error;
    // A host on another bus (an old one whose bus ended, a new one after a bus restart) must
    // not draw the same placements again. No other host answers on this bus now.
    QString notice;
    bool cannotMake = false;
    if (!hold) hold = store.holdAsHost(kHoldWaitMs, &error, &notice, &cannotMake);
    if (!hold && !cannotMake) {
        err << "velk-widgets: " << error << '\n';
        err.flush();
        return kExitFailed;
    }
    if (road == TileRoad::layer) {
        QString why;
        layers = LayerShellConnection::connect(&why);
        if (!layers) err << "velk-widgets: " << why << "; widgets are shown as windows\n";
    }
    if (layers)
        err << "velk-widgets: widgets in the Wayland layer shell\n";
    else
        err << "velk-widgets: widgets as " << QGuiApplication::platformName() << " windows\n";
    X11Stacking* stacking = layers ? nullptr : X11Stacking::instance();
    if (stacking) withdrawTilesOnTerm();
    if (stacking && !stacking->managerKeepsBelow())
        err << "velk-widgets: " << stacking->whyUnmanaged() << "; the widgets are kept below the others, unmanaged\n";
    if (stacking) {
        // Said, not mended: the manager itself covers the desktop.
        const QByteArray name = stacking->managerName();
        if (name == "notion")
            err << "velk-widgets: notion covers the screen with its frames; the widgets are below them, and seen only "
                   "where it leaves the desktop bare\n";
        else if (name == "ratpoison" || name == "matchbox")
            err << "velk-widgets: " << name
                << " shows every window over the whole screen; the widgets are below them, and seen only while "
                   "no window is shown\n";
    }
    err.flush();
    host.useLayerShell(layers.get());
    // A manager that comes, goes or is replaced later changes that for the rest of the session:
    // said once for each change, not once for each tile.
    if (stacking)
        QObject::connect(stacking, &X11Stacking::managerChanged, &host, [stacking, &err] {
            if (stacking->managerDroppedBelow())
                err << "velk-widgets: the window manager did not keep the widgets below the others without a frame, "
                       "as it says it would; the widgets are kept there unmanaged\n";
            else if (stacking->managerKeepsBelow())
                err << "velk-widgets: the window manager now keeps windows below the others; the widgets are "
                       "managed by it\n";
            else
                err << "velk-widgets: now " << stacking->whyUnmanaged()
                    << "; the widgets are kept below the others, unmanaged\n";
            err.flush();
        });
    // When the X server goes away Qt ends the program, from wherever it notices: the host's work
    // stops first (every change is on disk already, as it is saved when made).
    const xserver::DisplayLoss displayLoss([&host, &err] {
        if (!host.settle(kQuitWaitMs))
            err << "velk-widgets: a widget provider is still busy; quitting without waiting for it\n";
        err.flush();
    });
    if (!hold) {
        // A full disk (or a folder that cannot be written) leaves the placement file as it
        // was: the widgets are still shown. Without the hold another host may yet take the
        // placements and write them, so this one does not until it holds them: it tries again
        // at each change (room may have been made meanwhile). On the bus it keeps the host's
        // name, so a second host there is kept out as ever.
        err << "velk-widgets: " << error
            << "; the placed widgets are shown, and changes to them are saved once it can be made\n";
        host.keepFileAsIs(error, [&hold, &store, &err, onBus](QString* why) {
            QString notice;
            hold = store.holdAsHost(0, why, &notice);
            if (!hold) return false;
            if (!notice.isEmpty()) err << "velk-widgets: " << notice << '\n';
            err << "velk-widgets: " << store.path()
                << ".host is made now; changes to the placed widgets are saved again\n";
            err.flush();
            // A host no bus reaches keeps no hold (see below).
            if (!onBus) hold.reset();
            return true;
        });
    }
    if (!notice.isEmpty()) err << "velk-widgets: " << notice << '\n';
    if (!onBus) {
        // Without a bus the widgets still show; only reloads from outside are lost. Nothing can
        // reach this host to end it, and a host started on a session bus would find the
        // placements held by one that `velk-widgets quit` says is not there: it lets them go.
        hold.reset();
        err << "velk-widgets: " << noBus
            << "; widgets will not be reloaded by the app, and this host keeps no other from starting\n";
    }
    err.flush();
    // Nothing reaches a host whose bus is gone, and the session starts a new one on the new
    // bus: this one ends (every change is saved as it is made).
    // Either may come before the event loop runs (in a short wait for the bus while the host
    // starts), where Qt drops a quit: the loop is then not entered at all.
    bool ending = false;
    QObject::connect(service, &HostService::busLost, qApp, [&err, &ending] {
        err << "velk-widgets: the session bus ended; quitting\n";
        err.flush();
        ending = true;
        QCoreApplication::exit(0);
    });
    // A bus that stops answering while the host starts holds nothing up (every call has the
    // check's deadline), and is said once. It is asked now and once the widgets are up.
    QObject::connect(service, &HostService::busStalled, qApp, [&err] {
        err << "velk-widgets: the session bus stopped answering; the widgets are shown, and the app and "
               "velk-widgets commands reach this host once it answers again\n";
        err.flush();
    });
    service->askWhetherBusAnswers();
    QObject::connect(service, &HostService::quitRequested, qApp, [&err, &ending] {
        err << "velk-widgets: asked to quit (velk-widgets quit); quitting\n";
        err.flush();
        ending = true;
        WidgetWindow::withdrawAll();
        QCoreApplication::exit(0);
    });
    reportFirstPaint(host, err);
    // What the first paint does not need waits for it: the clock watch (a system bus
    // connection), the tray and the menus. With no tray to hold it, the menus (and the Qt
    // Widgets machinery behind them) are only built for the first right click on a widget.
    // A tray that comes later (a panel started with the session, or restarted) gets the icon
    // then; one that goes leaves the host on the road without it.
    std::unique_ptr<ClockWatch> clock;
    std::unique_ptr<HostMenus> menus;
    auto followTray = [&](bool available, bool atStart) {
        if (available) {
            if (!menus) menus = std::make_unique<HostMenus>(&host);
            menus->setTrayShown(true);
            if (atStart) return;
            err << "velk-widgets: a system tray is here; its icon has the Add Widget menu\n";
        } else {
            if (menus) menus->setTrayShown(false);
            err << "velk-widgets: no system tray; add widgets from a placed widget's menu or with velk-widgets "
                   "add KIND\n";
        }
        err.flush();
    };
    QObject::connect(&host, &WidgetHost::startedUp, &host, [&] {
        service->askWhetherBusAnswers();
        clock = std::make_unique<ClockWatch>();
        QObject::connect(clock.get(), &ClockWatch::changed, &host, &WidgetHost::reevaluateAll);
        QObject::connect(clock.get(), &ClockWatch::wakesUnwatched, &host, [&err](const QString& why) {
            err << "velk-widgets: " << why << "; a wake from sleep is seen at the next whole minute\n";
            err.flush();
        });
        tray::TrayWatch& trays = tray::TrayWatch::instance();
        QObject::connect(&trays, &tray::TrayWatch::availableChanged, &host,
                         [&](bool available) { followTray(available, false); });
        followTray(trays.available(), true);
    });
    QObject::connect(&host, &WidgetHost::menuRequested, &host, [&](const QString& id, QPoint globalPos) {
        if (menus) return; // they show it themselves
        menus = std::make_unique<HostMenus>(&host);
        menus->showWidgetMenu(id, globalPos);
    });
    if (const QString warning = host.start(); !warning.isEmpty()) {
        err << "velk-widgets: " << warning << '\n';
        err.flush();
    }
    scheduleScreenshot();
    const int status = ending ? 0 : QApplication::exec();
    if (!host.shutdown(kQuitWaitMs)) {
        // A provider blocked in a read or a request cannot be stopped, and normal exit would
        // run the plug-in's teardown under it: leave at once. Every change is saved already.
        err << "velk-widgets: a widget provider is still busy; quitting without waiting for it\n";
        err.flush();
        std::_Exit(status);
    }
    return status;
}

} // namespace velk::host
