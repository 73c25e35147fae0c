// The app's notes sheet: opening it (built, laid out, shown and painted once, as the app does
// when a notes link or "Manage Notes" opens it) with no notes and with a thousand, and one pin
// or one delete with a thousand notes, through the app's own notes store saving to a file.
#include "BenchSupport.h"
#include "app/screens/NotesManagerView.h"
#include "shared/data/notes/NotesStore.h"

#include <QApplication>
#include <QToolButton>
#include <benchmark/benchmark.h>

using namespace velk;
using namespace velk::app;

namespace {

// The sheet's view of a notes store, as the app wires it.
class StoreSource : public NotesSource {
public:
    explicit StoreSource(const QString& path) : store(path)
    {
        connect(&store, &NotesStore::notesChanged, this, &NotesSource::notesChanged);
    }
    QList<NoteItem> notes() const override { return store.notes(); }
    void add(const QString& text) override { store.add(text); }
    void remove(const NoteItem& note) override { store.remove(note); }
    void togglePin(const NoteItem& note) override { store.togglePin(note); }
    NotesStore store;
};

// The rows as the sheet shows them, found by name as a test finds them: the top one's button.
QToolButton* topRowButton(const QWidget& sheet, const QString& name)
{
    QWidget* top = nullptr;
    for (QWidget* row : sheet.findChildren<QWidget*>(QStringLiteral("noteRow")))
        if (row->isVisible() && (!top || row->mapTo(&sheet, QPoint()).y() < top->mapTo(&sheet, QPoint()).y()))
            top = row;
    return top ? top->findChild<QToolButton*>(name) : nullptr;
}

// Notes of the lengths people write: one line, a sentence that wraps, a short list.
QList<NoteItem> someNotes(int count)
{
    const QString texts[] = {
        QStringLiteral("Milk, eggs, bread"),
        QStringLiteral("Call the dentist about moving Thursday's appointment to the week after next"),
        QStringLiteral("Packing:\n- chargers\n- passport\n- the blue jacket"),
        QStringLiteral("Idea: a shelf over the desk for the printer"),
    };
    QList<NoteItem> notes;
    for (int i = 0; i < count; ++i)
        notes << NoteItem(QUuid::createUuid(), texts[i % 4] + QStringLiteral(" #%1").arg(i),
                          Date(800000000.0 - i * 3600.0), i % 9 == 0);
    return notes;
}

void BM_NotesOpen(benchmark::State& state)
{
    velk::bench::PrivateHome home;
    StoreSource source(home.dir.path() + QStringLiteral("/notes.json"));
    source.store.setNotes(someNotes(int(state.range(0))));
    for (auto _ : state) {
        NotesManagerView sheet(&source, false);
        sheet.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(topRowButton(sheet, QStringLiteral("pin")));
    }
}
BENCHMARK(BM_NotesOpen)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// A press of the first row's pin (or delete) button: the store saves the list, the sheet
// shows the change, the notes widgets are asked to reload.
void change(benchmark::State& state, bool pin)
{
    velk::bench::PrivateHome home;
    StoreSource source(home.dir.path() + QStringLiteral("/notes.json"));
    const QList<NoteItem> notes = someNotes(1000);
    source.store.setNotes(notes);
    NotesManagerView sheet(&source, false);
    sheet.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        topRowButton(sheet, pin ? QStringLiteral("pin") : QStringLiteral("delete"))->click();
        QCoreApplication::processEvents(); // the rows repainted
        if (!pin) {
            state.PauseTiming();
            source.store.setNotes(notes);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}

void BM_NotesPin(benchmark::State& state)
{
    change(state, true);
}
BENCHMARK(BM_NotesPin)->Unit(benchmark::kMillisecond);

void BM_NotesDelete(benchmark::State& state)
{
    change(state, false);
}
BENCHMARK(BM_NotesDelete)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    velk::bench::PrivateHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return velk::bench::runBenchmarks(argc, argv);
}
