#include "host/PlacementStore.h"

#include "host/HostFiles.h"
#include "platform/core/FileSave.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velk::host {

namespace {

constexpr int kVersion = 1;
const QSet<QString> kWidgetMembers = {QStringLiteral("id"), QStringLiteral("kind"),  QStringLiteral("x"),
                                      QStringLiteral("y"),  QStringLiteral("scale"), QStringLiteral("configuration")};
// A lock held this long by a live writer is one that hung.
constexpr int kStaleLockMs = 10000;
// A placement file holds a few hundred bytes per widget.
constexpr qint64 kMaxFileBytes = qint64{8} * 1024 * 1024;
// Far outside any screen, yet safe to add screen sizes to.
constexpr double kMaxCoordinate = 1000000;

int coordinate(const QJsonValue& v)
{
    const double d = v.toDouble();
    // Clamped before rounding: a huge or non-finite value must not wrap around.
    return std::isfinite(d) ? int(std::lround(std::clamp(d, -kMaxCoordinate, kMaxCoordinate))) : 0;
}

std::optional<QRect> readScreenArea(const QJsonObject& file)
{
    const QJsonObject o = file.value(QLatin1String("screen")).toObject();
    const QRect area(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
                     o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt());
    // Anything but a plausible screen is as good as none.
    if (area.width() < 100 || area.height() < 100 || area.width() > 100000 || area.height() > 100000)
        return std::nullopt;
    return area;
}

// QLockFile makes its file with the usual mode (0644 under the common umask); like every file
// of the user's state it is the user's alone. Made by this process, it is ours to change.
std::unique_ptr<QLockFile> ownerOnly(std::unique_ptr<QLockFile> held, const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return held;
}

// A lock path holding anything but a regular file: a folder, a FIFO (which would hold whoever
// opens it to read the owner until someone writes to it), a socket or a device. Nothing of
// VELK's makes one, so it is the user's and stays where it is; empty when the path is free, a
// regular file or a link.
QString notALockFile(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return {};
    const QString what = S_ISDIR(st.st_mode)                          ? QStringLiteral("a folder")
                         : S_ISFIFO(st.st_mode)                       ? QStringLiteral("a FIFO")
                         : S_ISSOCK(st.st_mode)                       ? QStringLiteral("a socket")
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("a device")
                                                                      : QStringLiteral("not a regular file");
    return QStringLiteral("%1 is %2, not a lock file; move it out of the way (mv %1 %1.old) and try again")
        .arg(path, what);
}

// A link where a lock file belongs: a lock is never made as one, so it is nobody's lock. The link
// goes, what it names stays as it was. Answers where it led, or empty when there was no link.
QString removeLink(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink()) return {};
    const QString target = info.symLinkTarget();
    ::unlink(QFile::encodeName(path).constData());
    return target.isEmpty() ? QStringLiteral("?") : target;
}

// An open file, closed (and with it any flock taken on it) when it goes.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Whether a lock's file is held now. A QLockFile holds an flock on its file for as long as it is
// locked (over NFS too, where the kernel passes it on), so a file nobody holds has no live owner
// whatever it says; one that cannot be opened (another's, or mode 000) cannot be asked.
enum class FileHold { free, held, unknown };
struct Judgement {
    FileHold hold = FileHold::unknown;
    // The file found free, with the flock that found it so: whoever replaces it keeps that
    // flock until the new lock is made, so no one else can judge it free meanwhile.
    std::optional<OpenFile> flock;
};

Judgement judgeHold(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    OpenFile file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    Judgement judged;
    struct stat st {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return judged;
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) judged.hold = FileHold::held;
        return judged;
    }
    // Another host may have replaced the file between the open and the flock, and let the old
    // one go: that flock says nothing of the lock at the path now, which is that host's.
    struct stat now {};
    if (::lstat(name.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        judged.hold = FileHold::held;
        return judged;
    }
    judged.hold = FileHold::free;
    judged.flock.emplace(std::move(file));
    return judged;
}

// QLockFile tells only that it could not make its file; the system's reason is errno as it
// returns (what it made and could not fill, on a full disk, it removes without changing that).
bool tryLockFile(QLockFile& lock, int waitMs, QString* why)
{
    errno = 0;
    if (lock.tryLock(waitMs)) return true;
    const int code = errno;
    if (lock.error() != QLockFile::LockFailedError && code != 0 && code != EEXIST) *why = systemError(code);
    return false;
}

