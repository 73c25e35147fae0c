#include "platform/core/Log.h"

namespace velk {

Q_LOGGING_CATEGORY(lcDefaults, "com.harrowcrest.velk.defaults")
Q_LOGGING_CATEGORY(lcCalendar, "com.harrowcrest.velk.calendar")
Q_LOGGING_CATEGORY(lcWeb, "com.harrowcrest.velk.web")
Q_LOGGING_CATEGORY(lcWidgets, "com.harrowcrest.velk.widgets")
Q_LOGGING_CATEGORY(lcNotifications, "com.harrowcrest.velk.notifications")
Q_LOGGING_CATEGORY(lcGeneral, "com.harrowcrest.velk.general")

} // namespace velk
