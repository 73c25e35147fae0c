#pragma once
// The focused application on a KWin Wayland session. KWin tells no other program which window
// is active, but it runs scripts that a session program loads over D-Bus
// (org.kde.kwin.Scripting). The one loaded here reports every activation (the window's
// resourceClass and resourceName, its WM_CLASS or app id) back to this object on the session
// bus; reports from anyone but KWin are ignored. The script is loaded again when KWin restarts
// and unloaded when this object goes.
#include "app/services/backends/desktop/ActivitySources.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <memory>

class QDBusServiceWatcher;

namespace velk {

class KWinActiveWindow : public QObject, public DesktopActivity, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velk.ActiveWindow")
public:
    // The name under which KWin keeps the script (one per user session).
    static const QString kPluginName;

    // Starts reporting: nothing when org.kde.KWin is not on the bus or this object cannot be
    // registered. The script file is written to `scriptFolder` (default: $XDG_RUNTIME_DIR,
    // else the temporary folder), where KWin reads it.
    static std::unique_ptr<KWinActiveWindow> start(const QDBusConnection& bus, const QString& scriptFolder = {});
    ~KWinActiveWindow() override;

    std::optional<QString> frontmostApplicationName() override;
    double idleSeconds() override { return 0; }

    // The script's text for reports to `service` at `path` (what start() writes).
    static QString script(const QString& service, const QString& path);

public slots:
    // Called by the script: the class and instance of the window that now has the focus, both
    // empty when none has. The bus's method name.
    // NOLINTNEXTLINE(readability-identifier-naming)
    Q_SCRIPTABLE void Activated(const QString& resourceClass, const QString& resourceName);

private:
    KWinActiveWindow(const QDBusConnection& bus, QString path, QString scriptFile);
    void load();
    void unload();

    QDBusConnection bus_;
    QString path_;
    QString scriptFile_;
    QString kwinOwner_; // KWin's unique name on the bus, once it has answered the load
    QString resourceClass_, resourceName_;
    struct Report {
        QString sender, resourceClass, resourceName;
    };
    std::optional<Report> early_;
    QDBusServiceWatcher* watcher_ = nullptr;
    activity::ApplicationNames names_;
};

} // namespace velk
