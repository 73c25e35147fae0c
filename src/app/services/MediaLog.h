#pragma once
// The log of the music listener and the battery poller ("com.harrowcrest.velk.media"; see platform/core/Log.h).
#include <QLoggingCategory>

namespace velk {

Q_DECLARE_LOGGING_CATEGORY(lcMedia)

} // namespace velk
