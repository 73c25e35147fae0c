/*
 * Finds notes.json in the app group's container and reads it into notes sorted newest first,
 * turning each failure into an empty list.
 */
#include "widgets/status/notes/NotesStore.h"

#include "platform/core/Coding.h"
#include "platform/core/Defaults.h"
#include "platform/core/FileSave.h"
#include "platform/core/GroupContainer.h"
#include "platform/core/Log.h"

#include <QDir>

#include <algorithm>

namespace velk {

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
        // A missing file is not logged; other failures log the reason that readRegularFile gave.
        if (!missing) qCWarning(lcWidgets) << "notes: not read:" << why;
        return {};
    }
    // Bytes that fail to decode also give an empty list, without a log.
    std::vector<NoteItem> notes = decodeJson<std::vector<NoteItem>>(*bytes).value_or(std::vector<NoteItem>{});
    // Sorts descending by sinceReference: edits at 5, 9 and 9 come out as 9, 9, 5.
    std::stable_sort(notes.begin(), notes.end(), [](const NoteItem& a, const NoteItem& b) {
        return a.edited.sinceReference > b.edited.sinceReference;
    });
    return notes;
}

} // namespace velk
