/*
 * Defines the four notes widgets through one template. They share NotesProvider, a LocalProvider
 * pairing NoteItem's samples with NotesStore::latest(). Each widget picks a view type, and
 * notesView decides at compile time whether that view takes one optional note or the full list.
 * notesWidget also places a url in the definition.
 */
#include "widgets/status/notes/NotesWidgets.h"

#include "shared/data/notes/NotesStore.h"
#include "shared/look/VelkWidget.h"
#include "shared/widget/WidgetKinds.h"
#include "widgets/status/notes/NotesViews.h"

namespace velk {

using timeline::WidgetFamily;
using Tone = WidgetPalette::Tone;
using Notes = std::vector<NoteItem>;

NotesProvider::NotesProvider() : LocalProvider{&NoteItem::samples, [] { return NotesStore::latest(); }, kReloadMinutes}
{}

namespace {

// The quick and single views draw the latest note alone, the list and pinned views the whole
// list.
template <class NotesView>
view::View notesView(const Notes& notes, const WCtx& ctx)
{
    // If the view can be built from an optional NoteItem and ctx, it gets the first note, or
    // nullopt when there are none. That note is the newest when the list comes from
    // NotesStore::latest(). Otherwise the view gets the whole list in provider order.
    if constexpr (requires { NotesView{std::optional<NoteItem>(), ctx}; })
        return NotesView{notes.empty() ? std::nullopt : std::optional<NoteItem>(notes.front()), ctx};
    else
        return NotesView{notes, ctx};
}

template <class NotesView>
timeline::WidgetDefinition notesWidget(const char* kind, const char* name, const char* description, WidgetFamily family,
                                       Tone tone, const char* url)
{
    return velkWidget<SurfaceConfigIntent>({kind, name, description, family, tone, GalleryCategory::notes, url},
                                           NotesProvider{},
                                           [](const NotesProvider::Entry& entry, const WCtx& ctx) -> view::View {
                                               return notesView<NotesView>(entry.data, ctx);
                                           });
}

} // namespace

timeline::WidgetDefinition NotesQuickWidget::body() const
{
    // Only the quick note uses kNewNoteWidgetURL; the other three share kNotesWidgetURL.
    return notesWidget<NotesQuickNote>(kinds::notesQuick, "Quick Note", "Your latest note; tap to jot a new one.",
                                       WidgetFamily::medium, Tone::dark, kNewNoteWidgetURL);
}

timeline::WidgetDefinition NotesSingleWidget::body() const
{
    return notesWidget<NotesSingle>(kinds::notesSingle, "Single Note", "Your latest note.", WidgetFamily::small,
                                    Tone::light, kNotesWidgetURL);
}

timeline::WidgetDefinition NotesListWidget::body() const
{
    return notesWidget<NotesList>(kinds::notesList, "Notes List", "Your recent notes.", WidgetFamily::small, Tone::dark,
                                  kNotesWidgetURL);
}

timeline::WidgetDefinition NotesPinnedWidget::body() const
{
    return notesWidget<NotesPinned>(kinds::notesPinned, "Pinned", "Two pinned notes side by side.",
                                    WidgetFamily::medium, Tone::light, kNotesWidgetURL);
}

} // namespace velk
