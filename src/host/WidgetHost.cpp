#include "host/WidgetHost.h"

#include "host/FreePlace.h"
#include "host/HostLog.h"
#include "host/LayerShellConnection.h"
#include "host/LayerTile.h"
#include "host/ScreenAreas.h"
#include "host/WidgetTimeline.h"
#include "host/WidgetWindow.h"
#include "host/Worker.h"
#include "host/x11/X11WorkArea.h"
#include "platform/core/StartedPrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <malloc.h>
#include <numeric>
#include <utility>

namespace velk::host {

namespace {
// How long quitting waits for a provider or an action that is still running.
constexpr int kQuitWaitMs = 3000;
// The host does not make the desktop wait for another writer of the placement file: it tries
// briefly, and again a little later.
constexpr int kSaveLockWaitMs = 200;
constexpr int kSaveRetryMs = 2000;
// Soon after a wave, within the second the wave woke the host in, so trimming costs no wake of
// its own.
constexpr int kTrimAfterMs = 250;
constexpr size_t kTrimAboveBytes = size_t(256) * 1024;
// The longest what can follow the first paint waits for it (a window the desktop never shows
// must not keep the host's menus and clock watch away).
constexpr int kStartUpWaitMs = 2000;
} // namespace

WidgetHost::WidgetHost(const timeline::WidgetBundle& bundle, const intents::IntentRegistry& registry,
                       PlacementStore store, QObject* parent)
    : QObject(parent), bundle_(bundle), registry_(registry), store_(std::move(store)),
      pool_(std::make_unique<WorkerPool>())
{
    // Editors and renames come as bursts of events; one read after them is enough.
    syncSoon_.setSingleShot(true);
    syncSoon_.setInterval(200);
    connect(&syncSoon_, &QTimer::timeout, this, &WidgetHost::syncFromDisk);
    saveRetry_.setSingleShot(true);
    saveRetry_.setInterval(kSaveRetryMs);
    connect(&saveRetry_, &QTimer::timeout, this, &WidgetHost::saveOrLog);
    // A wave of new content (the start, a widget added, a new screen or look) lays out and
    // paints many widgets and reads their data; what it freed is handed back to the system once
    // the wave is over. Not after the minute's refresh: that lays out the same widgets again
    // and would fault the trimmed pages straight back in.
    trimSoon_.setSingleShot(true);
    trimSoon_.setInterval(kTrimAfterMs);
    trimSoon_.setTimerType(Qt::CoarseTimer);
    // Only when there is something to give: a trim costs 0.1 to 0.3 ms and page faults later.
    // Measured with 18 widgets: the start wave leaves 0.4 to 0.8 MB free in the heap.
    connect(&trimSoon_, &QTimer::timeout, this, [this] {
        if (mallinfo2().fordblks > kTrimAboveBytes) malloc_trim(0);
        // The wave is over once no widget still waits for its first timeline.
        trimArmed_ = std::any_of(shown_.begin(), shown_.end(), [](const auto& s) {
            return !s.second.timeline->hasTimeline() && s.second.timeline->isRunning();
        });
    });
    // Reloads asked for while one for the same widgets waits are the same reload: a burst of
    // them (an app that saves often) is answered once, in the next pass of the event loop,
    // instead of laying out every widget per request while the requests pile up.
    reloadSoon_.setSingleShot(true);
    reloadSoon_.setInterval(0);
    connect(&reloadSoon_, &QTimer::timeout, this, &WidgetHost::runPendingReloads);
    startUpWait_.setSingleShot(true);
    startUpWait_.setInterval(kStartUpWaitMs);
    connect(&startUpWait_, &QTimer::timeout, this, &WidgetHost::finishStartUp);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &syncSoon_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &syncSoon_, qOverload<>(&QTimer::start));
}

WidgetHost::~WidgetHost()
{
    // A task still blocked runs on a pool that cannot be waited for: it is left to the process.
    if (!shutdown(kQuitWaitMs)) (void)pool_.release();
}

bool WidgetHost::shutdown(int waitMs)
{
    saveWhatWaits();
    shown_.clear();
    if (pool_->waitForDone(waitMs)) return true;
    // A thread cannot be stopped; its pool stays so the task can finish on it.
    qCWarning(lcHost) << "a widget provider or action is still busy; quitting without it";
    return false;
}

bool WidgetHost::settle(int waitMs)
{
    saveWhatWaits();
    return pool_->waitForDone(waitMs);
}

void WidgetHost::saveWhatWaits()
{
    // A save still waiting for another writer's lock is made now, not lost.
    if (saveRetry_.isActive()) {
        saveRetry_.stop();
        saveOrLog();
    }
}

