/*
 * A sheet for the habits list: a field adds a habit, and each row has a check-in button for today
 * and a delete button. Every change goes through the stored list. Adding and removing read the
 * stored habits again, change them and hand them to store(), which writes them, redraws the rows
 * and reloads the habits widget's timelines. A check-in toggles today's mark in the store, then
 * redraws from the stored list and reloads the timelines. Rows are always rebuilt whole from
 * habits_, never edited in place.
 */
#include "app/screens/HabitsManagerView.h"

#include "app/screens/SecondaryText.h"
#include "app/screens/SymbolIcon.h"

#include "platform/core/Clock.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/data/activity/ExtrasStore.h"
#include "shared/widget/WidgetKinds.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk::app {

// Strips only spaces and tabs from both ends, so "  Run\t" gives "Run" and "   " gives an empty
// string. Other characters inside or at the ends are kept.
QString trimmedBlanks(const QString& text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// With nothing stored yet the samples are returned, so the first add or remove writes the samples
// to the store along with the change.
std::vector<HabitItem> HabitsManagerView::storedHabits()
{
    return ExtrasStore::storedHabits().value_or(HabitItem::samples());
}

HabitsManagerView::HabitsManagerView(QWidget* parent)
    : ManagerSheet(QStringLiteral("habitsManager"), QStringLiteral("Habits"), QSize(380, 400), parent)
{
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("newHabit"));
    field_->setPlaceholderText(QStringLiteral("New habit (e.g. Run)"));
    field_->setAccessibleName(QStringLiteral("New habit"));
    add_ = addInputRow(field_);
    // The Add button follows the trimmed text, so a name of only blanks never enables it.
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& t) { add_->setEnabled(!trimmedBlanks(t).isEmpty()); });
    // Return in the field adds; it never reaches the default "Done" (see eventFilter).
    field_->installEventFilter(this);
    connect(add_, &QPushButton::clicked, this, &HabitsManagerView::add);
    addRowList(QStringLiteral("No habits yet \u2014 the widget shows up to three."), false);

    display(storedHabits());
}

bool HabitsManagerView::eventFilter(QObject* watched, QEvent* event)
{
    // A line edit passes Return on to its dialog after adding, and the dialog presses its
    // default button: the sheet would close on every Return, a blank name included.
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            add();
            // Consuming the key keeps it from the field and the dialog. A Return on a blank field
            // therefore does nothing at all, because add() returns early.
            return true;
        }
    }
    // Every other event, and every event for other objects, takes the dialog's usual path.
    return QDialog::eventFilter(watched, event);
}

void HabitsManagerView::add()
{
    const QString name = trimmedBlanks(field_->text());
    if (name.isEmpty()) return;
    std::vector<HabitItem> habits = storedHabits();
    // A new habit gets a fresh id and no check-ins. Names may repeat, since rows and buttons tell
    // habits apart by id alone.
    habits.push_back(HabitItem(QUuid::createUuid(), name, {}));
    // Clearing emits textChanged, which disables Add again before the rows are rebuilt.
    field_->clear();
    store(habits);
}

void HabitsManagerView::checkIn(const QUuid& id)
{
    // Clicking twice on the same day undoes the mark. The list is then read back from the store
    // rather than patched in habits_.
    ExtrasStore::toggleHabitToday(id);
    display(storedHabits());
    timeline::WidgetCenter::shared().reloadTimelines(QString::fromLatin1(kinds::habits));
}

void HabitsManagerView::remove(const QUuid& id)
{
    std::vector<HabitItem> habits = storedHabits();
    // Removes every entry with this id. An id that is no longer present leaves the list unchanged,
    // but it is still written.
    std::erase_if(habits, [&](const HabitItem& h) { return h.id == id; });
    store(habits);
}

void HabitsManagerView::store(const std::vector<HabitItem>& habits)
{
    // The write comes first, so the redraw and the widget reload both happen with the new list
    // already stored.
    ExtrasStore::write(habits, ExtrasStore::kHabitsKey);
    display(habits);
    timeline::WidgetCenter::shared().reloadTimelines(QString::fromLatin1(kinds::habits));
}

void HabitsManagerView::display(std::vector<HabitItem> habits)
{
    habits_ = std::move(habits);
    rebuildRows();
}

void HabitsManagerView::rebuildRows()
{
    clearRows();
    // Today's key is taken once, so every row in one rebuild is judged against the same day even
    // across midnight.
    const QString today = ExtrasStore::dayKey(Clock::now());
    for (const HabitItem& h : habits_) {
        auto* row = new QWidget(rowsHost());
        row->setObjectName(QStringLiteral("habitRow"));
        row->setProperty("habitId", h.id.toString(QUuid::WithoutBraces));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 2, 0, 2);
        auto* name = new QLabel(h.name, row);
        name->setObjectName(QStringLiteral("habitName"));
        // Plain text, so a name containing markup is shown exactly as typed.
        name->setTextFormat(Qt::PlainText);
        const bool done = h.checkins.contains(today);
        auto* check = new QToolButton(row);
        check->setObjectName(QStringLiteral("checkIn"));
        check->setAutoRaise(true);
        check->setToolTip(QStringLiteral("Check in for today"));
        // The button does not hold a checked state. Today's state lives in the checkedToday
        // property, the icon and the accessible description, and each rebuild resets all three.
        check->setCheckable(false);
        check->setProperty("checkedToday", done);
        // Icons only: the names say what each does, and to which habit.
        check->setAccessibleName(QStringLiteral("Check in %1 for today").arg(h.name));
        check->setAccessibleDescription(done ? QStringLiteral("Done today") : QStringLiteral("Not done today"));
        check->setIcon(done ? symbolIcon(QStringLiteral("checkmark.circle.fill"), QColor(255, 179, 71))
                            : symbolIcon(QStringLiteral("circle"), palette().color(QPalette::PlaceholderText)));
        auto* trash = new QToolButton(row);
        trash->setObjectName(QStringLiteral("delete"));
        trash->setToolTip(QStringLiteral("Delete"));
        trash->setAccessibleName(QStringLiteral("Delete %1").arg(h.name));
        trash->setAutoRaise(true);
        trash->setIcon(symbolIcon(QStringLiteral("trash"), palette().color(QPalette::PlaceholderText)));
        // The id is copied because h refers into habits_, which the next display() replaces while
        // these buttons still exist.
        const QUuid id = h.id;
        connect(check, &QToolButton::clicked, this, [this, id] { checkIn(id); });
        connect(trash, &QToolButton::clicked, this, [this, id] { remove(id); });
        r->addWidget(name, 1);
        r->addWidget(check);
        r->addWidget(trash);
        insertRow(row);
    }
    // The empty-list text shows only when there are no rows.
    showEmptyText(habits_.empty());
}

} // namespace velk::app
