#pragma once
// The sheet where notes are written, pinned and deleted. Every change goes through the app's
// notes store (which saves it) and is followed by a reload of the four notes widgets.
#include "app/screens/ManagerSheet.h"
#include "app/screens/NotesSource.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velk::app {

class NoteRow;
class NotesList;

class NotesManagerView : public ManagerSheet {
    Q_OBJECT
public:
    NotesManagerView(NotesSource* store, bool startComposing, QWidget* parent = nullptr);

    // The notes source the app's sheets use; none until the app sets it.
    static void setAppSource(NotesSource* source);
    static NotesSource* appSource();
    // Opens the sheet over `parent` (window-modal, deletes itself on close); nothing without a
    // source. While one is open over `parent` it is raised and returned instead.
    static NotesManagerView* present(QWidget* parent, bool startComposing);

    QPlainTextEdit* composeField() const { return field_; }
    QPushButton* addButton() const { return add_; }
    // The rows made now, top to bottom: those in view (the others are made as they scroll in).
    QList<NoteRow*> noteRows() const;
    NotesList* list() const { return list_; }
    // What the sheet says above the list: a change that was not saved, what keeps notes from
    // being saved, where an unreadable notes file was kept; empty when there is nothing to say.
    QString notice() const;
    void addNote();

    static const QStringList& noteKinds();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNotes();
    void togglePin(const NoteItem& note);
    void remove(const NoteItem& note);
    // Whether the store saved the last change; if not, the notice says so, starting with what.
    bool saved(const QString& what);
    void refreshNotice();
    void reloadNoteWidgets();

    NotesSource* store_;
    bool startComposing_;
    QPlainTextEdit* field_;
    QPushButton* add_;
    QLabel* notice_;
    NotesList* list_;
    QString failure_;
};

} // namespace velk::app
