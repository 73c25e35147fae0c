#pragma once
// Whether the desktop has a system tray now, and word when one comes or goes. A panel started
// with the session may take its tray a moment after VELK starts, and a panel may be restarted
// or removed: the programs show their tray icons only while there is a tray to show them in.
//
// Qt's tray icon takes one of two roads, chosen when the icon is made: a StatusNotifierItem on
// the session bus when a StatusNotifierWatcher with a host registered is there, else (with Qt
// on X11 only) an XEmbed icon docked into the owner of the _NET_SYSTEM_TRAY_S<screen>
// selection. Qt 6.4 asks the bus once per process and keeps the answer, so an icon made before
// the panel took the watcher's name would take the XEmbed road for good: make tray icons only
// while `available()` says so, and never ask QSystemTrayIcon::isSystemTrayAvailable() before.
// Both roads are watched by events (the watcher's name and its host signals on the bus;
// the X server's word on the tray selection's owner), never by polling.
#include <QObject>
#include <memory>

namespace velk::xserver {
class SelectionWatch;
}

namespace velk::tray {

class TrayWatch : public QObject {
    Q_OBJECT
public:
    // Needs the application object. The XEmbed side is watched where Qt runs on xcb.
    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    // The program's own watch, made at the first call (a child of the application object).
    static TrayWatch& instance();

    bool available() const { return statusNotifierHost_ || xembedTray_; }
    // The road each is on: a StatusNotifierWatcher with a host, an owned XEmbed selection.
    bool statusNotifierHost() const { return statusNotifierHost_; }
    bool xembedTray() const { return xembedTray_; }

signals:
    // Given once for each change of available().
    void availableChanged(bool available);

private slots:
    // Asks the watcher whether a host (a panel's tray) is registered with it.
    void askWatcher();

private:
    void setStatusNotifierHost(bool on);
    void setXEmbedTray(bool on);

    bool statusNotifierHost_ = false;
    bool xembedTray_ = false;
    // The answer last asked of the watcher; an older one coming late is dropped.
    quint64 asked_ = 0;
    std::unique_ptr<xserver::SelectionWatch> xembed_;
};

} // namespace velk::tray
