/*
 * Declares the four weather widgets on one template that binds each to the weather timeline
 * provider and the weather tap URL, and differs per kind only in view, title, family and tone. The
 * Feels Like widget alone gives the gallery its own face, a fixed night snapshot built here; the
 * other three take the default gallery face.
 */
#include "widgets/status/weather/WeatherWidgets.h"

#include "platform/core/Clock.h"
#include "shared/look/VelkWidget.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/status/weather/WeatherTimelineProvider.h"
#include "widgets/status/weather/WeatherViews.h"

namespace velk {

using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;

namespace {

// galleryFace defaults to empty, which leaves the gallery face to velkWidget's default; a caller
// passing one has it moved into the definition.
template <class WeatherView>
timeline::WidgetDefinition weatherWidget(const char* kind, const char* name, const char* description,
                                         WidgetFamily family, Tone tone, GalleryFace galleryFace = {})
{
    // Unlike the usage widgets, every weather widget carries kWeatherWidgetURL, so a tap on any of
    // them opens that link.
    return velkWidget<WeatherConfigIntent>(
        {kind, name, description, family, tone, GalleryCategory::weather, kWeatherWidgetURL}, WeatherTimelineProvider{},
        [](const WeatherTimelineProvider::Entry& entry, const WCtx& ctx) -> view::View {
            // The view draws the provider's snapshot for the entry; the entry's own date is not
            // passed on.
            return WeatherView{entry.data, ctx};
        },
        std::move(galleryFace));
}

// The gallery's "Feels Like" is a warm night in Tokyo, beside the other cards' London day.
WeatherSnapshot galleryNight()
{
    WeatherSnapshot w;
    w.place = QStringLiteral("Tokyo");
    w.temperature = 31;
    w.condition = QStringLiteral("Clear night");
    w.high = 33;
    w.low = 26;
    w.feelsLike = 33;
    w.isNight = true;
    w.rainChance = 0;
    // Stamped with the time the gallery face is built, so the snapshot always reads as fresh.
    w.updated = Clock::now();
    w.code = 0;
    return w;
}

} // namespace

timeline::WidgetDefinition WeatherCurrentWidget::body() const
{
    return weatherWidget<WeatherCurrent>(kinds::weatherCurrent, "Conditions", "Now, with highs and lows.",
                                         WidgetFamily::small, Tone::dark);
}

timeline::WidgetDefinition WeatherNightWidget::body() const
{
    // The gallery lambda calls galleryNight() each time it draws, so every gallery render gets a
    // new snapshot with a new updated time.
    return weatherWidget<WeatherNight>(kinds::weatherNight, "Feels Like", "Temperature and how it feels.",
                                       WidgetFamily::small, Tone::light, [](const WCtx& ctx) -> view::View {
                                           return WeatherNight{galleryNight(), ctx};
                                       });
}

timeline::WidgetDefinition WeatherForecastWidget::body() const
{
    return weatherWidget<WeatherForecast>(kinds::weatherForecast, "6-Day Forecast", "The week ahead.",
                                          WidgetFamily::medium, Tone::light);
}

timeline::WidgetDefinition WeatherRainWidget::body() const
{
    return weatherWidget<WeatherRain>(kinds::weatherRain, "Rain Radar", "Rain chance over the next 12 hours.",
                                      WidgetFamily::medium, Tone::dark);
}

} // namespace velk
