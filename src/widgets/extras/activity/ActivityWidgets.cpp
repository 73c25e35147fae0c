/*
 * Defines the focus, stopwatch, habits, countdown, steps and water widgets, each as one velkWidget
 * call. Each call gives the widget's config intent type, its gallery details, a provider, and a
 * lambda that turns an entry into its view. Focus has its own provider, which times its next
 * reload around a running session, and countdown uses CountdownTimelineProvider. The rest wrap a
 * sample and a live reader in a LocalProvider, and stored data is read afresh on each call, with a
 * default when the store has none.
 */
#include "widgets/extras/activity/ActivityWidgets.h"

#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"
#include "shared/data/activity/ButtonIntents.h"
#include "shared/data/activity/ExtrasStore.h"
#include "shared/look/VelkWidget.h"
#include "shared/widget/LocalProvider.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/extras/activity/Countdown.h"
#include "widgets/extras/activity/CounterViews.h"
#include "widgets/extras/activity/HabitsView.h"
#include "widgets/extras/activity/TimerViews.h"

namespace velk {

using timeline::WidgetDefinition;
using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;
using view::View;

// ---- focus ------------------------------------------------------------------------------------

FocusSession FocusWidget::Provider::stored()
{
    // When no session is stored, this gives one built from nullopt and
    // FocusToggleIntent::kDefaultMinutes rather than failing.
    return ExtrasStore::read<FocusSession>(FocusToggleIntent::kKey)
        .value_or(FocusSession{std::nullopt, FocusToggleIntent::kDefaultMinutes});
}

FocusWidget::Provider::Entry FocusWidget::Provider::placeholder(const timeline::TimelineContext&) const
{
    // The placeholder never touches the store: it uses sample data and follows the app's surface.
    return Entry{Clock::now(), FocusSession::sample(), SurfaceOption::followApp};
}

FocusWidget::Provider::Entry FocusWidget::Provider::snapshot(const SurfaceConfigIntent& configuration,
                                                             const timeline::TimelineContext& context) const
{
    // Previews get the sample; real widgets read the store and take the surface that was
    // configured.
    const FocusSession data = context.isPreview ? FocusSession::sample() : stored();
    return Entry{Clock::now(), data, configuration.surface};
}

timeline::Timeline<FocusWidget::Provider::Entry>
FocusWidget::Provider::timeline(const SurfaceConfigIntent& configuration, const timeline::TimelineContext&) const
{
    const FocusSession session = stored();
    const Date now = Clock::now();
    // A running session reloads exactly at its end, so the widget turns over when the session
    // finishes. Otherwise the reload is Calendar's date for (hour, 1, now), or now plus 3600
    // seconds when that gives nothing. endDate is dereferenced unchecked, so isRunning must only
    // be true when it holds a value.
    const Date reload =
        FocusView::isRunning(session, now)
            ? *session.endDate
            : Calendar::current().date(CalendarComponent::hour, 1, now).value_or(now.addingSeconds(3600));
    // There is only one entry; later states come from the reload.
    return {{Entry{now, session, configuration.surface}}, timeline::ReloadPolicy::after(reload)};
}

WidgetDefinition FocusWidget::body() const
{
    return velkWidget<SurfaceConfigIntent>({kinds::focus, "Focus", "A tap-to-start focus session.", WidgetFamily::small,
                                            Tone::dark, GalleryCategory::focus},
                                           Provider{}, [](const Provider::Entry& e, const WCtx& ctx) -> View {
                                               return FocusView{e.data, ctx};
                                           });
}

// ---- stopwatch --------------------------------------------------------------------------------

StopwatchState StopwatchWidget::stored()
{
    // A missing value gives a default-constructed StopwatchState.
    return ExtrasStore::read<StopwatchState>(StopwatchToggleIntent::kKey).value_or(StopwatchState{});
}

WidgetDefinition StopwatchWidget::body() const
{
    return velkWidget<SurfaceConfigIntent>(
        {kinds::stopwatch, "Stopwatch", "Tap to start, tap to lap.", WidgetFamily::small, Tone::light,
         GalleryCategory::focus},
        LocalProvider<StopwatchState>{&StopwatchState::sample, &StopwatchWidget::stored, 60},
        [](const VelkEntry<StopwatchState>& e, const WCtx& ctx) -> View {
            return StopwatchView{e.data, ctx};
        });
}

// ---- habits -----------------------------------------------------------------------------------

WidgetDefinition HabitsWidget::body() const
{
    using Rows = std::vector<HabitWeekRow>;
    return velkWidget<SurfaceConfigIntent>({kinds::habits, "Habits", "This week's check-ins; tap a habit for today.",
                                            WidgetFamily::medium, Tone::light, GalleryCategory::focus},
                                           LocalProvider<Rows>{HabitWeekRow::samples(), &ExtrasStore::habitWeek, 60},
                                           [](const VelkEntry<Rows>& e, const WCtx& ctx) -> View {
                                               return HabitsView{e.data, ctx};
                                           });
}

// ---- countdown --------------------------------------------------------------------------------

WidgetDefinition CountdownWidget::body() const
{
    return velkWidget<CountdownConfigIntent>({kinds::countdown, "Countdown", "Days until the thing.",
                                              WidgetFamily::small, Tone::dark, GalleryCategory::focus},
                                             CountdownTimelineProvider{},
                                             [](const CountdownTimelineProvider::Entry& e, const WCtx& ctx) -> View {
                                                 // The view gets only the entry's name and target,
                                                 // not the whole data.
                                                 return CountdownView{e.data.name, e.data.target, ctx};
                                             });
}

// ---- steps and water --------------------------------------------------------------------------

namespace {

// Today's count; the goal is read first.
CounterSnapshot stepsToday()
{
    const qint64 goal = ExtrasStore::stepsGoal();
    return ExtrasStore::counter(AddStepsIntent::kCounter, goal);
}

// Mirrors stepsToday, with the water goal and AddWaterIntent's counter.
CounterSnapshot waterToday()
{
    const qint64 goal = ExtrasStore::waterGoal();
    return ExtrasStore::counter(AddWaterIntent::kCounter, goal);
}

} // namespace

WidgetDefinition StepsWidget::body() const
{
    // Fixed numbers serve as the sample, and stepsToday supplies the live count.
    return velkWidget<SurfaceConfigIntent>(
        {kinds::steps, "Steps", "Today's steps \u2014 tap to log 1,000.", WidgetFamily::small, Tone::light,
         GalleryCategory::health},
        LocalProvider<CounterSnapshot>{CounterSnapshot{8214, 10000}, &stepsToday, 30},
        [](const VelkEntry<CounterSnapshot>& e, const WCtx& ctx) -> View {
            return StepsView{e.data, ctx};
        });
}

WidgetDefinition WaterWidget::body() const
{
    // Same pattern as steps, with waterToday as the live reader.
    return velkWidget<SurfaceConfigIntent>(
        {kinds::water, "Water", "Tap to log a glass.", WidgetFamily::small, Tone::light, GalleryCategory::health},
        LocalProvider<CounterSnapshot>{CounterSnapshot{5, 8}, &waterToday, 30},
        [](const VelkEntry<CounterSnapshot>& e, const WCtx& ctx) -> View {
            return WaterView{e.data, ctx};
        });
}

} // namespace velk
