#include "app/screens/ServiceWiring.h"

#include "app/screens/AppLinks.h"

#ifdef VELK_HAVE_APP_SERVICES
#include "app/screens/CalendarPrompt.h"
#include "app/screens/NotesManagerView.h"
#include "app/services/AppServices.h"
#include "app/services/LocationService.h"
#include "app/services/MailPoller.h"
#include "app/services/MusicListener.h"
#include "app/services/ServiceSupport.h"
#include "shared/data/notes/NotesStore.h"

#include <memory>
#endif

namespace velk::app {

#ifdef VELK_HAVE_APP_SERVICES

namespace {

// The notes sheet's view of the app's one notes store.
class NotesStoreSource : public NotesSource {
public:
    explicit NotesStoreSource(QObject* parent) : NotesSource(parent), store_(new NotesStore(this))
    {
        connect(store_, &NotesStore::notesChanged, this, &NotesSource::notesChanged);
    }
    QList<NoteItem> notes() const override { return store_->notes(); }
    void add(const QString& text) override { store_->add(text); }
    void remove(const NoteItem& note) override { store_->remove(note); }
    void togglePin(const NoteItem& note) override { store_->togglePin(note); }
    std::optional<QString> keptAsidePath() const override { return store_->keptAsidePath(); }
    QString lastSaveError() const override { return store_->lastSaveError(); }
    QString problem() const override { return store_->problem(); }

private:
    NotesStore* store_;
};

} // namespace

bool wireServices(AppLinks& links)
{
    AppServices& hub = AppServices::shared();
    links.remindersConnected = [&hub] { return hub.remindersConnected(); };
    links.calendarConnected = [&hub] { return hub.calendarConnected(); };
    links.connectReminders = [&hub] { hub.connectReminders(); };
    links.connectCalendar = [&hub] { hub.connectCalendar(); };
    // Connect asks first, in a dialog standing where a desktop's own permission prompt would.
    hub.setAccessPrompt([](CalendarEntityType type, std::function<void(bool)> answer) {
        CalendarPrompt::ask(type, std::move(answer));
    });
    links.restartStatsTimer = [&hub] { hub.restartStatsTimer(); };
    links.requestLocation = [] { LocationService::shared().request(); };
    links.locationSourceAvailable = [] { return LocationService::shared().manager().hasSource(); };
    // Qt's GeoClue plug-in may be there with no GeoClue behind it: the request then fails, and
    // the weather page says so instead of waiting in silence.
    auto failure = std::make_shared<std::optional<QString>>();
    links.locationFailure = [failure] { return *failure; };
    PositionSource& source = LocationService::shared().manager();
    QObject::connect(&source, &PositionSource::failed, &links, [failure, &links](const QString& reason) {
        *failure = reason;
        emit links.statusChanged();
    });
    QObject::connect(&source, &PositionSource::located, &links, [failure, &links] {
        failure->reset();
        emit links.statusChanged();
    });
    // The source goes from "being looked for" to none when the system bus does not answer.
    QObject::connect(&source, &PositionSource::authorizationChanged, &links, &AppLinks::statusChanged);
    links.startMail = [](bool userInitiated) { MailPoller::shared().start(userInitiated); };
    links.stopMail = [] { MailPoller::shared().stop(); };
    links.mailStatus = [] { return MailPoller::shared().status(); };
    QObject::connect(&hub, &AppServices::connectionChanged, &links, &AppLinks::statusChanged);
    QObject::connect(&MailPoller::shared(), &MailPoller::statusChanged, &links, &AppLinks::statusChanged);
    QObject::connect(&LocationService::shared(), &LocationService::placeStored, &links, &AppLinks::statusChanged);
    NotesManagerView::setAppSource(new NotesStoreSource(&links));
    return true;
}

void startServices()
{
    AppServices::shared().start();
}

bool settleServices(int waitMs)
{
    return services::backgroundThreads()->waitForDone(waitMs);
}

void runMediaCommand(const QString& command)
{
    MusicListener::shared().run(command);
}

#else

bool wireServices(AppLinks&)
{
    return false;
}
void startServices() {}
bool settleServices(int)
{
    return true;
}
void runMediaCommand(const QString&) {}

#endif

} // namespace velk::app
