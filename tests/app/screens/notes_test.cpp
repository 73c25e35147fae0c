/*
 * Drives the notes sheet (NotesManagerView) against MemoryNotes, an in-memory NotesSource that
 * keeps the store's rules: add puts the note first, pin toggles in place without touching the
 * edited time, and delete matches by id. Its failWith and standing fields make every change refuse
 * and record why, and the sheet reads that through lastSaveError and problem to fill its notice. A
 * WidgetCenterRecorder counts widget reloads: each change the store takes reloads four notes
 * kinds, and each refused one reloads none. Other tests cover rows made only for the visible part
 * of a long list, focus and Tab order, accessible names, locale time formats, and links that open
 * the sheet.
 */
#include "app/screens/AppLinks.h"
#include "app/screens/MainWindow.h"
#include "app/screens/NotesManagerView.h"
#include "app/screens/NotesRows.h"
#include "app/screens/VelkApp.h"
#include "platform/core/Clock.h"
#include "platform/core/Locale.h"
#include "platform/timeline/WidgetCenter.h"
#include "support/UtcDate.h"
#include "support/WaitLimit.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velk;
using namespace velk::app;

namespace {

// The store's contract in memory: newest first, pin in place, delete by id.
class MemoryNotes : public NotesSource {
public:
    // Public so tests can seed it and read it directly; index 0 is the newest because add
    // prepends.
    QList<NoteItem> list;
    QList<NoteItem> notes() const override { return list; }
    // A refused add leaves the list as it was and emits nothing, so the sheet has no change to
    // show.
    void add(const QString& text) override
    {
        if (failed()) return;
        list.prepend(NoteItem(text, Clock::now(), false));
        emit notesChanged();
    }
    // Matches by id, so a copy of a stored note removes the original. An id that is not in the
    // list removes nothing, but notesChanged is still emitted.
    void remove(const NoteItem& note) override
    {
        if (failed()) return;
        list.removeIf([&](const NoteItem& n) { return n.id == note.id; });
        emit notesChanged();
    }
    // Only the pinned flag flips; edited is left alone, which PinsInPlaceAndDeletesToTheEmptyText
    // checks.
    void togglePin(const NoteItem& note) override
    {
        if (failed()) return;
        for (NoteItem& n : list)
            if (n.id == note.id) n.pinned = !n.pinned;
        emit notesChanged();
    }
    // Set by a test: where an unreadable file was moved on loading, why changes fail (a full
    // disk), what keeps every change from being saved.
    QString aside;
    // failWith models one failed write, such as a full disk. standing models a lasting cause that
    // is known before any change is made.
    QString failWith;
    QString standing;
    // An empty aside means nothing was moved away on loading.
    std::optional<QString> keptAsidePath() const override
    {
        return aside.isEmpty() ? std::nullopt : std::optional<QString>(aside);
    }
    QString lastSaveError() const override { return lastError_; }
    QString problem() const override { return standing; }

private:
    // As the store does: a change that is not saved is not taken.
    bool failed()
    {
        // standing wins over failWith; with both set, lastError_ is standing. Each call overwrites
        // lastError_, so after a change that succeeds, lastSaveError() is empty again.
        lastError_ = standing.isEmpty() ? failWith : standing;
        return !lastError_.isEmpty();
    }
    QString lastError_;
};

// Indexes 3, 10, 17, and so on get three lines, so the list mixes row heights. Each note's Date is
// 60 below the one before it, which keeps the list newest first, and no note starts pinned.
QList<NoteItem> numberedNotes(int count)
{
    QList<NoteItem> notes;
    for (int i = 0; i < count; ++i)
        notes << NoteItem(i % 7 == 3 ? QStringLiteral("note %1\nwith a second line\nand a third").arg(i)
                                     : QStringLiteral("note %1").arg(i),
                          Date(800000000.0 - i * 60.0), false);
    return notes;
}

// The rows made for the notes in view, top to bottom.
QList<NoteRow*> rowsOf(NotesManagerView& v)
{
    return v.noteRows();
}

} // namespace