// Someone running while the process it names holds nothing: a process of that number on this
// machine lives on (a number used again, or a host whose hold was removed under it).
bool runsHere(qint64 pid, const QString& hostName)
{
    if (pid <= 0 || (!hostName.isEmpty() && hostName != QSysInfo::machineHostName())) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

bool isWidgetScale(qreal scale)
{
    return scale == 1 || scale == 1.5 || scale == 2;
}

QString newPlacementId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<std::vector<Placement>> parsePlacements(const QByteArray& json, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<std::vector<Placement>> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON (%1 at offset %2)").arg(parse.errorString()).arg(parse.offset));
    if (!doc.isObject() || !doc.object().value(QLatin1String("widgets")).isArray())
        return fail(QStringLiteral("no \"widgets\" list"));

    std::vector<Placement> out;
    QSet<QString> ids;
    const QJsonArray widgets = doc.object().value(QLatin1String("widgets")).toArray();
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QJsonObject o = widgets[i].toObject();
        Placement p;
        p.id = o.value(QLatin1String("id")).toString();
        p.kind = o.value(QLatin1String("kind")).toString();
        if (p.id.isEmpty() || p.kind.isEmpty()) return fail(QStringLiteral("widget %1 has no id or kind").arg(i));
        if (ids.contains(p.id)) return fail(QStringLiteral("the id %1 is used twice").arg(p.id));
        ids.insert(p.id);
        // Positions are whole pixels; a stray fraction or a missing one is not worth losing the
        // widget over.
        p.position = QPoint(coordinate(o.value(QLatin1String("x"))), coordinate(o.value(QLatin1String("y"))));
        p.unplaced = !o.contains(QLatin1String("x")) && !o.contains(QLatin1String("y"));
        const qreal scale = o.value(QLatin1String("scale")).toDouble(1);
        p.scale = isWidgetScale(scale) ? scale : 1;
        p.configuration = o.value(QLatin1String("configuration")).toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!kWidgetMembers.contains(it.key())) p.unknown.insert(it.key(), it.value());
        out.push_back(std::move(p));
    }
    return out;
}

QByteArray serializePlacements(const std::vector<Placement>& placements, const QJsonObject& file)
{
    QJsonArray widgets;
    for (const Placement& p : placements) {
        QJsonObject o = p.unknown;
        o.insert(QStringLiteral("id"), p.id);
        o.insert(QStringLiteral("kind"), p.kind);
        if (!p.unplaced) {
            o.insert(QStringLiteral("x"), p.position.x());
            o.insert(QStringLiteral("y"), p.position.y());
        }
        o.insert(QStringLiteral("scale"), p.scale);
        o.insert(QStringLiteral("configuration"), p.configuration);
        widgets.append(o);
    }
    QJsonObject top = file;
    // A newer version's number stays, so that version still knows the file as its own.
    const int version = std::max(kVersion, file.value(QLatin1String("version")).toInt(kVersion));
    top.insert(QStringLiteral("version"), version);
    top.insert(QStringLiteral("widgets"), widgets);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

QStringList mergePlacements(const std::vector<Placement>& base, const std::vector<Placement>& disk,
                            std::vector<Placement>& mine)
{
    auto find = [](const std::vector<Placement>& list, const QString& id) -> const Placement* {
        for (const Placement& p : list)
            if (p.id == id) return &p;
        return nullptr;
    };
    QStringList changed;
    // Removed or changed by another writer.
    for (const Placement& b : base) {
        const Placement* d = find(disk, b.id);
        if (d && *d == b) continue;
        const auto it = std::find_if(mine.begin(), mine.end(), [&](const Placement& p) { return p.id == b.id; });
        if (it == mine.end()) continue; // removed here too
        if (!d)
            mine.erase(it);
        else
            *it = *d;
        changed << b.id;
    }
    // Added by another writer.
    for (const Placement& d : disk)
        if (!find(base, d.id) && !find(mine, d.id)) {
            mine.push_back(d);
            changed << d.id;
        }
    return changed;
}

PlacementStore::PlacementStore(QString path) : path_(std::move(path)) {}

QString PlacementStore::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("velk/widgets.json"));
}