QString WidgetHost::start()
{
    // Watched before it is read: a command that writes it in between (`velk-widgets add` while
    // this host waited for its display, with no name on the bus yet) is seen.
    watchFile();
    // Writers replace the file whole, so it can be read without the lock.
    PlacementStore::Loaded loaded = store_.load();
    placements_ = std::move(loaded.placements);
    onDisk_ = placements_;
    fileCanSave_ = loaded.canSave;
    canSave_ = loaded.canSave && keptAsIs_.isEmpty();
    screenArea_ = loaded.screenArea;
    armTrim();
    if (placeUnplaced()) {
        // Why the file is kept as it is has just been said by the caller: said again only if
        // the save failed for another reason.
        const QString said = keptAsIs_;
        if (!save() && (said.isEmpty() || keptAsIs_ != said)) qCWarning(lcHost).noquote() << saveError_;
    }
    look_ = bundle_.look();
    unpainted_ = 0;
    for (const Placement& p : placements_) {
        show(p);
        if (Tile* w = tile(p.id)) {
            ++unpainted_;
            connect(w->notifier(), &TileNotifier::firstPainted, this, [this] {
                if (unpainted_ > 0 && --unpainted_ == 0) {
                    unpainted_ = -1;
                    emit firstPaintDone();
                    finishStartUp();
                }
            });
        }
    }
    if (unpainted_ > 0)
        startUpWait_.start();
    else
        finishStartUp();
    watchFile();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto follow = [this](QScreen* screen) {
            if (screen) connect(screen, &QScreen::availableGeometryChanged, this, &WidgetHost::rememberScreen);
            rememberScreen();
        };
        connect(app, &QGuiApplication::primaryScreenChanged, this, follow);
        follow(QGuiApplication::primaryScreen());
        if (X11WorkArea* bars = layers_ ? nullptr : X11WorkArea::instance())
            connect(bars, &X11WorkArea::changed, this, &WidgetHost::rememberScreen);
    }
    if (!loaded.warning.isEmpty()) qCWarning(lcHost).noquote() << loaded.warning;
    return loaded.warning;
}

const Placement* WidgetHost::placement(const QString& id) const
{
    for (const Placement& p : placements_)
        if (p.id == id) return &p;
    return nullptr;
}

Tile* WidgetHost::tile(const QString& id) const
{
    const auto it = shown_.find(id);
    return it == shown_.end() ? nullptr : it->second.tile.get();
}

void WidgetHost::useLayerShell(LayerShellConnection* connection)
{
    layers_ = connection;
    if (!layers_) return;
    // The outputs' free areas change what new widgets get.
    connect(layers_, &LayerShellConnection::outputsChanged, this, &WidgetHost::rememberScreen);
}

WidgetTimeline* WidgetHost::timeline(const QString& id) const
{
    const auto it = shown_.find(id);
    return it == shown_.end() ? nullptr : it->second.timeline.get();
}

void WidgetHost::show(const Placement& p)
{
    const timeline::WidgetDefinition* widget = bundle_.widget(p.kind);
    if (!widget) {
        qCWarning(lcHost) << "the widget plug-in no longer offers" << p.kind << "; kept in the file";
        return;
    }
    const QSizeF size = timeline::designSize(widget->family()) * p.scale;
    auto tl = std::make_unique<WidgetTimeline>(*widget, p.configuration, size, pool_.get());
    std::unique_ptr<Tile> window;
    if (layers_)
        window = std::make_unique<LayerTile>(*layers_, p, tl.get());
    else
        window = std::make_unique<WidgetWindow>(p, tl.get());
    const QString id = p.id;
    TileNotifier* told = window->notifier();
    connect(told, &TileNotifier::moved, this, [this, id](QPoint pos) { moveWidget(id, pos); });
    connect(told, &TileNotifier::actionTapped, this, [this, id](const view::ButtonAction& a) { runAction(id, a); });
    connect(told, &TileNotifier::urlTapped, this, &WidgetHost::openURL);
    connect(told, &TileNotifier::menuRequested, this, [this, id](QPoint pos) { emit menuRequested(id, pos); });
    window->setLook(look_);
    window->showTile();
    WidgetTimeline* started = tl.get();
    connect(started, &WidgetTimeline::entryChanged, this, [this] {
        if (trimArmed_) trimSoon_.start();
    });
    shown_[id] = Shown{std::move(tl), std::move(window)};
    started->reevaluate();
}

