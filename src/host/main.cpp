// velk-widgets: with no command the desktop host; otherwise its headless commands (list,
// render, tree, timeline, run-intent), the placement commands (add, remove, placed) and quit.
#include "host/DesktopHost.h"
#include "host/PlacementCommands.h"
#include "host/QuitCommand.h"
#include "host/WidgetCommands.h"
#include "host/WidgetPlugin.h"
#include "platform/core/ExitWait.h"
#include "platform/core/SessionBusCheck.h"
#include "tileroad/TileRoad.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <malloc.h>
#include <memory>

int main(int argc, char** argv)
{
    velk::waitForOtherThreadsAtExit();
    using namespace velk::host;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parseCommandLine(args);
    // A bad command line, --help and --version answer before anything starts.
    if (!line.ok()) {
        std::fprintf(stderr, "velk-widgets: %s\n", qPrintable(line.error));
        return kExitUsage;
    }
    if (line.command.verb == Verb::help || line.command.verb == Verb::version) {
        const QString text = line.command.verb == Verb::help ? usageText() : versionText();
        std::fputs(qPrintable(text), stdout);
        return kExitOk;
    }
    const bool desktop = line.command.verb == Verb::host;
    // Before Qt or anything else connects to a bus that may never answer.
    velk::sessionBusProblem();
    // The host runs for the whole session with a few worker threads that each would get a
    // malloc arena of their own, keeping what they freed; two arenas serve them all.
    if (desktop) mallopt(M_ARENA_MAX, 2);
    // The commands never show a window, so they need no display.
    if (!desktop) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const QString why = desktop ? missingDisplay(QProcessEnvironment::systemEnvironment()) : QString();
        !why.isEmpty()) {
        std::fprintf(stderr, "velk-widgets: %s\n", qPrintable(why));
        return kExitFailed;
    }
    // Tiles in a Wayland layer where the compositor offers one; else X11 windows, with Qt on
    // X11 too (a Wayland window cannot place itself).
    // Where no display answers, or none has a place for tiles, the host says why and ends
    // (Qt would end it with an abort, or wait for ever on a compositor that never answers). A
    // display slow to answer (X server or compositor) is waited for, as any program waits for
    // its display, and said.
    RoadChoice road;
    // The placements' hold is taken as that wait begins and kept through it, so that
    // `velk-widgets quit` finds a host that waits (it has no name on the bus until Qt runs).
    std::unique_ptr<QLockFile> hold;
    if (desktop) {
        road = chooseTileRoad(QProcessEnvironment::systemEnvironment(), RoadNeeds::tiles, {},
                              [&hold](const QString& line) {
                                  // Held before it is said: whoever reads the line finds the host.
                                  if (!hold) hold = PlacementStore().holdIfFree();
                                  std::fprintf(stderr, "velk-widgets: %s\n", qPrintable(line));
                              });
        if (!road.failure.isEmpty()) {
            std::fprintf(stderr, "velk-widgets: %s\n", qPrintable(road.failure));
            return kExitFailed;
        }
        if (!road.warning.isEmpty()) std::fprintf(stderr, "velk-widgets: %s\n", qPrintable(road.warning));
        applyQtPlatform(road, QProcessEnvironment::systemEnvironment());
    }
    std::unique_ptr<QGuiApplication> app(desktop ? new QApplication(argc, argv) : new QGuiApplication(argc, argv));
    QGuiApplication::setApplicationName(QStringLiteral("velk-widgets"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Needs no plug-in: only the running host is asked.
    if (line.command.verb == Verb::quit) return runQuitCommand(err);

    const LoadedPlugin plugin = loadWidgetPlugin(pluginCandidates(PluginSearch::forThisProgram()));
    if (!plugin.ok()) {
        err << "velk-widgets: " << plugin.error << '\n';
        return kExitFailed;
    }
    switch (line.command.verb) {
    case Verb::host:
        return runDesktopHost(plugin.bundle, velk::intents::IntentRegistry::shared(), err, road.road, std::move(hold));
    case Verb::add:
    case Verb::remove:
    case Verb::placed:
        return runPlacementCommand(line.command, plugin.bundle, PlacementStore(), out, err);
    default:
        return WidgetCommands(plugin.bundle, velk::intents::IntentRegistry::shared()).run(line.command, out, err);
    }
}