PlacementStore::Loaded PlacementStore::load() const
{
    Loaded result;
    QString why;
    bool missing = false;
    const std::optional<QByteArray> file = readRegularFile(path_, kMaxFileBytes, &why, &missing);
    if (!file) {
        if (missing) return result;
        // Unreadable, a FIFO, a device or huge is not corrupt: leave it where it is, and say so.
        result.warning = why;
        result.canSave = false;
        return result;
    }
    const QByteArray& bytes = *file;
    if (auto placements = parsePlacements(bytes, &why)) {
        result.placements = std::move(*placements);
        result.screenArea = readScreenArea(QJsonDocument::fromJson(bytes).object());
        return result;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    QString aside = path_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path_ + QStringLiteral(".corrupt-%1-%2").arg(stamp).arg(n);
    if (QFile::rename(path_, aside)) {
        result.movedTo = aside;
        result.warning =
            QStringLiteral("%1 is damaged (%2); it was moved to %3 and no widgets were placed").arg(path_, why, aside);
    } else {
        result.warning = QStringLiteral("%1 is damaged (%2) and could not be moved aside").arg(path_, why);
        result.canSave = false;
    }
    return result;
}

bool PlacementStore::save(const std::vector<Placement>& placements, QString* error,
                          std::optional<QRect> screenArea) const
{
    if (!makePrivateDir(QFileInfo(path_).absolutePath(), error)) return false;
    QString why;
    bool missing = false;
    // A link put in the file's place is replaced, never written through, and what it names
    // is not the file's old content.
    const bool link = QFileInfo(path_).isSymLink();
    const std::optional<QByteArray> old = link ? std::nullopt : readRegularFile(path_, kMaxFileBytes, &why, &missing);
    if (!old && !missing && !link) {
        if (error) *error = QStringLiteral("%1; nothing was written").arg(why);
        return false;
    }
    QJsonObject current = old ? QJsonDocument::fromJson(*old).object() : QJsonObject();
    if (screenArea)
        current.insert(QStringLiteral("screen"), QJsonObject{{QStringLiteral("x"), screenArea->x()},
                                                             {QStringLiteral("y"), screenArea->y()},
                                                             {QStringLiteral("width"), screenArea->width()},
                                                             {QStringLiteral("height"), screenArea->height()}});
    // The user's own layout: readable by the user only.
    return saveFileAtomically(path_, serializePlacements(placements, current), error, FileAccess::ownerOnly,
                              LinkAtPath::replace);
}

} // namespace velk::host

namespace velk::host {

std::unique_ptr<QLockFile> PlacementStore::lock(int waitMs, QString* error, bool* busy) const
{
    if (busy) *busy = false;
    QString why;
    if (!makePrivateDir(QFileInfo(path_).absolutePath(), &why)) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path_, why);
        return nullptr;
    }
    const QString file = path_ + QStringLiteral(".lock");
    if (const QString odd = notALockFile(file); !odd.isEmpty()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path_, odd);
        return nullptr;
    }
    removeLink(file);
    // Writers hold the lock for a moment, but many may queue for it (fifty commands started at
    // once on a loaded machine).
    auto lock = std::make_unique<QLockFile>(file);
    // A lock left by a writer that died is taken over at once (its process is gone); one held
    // by a live writer only once it is this old.
    lock->setStaleLockTime(kStaleLockMs);
    QString reason;
    if (tryLockFile(*lock, waitMs, &reason)) return ownerOnly(std::move(lock), file);
    const bool held = lock->error() == QLockFile::LockFailedError;
    if (busy) *busy = held;
    if (!error) return nullptr;
    if (held)
        *error = QStringLiteral("cannot write %1: another writer holds %1.lock").arg(path_);
    else if (reason.isEmpty())
        *error = QStringLiteral("cannot write %1: its lock file cannot be made").arg(path_);
    else
        *error = QStringLiteral("cannot write %1: its lock file cannot be made: %2").arg(path_, reason);
    return nullptr;
}

