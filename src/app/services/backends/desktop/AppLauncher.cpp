/*
 * Finds a MIME type's default application in the mimeapps.list files and starts it from its
 * desktop entry. defaultApplication walks mimeappsFiles() in order, reads each file under a size
 * cap, and returns the first id from defaultsIn whose desktop file DesktopEntries::findFile finds.
 * defaultIn takes the first listed id from one text and does no such check. launch turns an id
 * into its entry, splits the Exec line with commandLine, looks a bare program name up on $PATH and
 * hands it to startProgram. Each failure goes through fail, which logs the reason and also sets
 * the caller's error.
 */
#include "app/services/backends/desktop/AppLauncher.h"

#include "app/services/backends/desktop/DesktopEntries.h"
#include "platform/core/FileSave.h"
#include "platform/core/Log.h"
#include "platform/core/StartedPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velk {

namespace {

// A mimeapps.list of a few hundred associations is a few kilobytes.
constexpr qint64 kMaxMimeappsBytes = qint64{1024} * 1024;

// The ids of the [Default Applications] line for a MIME type, in their order.
QStringList defaultsIn(const QByteArray& text, const QString& mimeType)
{
    QStringList ids;
    bool inDefaults = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Any other header ends the section, so a type listed only under [Added Associations]
        // yields nothing.
        if (line.startsWith('[')) {
            inDefaults = line == "[Default Applications]";
            continue;
        }
        if (!inDefaults) continue;
        const qsizetype eq = line.indexOf('=');
        // eq <= 0 skips lines with no "=" or with nothing before it. Repeated lines for the same
        // type all add their ids, in file order.
        if (eq <= 0 || QString::fromUtf8(line.left(eq).trimmed()) != mimeType) continue;
        // Example: "x-scheme-handler/mailto=a.desktop;;b.desktop;" gives ["a.desktop",
        // "b.desktop"]; the empty ids between and after the semicolons are dropped.
        for (const QByteArray& id : line.mid(eq + 1).split(';'))
            if (!id.trimmed().isEmpty()) ids << QString::fromUtf8(id.trimmed());
    }
    return ids;
}

// Returns false so that a caller can return its result directly.
bool fail(QString* error, const QString& why)
{
    qCWarning(lcGeneral).noquote() << why;
    if (error) *error = why;
    return false;
}

// The user's own file comes first, so its choice is found before the system-wide ones.
QStringList mimeappsFiles()
{
    QStringList files{DesktopEntries::xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) +
                      QStringLiteral("/mimeapps.list")};
    for (const QString& d : DesktopEntries::xdgDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        files << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : DesktopEntries::applicationDirs())
        files << d + QStringLiteral("/mimeapps.list") << d + QStringLiteral("/defaults.list");
    return files;
}

} // namespace

std::optional<QString> AppLauncher::defaultIn(const QByteArray& text, const QString& mimeType)
{
    const QStringList ids = defaultsIn(text, mimeType);
    if (ids.isEmpty()) return std::nullopt;
    return ids.first();
}

std::optional<QString> AppLauncher::defaultApplication(const QString& mimeType)
{
    for (const QString& path : mimeappsFiles()) {
        QString why;
        bool missing = false;
        const std::optional<QByteArray> text = readRegularFile(path, kMaxMimeappsBytes, &why, &missing);
        if (!text) {
            // A file that is simply absent is normal and is not logged; any other read failure is.
            if (!missing) qCWarning(lcGeneral).noquote() << "default applications not read:" << why;
            continue;
        }
        // A listed application that is not installed, or whose id leads out of the
        // applications folders, is passed over for the next.
        for (const QString& id : defaultsIn(*text, mimeType))
            if (DesktopEntries::findFile(id)) return id;
    }
    return std::nullopt;
}

// Example: "\"/opt/my app/run\" --new %U" gives ["/opt/my app/run", "--new"]. A backslash is an
// escape only inside quotes, and a "%" at the very end is kept as a literal.
std::optional<QStringList> AppLauncher::commandLine(const QString& exec)
{
    QStringList args;
    QString current;
    bool inQuotes = false, hasCurrent = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"')
                inQuotes = false;
            else if (c == u'\\' && i + 1 < exec.size())
                current += exec[++i];
            else
                current += c;
        } else if (c == u'"') {
            // hasCurrent is set at the opening quote, so "" still yields an empty argument.
            inQuotes = hasCurrent = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasCurrent) args << current;
            current.clear();
            hasCurrent = false;
        } else if (c == u'%' && i + 1 < exec.size()) {
            // Field codes (%f %u %i ...) stand for files and URLs we do not pass; %% is a "%".
            if (exec[++i] == u'%') {
                current += u'%';
                hasCurrent = true;
            }
        } else {
            current += c;
            hasCurrent = true;
        }
    }
    if (inQuotes) return std::nullopt;
    if (hasCurrent) args << current;
    // A line holding only blanks or only field codes runs nothing.
    if (args.isEmpty()) return std::nullopt;
    return args;
}

bool AppLauncher::launch(const QString& desktopId, QString* error)
{
    const std::optional<QString> path = DesktopEntries::findFile(desktopId);
    if (!path) return fail(error, QStringLiteral("cannot start %1: no such application").arg(desktopId));
    const auto entry = DesktopEntries::read(*path);
    if (!entry)
        return fail(error, QStringLiteral("cannot start %1: %2 is not a readable desktop entry").arg(desktopId, *path));
    const auto command = commandLine(entry->exec);
    if (!command) return fail(error, QStringLiteral("cannot start %1: its Exec line runs nothing").arg(desktopId));
    QStringList args = *command;
    const QString program = args.takeFirst();
    // findExecutable gives an empty string when the name is not on $PATH, and the next check
    // catches that.
    const QString executable = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (executable.isEmpty() || !QFileInfo(executable).isExecutable())
        return fail(error, QStringLiteral("cannot start %1: the program %2 is not there").arg(desktopId, program));
    if (!startProgram(executable, args))
        return fail(error, QStringLiteral("cannot start %1: %2 did not start").arg(desktopId, executable));
    return true;
}

} // namespace velk
