#include "shared/data/notes/NotesStore.h"

#include "platform/core/Clock.h"
#include "platform/core/Coding.h"
#include "platform/core/Defaults.h"
#include "platform/core/FileSave.h"
#include "platform/core/GroupContainer.h"
#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}

// A symbolic link at the path is replaced by the new file, not written through: the file it
// names (wherever that is) keeps its bytes and its mode. The new file is made beside the link
// under a fresh name, so a second planted link cannot redirect it either.
bool replaceLink(const QString& path, const QByteArray& bytes, QString* error)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX")); // created 0600, O_EXCL
    if (!file.open()) {
        *error = QStringLiteral("cannot write beside %1: %2").arg(path, file.errorString());
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!written) {
        *error = QStringLiteral("cannot write %1: %2; the old file is kept").arg(path, file.errorString());
        return false;
    }
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("cannot save %1: %2; the old file is kept").arg(path, systemError(errno));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

std::optional<QString> NotesStore::fileURL()
{
    const std::optional<QString> container = GroupContainer::url(Defaults::kAppGroupSuite);
    if (!container) return std::nullopt;
    return QDir(*container).filePath(kFileName);
}

std::vector<NoteItem> NotesStore::latest()
{
    const std::optional<QString> file = fileURL();
    if (!file) return {};
    QString why;
    bool missing = false;
    const std::optional<QByteArray> bytes = readRegularFile(*file, kNotesFileMaxBytes, &why, &missing);
    if (!bytes) {
        if (!missing) qCWarning(lcWidgets) << "notes: not read:" << why;
        return {};
    }
    std::vector<NoteItem> notes = decodeJson<std::vector<NoteItem>>(*bytes).value_or(std::vector<NoteItem>{});
    std::stable_sort(notes.begin(), notes.end(), [](const NoteItem& a, const NoteItem& b) {
        return a.edited.sinceReference > b.edited.sinceReference;
    });
    return notes;
}

NotesStore::NotesStore(QObject* parent) : QObject(parent)
{
    if (const std::optional<QString> file = fileURL()) {
        path_ = *file;
        load();
        return;
    }
    problem_ = QStringLiteral("Notes cannot be saved: the folder %1 cannot be created.")
                   .arg(GroupContainer::dataRoot() + QStringLiteral("/group/") + Defaults::kAppGroupSuite);
    qCWarning(lcDefaults).noquote() << "notes:" << problem_;
}

NotesStore::NotesStore(QString path, QObject* parent) : QObject(parent), path_(std::move(path))
{
    load();
}

void NotesStore::load()
{
    bool missing = false;
    // A FIFO, a device or a file past the cap at the path is refused without waiting on it,
    // and kept aside like any other file that cannot be read.
    const std::optional<QByteArray> bytes = readRegularFile(path_, kNotesFileMaxBytes, &unreadableWhy_, &missing);
    if (!bytes) {
        if (missing) return;
        qCWarning(lcDefaults) << "notes: not read:" << unreadableWhy_;
        unreadable_ = true;
    } else if (const auto decoded = decodeJson<std::vector<NoteItem>>(*bytes)) {
        notes_ = QList<NoteItem>(decoded->begin(), decoded->end());
        return;
    } else {
        unreadableWhy_ = QStringLiteral("%1 is not a list of notes").arg(path_);
        unreadable_ = true;
    }
    // Moved aside at once, not at the first change, so the sheet can say where it went before
    // the user wonders where their notes are.
    moveUnreadableAside();
}

bool NotesStore::moveUnreadableAside()
{
    if (!unreadable_) return true;
    if (!QFileInfo::exists(path_) && !QFileInfo(path_).isSymLink()) {
        unreadable_ = false;
        problem_.clear();
        return true;
    }
    const QString stamp = Clock::now().toQDateTime().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path_ + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path_ + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(aside).constData()) != 0) {
        problem_ = QStringLiteral("The notes file %1 cannot be read (%2) nor moved aside (%3); notes are not saved "
                                  "over it.")
                       .arg(path_, unreadableWhy_, systemError(errno));
        qCWarning(lcDefaults).noquote() << "notes:" << problem_;
        return false;
    }
    qCWarning(lcDefaults) << "notes: the unreadable" << path_ << "was kept as" << aside;
    unreadable_ = false;
    problem_.clear();
    keptAside_ = aside;
    return true;
}

std::optional<QByteArray> NotesStore::encoded(const QList<NoteItem>& notes, QString* error)
{
    std::optional<QByteArray> bytes = encodeJson(std::vector<NoteItem>(notes.begin(), notes.end()));
    if (!bytes) {
        if (error) *error = QStringLiteral("the notes cannot be encoded");
        return std::nullopt;
    }
    if (bytes->size() > kNotesFileMaxBytes) {
        if (error)
            *error = QStringLiteral("the notes would take %1 bytes, more than the %2 a notes file may hold")
                         .arg(bytes->size())
                         .arg(kNotesFileMaxBytes);
        return std::nullopt;
    }
    return bytes;
}

bool NotesStore::write(const QByteArray& bytes, const QString& path, QString* error)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return replaceLink(path, bytes, error);
    // The user's notes are theirs alone, as is all other state.
    return saveFileAtomically(path, bytes, error, FileAccess::ownerOnly);
}

bool NotesStore::save(const QList<NoteItem>& notes, const QString& path, QString* error)
{
    QString why;
    const std::optional<QByteArray> bytes = encoded(notes, &why);
    const bool saved = bytes && write(*bytes, path, &why);
    if (!saved) {
        qCWarning(lcDefaults).noquote() << "notes:" << why;
        if (error) *error = why;
    }
    return saved;
}

void NotesStore::change(const QList<NoteItem>& notes)
{
    // Saved first and taken only then: what is shown stays what the file holds, and a note
    // that did not reach the disk is never shown as if it had.
    lastSaveError_.clear();
    if (path_.isEmpty() || !moveUnreadableAside())
        lastSaveError_ = problem_;
    else
        save(notes, path_, &lastSaveError_);
    if (!lastSaveError_.isEmpty()) return;
    notes_ = notes;
    emit notesChanged();
}

void NotesStore::setNotes(const QList<NoteItem>& notes)
{
    change(notes);
}

void NotesStore::add(const QString& text)
{
    QList<NoteItem> next = notes_;
    next.prepend(NoteItem(QUuid::createUuid(), text, Clock::now(), false));
    change(next);
}

void NotesStore::remove(const NoteItem& note)
{
    QList<NoteItem> next = notes_;
    next.removeIf([&](const NoteItem& n) { return n.id == note.id; });
    change(next);
}

void NotesStore::togglePin(const NoteItem& note)
{
    QList<NoteItem> next = notes_;
    for (NoteItem& n : next) {
        if (n.id != note.id) continue;
        n.pinned = !n.pinned;
        change(next);
        return;
    }
}

} // namespace velk