std::unique_ptr<QLockFile> PlacementStore::holdAsHost(int waitMs, QString* error, QString* notice,
                                                      bool* cannotMake) const
{
    if (cannotMake) *cannotMake = false;
    QString why;
    if (!makePrivateDir(QFileInfo(path_).absolutePath(), &why)) {
        if (error) *error = QStringLiteral("cannot hold %1: %2").arg(path_, why);
        return nullptr;
    }
    const QString file = path_ + QStringLiteral(".host");
    // Refused at once, never waited on: no host ends to free it.
    if (const QString odd = notALockFile(file); !odd.isEmpty()) {
        if (error) *error = odd;
        return nullptr;
    }
    auto say = [notice](const QString& what) {
        if (notice) *notice = what;
    };
    auto unmade = [&](const QString& reason) -> std::unique_ptr<QLockFile> {
        if (cannotMake) *cannotMake = true;
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("cannot make %1").arg(file)
                                      : QStringLiteral("cannot make %1: %2").arg(file, reason);
        return nullptr;
    };
    if (const QString target = removeLink(file); !target.isEmpty())
        say(QStringLiteral("%1 was a link to %2, not a widget host's lock; the link was replaced (what it names is "
                           "left as it was)")
                .arg(file, target));
    auto hold = std::make_unique<QLockFile>(file);
    // Held for the whole session: never stale by age, only once its process is gone.
    hold->setStaleLockTime(0);
    QString reason;
    if (tryLockFile(*hold, 0, &reason)) return ownerOnly(std::move(hold), file);
    if (hold->error() != QLockFile::LockFailedError) return unmade(reason);
    if (takeOver(*hold, file, say)) return ownerOnly(std::move(hold), file);
    // A host that is quitting lets it go in a moment.
    if (tryLockFile(*hold, waitMs, &reason)) return ownerOnly(std::move(hold), file);
    if (hold->error() != QLockFile::LockFailedError) return unmade(reason);
    if (error) {
        qint64 pid = 0;
        QString hostName, app;
        if (hold->getLockInfo(&pid, &hostName, &app))
            *error = QStringLiteral("a widget host is already running (process %1 holds %2)").arg(pid).arg(file);
        else
            *error = QStringLiteral("a widget host is already running (it holds %1)").arg(file);
    }
    return nullptr;
}

std::unique_ptr<QLockFile> PlacementStore::holdIfFree() const
{
    const QString file = path_ + QStringLiteral(".host");
    if (!makePrivateDir(QFileInfo(path_).absolutePath()) || !notALockFile(file).isEmpty() ||
        QFileInfo(file).isSymLink())
        return nullptr;
    auto hold = std::make_unique<QLockFile>(file);
    hold->setStaleLockTime(0);
    QString reason;
    if (!tryLockFile(*hold, 0, &reason)) return nullptr;
    return ownerOnly(std::move(hold), file);
}

qint64 PlacementStore::holder() const
{
    const QString file = path_ + QStringLiteral(".host");
    if (judgeHold(file).hold != FileHold::held) return 0;
    QLockFile hold(file);
    qint64 pid = 0;
    QString hostName, app;
    return hold.getLockInfo(&pid, &hostName, &app) && runsHere(pid, hostName) ? pid : 0;
}

bool PlacementStore::takeOver(QLockFile& hold, const QString& file,
                              const std::function<void(const QString&)>& say) const
{
    // QLockFile takes over a lock whose process is gone, but only one it can read and remove:
    // an empty file (a power cut between its making and its writing), bytes that are no lock,
    // one that cannot be read, or one that is another user's would keep every host out for good.
    //
    // Judging, removing and making anew are one step for every host: the flock that found the
    // file free is held until the new lock is made, and all of it under the lock QLockFile
    // itself takes to remove a stale lock (FILE.rmlock), so neither another host nor QLockFile
    // in one can find the old file free in between and remove the new one in its place.
    QLockFile removing(file + QStringLiteral(".rmlock"));
    // Where not even that can be made, neither can the new lock: the caller says why.
    if (!removing.tryLock(0) && removing.error() == QLockFile::LockFailedError) return false;
    qint64 pid = 0;
    QString hostName, app;
    const bool ownerKnown = hold.getLockInfo(&pid, &hostName, &app);
    const Judgement judged = judgeHold(file);
    // Nobody holds it, or nothing says who does and the caller knows no other host answers.
    if (judged.hold != FileHold::free && (ownerKnown || judged.hold != FileHold::unknown)) return false;
    const QFileInfo info(file);
    const QString state = ownerKnown && runsHere(pid, hostName)
                              ? QStringLiteral("process %1 is running but does not hold it").arg(pid)
                          : ownerKnown                       ? QStringLiteral("process %1 holds it no more").arg(pid)
                          : judged.hold == FileHold::unknown ? QStringLiteral("it cannot be read")
                          : info.size() == 0                 ? QStringLiteral("it was empty")
                                                             : QStringLiteral("it names no widget host");
    if (takeOverHook_) takeOverHook_();
    // The folder is the user's: a file that cannot be written (another user's) is replaced.
    if ((::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT) || !hold.tryLock(0)) return false;
    say(QStringLiteral("%1 held no running widget host (%2); it was taken over").arg(file, state));
    return true;
}

} // namespace velk::host
