#include "app/screens/NotesManagerView.h"

#include "app/screens/NotesRows.h"
#include "app/screens/SecondaryText.h"

#include "platform/core/Clock.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/widget/WidgetKinds.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velk::app {

namespace {

QPointer<NotesSource> appNotes;

constexpr int kMaxComposeLines = 4;

} // namespace

void NotesManagerView::setAppSource(NotesSource* source)
{
    appNotes = source;
}

NotesSource* NotesManagerView::appSource()
{
    return appNotes;
}

NotesManagerView* NotesManagerView::present(QWidget* parent, bool startComposing)
{
    if (!appNotes) return nullptr;
    // One sheet at a time: a burst of notes links (a script, a stuck key) brings the open one
    // forward instead of stacking a sheet per link.
    if (parent) {
        for (NotesManagerView* open : parent->findChildren<NotesManagerView*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!open->isVisible()) continue; // closed, about to be deleted
            open->raise();
            open->activateWindow();
            if (startComposing) open->field_->setFocus(Qt::OtherFocusReason);
            return open;
        }
    }
    auto* sheet = new NotesManagerView(appNotes, startComposing, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

const QStringList& NotesManagerView::noteKinds()
{
    static const QStringList k{QString::fromLatin1(kinds::notesQuick), QString::fromLatin1(kinds::notesSingle),
                               QString::fromLatin1(kinds::notesList), QString::fromLatin1(kinds::notesPinned)};
    return k;
}

NotesManagerView::NotesManagerView(NotesSource* store, bool startComposing, QWidget* parent)
    : ManagerSheet(QStringLiteral("notesManager"), QStringLiteral("Notes"), QSize(440, 480), parent), store_(store),
      startComposing_(startComposing)
{
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("newNote"));
    field_->setPlaceholderText(QStringLiteral("New note\u2026"));
    field_->setTabChangesFocus(true);
    field_->installEventFilter(this);
    // One line to four, growing with the text.
    auto fit = [this] {
        const int lines = std::clamp(field_->document()->lineCount(), 1, kMaxComposeLines);
        const int lineHeight = field_->fontMetrics().lineSpacing();
        field_->setFixedHeight(lines * lineHeight + 2 * int(field_->document()->documentMargin()) + 4);
    };
    fit();
    connect(field_, &QPlainTextEdit::textChanged, this, [this, fit] {
        fit();
        add_->setEnabled(!field_->toPlainText().trimmed().isEmpty());
    });
    add_ = addInputRow(field_, Qt::AlignTop);
    connect(add_, &QPushButton::clicked, this, &NotesManagerView::addNote);

    // A path is longer than the sheet is wide: the notice wraps, inside the path if it must,
    // rather than being cut off at the edge.
    notice_ = new WrappedText(this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setContentsMargins(16, 0, 16, 8);
    QFont small = notice_->font();
    small.setPixelSize(11);
    notice_->setFont(small);
    sheetLayout()->addWidget(notice_);

    list_ = new NotesList(QStringLiteral("No notes yet \u2014 the Notes widgets fill in as you add them."), this);
    sheetLayout()->addWidget(list_, 1);
    connect(list_, &NotesList::pinClicked, this, &NotesManagerView::togglePin);
    connect(list_, &NotesList::deleteClicked, this, &NotesManagerView::remove);

    field_->setAccessibleName(QStringLiteral("New note"));

    // Laid out now, so the list measures its rows once, at the width it is shown at.
    layout()->activate();
    if (store_) connect(store_, &NotesSource::notesChanged, this, &NotesManagerView::showNotes);
    showNotes();
    refreshNotice();
}

QList<NoteRow*> NotesManagerView::noteRows() const
{
    return list_->rows();
}

QString NotesManagerView::notice() const
{
    return notice_->text();
}

bool NotesManagerView::saved(const QString& what)
{
    const QString why = store_->lastSaveError();
    if (why.isEmpty()) {
        failure_.clear();
        return true;
    }
    // The standing problem is said on its own line already.
    failure_ = why == store_->problem() ? what + u'.' : what + QStringLiteral(": ") + why;
    return false;
}

void NotesManagerView::refreshNotice()
{
    QStringList lines;
    if (!failure_.isEmpty()) lines << failure_;
    const QString problem = store_ ? store_->problem() : QString();
    if (!problem.isEmpty()) lines << problem;
    const bool trouble = !lines.isEmpty();
    // A notes file that could not be read is moved aside, not lost: say where, as the log does.
    if (const std::optional<QString> aside = store_ ? store_->keptAsidePath() : std::nullopt)
        lines << QStringLiteral("The unreadable notes file was kept as %1").arg(*aside);
    notice_->setText(lines.join(u'\n'));
    notice_->setVisible(!lines.isEmpty());
    // Something not saved is said at full strength; where an old file went is only a note.
    if (trouble)
        notice_->setForegroundRole(QPalette::WindowText);
    else
        makeSecondary(notice_);
}

bool NotesManagerView::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the field adds the note (it never reaches "Done"); Shift+Return breaks the line.
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            addNote();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NotesManagerView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (startComposing_) field_->setFocus(Qt::OtherFocusReason);
}

void NotesManagerView::addNote()
{
    const QString text = field_->toPlainText().trimmed();
    if (text.isEmpty() || !store_) return;
    store_->add(text);
    // A note that was not saved stays in the field for another try.
    const bool kept = saved(QStringLiteral("The note was not saved"));
    refreshNotice();
    if (!kept) return;
    field_->clear();
    reloadNoteWidgets();
}

void NotesManagerView::togglePin(const NoteItem& note)
{
    if (!store_) return;
    store_->togglePin(note);
    const bool kept = saved(QStringLiteral("The change was not saved"));
    refreshNotice();
    if (kept) reloadNoteWidgets();
}

void NotesManagerView::remove(const NoteItem& note)
{
    if (!store_) return;
    store_->remove(note);
    const bool kept = saved(QStringLiteral("The change was not saved"));
    refreshNotice();
    if (kept) reloadNoteWidgets();
}

void NotesManagerView::reloadNoteWidgets()
{
    for (const QString& kind : noteKinds())
        timeline::WidgetCenter::shared().reloadTimelines(kind);
}

void NotesManagerView::showNotes()
{
    list_->setNotes(store_ ? store_->notes() : QList<NoteItem>());
}

} // namespace velk::app
