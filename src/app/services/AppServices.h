#pragma once
// The app's start-up hub: starts every background collector once, in a fixed order, keeps the
// live-refresh timer that makes the system and media widgets tick, copies today's reminders
// and events into the shared suite for the widgets, answers calendar changes and the widgets'
// reload notification, and publishes whether the app has full access to reminders and events.
#include "platform/calendar/CalendarStoreWatcher.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

namespace velk {

class UsageTracker;
class MusicListener;
class MailPoller;
class PeripheralBatteryPoller;
class LocationService;

class AppServices : public QObject {
    Q_OBJECT
public:
    static inline const QString kPollSecondsKey = QStringLiteral("velk.pollseconds");

    struct Collectors {
        UsageTracker* usage;
        MusicListener* music;
        MailPoller* mail;
        PeripheralBatteryPoller* batteries;
        LocationService* location;
    };

    static AppServices& shared();
    explicit AppServices(Collectors collectors, QObject* parent = nullptr);

    void start();
    bool isStarted() const { return started_; }
    void restartStatsTimer();
    void syncEventData();
    void connectReminders();
    void connectCalendar();

    bool remindersConnected() const { return remindersConnected_; }
    bool calendarConnected() const { return calendarConnected_; }
    // The live-refresh interval now in use, in milliseconds (0 before start()).
    int statsIntervalMs() const { return statsTimer_ ? statsTimer_->interval() : 0; }
    qsizetype observerCount() const { return observerTokens_.size(); }

    // A process without a prompt (no screens): the calendar files are the user's own, so
    // asking is consenting; the answer is recorded for every VELK process. True when recorded.
    static bool requestRemindersAccess();
    static bool requestCalendarAccess();

    // The question put to the user by a connect request; it calls `answer` once, with the
    // user's choice, whenever that comes. The app's screens set a dialog here. The answer is
    // recorded for every VELK process: full access, or denied.
    using AccessPrompt = std::function<void(CalendarEntityType type, std::function<void(bool granted)> answer)>;
    void setAccessPrompt(AccessPrompt prompt) { accessPrompt_ = std::move(prompt); }

signals:
    void connectionChanged();
    // One sync task ran to its end.
    void eventDataSynced();

private:
    void setConnected(bool reminders, bool calendar);
    void mediaSynced();
    // Asks (through the prompt when there is one), records the answer, then calls `then` with
    // whether full access was recorded.
    void requestAccess(CalendarEntityType type, const std::function<void(bool granted)>& then);

    Collectors collectors_;
    bool remindersConnected_ = false;
    bool calendarConnected_ = false;
    bool started_ = false;
    QList<QObject*> observerTokens_;
    QTimer* statsTimer_ = nullptr;
    // A tick asked the player and waits for its answer to reload the media kinds.
    bool mediaReloadPending_ = false;
    AccessPrompt accessPrompt_;
};

} // namespace velk
