// The reminders and calendar providers: which data each case takes (preview, live read with
// access, the stored copy, the fallbacks), the surface, the dates and the reload policy. Both
// follow the same chain, so every case runs for both.
#include "widgets/time/CalendarProvider.h"
#include "widgets/time/RemindersProvider.h"

#include "fixtures/calendar/CalendarFixtures.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "shared/data/calendar/EventSync.h"
#include "shared/data/clock/ClockFormat.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace velk;
using timeline::TimelineContext;

namespace {

// Traits for the reminders side of the typed suite: the provider and snapshot types, the
// authorization entity, the defaults key and the EventSync calls the shared tests use to store and
// read a kept copy.
struct Reminders {
    using Provider = RemindersProvider;
    using Snapshot = RemindersSnapshot;
    // Used by access() to set authorization for this kind only, and by the cross-kind check, which
    // grants the other entity to show that it does not count.
    static constexpr CalendarEntityType entity = CalendarEntityType::reminder;
    static QString key() { return EventSync::kRemindersKey; }
    static void store(const Snapshot& s) { EventSync::storeReminders(s); }
    static std::optional<Snapshot> stored() { return EventSync::storedReminders(); }
    // Something that is neither the sample nor what the fixture store holds.
    static Snapshot kept()
    {
        // One item with both optional fields empty and no next-up data, so comparing against it
        // shows whether a provider served the kept copy rather than the sample or live data.
        return Snapshot{{ReminderItem{"kept", "Kept copy", std::nullopt, false, false}}, std::nullopt, std::nullopt};
    }
};

// The same traits for calendar events, so every typed test runs unchanged against
// CalendarProvider.
struct Events {
    using Provider = CalendarProvider;
    using Snapshot = CalendarSnapshot;
    static constexpr CalendarEntityType entity = CalendarEntityType::event;
    static QString key() { return EventSync::kCalendarKey; }
    static void store(const Snapshot& s) { EventSync::storeCalendar(s); }
    static std::optional<Snapshot> stored() { return EventSync::storedCalendar(); }
    static Snapshot kept()
    {
        // One event at "08:00" with day progress 0.25, which differs from the sample's 0.68, so a
        // served kept copy cannot pass for the sample.
        return Snapshot{{EventItem{"kept", "08:00", std::nullopt, "Kept copy", std::nullopt, false, false}}, 0.25};
    }
};

// Typed fixture; T supplies the per-kind traits, and every member below works through them.
template <class T>
class CalendarProviders : public ::testing::Test {
protected:
    using Provider = typename T::Provider;
    using Snapshot = typename T::Snapshot;

    void SetUp() override
    {
        // Pins the hour-cycle setting to 24 so any time text the providers build does not change
        // with the host locale.
        Defaults::shared().setInteger(ClockFormat::kTimeFormatKey, 24);
        // Copies the fixture store that live reads return; ASSERT ends the test at once if the
        // copy fails, before any case reads an empty store.
        ASSERT_TRUE(test::copyCalendarFixtures(CalendarStore::defaultRoot()));
    }
    // Clears every key a case can write and resets both statuses, because cases set access for
    // either kind, then deletes the copied store so each case starts from fresh fixtures.
    void TearDown() override
    {
        Defaults::shared().remove(ClockFormat::kTimeFormatKey);
        Defaults::shared().remove(EventSync::kRemindersKey);
        Defaults::shared().remove(EventSync::kCalendarKey);
        CalendarAccess::setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::notDetermined);
        CalendarAccess::setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::notDetermined);
        QDir(CalendarStore::defaultRoot()).removeRecursively();
    }
    static void access(CalendarAuthorizationStatus status) { CalendarAccess::setStatus(T::entity, status); }
    // What a placed widget would read live right now.
    static Snapshot live()
    {
        // Chooses the read at compile time, so only the call that matches the suite's snapshot
        // type is instantiated.
        if constexpr (std::is_same_v<Snapshot, RemindersSnapshot>)
            return *EventSync::readReminders();
        else
            return *EventSync::readCalendar();
    }

    // Freezes the clock at the fixture's instant for the whole test; entry dates and reload times
    // are compared against it.
    ClockPin pin_{test::kFixtureNow};
    // placed_ and gallery_ differ only in the last flag; the tests use placed_ for a widget on
    // screen and gallery_ for the preview case.
    const TimelineContext placed_{timeline::WidgetFamily::small, {160, 160}, false};
    const TimelineContext gallery_{timeline::WidgetFamily::small, {160, 160}, true};
    // A surface other than followApp, so a test can tell the configured surface from the default
    // one.
    const SurfaceConfigIntent glass_{SurfaceOption::glass};
};

