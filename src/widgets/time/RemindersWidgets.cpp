/*
 * Declares the four reminders widgets on one template that binds each to the reminders provider,
 * the reminders gallery category and the reminders URL. The template hands each entry's snapshot
 * to the view type the caller names. The kinds differ only in view, title, family and tone, and
 * none gives a gallery face of its own.
 */
#include "widgets/time/RemindersWidgets.h"

#include "shared/look/VelkWidget.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/time/RemindersProvider.h"
#include "widgets/time/RemindersViews.h"

namespace velk {

using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;

namespace {

// Every reminders widget draws the entry's snapshot; a tap outside a toggle opens the reminders.
template <class ReminderView>
timeline::WidgetDefinition remindersWidget(const char* kind, const char* name, const char* description,
                                           WidgetFamily family, Tone tone)
{
    // kRemindersWidgetURL is the link the definition carries for a tap; no gallery face is passed,
    // so the gallery uses velkWidget's default.
    return velkWidget<SurfaceConfigIntent>(
        {kind, name, description, family, tone, GalleryCategory::reminders, kRemindersWidgetURL}, RemindersProvider{},
        [](const RemindersProvider::Entry& entry, const WCtx& ctx) -> view::View {
            // Only the snapshot reaches the view; the entry's date is dropped.
            return ReminderView{entry.data, ctx};
        });
}

} // namespace

timeline::WidgetDefinition RemindersChecklistWidget::body() const
{
    // The one medium reminders widget; its view is the tappable checklist.
    return remindersWidget<RemindersChecklist>(kinds::remindersChecklist, "Checklist", "Today's reminders, tappable.",
                                               WidgetFamily::medium, Tone::light);
}

timeline::WidgetDefinition RemindersNextUpWidget::body() const
{
    // Small and dark; it draws from the same snapshot as the checklist.
    return remindersWidget<RemindersNextUp>(kinds::remindersNextUp, "Next Up", "Countdown to your next reminder.",
                                            WidgetFamily::small, Tone::dark);
}

timeline::WidgetDefinition RemindersSingleWidget::body() const
{
    return remindersWidget<RemindersSingle>(kinds::remindersSingle, "Single Focus", "One reminder at a time.",
                                            WidgetFamily::small, Tone::light);
}

timeline::WidgetDefinition RemindersTodayWidget::body() const
{
    // The only large reminders widget.
    return remindersWidget<RemindersToday>(kinds::remindersToday, "Today List", "The full day with progress.",
                                           WidgetFamily::large, Tone::dark);
}

} // namespace velk
