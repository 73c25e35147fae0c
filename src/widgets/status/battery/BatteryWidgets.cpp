/*
 * Defines the four battery widgets through one template. All share BatteryProvider, which pairs
 * PowerSnapshot's sample with PowerSource's live snapshot. They differ only in view, texts, size,
 * tone and gallery name.
 */
#include "widgets/status/battery/BatteryWidgets.h"

#include "shared/data/system/PowerSource.h"
#include "shared/look/VelkWidget.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/status/battery/BatteryViews.h"

namespace velk {

using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;

BatteryProvider::BatteryProvider()
    : LocalProvider{&PowerSnapshot::sample, [] { return PowerSource::snapshot(); }, kReloadMinutes}
{}

namespace {

// Every battery widget draws the whole snapshot with its own view and opens nothing.
template <class BatteryView>
timeline::WidgetDefinition batteryWidget(const char* kind, const char* name, const char* description,
                                         WidgetFamily family, Tone tone, const char* galleryName = nullptr)
{
    // The seventh field is nullptr, the slot where notesWidget passes its url. galleryName stays
    // nullptr for the devices and log widgets, which give none.
    return velkWidget<SurfaceConfigIntent>(
        {kind, name, description, family, tone, GalleryCategory::battery, nullptr, galleryName}, BatteryProvider{},
        [](const BatteryProvider::Entry& entry, const WCtx& ctx) -> view::View {
            // BatteryView must be constructible from the entry's data and the context.
            return BatteryView{entry.data, ctx};
        });
}

} // namespace

timeline::WidgetDefinition BatteryRingWidget::body() const
{
    // "Ring" is passed as the gallery name; Percent passes one too.
    return batteryWidget<BatteryRing>(kinds::batteryRing, "Battery Ring", "Charge as a ring.", WidgetFamily::small,
                                      Tone::light, "Ring");
}

timeline::WidgetDefinition BatteryPercentWidget::body() const
{
    return batteryWidget<BatteryPercent>(kinds::batteryPercent, "Battery", "Charge with time remaining.",
                                         WidgetFamily::small, Tone::dark, "Percent");
}

timeline::WidgetDefinition BatteryDevicesWidget::body() const
{
    return batteryWidget<BatteryDevices>(kinds::batteryDevices, "Devices", "Computer, keyboard, mouse and more.",
                                         WidgetFamily::medium, Tone::light);
}

timeline::WidgetDefinition BatteryLogWidget::body() const
{
    return batteryWidget<BatteryLog>(kinds::batteryLog, "Power Log", "Today's charge story.", WidgetFamily::medium,
                                     Tone::dark);
}

} // namespace velk