using Both = ::testing::Types<Reminders, Events>;
// Each TYPED_TEST below runs twice, once with Reminders and once with Events.
TYPED_TEST_SUITE(CalendarProviders, Both);

TYPED_TEST(CalendarProviders, SamplesAreTheBuiltInRows)
{
    // The branches differ because the two snapshot types have different fields.
    if constexpr (std::is_same_v<TypeParam, Reminders>) {
        const RemindersSnapshot s = RemindersProvider::sampleSnapshot();
        EXPECT_EQ(s.items, ReminderItem::samples());
        ASSERT_TRUE(s.nextUp);
        EXPECT_EQ(s.nextUp->id, "3");
        EXPECT_EQ(s.minutesToNext, 28);
        EXPECT_EQ(RemindersProvider::emptySnapshot(), RemindersSnapshot{});
    } else {
        EXPECT_EQ(CalendarProvider::sampleSnapshot().events, EventItem::samples());
        EXPECT_EQ(CalendarProvider::sampleSnapshot().dayProgress, 0.68);
        EXPECT_EQ(CalendarProvider::emptySnapshot(), (CalendarSnapshot{{}, 0.0}));
    }
}

TYPED_TEST(CalendarProviders, PlaceholderIsTheSampleOnTheAppSurfaceAndTouchesNoStore)
{
    this->access(CalendarAuthorizationStatus::fullAccess);
    // placeholder takes only the context and no intent, so the surface can only be the default
    // followApp.
    const auto entry = typename TestFixture::Provider{}.placeholder(this->placed_);
    EXPECT_EQ(entry.date, test::kFixtureNow);
    EXPECT_EQ(entry.data, TestFixture::Provider::sampleSnapshot());
    EXPECT_EQ(entry.surface, SurfaceOption::followApp);
    // Even with full access the key is never written: a placeholder neither reads live data nor
    // stores a copy.
    EXPECT_FALSE(Defaults::shared().contains(TypeParam::key()));
}

TYPED_TEST(CalendarProviders, PreviewIsTheSampleWhateverIsThere)
{
    this->access(CalendarAuthorizationStatus::fullAccess);
    TypeParam::store(TypeParam::kept());
    // The gallery context wins over both full access and the stored copy.
    const auto entry = typename TestFixture::Provider{}.snapshot(this->glass_, this->gallery_);
    EXPECT_EQ(entry.data, TestFixture::Provider::sampleSnapshot());
    EXPECT_EQ(entry.surface, SurfaceOption::glass);
    // A preview reads nothing, so it stores nothing either.
    EXPECT_EQ(TypeParam::stored(), TypeParam::kept());
}

TYPED_TEST(CalendarProviders, FullAccessReadsLiveAndKeepsTheCopy)
{
    this->access(CalendarAuthorizationStatus::fullAccess);
    // Read before the provider runs, so the expectation comes from the store itself and not from
    // the provider's output.
    const auto live = this->live();
    // If live data matched the sample, the test could not tell which one the provider served.
    ASSERT_NE(live, TestFixture::Provider::sampleSnapshot());
    // Seeded so that the check after the timeline call shows the provider replaced it.
    TypeParam::store(TypeParam::kept());
    const typename TestFixture::Provider provider;

    const auto t = provider.timeline(this->glass_, this->placed_);
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_EQ(t.entries[0].data, live);
    EXPECT_EQ(t.entries[0].surface, SurfaceOption::glass);
    EXPECT_EQ(t.entries[0].date, test::kFixtureNow);
    // The reload is due exactly 900 seconds after the pinned now.
    EXPECT_EQ(t.policy, timeline::ReloadPolicy::after(test::kFixtureNow.addingSeconds(15 * 60)));
    EXPECT_EQ(TypeParam::stored(), live);

    // Seeded again so the snapshot call must overwrite it too: a placed snapshot with full access
    // also reads live data and stores it, whatever surface the intent picks.
    TypeParam::store(TypeParam::kept());
    EXPECT_EQ(provider.snapshot(SurfaceConfigIntent{SurfaceOption::accent}, this->placed_).data, live);
    EXPECT_EQ(TypeParam::stored(), live);
}

