#include "app/screens/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velk::app {

QString LoginItem::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/velk.desktop");
}

QString LoginItem::entryText(const QString& program)
{
    // Exec quotes the path so one with blanks still starts. Within the quotes a backslash, a
    // quote, a backtick and a dollar sign are escaped and a percent sign doubled; the key's
    // value being a string, its backslashes are then escaped once more.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'\\' || c == u'"' || c == u'`' || c == u'$') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // TryExec is a plain string: the desktop skips the entry once the program is gone (the
    // package removed), rather than failing to start it at every login.
    QString path = program;
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=VELK\n"
                          "Comment=Dot-matrix desktop widgets and their collectors\n"
                          "TryExec=%2\n"
                          "Exec=\"%1\" --login-item\n"
                          "Icon=velk\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quoted, path);
}

bool LoginItem::registerItem()
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    const QString program = QCoreApplication::applicationFilePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(entryText(program.isEmpty() ? QStringLiteral("velk") : program).toUtf8());
    return file.commit();
}

bool LoginItem::unregisterItem()
{
    const QString path = entryPath();
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool LoginItem::isRegistered()
{
    return QFileInfo::exists(entryPath());
}

} // namespace velk::app
