/*
 * Maps each widget family to its lower-case name; a value outside the enum falls back to "small",
 * as designSize does.
 */
#include "platform/timeline/WidgetFamily.h"

namespace velk::timeline {

QString familyName(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small:
        return QStringLiteral("small");
    case WidgetFamily::medium:
        return QStringLiteral("medium");
    case WidgetFamily::large:
        return QStringLiteral("large");
    }
    return QStringLiteral("small");
}

} // namespace velk::timeline
