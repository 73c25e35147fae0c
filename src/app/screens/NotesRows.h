#pragma once
// The notes sheet's list: one row per note, in the store's order, made only for the notes in
// view (and the one holding the keyboard focus). A row is the note's text in full, its edited
// time under it, and plain pin and delete buttons at its top right.
//
// A list of a thousand notes costs what its dozen visible rows cost: the height of every row
// is measured from the text alone (kept per text, so a change measures only new notes), rows
// leaving the view are kept for the next ones to come in, and a change rebinds the rows in view
// rather than making them again. The fonts and icons are made once per list and shared.
#include "platform/core/DateFormatter.h"
#include "shared/models/NoteRecords.h"

#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <vector>

class QToolButton;

namespace velk::app {

class NotesList;

// Plain text wrapped at word boundaries and, where a word (a long path, say) is wider than the
// label, inside the word, so nothing is cut at the edge. Its height follows its width.
class WrappedText : public QLabel {
    Q_OBJECT
public:
    explicit WrappedText(QWidget* parent);

    // The height text takes in font at width.
    static int heightFor(const QString& text, const QFont& font, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One note's row. Its children are laid out by hand, by the same arithmetic that measured it.
class NoteRow : public QWidget {
    Q_OBJECT
public:
    explicit NoteRow(NotesList* list, QWidget* parent);

    const NoteItem& note() const { return note_; }
    qsizetype index() const { return index_; }
    WrappedText* textLabel() const { return text_; }
    QToolButton* pinButton() const { return pin_; }
    QToolButton* deleteButton() const { return delete_; }

private:
    friend class NotesList;
    void bind(const NoteItem& note, qsizetype index);
    void resizeEvent(QResizeEvent* event) override;

    NotesList* list_;
    NoteItem note_;
    qsizetype index_ = -1;
    bool bound_ = false;
    WrappedText* text_;
    QLabel* edited_;
    QToolButton* pin_;
    QToolButton* delete_;
};

class NotesList : public QScrollArea {
    Q_OBJECT
public:
    NotesList(const QString& emptyText, QWidget* parent);

    // Shows notes, keeping the rows of notes that stay and the scroll position.
    void setNotes(const QList<NoteItem>& notes);
    const QList<NoteItem>& notes() const { return notes_; }

    // The rows made now, top to bottom (those in view, and any holding the focus).
    QList<NoteRow*> rows() const;
    // Scrolls so that the row of the note at index is in view, and gives that row.
    NoteRow* showRow(qsizetype index);

    // The look every row shares.
    static constexpr int kMarginTop = 4, kMarginBottom = 8, kMarginSide = 16;
    static constexpr int kRowPadding = 4, kRowSpacing = 10, kColumnSpacing = 3;

signals:
    void pinClicked(const NoteItem& note);
    void deleteClicked(const NoteItem& note);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class NoteRow;
    // The height of a row showing text, for the current width.
    int rowHeight(const QString& text);
    int textWidth() const;
    void measure();
    void placeRows();
    NoteRow* focusedRow() const;
    bool moveFocus(NoteRow* from, bool next);

    QList<NoteItem> notes_;
    std::vector<int> tops_; // each row's top in the canvas, then the end of the last
    QHash<QString, int> heightByText_;
    int measuredWidth_ = -1;

    QWidget* canvas_;
    QLabel* empty_;
    QList<NoteRow*> live_; // bound to a note in view
    QList<NoteRow*> spare_;

    // Shared by every row.
    QFont textFont_, editedFont_;
    QSize buttonSize_;
    int editedHeight_ = 0;
    QIcon pinIcon_, pinnedIcon_, trashIcon_;
    DateFormatter editedFormat_;
};

} // namespace velk::app
