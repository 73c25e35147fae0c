/*
 * Builds a Nominatim-style reverse request, sends it in a blocking call, and reads the answer's
 * address object into three optional place parts. requestUrl rejects impossible coordinates,
 * reverse accepts only HTTP 200, and parse tolerates any missing field.
 */
#include "app/services/backends/location/ReverseGeocoder.h"

#include "platform/core/HttpLoader.h"
#include "platform/core/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velk {

QUrl ReverseGeocoder::serviceBase()
{
    return HttpLoader::serviceBase("VELK_REVERSE_GEOCODING_URL", QStringLiteral("https://nominatim.openstreetmap.org"));
}

std::optional<QUrl> ReverseGeocoder::requestUrl(double latitude, double longitude)
{
    // NaN and infinities fail isfinite; latitude 91 gives nothing, while exactly ±90 and ±180 are
    // accepted.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
        return std::nullopt;
    // Six decimals keep roughly a tenth of a metre of precision.
    return HttpLoader::buildUrl(serviceBase(), QStringLiteral("/reverse"),
                                {{QStringLiteral("format"), QStringLiteral("jsonv2")},
                                 {QStringLiteral("lat"), QString::number(latitude, 'f', 6)},
                                 {QStringLiteral("lon"), QString::number(longitude, 'f', 6)},
                                 {QStringLiteral("zoom"), QStringLiteral("14")}});
}

std::optional<ReverseGeocoder::Placemark> ReverseGeocoder::parse(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return std::nullopt;
    const QJsonValue addressValue = doc.object().value(QStringLiteral("address"));
    if (!addressValue.isObject()) return std::nullopt;
    const QJsonObject address = addressValue.toObject();
    // Tries the keys in order after trimming, so a whitespace-only value counts as empty. An
    // overlong value is warned about and the next key is tried, so the part can still come from a
    // later field.
    const auto first = [&](std::initializer_list<const char*> keys) -> std::optional<QString> {
        for (const char* key : keys) {
            const QString v = address.value(QLatin1String(key)).toString().trimmed();
            if (v.size() > kMaxNameChars) {
                qCWarning(lcWeb) << "reverse geocoding: the" << key << "name is" << v.size()
                                 << "characters long, more than" << kMaxNameChars << "; not taken as a place name";
                continue;
            }
            if (!v.isEmpty()) return v;
        }
        return std::nullopt;
    };
    // If the address object exists but has none of the keys, a placemark with all three parts
    // empty is still returned.
    Placemark place;
    place.subLocality = first({"suburb", "city_district", "borough", "quarter", "neighbourhood"});
    place.locality = first({"city", "town", "village", "municipality", "hamlet"});
    place.subAdministrativeArea = first({"county", "state_district"});
    return place;
}

std::optional<ReverseGeocoder::Placemark> ReverseGeocoder::reverse(double latitude, double longitude)
{
    const std::optional<QUrl> url = requestUrl(latitude, longitude);
    if (!url) return std::nullopt;
    // The public service asks every client to name itself.
    const HttpResult result = HttpLoader::get(*url, {{"User-Agent", "VELK/"
                                                                    "0.1 (desktop widgets)"},
                                                     {"Accept", "application/json"}});
    // Any status other than 200 is treated as failure, including other 2xx codes.
    if (!result.ok() || result.status != 200) return std::nullopt;
    return parse(result.body);
}

} // namespace velk
