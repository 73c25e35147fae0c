// velk: the VELK app. One instance per session; a second start hands its links to the first.
#include "app/screens/AppLinks.h"
#include "app/screens/ServiceWiring.h"
#include "app/screens/VelkApp.h"
#include "platform/core/ExitWait.h"
#include "tileroad/DisplayLoss.h"
#include "tileroad/TileRoad.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>

namespace {
// How long a second start keeps asking a running VELK that does not answer yet.
constexpr int kHandOverPatienceMs = 20000;
// How long a program whose display is gone waits for the collectors before it ends.
constexpr int kSettleWaitMs = 3000;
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
    // answers); a bad option is said first, as Qt cannot take its own options out then.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const velk::host::RoadChoice road = velk::host::chooseTileRoad(env, velk::host::RoadNeeds::windows, given);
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
    // Qt's raster engine hands a tall translucent, turned, clipped or gradient fill to its
    // global thread pool in pieces, as many threads as there are cores, and waits for them:
    // on a busy desktop waking them costs far more than the rows (the gallery's first paint
    // took four times as long). One thread that stays does those fills. The collectors' slow
    // reads run on a pool of their own.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    // When the X server goes away Qt ends the program, from wherever it notices: the collectors'
    // reads still running are given a moment to finish what they write.
    const velk::host::DisplayLoss displayLoss([] {
        if (!velk::app::settleServices(kSettleWaitMs))
            std::fputs("velk: a collector is still busy; quitting without waiting for it\n", stderr);
    });

    const velk::app::VelkApp::Launch launch = velk::app::VelkApp::parseArguments(QApplication::arguments());
    if (launch.exitStatus) {
        std::fprintf(stderr, "velk: %s\n", qPrintable(launch.message));
        return *launch.exitStatus;
    }
    velk::app::AppLinks links;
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
    }
    if (!velk::app::wireServices(links))
        std::fprintf(stderr, "velk: built without the collectors; the widgets show what the host reads itself\n");
    velkApp.start(launch);
    // After the window is up, so a slow first collection never holds back the first paint.
    QTimer::singleShot(0, &app, [] { velk::app::startServices(); });
    return app.exec();
}