TEST(NotesManager, ReturnAddsTheTrimmedNoteFirstAndReloadsTheNotesWidgets)
{
    MemoryNotes store;
    store.add(QStringLiteral("older"));
    NotesManagerView view(&store, true);
    view.show();
    // The view is built with true, so the compose field should take focus. If the window never
    // becomes active, focus cannot be judged, and the wait still ends.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.composeField()->hasFocus() || !view.isActiveWindow(); }, test::kWaitLimitMs));
    // Made after the view, so only reloads caused by the steps below are counted.
    timeline::WidgetCenterRecorder reloads;

    // Blanks and line breaks only: nothing added, the text stays.
    QTest::keyClicks(view.composeField(), QStringLiteral("   "));
    // Text made only of blanks counts as nothing to add, so Add is disabled, and Return neither
    // adds a note nor clears the field.
    EXPECT_FALSE(view.addButton()->isEnabled());
    QTest::keyClick(view.composeField(), Qt::Key_Return);
    EXPECT_EQ(store.list.size(), 1);
    EXPECT_EQ(view.composeField()->toPlainText(), QStringLiteral("   "));

    // Leading and trailing blanks and line breaks are trimmed, while the inner break stays: "\n
    // milk\nbread  \n" becomes "milk\nbread". Return adds the note rather than typing a newline.
    view.composeField()->setPlainText(QStringLiteral("\n  milk\nbread  \n"));
    QTest::keyClick(view.composeField(), Qt::Key_Return);
    ASSERT_EQ(store.list.size(), 2);
    EXPECT_EQ(store.list[0].text, QStringLiteral("milk\nbread"));
    EXPECT_TRUE(view.composeField()->toPlainText().isEmpty());
    EXPECT_EQ(rowsOf(view)[0]->findChild<QLabel*>(QStringLiteral("noteText"))->text(), QStringLiteral("milk\nbread"));
    // One add reloads each of the four notes widget kinds once, in this order.
    EXPECT_EQ(reloads.kinds(),
              (QStringList{"velk.notes.quick", "velk.notes.single", "velk.notes.list", "velk.notes.pinned"}));
}

TEST(NotesManager, PinsInPlaceAndDeletesToTheEmptyText)
{
    MemoryNotes store;
    store.add(QStringLiteral("b"));
    store.add(QStringLiteral("a"));
    NotesManagerView view(&store, false);
    timeline::WidgetCenterRecorder reloads;
    // The row is looked up again on every call instead of being held, because a change may rebind
    // or replace rows.
    auto pinOf = [&](int row) { return rowsOf(view)[row]->findChild<QToolButton*>(QStringLiteral("pin")); };
    EXPECT_EQ(pinOf(1)->toolTip(), QStringLiteral("Pin \u2014 pinned notes show in the Pinned widget"));
    const Date edited = store.list[1].edited;
    pinOf(1)->click();
    EXPECT_TRUE(store.list[1].pinned);
    EXPECT_EQ(store.list[1].edited, edited);
    EXPECT_EQ(pinOf(1)->toolTip(), QStringLiteral("Unpin"));
    EXPECT_TRUE(pinOf(1)->property("pinned").toBool());
    // One pin gives four reloads, the same as one add.
    EXPECT_EQ(reloads.kinds().size(), 4);

    auto* empty = view.findChild<QLabel*>(QStringLiteral("emptyText"));
    EXPECT_FALSE(empty->isVisibleTo(&view));
    // Clicked twice on row 0: after the first delete, the remaining note moves up into row 0. The
    // reload count reaches 12, four for the pin and four for each delete.
    rowsOf(view)[0]->findChild<QToolButton*>(QStringLiteral("delete"))->click();
    rowsOf(view)[0]->findChild<QToolButton*>(QStringLiteral("delete"))->click();
    EXPECT_TRUE(store.list.isEmpty());
    EXPECT_TRUE(empty->isVisibleTo(&view));
    EXPECT_EQ(reloads.kinds().size(), 12);
}

TEST(NotesManager, OpenedWithoutComposingLeavesFocusAlone)
{
    MemoryNotes store;
    NotesManagerView view(&store, false);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.composeField()->hasFocus());
}