void WidgetHost::finishStartUp()
{
    if (startedUp_) return;
    startedUp_ = true;
    startUpWait_.stop();
    emit startedUp();
}

void WidgetHost::hide(const QString& id)
{
    if (auto s = shown_.find(id); s != shown_.end()) {
        // Later, as the window may be the one whose event handler got us here.
        Tile* w = s->second.tile.release();
        // It may still get events until then: what it tells no longer concerns the host (and
        // the connections end by themselves should the host go first).
        w->notifier()->disconnect(this);
        w->hideTile();
        w->tileObject()->deleteLater();
        s->second.timeline.release()->deleteLater();
        shown_.erase(s);
    }
}

void WidgetHost::watchFile()
{
    const QFileInfo file(store_.path());
    // Writers replace the file by a rename, which only its folder sees; an editor that writes
    // it in place is seen on the file itself. A replaced file drops out of the watch and is
    // added again here, after every change of the folder.
    if (file.dir().exists() && !watcher_.directories().contains(file.absolutePath()))
        watcher_.addPath(file.absolutePath());
    if (file.isFile() && !watcher_.files().contains(file.absoluteFilePath())) watcher_.addPath(file.absoluteFilePath());
}

void WidgetHost::applyExternal(const QStringList& ids)
{
    for (const QString& id : ids) {
        hide(id);
        if (const Placement* p = placement(id)) show(*p);
    }
    if (!ids.isEmpty()) armTrim();
}

void WidgetHost::syncFromDisk()
{
    watchFile();
    if (!canSave_ || !QFileInfo::exists(store_.path())) return;
    // Writers replace the file whole, so it can be read without the lock.
    PlacementStore::Loaded disk = store_.load();
    if (!disk.warning.isEmpty()) {
        // Damaged by someone else: it was moved aside; write what the host shows in its place.
        qCWarning(lcHost).noquote() << disk.warning;
        if (disk.canSave) saveOrLog();
        return;
    }
    if (disk.placements == onDisk_) return;
    const QStringList changed = mergePlacements(onDisk_, disk.placements, placements_);
    onDisk_ = std::move(disk.placements);
    if (placeUnplaced()) saveOrLog();
    applyExternal(changed);
}

bool WidgetHost::placeUnplaced()
{
    bool any = false;
    for (Placement& p : placements_) {
        // A kind the plug-in no longer offers keeps waiting for a place.
        const timeline::WidgetDefinition* widget = bundle_.widget(p.kind);
        if (!p.unplaced || !widget) continue;
        any = true;
        p.unplaced = false;
        // Clear of the widgets placed so far; not of where the unplaced ones were put for want
        // of a screen.
        std::vector<Placement> placed;
        std::copy_if(placements_.begin(), placements_.end(), std::back_inserter(placed),
                     [&](const Placement& q) { return !q.unplaced && q.id != p.id; });
        p.position = freeSpot(timeline::designSize(widget->family()) * p.scale, placed);
    }
    return any;
}

void WidgetHost::armTrim()
{
    trimArmed_ = true;
}

bool WidgetHost::save()
{
    if (!canSave_ && !keptAsIs_.isEmpty() && takeHold_) {
        // Without the hold since the start (a full disk): room may have been made since, and
        // the change is saved then rather than refused until the next start.
        QString why;
        if (takeHold_(&why)) {
            keptAsIs_.clear();
            takeHold_ = {};
            canSave_ = fileCanSave_;
        } else if (!why.isEmpty()) {
            keptAsIs_ = why;
        }
    }
    if (!canSave_) {
        saveError_ =
            !keptAsIs_.isEmpty()
                ? QStringLiteral("%1; nothing was written").arg(keptAsIs_)
                : QStringLiteral("the placement file %1 is unreadable; nothing was written").arg(store_.path());
        return false;
    }
    saveError_.clear();
    bool busy = false;
    const auto lock = store_.lock(kSaveLockWaitMs, &saveError_, &busy);
    if (!lock) {
        // Never written without the lock; tried again while another writer has it.
        if (busy) saveRetry_.start();
        return false;
    }
    // Another writer may have changed the file since the host last read it: take its changes
    // in first, so writing never drops them.
    if (QFileInfo::exists(store_.path())) {
        PlacementStore::Loaded disk = store_.load();
        if (!disk.warning.isEmpty()) qCWarning(lcHost).noquote() << disk.warning;
        if (!disk.canSave) {
            canSave_ = false;
            saveError_ = disk.warning;
            return false;
        }
        if (disk.warning.isEmpty() && disk.placements != onDisk_)
            applyExternal(mergePlacements(onDisk_, disk.placements, placements_));
    }
    if (!store_.save(placements_, &saveError_, screenArea_)) return false;
    onDisk_ = placements_;
    watchFile();
    return true;
}

