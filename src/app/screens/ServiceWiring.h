#pragma once
// Points the screens at the app's background services: AppLinks at the service hub, the Mail
// poller and the location service, and the notes sheet at the notes store. Without the
// services library (a build of the screens alone) it wires nothing and says so.
#include <QString>

namespace velk::app {

class AppLinks;

// Returns false when this build has no services to wire.
bool wireServices(AppLinks& links);
// Starts the collectors once; later calls do nothing.
void startServices();
// Waits up to `waitMs` for the collectors' reads still running, for a program that ends at
// once (its display is gone); false when one still runs.
bool settleServices(int waitMs);
// Hands a transport command ("playpause", "next", "previous") to the music listener.
void runMediaCommand(const QString& command);

} // namespace velk::app
