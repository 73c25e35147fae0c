#pragma once
// The running app: one instance per session, the main window, the Settings window and the tray
// menu that keeps the app reachable with no window open. With a tray, closing the windows
// leaves the app in the tray and a login-item start opens no window; without one, closing the
// last window quits and a login-item start opens the window minimised. A tray that comes later
// (a panel started with the session) gets the icon; one that goes and does not come back within
// a few seconds leaves the window minimised when none was open, the way back in, and a tray that
// comes while that window is still untouched takes it back. Every window quits on
// Ctrl+Q. A second start, a reopen or a velkwidgets:// link goes to this instance over D-Bus
// (org.freedesktop.Application). The main window's place is kept across closes and starts.
#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;
class QSystemTrayIcon;
class QTimer;

namespace velk {
class ThemeStore;
}

namespace velk::app {

class AppLinks;
class MainWindow;
class SettingsView;
class TouchWatch;

class VelkApp : public QObject {
    Q_OBJECT
public:
    static inline const QString kBusName = QStringLiteral("com.harrowcrest.velk.App");
    static inline const QString kObjectPath = QStringLiteral("/com/harrowcrest/velk/App");
    // How long a login-item start waits for a tray before it opens its window minimised, and how
    // long a tray that went has to come back before the window is offered: the panel started
    // beside it at login may take a few seconds to take its tray, and a bar restarted with its
    // window manager (i3 restarts i3bar at each reload) takes it again within a moment.
    static constexpr int kTrayWaitMs = 5000;

    struct Launch {
        bool loginItem = false;
        // Started by the bus for a call to kBusName (`--gapplication-service`): no window until
        // one is asked for, tray or not.
        bool service = false;
        QList<QUrl> urls;
        // Set when the program answers and ends without starting: 0 with the --help or
        // --version text, 2 with the message for a command line it refuses.
        std::optional<int> exitStatus = std::nullopt;
        QString message = QString();
    };
    // `--login-item`, `--gapplication-service`, `--help`, `--version` and the links among the
    // arguments (the program's name first); anything else is refused.
    static Launch parseArguments(const QStringList& arguments);
    // The --help text; the man page is made from it.
    static QString helpText();
    // Hands the launch to an instance already running in this session; false when none answers.
    static bool forwardToRunningInstance(const Launch& launch);

    enum class Instance { claimed, handedOver, noAnswer, busSilent };
    // Claims the session's instance, or hands the launch to the one that holds it. A holder
    // that does not answer in time (a busy first start on a loaded machine) is asked again
    // until `patience` runs out; a start never becomes a second app beside it. busSilent: the
    // bus itself left the claim unanswered till then (it let the app in and then stalled).
    Instance claimOrHandOver(const Launch& launch, int patienceMs);

    explicit VelkApp(AppLinks* links, QObject* parent = nullptr);
    ~VelkApp() override;

    // Claims the session's single-instance name; false when another instance holds it (or
    // there is no session bus, in which case this one runs alone).
    bool claimInstance();
    // The first launch: the tray, the host, and the window unless started at login.
    void start(const Launch& launch);

    // "Open VELK": the main window, front and focused, made anew when needed.
    void openMain();
    // A reopen request: brings the window forward.
    void showMain() { openMain(); }
    void openSettings();
    void openUrls(const QList<QUrl>& urls);
    // "Quit VELK": keeps the main window's place and ends the app (the collectors with it; the
    // widget host is its own program and stays).
    void quit();
    // What ending the app does; QCoreApplication::quit() unless a test records it instead.
    void setQuitAction(std::function<void()> action) { quitAction_ = std::move(action); }
    bool hasTray() const { return tray_ != nullptr; }

    MainWindow* mainWindow() const { return main_.get(); }
    SettingsView* settingsWindow() const { return settings_.get(); }
    QMenu* trayMenu() const { return menu_.get(); }
    ThemeStore* theme() const { return theme_.get(); }

    // Starts the widget host when none answers on the session bus; true when it was started.
    static bool ensureHostRunning();

    // How long a shown window's first paint is waited for before the launch counts as done
    // anyway (a window covered on a desktop without a compositor is not painted).
    static constexpr int kFirstPaintPatienceMs = 3000;

signals:
    // Once, after start(): the launch's window has been painted and put on screen, or the
    // launch shows none (a bus start, a login start into the tray or minimised). What the first
    // paint must not wait behind (the collectors, their helper programs) starts here.
    void launched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Deletes the windows that are closed now (not merely hidden for a moment) and gives the
    // memory back.
    void releaseClosedWindows();
    // The main window, built when there is none; not shown.
    void makeMain();
    // Without a tray no window left open means no way back in: the app ends.
    void quitWhenNoWindowIsLeft();
    // The tray icon, made while the desktop has a tray (tray/TrayWatch.h) and let go when it goes.
    void showTray();
    void followTray(bool available);
    // At the end of the tray wait: the window, minimised, a way back in that needs no tray.
    void offerWindow();
    // A tray came: the offered window, untouched since, goes back into it.
    void takeBackOfferedWindow();
    void keepMainPlace();
    // Ctrl+Q on a window of the app.
    void addQuitShortcut(QWidget* window);
    void markLaunched();

    AppLinks* links_;
    std::unique_ptr<ThemeStore> theme_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<SettingsView> settings_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    std::function<void()> quitAction_;
    bool afterCloseQueued_ = false;
    // Runs while there is no tray and no window open: a login-item start waiting for the panel,
    // or a tray that went, given a moment to come back.
    QTimer* trayWait_ = nullptr;
    // The window offered at the end of the tray wait, watched for the user's first touch: until
    // then it says nothing of what the user wants, and a tray that comes takes it back.
    std::unique_ptr<TouchWatch> offered_;
    bool awaitingFirstPaint_ = false;
    bool launched_ = false;
};

// Shows a top-level window, un-minimised, in front and focused.
void bringForward(QWidget* window);

// Moves a top-level window so that it is centred on `over` (on the screen when none) and
// whole on that screen.
void placeOver(QWidget* window, const QWidget* over);

// The app's icon: the monogram, drawn at any size.
QIcon monogramIcon();
// The tray's icon: the icon theme's terminal symbol, else the monogram.
QIcon trayIcon();

} // namespace velk::app