QRect WidgetHost::screenArea() const
{
    return screenAreas().front();
}

std::vector<QRect> WidgetHost::screenAreas() const
{
    std::vector<QRect> areas;
    if (layers_) areas = layers_->clearAreas();
    if (areas.empty()) {
        // On X11 also clear of bars where the window manager publishes no work area.
        const X11WorkArea* bars = layers_ ? nullptr : X11WorkArea::instance();
        const QScreen* primary = QGuiApplication::primaryScreen();
        std::vector<const QScreen*> screens;
        for (const QScreen* s : QGuiApplication::screens())
            if (s != primary) screens.push_back(s);
        std::sort(screens.begin(), screens.end(), [](const QScreen* a, const QScreen* b) {
            return std::pair(a->geometry().x(), a->geometry().y()) < std::pair(b->geometry().x(), b->geometry().y());
        });
        if (primary) screens.insert(screens.begin(), primary);
        for (const QScreen* s : screens)
            areas.push_back(bars ? bars->clearArea(s) : s->availableGeometry());
    }
    if (areas.empty()) areas.push_back(screenArea_.value_or(kFallbackScreenArea));
    return areas;
}

Placement* WidgetHost::findPlacement(const QString& id)
{
    for (Placement& p : placements_)
        if (p.id == id) return &p;
    return nullptr;
}

void WidgetHost::saveOrLog()
{
    if (!save()) qCWarning(lcHost).noquote() << saveError_;
}

bool WidgetHost::refuse(QString* error)
{
    // In the host's log, tray or not (a tray shows it too; see HostMenus).
    qCWarning(lcHost).noquote() << "not changed:" << saveError_;
    if (error) *error = saveError_;
    emit changeRefused(saveError_);
    return false;
}

QPoint WidgetHost::freeSpot(QSizeF size, const std::vector<Placement>& around) const
{
    const std::vector<QRect> areas = screenAreas();
    std::vector<QRect> placed = placedRects(around, bundle_);
    // The placed tiles count where they are shown: one placed under a bar or past a screen's
    // edge is shown clear of it (and off another it would land on there), and a new one must
    // not land on it. Nor on where it is placed: it would be shown over the new one once the
    // bar goes, and the bar's push would take it there. In the order of their ids, as the tiles
    // are settled.
    std::vector<size_t> order(placed.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return around[a].id < around[b].id; });
    std::vector<QRect> ordered;
    ordered.reserve(order.size());
    for (const size_t i : order)
        ordered.push_back(placed[i]);
    const std::vector<QPoint> shown = shownPlaces(ordered, areas);
    std::vector<QRect> pushedFrom;
    for (size_t k = 0; k < order.size(); ++k)
        if (shown[k] != ordered[k].topLeft()) {
            placed[order[k]].moveTopLeft(shown[k]);
            pushedFrom.push_back(ordered[k]);
        }
    return freePlace(size.toSize(), areas, placed, pushedFrom);
}

void WidgetHost::rememberScreen()
{
    const bool known = (layers_ && layers_->primaryArea()) || QGuiApplication::primaryScreen();
    if (!known || !canSave_ || screenArea_ == screenArea()) return;
    screenArea_ = screenArea();
    armTrim();
    saveOrLog();
}

QString WidgetHost::addWidget(const QString& kind, std::optional<QPoint> position, QString* error,
                              const std::function<void(const QString&)>& saved)
{
    if (error) error->clear();
    const timeline::WidgetDefinition* widget = bundle_.widget(kind);
    if (!widget) return {};
    Placement p;
    p.id = newPlacementId();
    p.kind = kind;
    p.position = position.value_or(freeSpot(timeline::designSize(widget->family()), placements_));
    p.configuration = widget->configuration();
    placements_.push_back(p);
    // Shown only once the file holds it: a widget the next start would not show is not placed.
    if (!save()) {
        std::erase_if(placements_, [&](const Placement& q) { return q.id == p.id; });
        refuse(error);
        return {};
    }
    if (saved) saved(p.id);
    armTrim();
    show(p);
    return p.id;
}

