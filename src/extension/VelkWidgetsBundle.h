#pragma once
// Every widget the suite offers, in the order the host's menu lists them (the app's gallery files
// them by the category each declares, in this order within one), the look they draw with (the
// stored theme settings) and the actions their buttons run. The bundle is a value with no state:
// each body() builds the list afresh, every widget reads its data per timeline request, never at
// start-up, and the look is read whenever a renderer asks the bundle for it.
#include "platform/intents/IntentRegistry.h"
#include "platform/timeline/WidgetBundle.h"

namespace velk {

struct VelkWidgetsBundle {
    timeline::WidgetBundle body() const;

    // Makes every button action of the widgets runnable by type name through `registry`.
    static void registerIntents(intents::IntentRegistry& registry);
};

} // namespace velk
