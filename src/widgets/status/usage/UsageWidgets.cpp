/*
 * Declares the four screen-time widgets, each a value whose body() builds its widget definition
 * through one shared template. The template wires every kind to the same usage provider and hands
 * each timeline entry's data to the view type chosen by the caller, so the kinds differ only in
 * view, title, size family and tone.
 */
#include "widgets/status/usage/UsageWidgets.h"

#include "shared/look/VelkWidget.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/status/usage/ScreenTimeViews.h"
#include "widgets/status/usage/UsageProvider.h"

namespace velk {

using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;

namespace {

// Every usage widget sits in the screen-time gallery category. The optional galleryName is passed
// through as is, so a null leaves the gallery to its default label.
template <class UsageView>
timeline::WidgetDefinition usageWidget(const char* kind, const char* name, const char* description, WidgetFamily family,
                                       Tone tone, const char* galleryName = nullptr)
{
    // The null in the identity is the tap target, so no usage widget opens anything on a tap. No
    // gallery face is given either, so the gallery falls back to whatever velkWidget does by
    // default.
    return velkWidget<SurfaceConfigIntent>(
        {kind, name, description, family, tone, GalleryCategory::screenTime, nullptr, galleryName}, UsageProvider{},
        [](const UsageProvider::Entry& entry, const WCtx& ctx) -> view::View {
            // The view gets only the provider's data and the drawing context, not the entry's
            // date.
            return UsageView{entry.data, ctx};
        });
}

} // namespace

timeline::WidgetDefinition UsageTotalWidget::body() const
{
    // Only this kind names its gallery card ("Total"); the other three pass no galleryName.
    return usageWidget<ScreenTimeTotal>(kinds::usageTotal, "Screen Time", "Today's total against your budget.",
                                        WidgetFamily::small, Tone::dark, "Total");
}

timeline::WidgetDefinition UsageElapsedWidget::body() const
{
    return usageWidget<ScreenTimeElapsed>(kinds::usageElapsed, "Elapsed", "Budget burned, as a dot grid.",
                                          WidgetFamily::small, Tone::light);
}

timeline::WidgetDefinition UsageAppsWidget::body() const
{
    return usageWidget<ScreenTimeApps>(kinds::usageApps, "Top Apps", "Where the time went.", WidgetFamily::medium,
                                       Tone::light);
}

timeline::WidgetDefinition UsageWeeklyWidget::body() const
{
    return usageWidget<ScreenTimeWeekly>(kinds::usageWeekly, "Weekly", "Seven days of screen time.",
                                         WidgetFamily::medium, Tone::dark);
}

} // namespace velk
