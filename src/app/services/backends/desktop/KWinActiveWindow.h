#pragma once
// The focused application on a KWin Wayland session. KWin tells no other program which window
// is active, but it runs scripts that a session program loads over D-Bus
// (org.kde.kwin.Scripting). The one loaded here reports every activation (the window's
// resourceClass and resourceName, its WM_CLASS or app id) back to this object on the session
// bus; reports from anyone but KWin are ignored. The script is loaded again when KWin restarts
// and unloaded, its file removed, when this object goes or the application quits.
//
// The reports come on a bus connection of their own and are taken on a thread of their own,
// never the one that paints the app's windows: whoever owns KWin's name may send them as often
// and as large as it likes. A bus connection reads its messages in the order they came, so on
// the app's own connection a flood of reports would hold up every call to the app behind it;
// on this one it holds up only the reports. A report with a name longer than any window class
// is taken as no application known.
#include "app/services/backends/desktop/ActivitySources.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

class QDBusServiceWatcher;
class QThread;

namespace velk {

namespace kwin {
class Reports;
class ReportReceiver;
} // namespace kwin

class KWinActiveWindow : public QObject, public DesktopActivity {
    Q_OBJECT
public:
    // The name under which KWin keeps the script (one per user session).
    static const QString kPluginName;
    // The bus interface the script calls.
    static const QString kInterface;
    // The longest class or instance name kept; a longer one names no window.
    static constexpr qsizetype kMaxNameLength = 255;

    // Starts reporting: nothing when org.kde.KWin is not on the bus or this object cannot be
    // registered. The script file is written to `scriptFolder` (default: $XDG_RUNTIME_DIR,
    // else the temporary folder), where KWin reads it; script files that an earlier run of the
    // app left there (it was killed) are removed first.
    static std::unique_ptr<KWinActiveWindow> start(const QDBusConnection& bus, const QString& scriptFolder = {});
    ~KWinActiveWindow() override;

    std::optional<QString> frontmostApplicationName() override;
    double idleSeconds() override { return 0; }

    // The bus name and path reports are sent to, and the script's file.
    QString service() const { return reportBus_.baseService(); }
    const QString& path() const { return path_; }
    const QString& scriptFile() const { return scriptFile_; }

    // The script's text for reports to `service` at `path` (what start() writes).
    static QString script(const QString& service, const QString& path);

private:
    KWinActiveWindow(const QDBusConnection& bus, const QDBusConnection& reportBus, QString path, QString scriptFile);
    void load();
    // Unloads the script, stops taking reports and removes the file; once.
    void finish();

    QDBusConnection bus_;
    QDBusConnection reportBus_; // the reports' own connection to the session bus
    QString path_;
    QString scriptFile_;
    bool finished_ = false;
    std::shared_ptr<kwin::Reports> reports_;
    QThread* thread_ = nullptr;
    kwin::ReportReceiver* receiver_ = nullptr; // lives in thread_
    QDBusServiceWatcher* watcher_ = nullptr;
    activity::ApplicationNames names_;
};

} // namespace velk
