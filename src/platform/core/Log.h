#pragma once
// Logging categories, all named "com.harrowcrest.velk.<category>". Messages go through Qt's
// default handler (stderr, or the journal when Qt was built for it), so the usual
// QT_LOGGING_RULES switch them on and off; velk.categories lists them for Qt's category tools.
//
//   qCWarning(velk::lcDefaults) << "...";
//
// Each layer declares the categories it logs to (host/HostLog.h, platform/sysinfo/SysinfoLog.h,
// app/services/MediaLog.h); these are the ones of this layer and those several layers share.
#include <QLoggingCategory>

namespace velk {

Q_DECLARE_LOGGING_CATEGORY(lcDefaults)
Q_DECLARE_LOGGING_CATEGORY(lcCalendar)
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)
Q_DECLARE_LOGGING_CATEGORY(lcGeneral)

} // namespace velk
