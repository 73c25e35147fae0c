#pragma once
// The log of the system readings: files under /proc and /sys, disks ("com.harrowcrest.velk.sysinfo"; see
// platform/core/Log.h).
#include <QLoggingCategory>

namespace velk {

Q_DECLARE_LOGGING_CATEGORY(lcSysinfo)

} // namespace velk