TEST(NotesManager, EditedTimeIsAnAbbreviatedDateAndAShortTime)
{
    // ClockPin fixes now and LocalePin fixes the locale, so the expected text depends only on each
    // case.
    ClockPin clock(test::utc("2026-07-15T09:33:19"));
    const struct {
        const char* locale;
        QString shown;
    } cases[] = {
        {"en_US", QStringLiteral("Jul 15, 2026, 9:33\u202fAM")},
        {"de_DE", QStringLiteral("15.07.2026, 09:33")},
    };
    for (const auto& c : cases) {
        LocalePin pin(QString::fromLatin1(c.locale));
        MemoryNotes store;
        store.add(QStringLiteral("milk"));
        NotesManagerView view(&store, false);
        EXPECT_EQ(rowsOf(view)[0]->findChild<QLabel*>(QStringLiteral("noteEdited"))->text(), c.shown) << c.locale;
    }
}

// The store moves an unreadable file aside on loading: the sheet says where at once, wrapped
// within the sheet rather than cut at its edge.
TEST(NotesManager, SaysAtOnceWhereAnUnreadableNotesFileWasKept)
{
    MemoryNotes store;
    // The path is long and has no blanks, so the label has to break it inside a word to fit the
    // sheet's width.
    store.aside = QStringLiteral("/home/someone/.local/share/velk/group/QX48TN7702.com.harrowcrest.velk/"
                                 "notes.json.unreadable-20260715-093319");
    NotesManagerView view(&store, false);
    view.show();
    auto* notice = view.findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisibleTo(&view));
    EXPECT_EQ(view.notice(), QStringLiteral("The unreadable notes file was kept as ") + store.aside);
    // Waits until the notice is laid out. It must end within the view, be at least as tall as its
    // wrapped text needs, and be taller than two lines of the font.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->height() > 0; }, test::kWaitLimitMs));
    EXPECT_LE(notice->geometry().right(), view.width());
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    EXPECT_GT(notice->height(), 2 * notice->fontMetrics().height()); // on more than one line
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("emptyText"))->isVisibleTo(&view));
}

// A note that could not be saved is not shown as if it were: the sheet says so, keeps the text
// in the field for another try, and reloads nothing.
TEST(NotesManager, ANoteThatWasNotSavedStaysInTheFieldAndIsNotListed)
{
    MemoryNotes store;
    store.add(QStringLiteral("older"));
    // Set only after "older" was added, so that first add went through.
    store.failWith = QStringLiteral("cannot write /data/notes.json: No space left on device; the old file is kept");
    NotesManagerView view(&store, true);
    timeline::WidgetCenterRecorder reloads;

    view.composeField()->setPlainText(QStringLiteral("milk"));
    QTest::keyClick(view.composeField(), Qt::Key_Return);
    EXPECT_EQ(view.composeField()->toPlainText(), QStringLiteral("milk"));
    ASSERT_EQ(rowsOf(view).size(), 1);
    EXPECT_EQ(rowsOf(view)[0]->textLabel()->text(), QStringLiteral("older"));
    // A refused add and a refused pin give different prefixes. The pin button keeps "Pin" because
    // the store refused the toggle.
    EXPECT_EQ(view.notice(), QStringLiteral("The note was not saved: ") + store.failWith);
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("notice"))->isVisibleTo(&view));
    rowsOf(view)[0]->pinButton()->click();
    EXPECT_EQ(view.notice(), QStringLiteral("The change was not saved: ") + store.failWith);
    EXPECT_EQ(rowsOf(view)[0]->pinButton()->accessibleName(), QStringLiteral("Pin"));
    EXPECT_TRUE(reloads.kinds().isEmpty());

    // Room again: the same text is added on the next try and the notice goes.
    store.failWith.clear();
    // The text is still in the field, so Return tries the same note again.
    QTest::keyClick(view.composeField(), Qt::Key_Return);
    EXPECT_TRUE(view.composeField()->toPlainText().isEmpty());
    EXPECT_EQ(rowsOf(view)[0]->textLabel()->text(), QStringLiteral("milk"));
    EXPECT_TRUE(view.notice().isEmpty());
    EXPECT_EQ(reloads.kinds().size(), 4);
}

