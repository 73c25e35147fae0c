// The app's main window from the start of the process to its first paint, as the app builds it
// (theme store, links, the gallery page). Measured against `velk_peer_app_window`, a plain Qt
// Widgets window of the same size showing 53 label cards (peer_app_window.cpp): run both many
// times, alternating, on one display (an Xvfb started once, so its own start is not counted),
// with bench/measure-app-start.sh; `perf record` for where the time goes (bench/README.md).
#include "BenchSupport.h"
#include "FirstPaint.h"
#include "app/screens/AppLinks.h"
#include "app/screens/MainWindow.h"
#include "shared/look/ThemeStore.h"

#include <QApplication>
#include <QThreadPool>
#include <memory>

int main(int argc, char** argv)
{
    // A private settings folder, made by the first run when VELK_BENCH_HOME names one (a user's
    // start finds its settings there), else a new one for each run (a first start).
    const velk::bench::PrivateHome home(qEnvironmentVariable("VELK_BENCH_HOME"));
    QApplication app(argc, argv);
    velk::bench::phase("QApplication made:");
    velk::bench::FirstPaint watch("app");
    // Qt's global pool as the app's main sets it.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    velk::ThemeStore theme;
    velk::app::AppLinks links;
    velk::app::MainWindow window(&theme, &links, [](QWidget*, bool) {});
    velk::bench::phase("window made:");
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
