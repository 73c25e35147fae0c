// velk: the VELK app. One instance per session; a second start hands its links to the first.
#include "app/screens/AppLinks.h"
#include "app/screens/ServiceWiring.h"
#include "app/screens/VelkApp.h"
#include "host/TileRoad.h"
#include "platform/core/ExitWait.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {
// How long a second start keeps asking a running VELK that does not answer yet.
constexpr int kHandOverPatienceMs = 20000;
} // namespace

int main(int argc, char** argv)
{
    velk::waitForOtherThreadsAtExit();
    // On the same platform as the widget host it starts (which inherits the environment):
    // X11 where the tiles take the X11 road.
    velk::host::preferX11ForRoad(velk::host::chooseTileRoad(QProcessEnvironment::systemEnvironment()).road,
                                 QProcessEnvironment::systemEnvironment());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velk"));
    QApplication::setApplicationDisplayName(QStringLiteral("VELK"));
    QApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("velk"));
    // Closing the last window leaves the app running in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    const velk::app::VelkApp::Launch launch = velk::app::VelkApp::parseArguments(QApplication::arguments());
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
