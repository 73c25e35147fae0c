#pragma once
// The desktop host: the placed widgets, each with its timeline and its tile, kept in the
// placement file; reloads by kind; taps that run a button's intent and then reload that widget.
// The D-Bus service and the menus sit on top (HostService, HostMenus).
#include "host/PlacementStore.h"
#include "platform/intents/IntentRegistry.h"
#include "platform/timeline/WidgetBundle.h"

#include "host/Worker.h"
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace velk::host {

class LayerShellConnection;
class Tile;
class WidgetTimeline;

class WidgetHost : public QObject {
    Q_OBJECT
public:
    WidgetHost(const timeline::WidgetBundle& bundle, const intents::IntentRegistry& registry, PlacementStore store,
               QObject* parent = nullptr);
    ~WidgetHost() override;

    // Reads the placement file and shows every widget the bundle still offers (the others are
    // kept in the file untouched). Answers the warning to show, if any.
    QString start();

    const timeline::WidgetBundle& bundle() const { return bundle_; }
    const std::vector<Placement>& placements() const { return placements_; }
    const Placement* placement(const QString& id) const;
    Tile* tile(const QString& id) const;
    WidgetTimeline* timeline(const QString& id) const;

    // Every change is on the desktop only once the placement file holds it: a change that
    // cannot be saved is undone (the tile not shown, kept, or put back), with `error` (when
    // given) saying why and changeRefused() emitted.
    //
    // Places a new widget at `position`, or at the first free spot; answers its id, or an
    // empty string for a kind the bundle does not offer (`error` then empty) or a placement
    // that could not be saved. `saved`, when given, is called with the id once the file holds
    // it, before the tile is made (which waits on a display that does not answer).
    QString addWidget(const QString& kind, std::optional<QPoint> position = std::nullopt, QString* error = nullptr,
                      const std::function<void(const QString&)>& saved = {});
    // False for an id not placed (`error` then empty) or a removal that could not be saved.
    // `saved`, when given, is called once the file no longer holds it, before the tile goes.
    bool removeWidget(const QString& id, QString* error = nullptr, const std::function<void()>& saved = {});
    void moveWidget(const QString& id, QPoint position);
    void setScale(const QString& id, qreal scale);
    void setConfiguration(const QString& id, const QJsonObject& configuration);

    // Asks the providers of `kind` again, in the next pass of the event loop; asking again
    // before then adds nothing.
    void reloadTimelines(const QString& kind);
    // Asks every provider again and redraws every widget in the bundle's look read afresh (it
    // may have changed), in the next pass of the event loop, once however often it is asked
    // until then.
    void reloadAllTimelines();
    // After a wake from sleep or a clock or zone change.
    void reevaluateAll();

    // Runs a button's intent on a worker, then reloads the widget that was tapped.
    void runAction(const QString& id, const view::ButtonAction& action);
    void openURL(const QUrl& url);

    WorkerPool* pool() { return pool_.get(); }
    // For a host that could not take the placements' hold (on a full disk, say): the placed
    // widgets are shown and the file is not written, so a host that holds them can never find
    // its writes undone; a change is refused with `why`. Where `takeHold` is given it is asked
    // at each change first (room may have been made since): once it has taken the hold (true)
    // changes are saved as ever; until then its reason (set in its argument) is the refusal's.
    // Set before start(); the caller says `why` as it starts, and start() does not say it again.
    void keepFileAsIs(const QString& why, std::function<bool(QString* why)> takeHold = {})
    {
        keptAsIs_ = why;
        takeHold_ = std::move(takeHold);
    }
    // Tiles from now on go into the desktop's bottom layer on this connection instead of
    // being X11 windows; set before start().
    void useLayerShell(LayerShellConnection* connection);
    // How long startedUp waits for the placed widgets' first paint at most.
    void setStartUpWaitMs(int ms) { startUpWait_.setInterval(ms); }
    // Closes every tile and waits up to `waitMs` for running providers and actions; false
    // when one is still blocked (the program then quits without it rather than hang).
    bool shutdown(int waitMs);
    // For a program that ends at once (its display is gone): the save still waiting is made and
    // running providers and actions are waited for up to `waitMs`, the tiles left as they
    // are; false when one is still busy.
    bool settle(int waitMs);
    // Takes in what another writer (`velk-widgets add` with no bus, an editor) changed in the
    // placement file; called by the file watcher.
    void syncFromDisk();
    // The last error of saving the placements (empty when saved).
    const QString& saveError() const { return saveError_; }
    // The heap is handed back to the system after a wave of new content (the start, a widget
    // added, a screen or look change), not after every minute's refresh: armed until that
    // wave is over; pending while a trim waits for the wave's last entry.
    bool trimArmed() const { return trimArmed_; }
    bool trimPending() const { return trimSoon_.isActive(); }

signals:
    void menuRequested(const QString& id, QPoint globalPos);
    // A change that could not be saved and was undone; `why` says why.
    void changeRefused(const QString& why);
    // Once, when every widget shown at start() has been painted for the first time.
    void firstPaintDone();
    // Once after start(), when the placed widgets are on screen (or have been waited for long
    // enough): what the first paint does not need can come now.
    void startedUp();

private:
    void show(const Placement& p);
    void finishStartUp();
    void runPendingReloads();
    void hide(const QString& id);
    // Writes the placements; false (saveError() says why) when the file does not hold them.
    bool save();
    // For a save no change of the user's waits on: what it could not write goes to the log.
    void saveOrLog();
    void saveWhatWaits();
    Placement* findPlacement(const QString& id);
    // Reports a change that could not be saved; always false.
    bool refuse(QString* error);
    void armTrim();
    // Gives widgets placed with no position (added while no host had seen a screen) a free
    // spot on this screen; true when there were any.
    bool placeUnplaced();
    // Shows, hides or re-creates the tiles of placements another writer changed.
    void applyExternal(const QStringList& ids);
    void watchFile();
    QPoint freeSpot(QSizeF size, const std::vector<Placement>& around) const;
    // Keeps the primary screen's available area in the placement file, for `velk-widgets add`
    // with no host running.
    void rememberScreen();
    // Where the primary screen's free area is, for placing new widgets.
    QRect screenArea() const;
    // The free areas of every screen, the primary one first, then the others from the left.
    std::vector<QRect> screenAreas() const;

    const timeline::WidgetBundle& bundle_;
    const intents::IntentRegistry& registry_;
    PlacementStore store_;
    bool canSave_ = true;
    QString keptAsIs_; // why the file is not written, while it is not
    std::function<bool(QString*)> takeHold_;
    bool fileCanSave_ = true; // the file as read at start can be written over
    QString saveError_;
    std::optional<QRect> screenArea_; // as the file holds it
    std::vector<Placement> placements_;
    // The placements as the file held them when last read or written: the base of merges.
    std::vector<Placement> onDisk_;
    QFileSystemWatcher watcher_;
    QTimer syncSoon_;
    QTimer saveRetry_;
    QTimer trimSoon_;
    bool trimArmed_ = false;
    QTimer reloadSoon_;
    std::set<QString> reloadKinds_;
    bool reloadAll_ = false;
    // The bundle's look, read at the start and at every reload of all widgets: every tile is
    // laid out in it until the next such wave.
    view::EnvironmentValue look_;
    // Given up on purpose when a blocked task outlives the host (see shutdown).
    std::unique_ptr<WorkerPool> pool_;
    LayerShellConnection* layers_ = nullptr;
    // The tile draws its timeline's entry, so it goes first.
    struct Shown {
        std::unique_ptr<WidgetTimeline> timeline;
        std::unique_ptr<Tile> tile;
    };
    std::map<QString, Shown> shown_;
    int unpainted_ = 0; // widgets of start() not painted yet; -1 once all have been
    bool startedUp_ = false;
    QTimer startUpWait_; // ends the start-up anyway when a tile is never painted
};

} // namespace velk::host
