#pragma once
// The log of the widget host ("com.harrowcrest.velk.host"; see platform/core/Log.h).
#include <QLoggingCategory>

namespace velk {

Q_DECLARE_LOGGING_CATEGORY(lcHost)

} // namespace velk
