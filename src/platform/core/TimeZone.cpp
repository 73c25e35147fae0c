/*
 * Wraps ICU time zones as immutable values that share one ICU zone per copy. named() builds a zone
 * from an identifier and rejects any that ICU does not recognize. current() returns the
 * process-wide pinned zone, taken under a mutex, or else a fresh copy of ICU's default zone.
 * knownTimeZoneIdentifiers() reads the zone table, falls back to ICU's list of canonical location
 * zones, keeps only identifiers that named() accepts, then sorts them and drops duplicates.
 * Offsets come from ICU in milliseconds and are returned in seconds.
 */
#include "platform/core/TimeZone.h"

#include "platform/core/FileSave.h"
#include "platform/core/Locale.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unicode/basictz.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

namespace velk {

namespace {

// ICU gives a zone with this ID when it does not recognize an identifier, so named() compares
// against it.
const char* const kUnknownZone = "Etc/Unknown";
const char* const kZoneTable = "/usr/share/zoneinfo/zone.tab";

// Guards g_pinned, which setCurrent() writes and current() reads from any thread.
std::mutex g_currentMutex;
std::optional<TimeZone> g_pinned;

UDate toUDate(Date d)
{
    // UDate counts milliseconds as a double, so a unix() of 90 becomes 90000.0.
    return d.unix() * 1000.0;
}

// Parses the tz database's zone.tab: "CC<tab>coordinates<tab>Zone/Name[<tab>comment]".
QStringList zonesOfTable(const QByteArray& table)
{
    QStringList zones;
    for (const QByteArray& line : table.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> columns = line.split('\t');
        // A row needs at least three tab-separated columns and a non-blank third one. For example,
        // "FR\tcoords\tEurope/Paris" yields "Europe/Paris".
        if (columns.size() >= 3 && !columns[2].trimmed().isEmpty())
            zones.append(QString::fromUtf8(columns[2].trimmed()));
    }
    return zones;
}

QStringList icuLocationZones()
{
    QStringList zones;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> ids(
        icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
    // Returns an empty list when ICU cannot enumerate its zones. A failure partway through keeps
    // the identifiers already collected.
    if (U_FAILURE(status) || !ids) return zones;
    while (const icu::UnicodeString* id = ids->snext(status)) {
        if (U_FAILURE(status)) break;
        zones.append(icutext::fromIcu(*id));
    }
    return zones;
}

} // namespace

// basic_ stays null when the zone is not a BasicTimeZone. It points into the object zone_ owns, so
// it is valid as long as zone_ is.
TimeZone::TimeZone(std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)), basic_(dynamic_cast<const icu::BasicTimeZone*>(zone_.get()))
{}

std::optional<TimeZone> TimeZone::named(const QString& identifier)
{
    if (identifier.isEmpty()) return std::nullopt;
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(icutext::toIcu(identifier)));
    if (!zone) return std::nullopt;
    icu::UnicodeString id;
    zone->getID(id);
    // An unrecognized identifier comes back as the unknown zone. That zone is accepted only when
    // it was asked for by its own name.
    if (id == icu::UnicodeString(kUnknownZone) && identifier != QLatin1String(kUnknownZone)) return std::nullopt;
    return TimeZone(std::move(zone));
}

TimeZone TimeZone::current()
{
    {
        std::lock_guard lock(g_currentMutex);
        // The copy shares the pinned ICU zone. The lock is released before ICU creates the default
        // zone.
        if (g_pinned) return *g_pinned;
    }
    return TimeZone(std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault()));
}

void TimeZone::setCurrent(const std::optional<TimeZone>& zone)
{
    std::lock_guard lock(g_currentMutex);
    g_pinned = zone;
}

// Made once: every copy shares the one ICU zone.
TimeZone TimeZone::utc()
{
    // The function-local static is initialized once, even across threads. named() is dereferenced
    // unchecked, so ICU must know "UTC".
    static const TimeZone zone = *named(QStringLiteral("UTC"));
    return zone;
}

QStringList TimeZone::knownTimeZoneIdentifiers()
{
    return knownTimeZoneIdentifiers(QString::fromLatin1(kZoneTable));
}

QStringList TimeZone::knownTimeZoneIdentifiers(const QString& zoneTablePath)
{
    QStringList zones;
    // The system's table is some tens of kilobytes; a path naming anything else is not read.
    if (const std::optional<QByteArray> table = readRegularFile(zoneTablePath, 4 * 1024 * 1024, nullptr))
        zones = zonesOfTable(*table);
    // A missing, unreadable or empty table leads to ICU's list instead.
    if (zones.isEmpty()) zones = icuLocationZones();
    // The system's table may be newer than ICU's data; a zone ICU cannot compute would only fall
    // back to the current zone wherever it is chosen, so it is not offered.
    zones.erase(std::remove_if(zones.begin(), zones.end(), [](const QString& id) { return !named(id); }), zones.end());
    zones.sort();
    // removeDuplicates() runs after sort(), so the result stays sorted.
    zones.removeDuplicates();
    return zones;
}

QString TimeZone::identifier() const
{
    icu::UnicodeString id;
    zone_->getID(id);
    return icutext::fromIcu(id);
}

int TimeZone::secondsFromGMT(Date at) const
{
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // false tells ICU that the time is in UTC, not local wall time.
    zone_->getOffset(toUDate(at), false, raw, dst, status);
    // For example, raw 3600000 and dst 3600000 give 7200. Division truncates toward zero, so
    // -16200000 gives -16200. On failure the result is 0, the same as GMT.
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

} // namespace velk
