/*
 * Defines the clock widgets and the helpers that turn a clock's configuration into time zones and
 * a place name. Most faces go through singleZone, which builds one ZoneFace from either a placed
 * entry (its date, configured zone and city, a live second hand) or the fixed gallery moment in
 * London with the second hand at 37. The world and dual clocks use their own providers and build
 * their zone lists directly. galleryMoment() is also used by the calendar widgets, so changing it
 * moves their gallery day as well.
 */
#include "widgets/time/ClockWidgets.h"

#include "shared/data/config/TimeZoneEntity.h"
#include "shared/look/VelkWidget.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/time/AnalogFaces.h"
#include "widgets/time/ClockTimeline.h"
#include "widgets/time/DotDialFace.h"
#include "widgets/time/DualClockFace.h"
#include "widgets/time/MatrixFaces.h"
#include "widgets/time/WorldClockFace.h"

#include <QDateTime>
#include <QTimeZone>

namespace velk {

using timeline::WidgetDefinition;
using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;
using view::View;

namespace {

using ClockEntry = VelkEntry<ClockConfigIntent>;

// An identifier that TimeZone::named rejects gives the current zone, so the gallery still draws
// when the system lacks the named zone.
TimeZone zoneNamed(const char* identifier)
{
    return TimeZone::named(QString::fromLatin1(identifier)).value_or(TimeZone::current());
}

// What a one-zone face draws: the moment in its zone, the second hand held at `seconds` (none:
// the running second when painted) and the place named on the face.
struct ZoneFace {
    // The moment to draw; a placed clock takes it from its timeline entry.
    Date date;
    TimeZone zone;
    // Empty on a placed clock, so the face reads the running second; the gallery sets 37 so each
    // card shows the same still hand.
    std::optional<double> seconds;
    // Only the small matrix face uses this; the other faces receive the ZoneFace and ignore it.
    std::optional<QString> place;
};

// A placed clock draws its entry; the gallery draws every clock at its fixed moment in London,
// the second hand at 37.
WidgetDefinition singleZone(const WidgetIdentity& identity,
                            const std::function<View(const ZoneFace&, const WCtx&)>& face)
{
    // All single-zone clocks share ClockProvider and ClockConfigIntent and carry no tap URL in
    // their identity.
    return velkWidget<ClockConfigIntent>(
        identity, ClockProvider{},
        [face](const ClockEntry& e, const WCtx& ctx) {
            // The zone and place are read from e.data each time this runs, so a configuration
            // change shows at the next draw without a new provider.
            return face({e.date, e.data.timeZone(), std::nullopt, clockPlace(e.data)}, ctx);
        },
        [face](const WCtx& ctx) {
            return face({galleryMoment(), zoneNamed("Europe/London"), 37, QStringLiteral("London")}, ctx);
        });
}

} // namespace

// The date and time are built in London's zone, so every gallery card shows the same instant
// whatever the device's own zone is.
Date galleryMoment()
{
    QTimeZone london("Europe/London");
    // If the zone database has no London, the system zone is used instead; the wall-clock reading
    // stays the same, but the instant shifts with that zone's offset.
    if (!london.isValid()) london = QTimeZone::systemTimeZone();
    return Date::fromQDateTime(QDateTime(QDate(2026, 7, 15), QTime(16, 32, 37), london));
}

std::optional<QString> clockPlace(const ClockConfigIntent& configuration)
{
    // No chosen city means no place label, not an empty string.
    if (!configuration.city) return std::nullopt;
    // The name is looked up from the city's id alone, so it needs no zone the system knows.
    return cityName(configuration.city->id);
}

DualZones dualZones(const DualClockConfigIntent& configuration)
{
    // Read once and used for both fallbacks.
    const TimeZone current = TimeZone::current();
    return DualZones{
        configuration.home ? configuration.home->timeZone() : current,
        configuration.away ? configuration.away->timeZone()
                           : TimeZone::named(QStringLiteral("Australia/Sydney")).value_or(current),
    };
}

// Each body() call builds a new definition; the faces are stateless lambdas that only pick a view
// type and its flags.
WidgetDefinition AnalogClassicWidget::body() const
{
    return singleZone({kinds::analogClassic, "Analog Classic", "A classic dial with the VELK second hand.",
                       WidgetFamily::small, Tone::light, GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          // The fourth argument is false here and true in HybridClassicWidget;
                          // that flag alone separates the two widgets, which share the view type.
                          return ClockAnalogClassic{f.date, f.zone, f.seconds, false, ctx};
                      });
}

WidgetDefinition AnalogMinimalWidget::body() const
{
    // Shares ClockAnalogMinimal with HybridMinimalWidget; only the boolean differs.
    return singleZone({kinds::analogMinimal, "Analog Minimal", "Four dots and two hands.", WidgetFamily::small,
                       Tone::dark, GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          return ClockAnalogMinimal{f.date, f.zone, f.seconds, false, ctx};
                      });
}

WidgetDefinition HybridClassicWidget::body() const
{
    return singleZone({kinds::hybridClassic, "Hybrid Classic", "Analog dial with a digital readout.",
                       WidgetFamily::small, Tone::light, GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          return ClockAnalogClassic{f.date, f.zone, f.seconds, true, ctx};
                      });
}

WidgetDefinition HybridMinimalWidget::body() const
{
    return singleZone({kinds::hybridMinimal, "Hybrid Minimal", "Minimal dial with a digital readout.",
                       WidgetFamily::small, Tone::dark, GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          return ClockAnalogMinimal{f.date, f.zone, f.seconds, true, ctx};
                      });
}

WidgetDefinition MatrixSmallWidget::body() const
{
    return singleZone({kinds::matrixSmall, "Matrix Digital", "Dot-matrix time with the date.", WidgetFamily::small,
                       Tone::light, GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          // The only single-zone face given f.place, so the configured city
                          // appears on it and on no other.
                          return ClockMatrixSmall{f.date, f.zone, f.place, ctx};
                      });
}

WidgetDefinition StackedClockWidget::body() const
{
    return singleZone({kinds::stackedClock, "Stacked", "Hours over minutes.", WidgetFamily::small, Tone::dark,
                       GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          // Takes neither seconds nor place, so the gallery's 37 has no effect on
                          // this face.
                          return ClockStacked{f.date, f.zone, ctx};
                      });
}

WidgetDefinition MatrixMediumWidget::body() const
{
    return singleZone({kinds::matrixMedium, "Matrix Digital", "Big dot-matrix time with hour progress.",
                       WidgetFamily::medium, Tone::dark, GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          // Like the stacked face, it ignores the second and the place.
                          return ClockMatrixMedium{f.date, f.zone, ctx};
                      });
}

WidgetDefinition WorldClockWidget::body() const
{
    return velkWidget<WorldClockConfigIntent>(
        {kinds::worldClock, "World Clock", "Three cities side by side.", WidgetFamily::medium, Tone::light,
         GalleryCategory::clocks},
        WorldClockProvider{},
        [](const VelkEntry<WorldClockConfigIntent>& e, const WCtx& ctx) -> View {
            // The configured zones are copied into the view's list in their stored order.
            const auto zones = e.data.zones();
            return ClockWorld{e.date, {zones.begin(), zones.end()}, 0, ctx};
        },
        [](const WCtx& ctx) -> View {
            // The gallery shows London, New York and Tokyo in that order; each falls back to the
            // current zone if its identifier is unknown.
            return ClockWorld{galleryMoment(),
                              {zoneNamed("Europe/London"), zoneNamed("America/New_York"), zoneNamed("Asia/Tokyo")},
                              0,
                              ctx};
        });
}

WidgetDefinition DotDialWidget::body() const
{
    return singleZone({kinds::dotDial, "Dot Dial", "Numbered dial in dot matrix.", WidgetFamily::small, Tone::dark,
                       GalleryCategory::clocks},
                      [](const ZoneFace& f, const WCtx& ctx) -> View {
                          // Takes the held second, so the gallery's dial shows 37 while a placed
                          // one runs live.
                          return ClockDotDial{f.date, f.zone, f.seconds, ctx};
                      });
}

WidgetDefinition DualClockWidget::body() const
{
    return velkWidget<DualClockConfigIntent>(
        {kinds::dualClock, "Dual Time", "Home plus one more city.", WidgetFamily::medium, Tone::dark,
         GalleryCategory::clocks},
        DualClockProvider{},
        [](const VelkEntry<DualClockConfigIntent>& e, const WCtx& ctx) -> View {
            // Missing choices fall back as dualZones sets out: current zone at home, Sydney away.
            const DualZones zones = dualZones(e.data);
            return ClockDual{e.date, zones.home, zones.away, ctx};
        },
        [](const WCtx& ctx) -> View {
            // The gallery pairs London with Sydney, matching dualZones' default away city.
            return ClockDual{galleryMoment(), zoneNamed("Europe/London"), zoneNamed("Australia/Sydney"), ctx};
        });
}

} // namespace velk