TYPED_TEST(CalendarProviders, WithoutAccessTheStoredCopyThenTheFallback)
{
    const typename TestFixture::Provider provider;
    // Both statuses other than full access are expected to take the same fallback path.
    for (auto status : {CalendarAuthorizationStatus::notDetermined, CalendarAuthorizationStatus::denied}) {
        SCOPED_TRACE(int(status));
        this->access(status);
        // Clears the copy left by the previous iteration so the first check really finds nothing.
        Defaults::shared().remove(TypeParam::key());
        // Nothing kept: a placed widget shows its empty state, a transient snapshot the sample.
        EXPECT_EQ(provider.timeline(this->glass_, this->placed_).entries.at(0).data,
                  TestFixture::Provider::emptySnapshot());
        EXPECT_EQ(provider.snapshot(this->glass_, this->placed_).data, TestFixture::Provider::sampleSnapshot());
        // A kept copy that does not decode counts as none, and stays as it was.
        const QByteArray garbage("{\"items\": 3");
        // Written raw with setData, bypassing store(), so the bytes are truncated JSON that cannot
        // decode.
        Defaults::shared().setData(TypeParam::key(), garbage);
        EXPECT_EQ(provider.timeline(this->glass_, this->placed_).entries.at(0).data,
                  TestFixture::Provider::emptySnapshot());
        EXPECT_EQ(provider.snapshot(this->glass_, this->placed_).data, TestFixture::Provider::sampleSnapshot());
        // The failed decode leaves the stored bytes untouched; they are neither erased nor
        // rewritten.
        EXPECT_EQ(Defaults::shared().data(TypeParam::key()), garbage);
        // A good copy is served to both.
        TypeParam::store(TypeParam::kept());
        EXPECT_EQ(provider.timeline(this->glass_, this->placed_).entries.at(0).data, TypeParam::kept());
        EXPECT_EQ(provider.snapshot(this->glass_, this->placed_).data, TypeParam::kept());
    }
    // Access to the other kind of item does not count.
    this->access(CalendarAuthorizationStatus::denied);
    // Grants full access to the other kind while this kind stays denied; the timeline must still
    // serve the kept copy and not live data.
    CalendarAccess::setStatus(TypeParam::entity == CalendarEntityType::event ? CalendarEntityType::reminder
                                                                             : CalendarEntityType::event,
                              CalendarAuthorizationStatus::fullAccess);
    EXPECT_EQ(provider.timeline(this->glass_, this->placed_).entries.at(0).data, TypeParam::kept());
}

TYPED_TEST(CalendarProviders, ReloadAddsFifteenMinutesOnTheUsersCalendar)
{
    // Across the night the clocks go forward: 15 minutes of wall time are 15 minutes elapsed.
    TimeZonePin zone(QStringLiteral("Europe/Berlin"));
    // At 00:50 UTC Berlin shows 01:50 CET; ten minutes later the clocks jump to CEST, so the
    // reload at 01:05 UTC reads 03:05 local, while a pure wall-clock 02:05 would fall in the
    // skipped hour.
    const Date beforeChange = test::utc("2025-03-30T00:50:00");
    // Pins the clock to that instant for the rest of the test, in place of the fixture's pin_,
    // which the entry date below confirms.
    ClockPin late(beforeChange);
    const auto t = typename TestFixture::Provider{}.timeline(this->glass_, this->placed_);
    EXPECT_EQ(t.entries.at(0).date, beforeChange);
    EXPECT_EQ(t.policy.kind(), timeline::ReloadPolicy::Kind::after);
    // The expected date is the entry date plus exactly 900 seconds, so the step is counted in
    // elapsed time across the change.
    EXPECT_EQ(t.policy.date(), beforeChange.addingSeconds(15 * 60));
}

} // namespace
