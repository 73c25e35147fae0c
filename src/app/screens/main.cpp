// velk: the VELK app. One instance per session; a second start hands its links to the first.
#include "app/screens/AppLinks.h"
#include "app/screens/ApplicationService.h"
#include "app/screens/MainWindow.h"
#include "app/screens/ServiceWiring.h"
#include "app/screens/VelkApp.h"
#include "platform/core/ExitWait.h"
#include "platform/core/QuitOnSignals.h"
#include "platform/core/SessionBusCheck.h"
#include "tileroad/TileRoad.h"
#include "xserver/DisplayLoss.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QEvent>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {
// How long a second start keeps asking a running VELK that does not answer yet.
constexpr int kHandOverPatienceMs = 20000;
// How long a program whose display is gone waits for the collectors before it ends.
constexpr int kSettleWaitMs = 3000;
// A measuring aid for bench/measure-app-start.sh: VELK_APP_FIRST_PAINT=1 prints "first paint
// at NS, CPU MS" on standard error (CLOCK_REALTIME in nanoseconds, the process's CPU time in
// milliseconds) once the window's first paint has gone out.
class FirstPaintReport : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // After the paint and the flush that follows it.
            QTimer::singleShot(0, this, [] {
                timespec now{};
                timespec cpu{};
                clock_gettime(CLOCK_REALTIME, &now);
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::fprintf(stderr, "first paint at %lld, CPU %.1f ms\n",
                             static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec,
                             double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) * 1e-6);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

void reportFirstPaint(QWidget* window)
{
    if (window && !qEnvironmentVariableIsEmpty("VELK_APP_FIRST_PAINT"))
        window->installEventFilter(new FirstPaintReport(window));
}

} // namespace

int main(int argc, char** argv)
{
    velk::waitForOtherThreadsAtExit();
    // --help and --version answer before the application, which needs a display, is made.
    // A refusal waits for the second reading, once Qt has taken its own options out.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const auto asked = velk::app::VelkApp::parseArguments(given);
    if (asked.exitStatus == 0) {
        std::fputs(qPrintable(asked.message), stdout);
        return 0;
    }
    // On the same platform as the widget host it starts (which inherits the environment):
    // X11 where the tiles take the X11 road. Where no display answers the app says so and
    // ends (Qt would end it with an abort, or wait for ever on a compositor that never
    // answers); a bad option is said first, as Qt cannot take its own options out then. A
    // display slow to answer (X server or compositor) is waited for, and said.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const velk::host::RoadChoice road =
        velk::host::chooseTileRoad(env, velk::host::RoadNeeds::windows, given,
                                   [](const QString& line) { std::fprintf(stderr, "velk: %s\n", qPrintable(line)); });
    if (!road.failure.isEmpty()) {
        if (asked.exitStatus) {
            std::fprintf(stderr, "velk: %s\n", qPrintable(asked.message));
            return *asked.exitStatus;
        }
        std::fprintf(stderr, "velk: %s\n", qPrintable(road.failure));
        return 1;
    }
    if (!road.warning.isEmpty()) std::fprintf(stderr, "velk: %s\n", qPrintable(road.warning));
    const bool platformSet = velk::host::applyQtPlatform(road, env);
    // Before Qt or anything else connects to a bus that may never answer.
    velk::sessionBusProblem();
    QApplication app(argc, argv);
    // Qt has read it. What the app starts (the widget host above all) chooses for itself, and
    // a platform left set here would pass for the user's choice there.
    if (platformSet) qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("velk"));
    QApplication::setApplicationDisplayName(QStringLiteral("VELK"));
    QApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("velk"));
    // Closing the last window leaves the app running in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    // Ended by the session or from a terminal, the app ends as its Quit ends it.
    velk::quitOnTerminationSignals();
    // Qt's raster engine hands a tall translucent, turned, clipped or gradient fill to its
    // global thread pool in pieces, as many threads as there are cores, and waits for them:
    // on a busy desktop waking them costs far more than the rows (the gallery's first paint
    // took four times as long). One thread that stays does those fills. The collectors' slow
    // reads run on a pool of their own.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    // When the X server goes away Qt ends the program, from wherever it notices: the collectors'
    // reads still running are given a moment to finish what they write.
    const velk::xserver::DisplayLoss displayLoss([] {
        if (!velk::app::settleServices(kSettleWaitMs))
            std::fputs("velk: a collector is still busy; quitting without waiting for it\n", stderr);
    });

    const velk::app::VelkApp::Launch launch = velk::app::VelkApp::parseArguments(QApplication::arguments());
    if (launch.exitStatus) {
        std::fprintf(stderr, "velk: %s\n", qPrintable(launch.message));
        return *launch.exitStatus;
    }
    velk::app::AppLinks links;
    // Looked at again and connected to right where the app first uses the bus: it may have
    // stopped while the application was made.
    const QString noBus = velk::connectSessionBus();
    velk::app::VelkApp velkApp(&links);
    using Instance = velk::app::VelkApp::Instance;
    switch (velkApp.claimOrHandOver(launch, kHandOverPatienceMs)) {
    case Instance::claimed:
        break;
    case Instance::handedOver:
        return 0;
    case Instance::noAnswer:
        // A second app would run every collector twice and open a second window.
        std::fprintf(stderr,
                     "velk: VELK is already running in this session but did not answer for %d s; "
                     "try again in a moment\n",
                     kHandOverPatienceMs / 1000);
        return 1;
    case Instance::busSilent:
        // Every call the app makes on it would wait on it: the app does not start.
        std::fprintf(stderr,
                     "velk: the session bus let VELK in and then did not answer for %d s; try again in a moment\n",
                     kHandOverPatienceMs / 1000);
        return 1;
    }
    if (QDBusConnection bus = QDBusConnection::sessionBus(); !bus.isConnected())
        std::fprintf(
            stderr,
            "velk: no session bus (%s); this VELK runs alone: neither a second start nor the widgets reach it\n",
            qPrintable(noBus.isEmpty() ? bus.lastError().message() : noBus));
    // Nothing reaches an app whose bus is gone, and the session starts a new one on the new bus.
    QObject::connect(velkApp.findChild<velk::app::ApplicationService*>(), &velk::app::ApplicationService::busLost,
                     &velkApp, [&velkApp] {
                         std::fputs("velk: the session bus ended; quitting\n", stderr);
                         velkApp.quit();
                     });
    if (!velk::app::wireServices(links))
        std::fprintf(stderr, "velk: built without the collectors; the widgets show what the host reads itself\n");
    // After the window's first paint: the collectors' first reads and the helper programs they
    // run (the Bluetooth report's) would otherwise take the processor from the window being made.
    QObject::connect(&velkApp, &velk::app::VelkApp::launched, &app, [] { velk::app::startServices(); });
    velkApp.start(launch);
    reportFirstPaint(velkApp.mainWindow());
    return app.exec();
}
