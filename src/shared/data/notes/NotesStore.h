#pragma once
// The user's notes: "notes.json" in the app group's container, a JSON array of NoteItem in the
// store's order (newest added first). The app is its only writer, through an instance; the
// notes widgets read it from their own process through latest(), whole, on every request. So
// every change rewrites the whole file atomically (a new file
// beside it, flushed, then renamed over it): a reader, or a crash at any moment, finds either
// the old list or the new one.
//
// The list in memory is always what the file holds: a change is taken only once it is on
// disk, and one that could not be saved leaves the list as it was and says why.
//
// A file that is there but cannot be read or decoded is not overwritten: on loading it is
// moved aside to "notes.json.unreadable-<yyyyMMdd-HHmmss>", so the notes in it can still be
// recovered by hand. When the container cannot be made there is no file at all: nothing is
// read, no change is saved, and problem() says why (notes are never kept in a shared folder
// such as /tmp, where others could read or plant them).
#include "shared/models/NoteRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace velk {

class NotesStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kFileName = QStringLiteral("notes.json");

    // The container of the app group plus "notes.json"; nothing when the container cannot be
    // made.
    static std::optional<QString> fileURL();

    // What the widgets show: every note in the file, the latest edit first (equal edits keep
    // the file's order). Never fails: no container, or a missing, unreadable, empty or
    // undecodable file gives no notes, and the file is left exactly as it is.
    static std::vector<NoteItem> latest();

    // Loads the file at fileURL(); with no container, starts empty and saves nothing.
    explicit NotesStore(QObject* parent = nullptr);
    // Loads the file at path.
    explicit NotesStore(QString path, QObject* parent = nullptr);

    const QList<NoteItem>& notes() const { return notes_; }
    // Replaces the list and saves it.
    void setNotes(const QList<NoteItem>& notes);

    void add(const QString& text);
    void remove(const NoteItem& note); // every note with this id ("delete")
    void togglePin(const NoteItem& note);

    // Whether the last change reached the disk; a failed one keeps the previous file and list.
    bool lastSaveSucceeded() const { return lastSaveError_.isEmpty(); }
    // Why the last change was not saved; empty when it was.
    const QString& lastSaveError() const { return lastSaveError_; }
    // What keeps notes from being saved at all (no container, an unreadable file that cannot
    // be moved aside); empty when nothing does.
    const QString& problem() const { return problem_; }
    // The file's path; empty when there is no container.
    const QString& path() const { return path_; }
    // Where an unreadable file was moved; nothing when none was.
    const std::optional<QString>& keptAsidePath() const { return keptAside_; }

    // Writes notes to path whole and atomically, readable by the user alone; false (and the
    // file unchanged) on failure, or when the list is larger than a notes file may hold.
    static bool save(const QList<NoteItem>& notes, const QString& path, QString* error = nullptr);

signals:
    void notesChanged();

private:
    void load();
    void change(const QList<NoteItem>& notes);
    // The file's bytes for notes; nothing (and why) past the cap.
    static std::optional<QByteArray> encoded(const QList<NoteItem>& notes, QString* error);
    static bool write(const QByteArray& bytes, const QString& path, QString* error);
    bool moveUnreadableAside();

    QString path_;
    QList<NoteItem> notes_;
    bool unreadable_ = false;
    QString unreadableWhy_;
    std::optional<QString> keptAside_;
    QString problem_;
    QString lastSaveError_;
};

} // namespace velk