TEST(NotesManager, WhatKeepsNotesFromBeingSavedIsSaidAtOnce)
{
    MemoryNotes store;
    // The standing problem is shown when the view is built, before any change. A refused add then
    // puts it under its own line, joined by a newline instead of a colon.
    store.standing = QStringLiteral("Notes cannot be saved: the folder /data/velk/group/x cannot be created.");
    NotesManagerView view(&store, false);
    EXPECT_EQ(view.notice(), store.standing);
    view.composeField()->setPlainText(QStringLiteral("milk"));
    view.addNote();
    EXPECT_EQ(view.notice(), QStringLiteral("The note was not saved.\n") + store.standing);
    EXPECT_EQ(view.composeField()->toPlainText(), QStringLiteral("milk"));
}

// A long list makes rows only for what is in view; scrolling brings the others in, a change
// touches only the rows it changes, and every button acts on the note its row shows.
TEST(NotesManager, ALongListMakesTheRowsInViewAndChangesOnlyThose)
{
    MemoryNotes store;
    store.list = numberedNotes(1000);
    NotesManagerView view(&store, false);
    view.show();
    const QList<NoteRow*> first = rowsOf(view);
    ASSERT_FALSE(first.isEmpty());
    // With 1000 notes, only a window of fewer than 40 rows is built.
    EXPECT_LT(first.size(), 40);
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i]->textLabel()->text(), store.list[i].text);
        // Each row has the room its text needs, and rows do not overlap.
        EXPECT_GE(first[i]->textLabel()->height(),
                  first[i]->textLabel()->heightForWidth(first[i]->textLabel()->width()));
        if (i > 0) {
            // Each row starts on the pixel just below the previous row's bottom, so rows neither
            // overlap nor leave gaps.
            EXPECT_EQ(first[i]->y(), first[i - 1]->geometry().bottom() + 1);
        }
    }

    // Pinning the second note rebinds that row alone.
    first[1]->pinButton()->click();
    EXPECT_TRUE(store.list[1].pinned);
    // The same row objects remain, so the pin rebound row 1 in place instead of rebuilding the
    // list.
    EXPECT_EQ(rowsOf(view), first);
    EXPECT_EQ(first[1]->pinButton()->toolTip(), QStringLiteral("Unpin"));
    EXPECT_EQ(first[2]->pinButton()->toolTip(), QStringLiteral("Pin \u2014 pinned notes show in the Pinned widget"));

    // Deleting the first note moves the others up; no row shows a note twice.
    const QString second = store.list[1].text;
    // Row 0 now shows the former second note, which was pinned a step earlier.
    first[0]->deleteButton()->click();
    ASSERT_EQ(store.list.size(), 999);
    EXPECT_EQ(rowsOf(view)[0]->textLabel()->text(), second);
    EXPECT_TRUE(rowsOf(view)[0]->pinButton()->property("pinned").toBool());

    // The last note, scrolled to, is a row like any other.
    NoteRow* last = view.list()->showRow(998);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->textLabel()->text(), store.list[998].text);
    EXPECT_LT(rowsOf(view).size(), 40);
    last->deleteButton()->click();
    EXPECT_EQ(store.list.size(), 998);
    // After the last note is deleted, the bottom row shows the new last note, index 997.
    EXPECT_EQ(rowsOf(view).last()->textLabel()->text(), store.list[997].text);
}

TEST(NotesManager, TabWalksTheRowsAndBringsEachIntoView)
{
    MemoryNotes store;
    store.list = numberedNotes(60);
    NotesManagerView view(&store, false);
    view.show();
    view.activateWindow();
    const QList<NoteRow*> shown = rowsOf(view);
    NoteRow* lastShown = shown.last();
    // This is the index just past the visible rows, so the Tab below has to bring a new row into
    // view.
    const qsizetype next = lastShown->index() + 1;
    lastShown->deleteButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastShown->deleteButton()->hasFocus(); }, test::kWaitLimitMs));
    QTest::keyClick(lastShown->deleteButton(), Qt::Key_Tab);
    auto* focused = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    auto* row = qobject_cast<NoteRow*>(focused->parentWidget());
    ASSERT_TRUE(row);
    EXPECT_EQ(focused, row->pinButton());
    EXPECT_EQ(row->index(), next);
    EXPECT_EQ(row->textLabel()->text(), store.list[next].text);
    QTest::keyClick(focused, Qt::Key_Backtab);
    // Backtab returns to the very same button, so the earlier row still exists after scrolling.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(lastShown->deleteButton()));
}

