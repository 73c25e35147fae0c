#pragma once
// The widgets a user has placed on the desktop, kept in one JSON file
// ($XDG_CONFIG_HOME/velk/widgets.json by default):
//
//   {"version": 1, "widgets": [{"id": "…", "kind": "velk.clock.dual", "x": 40, "y": 60,
//                                "scale": 1.5, "configuration": {…}}],
//    "screen": {"x": 0, "y": 0, "width": 1920, "height": 1048}}
//
// "screen" is the primary screen's available area as the host last saw it, so a widget added
// while no host runs still lands in free space. A widget added before any host saw a screen is
// written without "x" and "y": the host that starts next gives it a free spot on its screen.
//
// Every change rewrites the file atomically. A file that cannot be read as placements is moved
// aside (never overwritten) and the host starts with none, so nothing the user had is lost.
// Members a newer version added, at the top or in a widget, are kept through every rewrite.
// The host and `velk-widgets add` may write at the same moment: writers take a lock file, and
// the host merges what others changed (mergePlacements) rather than writing over it.
#include <QJsonObject>
#include <QLockFile>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velk::host {

struct Placement {
    QString id;                // a UUID, without braces
    QString kind;              // the widget's kind; kept even when the plug-in no longer offers it
    QPoint position;           // top-left corner on the desktop, in logical pixels
    qreal scale = 1;           // 1, 1.5 or 2
    QJsonObject configuration; // the configuration intent's stored values
    // Members this version does not know (written by a newer one), written back as found.
    QJsonObject unknown = {};
    // No position yet (the file has no "x" and "y"): the host gives it a free spot.
    bool unplaced = false;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// The sizes a user may give a widget; anything else stored reads as 1.
bool isWidgetScale(qreal scale);
QString newPlacementId();

// Parsing is pure: the placements, or nothing with `error` set when the text is not a
// placements file (bad JSON, wrong shape, an entry without id or kind, a repeated id).
std::optional<std::vector<Placement>> parsePlacements(const QByteArray& json, QString* error);
// `file` is the file's current top-level object, whose unknown members (and a newer version
// number) are carried over.
QByteArray serializePlacements(const std::vector<Placement>& placements, const QJsonObject& file = {});

// A three-way merge by id: `base` is what this writer last read or wrote, `disk` what the file
// holds now; every change another writer made (a widget added, removed, moved, reconfigured) is
// applied to `mine`, whose own changes to other widgets stay. Answers the ids whose placement
// changed in `mine`.
QStringList mergePlacements(const std::vector<Placement>& base, const std::vector<Placement>& disk,
                            std::vector<Placement>& mine);

class PlacementStore {
public:
    explicit PlacementStore(QString path = defaultPath());
    static QString defaultPath();

    struct Loaded {
        std::vector<Placement> placements;
        QString warning; // set when the file was unreadable and moved aside
        QString movedTo; // where it went
        // False when the file is there but could be neither read nor moved aside: saving would
        // overwrite what the user has, so the host keeps its changes in memory only.
        bool canSave = true;
        std::optional<QRect> screenArea; // as the host last saw it
    };
    // A missing file is no placements and no warning.
    Loaded load() const;
    // Atomic: the old file stays whole until the new one is complete.
    // `screenArea`, when given, replaces the remembered one; else the file's is kept.
    bool save(const std::vector<Placement>& placements, QString* error = nullptr,
              std::optional<QRect> screenArea = std::nullopt) const;

    // Held while reading, changing and writing the file, so two writers never interleave.
    // Waits up to `waitMs` for another writer; null when no lock could be taken, with `error`
    // saying why and `busy` set when another writer held it (a read-only folder, by contrast,
    // will not get better by waiting). Nothing is ever written without it. A folder, FIFO,
    // socket or device at the lock's path is refused at once; a link there is replaced.
    static constexpr int kCommandLockWaitMs = 30000;
    std::unique_ptr<QLockFile> lock(int waitMs = kCommandLockWaitMs, QString* error = nullptr,
                                    bool* busy = nullptr) const;

    // Held by the running desktop host for as long as it runs, beside the placement file: a
    // second host (one started on a new session bus while the old one still runs, say) would
    // draw every widget again. Waits up to `waitMs` for a host that is quitting; null, with
    // `error` set, while another host holds it. A host that died leaves no hold.
    // Asked once no other host answers on the session bus (this one owns the host's name, or
    // there is no bus): a hold nobody holds, or whose owner cannot be read, is taken over then,
    // with `notice` saying what was found; a link there is replaced. A folder, FIFO, socket or
    // device there is refused at once. `cannotMake` is set when the hold's file could not be made
    // at all (a full disk, a read-only folder; `error` then says the system's reason): no other
    // host is known to hold the placements then, and none can be kept out.
    std::unique_ptr<QLockFile> holdAsHost(int waitMs, QString* error = nullptr, QString* notice = nullptr,
                                          bool* cannotMake = nullptr) const;
    // The hold as it is taken before the host waits for its display (an X server or compositor
    // that took the connection and does not answer yet), so that `velk-widgets quit` finds a host
    // that waits: taken only when it is free now, else null (holdAsHost does the rest once the
    // bus has said whether another host runs).
    std::unique_ptr<QLockFile> holdIfFree() const;
    // The process holding the host's hold now, or 0 when none does or it cannot be told.
    qint64 holder() const;
    // For tests: called while a hold nobody holds is taken over, once it has been judged free
    // and before it is replaced.
    void setTakeOverHook(std::function<void()> hook) { takeOverHook_ = std::move(hook); }

    const QString& path() const { return path_; }

private:
    bool takeOver(QLockFile& hold, const QString& file, const std::function<void(const QString&)>& say) const;

    QString path_;
    std::function<void()> takeOverHook_;
};

} // namespace velk::host
