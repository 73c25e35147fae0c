/*
 * Builds and reads back the packed identifier of a weather place, and answers the place picker's
 * queries. of() joins the name and both coordinates with '|', writing each number as its shortest
 * text. place() splits that text again and falls back to London whenever the pieces cannot be
 * used. The queries wrap identifiers as they come, turn the provider's search results into
 * entities, or offer the default place.
 */
#include "shared/data/weather/WeatherPlaceEntity.h"

#include "platform/core/DoubleText.h"

#include <stdexcept>

namespace velk {

WeatherPlaceEntity WeatherPlaceEntity::of(const WeatherProvider::Place& place)
{
    // A name that itself holds '|' splits into more than three pieces, so place() gives London for
    // it.
    return {place.name + QLatin1Char('|') + shortestDoubleText(place.latitude) + QLatin1Char('|') +
            shortestDoubleText(place.longitude)};
}

WeatherProvider::Place WeatherPlaceEntity::place() const
{
    // Empty pieces are dropped, so an empty name also gives London: "|1|2" splits into only two
    // pieces.
    const QStringList pieces = id.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (pieces.size() != 3) return WeatherProvider::londonPlace();
    const auto latitude = parseDecimalDouble(pieces[1]);
    const auto longitude = parseDecimalDouble(pieces[2]);
    if (!latitude || !longitude) return WeatherProvider::londonPlace();
    WeatherProvider::Place place{pieces[0], *latitude, *longitude};
    // Coordinates off the globe would reach the forecast and the cache key as they stand.
    if (!place.hasValidCoordinates()) return WeatherProvider::londonPlace();
    return place;
}

std::vector<WeatherPlaceEntity> WeatherPlaceQuery::entitiesFor(const QStringList& identifiers) const
{
    std::vector<WeatherPlaceEntity> out;
    out.reserve(size_t(identifiers.size()));
    // Nothing is checked here; a malformed identifier only falls back to London when place() reads
    // it.
    for (const QString& id : identifiers)
        out.push_back({id});
    return out;
}

std::vector<WeatherPlaceEntity> WeatherPlaceQuery::entitiesMatching(const QString& text) const
{
    std::vector<WeatherPlaceEntity> out;
    QString error;
    const auto places = WeatherProvider::searchPlaces(text, &error);
    // A search that could not be made is not one that found nothing: the editor says which.
    if (!places) throw std::runtime_error(error.toStdString());
    for (const auto& place : *places)
        out.push_back(WeatherPlaceEntity::of(place));
    return out;
}

std::vector<WeatherPlaceEntity> WeatherPlaceQuery::suggestedEntities() const
{
    return {WeatherPlaceEntity::of(WeatherProvider::defaultPlace())};
}

std::optional<WeatherPlaceEntity> WeatherPlaceQuery::defaultResult() const
{
    return WeatherPlaceEntity::of(WeatherProvider::defaultPlace());
}

} // namespace velk
