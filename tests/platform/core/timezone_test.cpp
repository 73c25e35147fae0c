/*
 * Checks TimeZone lookup by identifier, UTC offsets at given instants, pinning the current zone,
 * and listing known identifiers from a zone table. Each case builds its instant with the local utc
 * helper, so an offset is always judged at a fixed UTC moment and not at local time.
 */
#include "platform/core/TimeZone.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velk;

namespace {
// Defaults to noon UTC, so a date-only call stays clear of midnight and of most transition hours.
Date utc(int y, int mo, int d, int h = 12)
{
    return Date::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC));
}
} // namespace

TEST(TimeZone, NamedKnowsZonesAndKeepsTheGivenIdentifier)
{
    EXPECT_EQ(TimeZone::named("Europe/Paris")->identifier(), "Europe/Paris");
    EXPECT_EQ(TimeZone::named("Asia/Calcutta")->identifier(), "Asia/Calcutta") << "an alias stays as given";
    // 19800 seconds is 5 h 30 min, so the alias resolves to the same rules as Asia/Kolkata even
    // though its identifier is kept.
    EXPECT_EQ(TimeZone::named("Asia/Calcutta")->secondsFromGMT(utc(2025, 1, 1)), 19800);
    for (const char* unknown : {"Mars/Base", "", "Europe/Nowhere", "Etc/Unknownish"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(TimeZone::named(QString::fromLatin1(unknown)).has_value());
    }
    EXPECT_EQ(TimeZone::utc().secondsFromGMT(utc(2025, 7, 1)), 0);
}

TEST(TimeZone, OffsetsAtADate)
{
    struct Row {
        const char* zone;
        Date at;
        int seconds;
    } rows[] = {
        {"Asia/Kolkata", utc(2025, 7, 1), 19800},       {"Pacific/Marquesas", utc(2025, 7, 1), -34200},
        {"Europe/London", utc(2025, 1, 15), 0},         {"Europe/London", utc(2025, 7, 15), 3600},
        {"America/New_York", utc(2025, 1, 15), -18000}, {"America/New_York", utc(2025, 7, 15), -14400},
        {"Europe/Berlin", utc(2025, 3, 30, 0), 3600},   {"Europe/Berlin", utc(2025, 3, 30, 1), 7200},
    };
    // Berlin's two rows sit an hour apart on the switch day: at 00:00 UTC it is still +1 h (3600),
    // and at 01:00 UTC it is already +2 h (7200).
    for (const Row& r : rows) {
        SCOPED_TRACE(r.zone);
        const TimeZone zone = *TimeZone::named(QString::fromLatin1(r.zone));
        EXPECT_EQ(zone.secondsFromGMT(r.at), r.seconds);
    }
}

TEST(TimeZone, CurrentCanBePinned)
{
    // This assumes the test run is set to UTC; the pin below is scoped, so the block's exit must
    // restore whatever was current before.
    EXPECT_EQ(TimeZone::current().secondsFromGMT(utc(2025, 7, 1)), 0) << "the test run's zone is UTC";
    {
        TimeZonePin pin("Asia/Tokyo");
        EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");
    }
    EXPECT_NE(TimeZone::current().identifier(), "Asia/Tokyo");
}

TEST(TimeZone, KnownIdentifiersComeFromTheZoneTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zone.tab");
    QFile table(path);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("# comment line\n"
                "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
                "IN\t+2232+08822\tAsia/Kolkata\n"
                "XX\t+0000+00000\tMars/Base\n"
                "\n"
                "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)\n");
    table.close();
    // Mars/Base is in the table but missing from the result, and the rest come back sorted, not in
    // file order.
    EXPECT_EQ(TimeZone::knownTimeZoneIdentifiers(path),
              QStringList({"America/Argentina/Buenos_Aires", "America/New_York", "Asia/Kolkata"}))
        << "sorted, zones ICU does not know left out";

    // An unreadable path gives a built-in list rather than an empty one.
    const QStringList fallback = TimeZone::knownTimeZoneIdentifiers(dir.filePath("missing.tab"));
    EXPECT_GT(fallback.size(), 300);
    EXPECT_TRUE(fallback.contains("Europe/Paris"));

    const QStringList system = TimeZone::knownTimeZoneIdentifiers();
    EXPECT_TRUE(system.contains("Asia/Kolkata"));
    EXPECT_TRUE(system.contains("Europe/Amsterdam"));
    // Unlike named(), which accepts the alias, the system list leaves Asia/Calcutta out.
    EXPECT_FALSE(system.contains("Asia/Calcutta"));
}
