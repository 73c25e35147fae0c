#include "app/services/MediaLog.h"

namespace velk {

Q_LOGGING_CATEGORY(lcMedia, "com.harrowcrest.velk.media")

} // namespace velk
