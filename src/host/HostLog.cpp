#include "host/HostLog.h"

namespace velk {

Q_LOGGING_CATEGORY(lcHost, "com.harrowcrest.velk.host")

} // namespace velk
