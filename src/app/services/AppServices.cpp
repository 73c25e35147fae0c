#include "app/services/AppServices.h"

#include "app/services/LocationService.h"
#include "app/services/MailPoller.h"
#include "app/services/MusicListener.h"
#include "app/services/PeripheralBatteryPoller.h"
#include "app/services/ServiceSupport.h"
#include "app/services/UsageTracker.h"
#include "platform/calendar/CalendarAccess.h"
#include "platform/core/Defaults.h"
#include "platform/core/DistributedNotifications.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/data/activity/ExtrasStore.h"
#include "shared/data/calendar/EventSync.h"
#include "shared/widget/WidgetKinds.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

namespace velk {

namespace {

bool fullAccess(CalendarEntityType type)
{
    return CalendarAccess::status(type) == CalendarAuthorizationStatus::fullAccess;
}

// The live-refresh kinds, in reload order: the system pair at the tick, the media pair once
// the player has answered.
const QStringList kSystemKinds{kinds::system, kinds::network};
const QStringList kMediaKinds{kinds::nowPlaying, kinds::remote};
const QStringList kReminderKinds{kinds::remindersChecklist, kinds::remindersNextUp, kinds::remindersSingle,
                                 kinds::remindersToday};
const QStringList kCalendarKinds{kinds::calendarBigDate, kinds::calendarMonthGrid, kinds::calendarDayEvents,
                                 kinds::calendarAgenda};

} // namespace

AppServices& AppServices::shared()
{
    static AppServices* services =
        new AppServices({&UsageTracker::shared(), &MusicListener::shared(), &MailPoller::shared(),
                         &PeripheralBatteryPoller::shared(), &LocationService::shared()},
                        QCoreApplication::instance());
    return *services;
}

AppServices::AppServices(Collectors collectors, QObject* parent)
    : QObject(parent), collectors_(collectors), remindersConnected_(fullAccess(CalendarEntityType::reminder)),
      calendarConnected_(fullAccess(CalendarEntityType::event))
{
    // Queued: the listener starts its follow-up poll (if one was asked for meanwhile) when its
    // signal returns, so by then isSyncing() tells whether this answer is the last.
    connect(collectors_.music, &MusicListener::synced, this, &AppServices::mediaSynced, Qt::QueuedConnection);
}

void AppServices::start()
{
    if (started_) return;
    started_ = true;
    collectors_.usage->start();
    collectors_.music->start();
    if (MediaBridge::mailEnabled()) collectors_.mail->start(false);
    collectors_.batteries->start();
    if (collectors_.location->authorized())
        collectors_.location->manager().requestLocation();
    else if (!collectors_.location->manager().hasSource())
        collectors_.location->requestLocation(); // logs that there is none
    syncEventData();
    restartStatsTimer();

    auto* watcher = new CalendarStoreWatcher(CalendarStore::defaultRoot(), this);
    connect(watcher, &CalendarStoreWatcher::changed, this,
            [this] { services::queue(this, [this] { syncEventData(); }); });
    observerTokens_ << watcher;
    observerTokens_ << DistributedNotifications().observe(kReloadWidgetsNotification, this, [this] {
        services::queue(this, [] { timeline::WidgetCenter::shared().reloadAllTimelines(); });
    });
}

void AppServices::restartStatsTimer()
{
    if (statsTimer_) {
        statsTimer_->stop();
        statsTimer_->deleteLater();
    }
    const qint64 seconds = Defaults::standard().integer(kPollSecondsKey);
    const int intervalMs = seconds > 0 && seconds <= qint64{24} * 3600 ? int(seconds * 1000) : 60'000;
    MusicListener* music = collectors_.music;
    statsTimer_ = services::repeatQueued(this, intervalMs, [this, music] {
        reloadKinds(kSystemKinds, ReloadNotice::none);
        // The media kinds wait for the player's answer: reloaded now they would show what the
        // previous tick stored.
        mediaReloadPending_ = true;
        music->syncFromMusic();
    });
}

void AppServices::mediaSynced()
{
    // A poll asked for while another ran is run again after it: the answer that counts is the
    // one after which no poll is under way.
    if (!mediaReloadPending_ || collectors_.music->isSyncing()) return;
    mediaReloadPending_ = false;
    reloadKinds(kMediaKinds, ReloadNotice::none);
}

void AppServices::setConnected(bool reminders, bool calendar)
{
    remindersConnected_ = reminders;
    calendarConnected_ = calendar;
    emit connectionChanged();
}

void AppServices::syncEventData()
{
    services::queue(this, [this] {
        const auto finish = [this] {
            if (fullAccess(CalendarEntityType::event)) {
                if (const std::optional<CalendarSnapshot> calendar = EventSync::readCalendar())
                    EventSync::storeCalendar(*calendar);
                reloadKinds(kCalendarKinds, ReloadNotice::none);
            }
            setConnected(fullAccess(CalendarEntityType::reminder), fullAccess(CalendarEntityType::event));
            emit eventDataSynced();
        };
        if (!fullAccess(CalendarEntityType::reminder)) {
            finish();
            return;
        }
        // The reminders read goes through every collection's files; it runs off this thread.
        auto* watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, finish] {
            watcher->deleteLater();
            reloadKinds(kReminderKinds, ReloadNotice::none);
            finish();
        });
        watcher->setFuture(QtConcurrent::run(services::backgroundThreads(), [] {
            if (const std::optional<RemindersSnapshot> reminders = EventSync::readReminders())
                EventSync::storeReminders(*reminders);
        }));
    });
}

bool AppServices::requestRemindersAccess()
{
    return CalendarAccess::setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::fullAccess);
}

bool AppServices::requestCalendarAccess()
{
    return CalendarAccess::setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::fullAccess);
}

void AppServices::requestAccess(CalendarEntityType type, const std::function<void(bool granted)>& then)
{
    if (!accessPrompt_) {
        then(type == CalendarEntityType::reminder ? requestRemindersAccess() : requestCalendarAccess());
        return;
    }
    QPointer<AppServices> self(this);
    accessPrompt_(type, [self, type, then](bool granted) {
        if (!self) return;
        const bool recorded = CalendarAccess::setStatus(type, granted ? CalendarAuthorizationStatus::fullAccess
                                                                      : CalendarAuthorizationStatus::denied);
        then(granted && recorded);
    });
}

void AppServices::connectReminders()
{
    services::queue(this, [this] {
        requestAccess(CalendarEntityType::reminder, [this](bool granted) {
            setConnected(granted, calendarConnected_);
            syncEventData();
        });
    });
}

void AppServices::connectCalendar()
{
    services::queue(this, [this] {
        requestAccess(CalendarEntityType::event, [this](bool granted) {
            setConnected(remindersConnected_, granted);
            syncEventData();
        });
    });
}

} // namespace velk
