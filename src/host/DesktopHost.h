#pragma once
// `velk-widgets` with no command: the desktop host as a program. Takes the D-Bus name (one
// host per session), shows the placed widgets, offers the menus and watches the clock.
#include "platform/intents/IntentRegistry.h"
#include "platform/timeline/WidgetBundle.h"
#include "tileroad/TileRoad.h"

#include <QLockFile>
#include <QProcessEnvironment>
#include <QTextStream>
#include <memory>

namespace velk::host {

// Why the host cannot show windows in this environment (no Wayland or X display, and no
// platform chosen), or "" when it can. Checked before Qt picks a platform, which would abort.
QString missingDisplay(const QProcessEnvironment& env);

// Runs until the application quits; the exit status of the program. Needs a QApplication.
// On the layer road the tiles go into the compositor's bottom layer (windows when it cannot
// be reached after all). `hold` is the placements' hold where the program took it before it
// waited for its display (PlacementStore::holdIfFree); else the host takes it itself.
int runDesktopHost(const timeline::WidgetBundle& bundle, const intents::IntentRegistry& registry, QTextStream& err,
                   TileRoad road = TileRoad::x11, std::unique_ptr<QLockFile> hold = {});

} // namespace velk::host
