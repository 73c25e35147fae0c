/*
 * Opens GNOME Settings at its Location page when gnome-control-center is on the PATH, otherwise
 * returns false.
 */
#include "app/services/backends/location/LocationSettings.h"

#include "platform/core/StartedPrograms.h"

#include <QStandardPaths>

namespace velk {

bool LocationSettings::open()
{
    const QString settings = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (settings.isEmpty()) return false;
    return startProgram(settings, {QStringLiteral("location")});
}

} // namespace velk