// From the text field, Tab comes to the first note's Pin with only named stops between (Add,
// once there is text to add), and Backtab goes back the same way.
TEST(NotesManager, TabFromTheFieldComesToTheFirstPinThroughNamedStops)
{
    MemoryNotes store;
    store.list = numberedNotes(3);
    // Add is a Tab stop only while the field has text, so an empty field and "eggs" are each
    // walked.
    for (const QString& typed : {QString(), QStringLiteral("eggs")}) {
        SCOPED_TRACE(typed.toStdString());
        NotesManagerView view(&store, false);
        view.show();
        view.activateWindow();
        view.composeField()->setPlainText(typed);
        view.composeField()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.composeField()->hasFocus(); }, test::kWaitLimitMs));
        QWidget* firstPin = rowsOf(view)[0]->pinButton();
        QStringList stops;
        // Six Tabs at most, so the loop stops even if focus never reaches the first pin.
        for (int i = 0; i < 6 && QApplication::focusWidget() != firstPin; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            ASSERT_TRUE(at);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(at);
            stops << (a ? a->text(QAccessible::Name) : QString());
        }
        const QStringList expected = typed.isEmpty() ? QStringList{"Pin"} : QStringList{"Add", "Pin"};
        EXPECT_EQ(stops, expected);
        // The same number of Backtabs as Tabs taken should end back on the field.
        for (qsizetype i = stops.size(); i > 0; --i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view.composeField()));
    }
}

TEST(NotesManager, ControlsHaveAccessibleNames)
{
    MemoryNotes store;
    store.add(QStringLiteral("milk"));
    NotesManagerView view(&store, false);
    const auto nameOf = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    NoteRow* row = rowsOf(view)[0];
    EXPECT_EQ(nameOf(view.composeField()), QStringLiteral("New note"));
    EXPECT_EQ(nameOf(view.addButton()), QStringLiteral("Add"));
    EXPECT_EQ(nameOf(row->pinButton()), QStringLiteral("Pin"));
    EXPECT_EQ(nameOf(row->deleteButton()), QStringLiteral("Delete"));
    // The delete button's description is the note's text, so a screen reader says which note it
    // deletes.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row->deleteButton())->text(QAccessible::Description),
              QStringLiteral("milk"));
    row->pinButton()->click();
    EXPECT_EQ(nameOf(rowsOf(view)[0]->pinButton()), QStringLiteral("Unpin"));
}

TEST(NotesManager, AFloodOfNotesLinksOpensOneSheet)
{
    MemoryNotes store;
    // setAppSource is static and applies to every sheet the app opens. It is cleared at the end so
    // later tests do not see a store that no longer exists.
    NotesManagerView::setAppSource(&store);
    AppLinks links;
    VelkApp app(&links);
    const auto openSheets = [&] {
        qsizetype shown = 0;
        for (NotesManagerView* sheet : app.mainWindow()->findChildren<NotesManagerView*>())
            shown += sheet->isVisible();
        return shown;
    };

    QList<QUrl> urls;
    // 1000 links, alternating between the new-note link and the plain notes link.
    for (int i = 0; i < 1000; ++i)
        urls << QUrl(i % 2 ? QStringLiteral("velkwidgets://notes/new") : QStringLiteral("velkwidgets://notes"));
    app.openUrls(urls);
    ASSERT_TRUE(app.mainWindow());
    // All 1000 links share one sheet, not one sheet per link.
    EXPECT_EQ(app.mainWindow()->findChildren<NotesManagerView*>().size(), 1);
    EXPECT_EQ(openSheets(), 1);

    // Closed, the next links open a fresh sheet, again only one.
    app.mainWindow()->findChild<NotesManagerView*>()->close();
    EXPECT_EQ(openSheets(), 0);
    app.openUrls({QUrl(QStringLiteral("velkwidgets://notes")), QUrl(QStringLiteral("velkwidgets://notes/new"))});
    EXPECT_EQ(openSheets(), 1);
    NotesManagerView::setAppSource(nullptr);
}
