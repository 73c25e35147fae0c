#pragma once
// `velk-widgets quit`: ends the running host through its D-Bus service, the way out where
// there is no tray (and so no tray menu with Quit), and waits until it has gone, so that
// `velk-widgets` right after starts a new one.
#include <QTextStream>

namespace velk::host {

// How long the command waits for the host to end: the host's own wait for a provider that is
// still busy, and a little more.
inline constexpr int kQuitCommandWaitMs = 10000;

int runQuitCommand(QTextStream& err, int waitMs = kQuitCommandWaitMs);

} // namespace velk::host
