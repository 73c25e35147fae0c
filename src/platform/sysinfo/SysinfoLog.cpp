/*
 * Defines the logging category for the system readings' debug lines.
 */
#include "platform/sysinfo/SysinfoLog.h"

namespace velk {

Q_LOGGING_CATEGORY(lcSysinfo, "com.harrowcrest.velk.sysinfo")

} // namespace velk