bool WidgetHost::removeWidget(const QString& id, QString* error, const std::function<void()>& saved)
{
    if (error) error->clear();
    const auto it =
        std::find_if(placements_.begin(), placements_.end(), [&](const Placement& p) { return p.id == id; });
    if (it == placements_.end()) return false;
    const Placement removed = *it;
    const auto index = it - placements_.begin();
    placements_.erase(it);
    if (!save()) {
        // The file still holds it, so it stays on the desktop. (Other writers' changes that
        // came in meanwhile may have moved the list about.)
        if (!findPlacement(id))
            placements_.insert(placements_.begin() + std::min<std::ptrdiff_t>(index, std::ssize(placements_)), removed);
        return refuse(error);
    }
    if (saved) saved();
    hide(id);
    return true;
}

void WidgetHost::moveWidget(const QString& id, QPoint position)
{
    Placement* p = findPlacement(id);
    if (!p || p->position == position) return;
    const QPoint was = std::exchange(p->position, position);
    if (Tile* w = tile(id); w && w->tilePosition() != position) w->moveTile(position);
    if (save()) return;
    // Back where the file has it (save() may have taken in other writers' changes to the list).
    if ((p = findPlacement(id)) && p->position == position) p->position = was;
    if (Tile* w = tile(id); w && p) w->moveTile(p->position);
    refuse(nullptr);
}

void WidgetHost::setScale(const QString& id, qreal scale)
{
    if (!isWidgetScale(scale)) return;
    Placement* p = findPlacement(id);
    if (!p || p->scale == scale) return;
    const qreal was = std::exchange(p->scale, scale);
    if (Tile* w = tile(id)) w->setWidgetScale(scale);
    if (save()) return;
    if ((p = findPlacement(id)) && p->scale == scale) p->scale = was;
    if (Tile* w = tile(id); w && p) w->setWidgetScale(p->scale);
    refuse(nullptr);
}

void WidgetHost::setConfiguration(const QString& id, const QJsonObject& configuration)
{
    Placement* p = findPlacement(id);
    if (!p) return;
    WidgetTimeline* tl = timeline(id);
    const QJsonObject was = p->configuration;
    p->configuration = tl ? tl->widget().configuration(configuration) : configuration;
    const QJsonObject now = p->configuration;
    if (!save()) {
        if ((p = findPlacement(id)) && p->configuration == now) p->configuration = was;
        refuse(nullptr);
        return;
    }
    if (tl && (p = findPlacement(id))) tl->setConfiguration(p->configuration);
}

void WidgetHost::reloadTimelines(const QString& kind)
{
    if (!reloadAll_) reloadKinds_.insert(kind);
    if (!reloadSoon_.isActive()) reloadSoon_.start();
}

void WidgetHost::reloadAllTimelines()
{
    armTrim();
    reloadAll_ = true;
    reloadKinds_.clear();
    if (!reloadSoon_.isActive()) reloadSoon_.start();
}

void WidgetHost::runPendingReloads()
{
    const bool all = std::exchange(reloadAll_, false);
    const std::set<QString> kinds = std::exchange(reloadKinds_, {});
    // Read once for the whole wave: the app asks for one when it applies a new look.
    if (all) look_ = bundle_.look();
    for (auto& [id, s] : shown_) {
        if (all) {
            s.tile->setLook(look_);
            s.tile->rerender();
            s.timeline->reload();
        } else if (kinds.count(s.timeline->widget().kind())) {
            s.timeline->reload();
        }
    }
}

void WidgetHost::reevaluateAll()
{
    for (auto& [id, s] : shown_) {
        s.timeline->reevaluate();
        // Timer texts and dates drawn from the clock follow the new time at once.
        s.tile->rerender();
    }
}

void WidgetHost::runAction(const QString& id, const view::ButtonAction& action)
{
    runOnWorker(
        pool_.get(), this,
        [registry = &registry_, action] { return registry->run(action.intentType, action.parameters); },
        [this, id, action](const WorkResult<intents::IntentRunResult>& done) {
            const intents::IntentRunResult result = done.value.value_or(intents::IntentRunResult{false, done.error});
            if (!result.ok) qCWarning(lcHost).noquote() << action.intentType << "did not run:" << result.error;
            if (WidgetTimeline* tl = timeline(id)) tl->reload();
        });
}

void WidgetHost::openURL(const QUrl& url)
{
    // Through xdg-open, as Qt's own opening does here, but with the session's environment
    // (see StartedPrograms.h): Qt's would hand on this host's stand-in for a silent bus.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        qCWarning(lcHost) << "nothing opens" << url.toString() << "(xdg-open is not installed)";
    else if (!startProgram(opener, {QString::fromLatin1(url.toEncoded())}))
        qCWarning(lcHost) << "nothing opens" << url.toString() << "(xdg-open did not start)";
}

} // namespace velk::host
