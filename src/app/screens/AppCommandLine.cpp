// velk's command line: what VelkApp::parseArguments reads and the --help text made from the
// same options (the man page is made from that text).
#include "app/screens/VelkApp.h"

#include "platform/core/ProgramHelp.h"

#include <QCommandLineParser>

namespace velk::app {

namespace {

struct LaunchOptions {
    QCommandLineOption loginItem{QStringLiteral("login-item"),
                                 QStringLiteral("Starts as at login: the collectors and the tray icon, no window. "
                                                "Where no tray has come within a few seconds, the window opens "
                                                "minimised; a tray that comes later gets the icon and takes the "
                                                "window back while it is untouched.")};
    QCommandLineOption service{QStringLiteral("gapplication-service"),
                               QStringLiteral("Starts for a call on the session bus: the collectors and the tray "
                                              "icon, no window until one is asked for.")};
    QCommandLineOption help = helpOption();
    QCommandLineOption version = versionOption();

    QList<QCommandLineOption> all() const { return {loginItem, service, help, version}; }
};

} // namespace

VelkApp::Launch VelkApp::parseArguments(const QStringList& arguments)
{
    const LaunchOptions options;
    QCommandLineParser parser;
    parser.addOptions(options.all());
    Launch launch;
    const bool parsed = parser.parse(arguments);
    // --help and --version answer whatever else is there, and start nothing.
    if (parser.isSet(options.help) || parser.isSet(options.version)) {
        launch.exitStatus = 0;
        launch.message =
            parser.isSet(options.help) ? helpText() : versionText(QStringLiteral("velk"), QStringLiteral(VELK_VERSION));
        return launch;
    }
    if (!parsed) {
        launch.exitStatus = 2;
        launch.message = escapedControls(parser.errorText()) + QStringLiteral(" (velk --help lists the options)");
        return launch;
    }
    launch.loginItem = parser.isSet(options.loginItem);
    launch.service = parser.isSet(options.service);
    for (const QString& a : parser.positionalArguments()) {
        const QUrl url(a);
        if (!a.contains(QLatin1String("://")) || !url.isValid()) {
            launch.exitStatus = 2;
            launch.message =
                QStringLiteral("\"%1\" is not a link, such as velkwidgets://open/calendar").arg(escapedControls(a));
            return launch;
        }
        launch.urls << url;
    }
    return launch;
}

QString VelkApp::helpText()
{
    const LaunchOptions options;
    ProgramHelp help;
    help.synopsis = {QStringLiteral("[--login-item | --gapplication-service] [URL...]")};
    help.summary = QStringLiteral("the VELK app: the widget gallery, themes and settings");
    help.description = {
        QStringLiteral("velk shows every VELK widget live in a gallery, restyles them with themes, has the "
                       "settings and the notes and habits managers, and runs the collectors that feed the widgets "
                       "(music player, mail, screen time, Bluetooth batteries, location, notes). It starts the "
                       "widget host, velk-widgets, when none answers on the session bus."),
        QStringLiteral("One instance runs per session, under the D-Bus name com.harrowcrest.velk.App: a second "
                       "start, or an opened velkwidgets:// link, goes to the running one, which brings its window "
                       "forward."),
        QStringLiteral("Where the desktop has a system tray, closing the windows leaves the app in the tray; "
                       "without one, closing the last window quits it. A tray that appears while the app runs gets "
                       "its icon, and when the tray goes and has not come back within a few seconds the window "
                       "(minimised) is the way back in."),
        QStringLiteral("A call to com.harrowcrest.velk.App starts the app when it is not running "
                       "(--gapplication-service), and a login item that the Settings switch writes starts it with "
                       "--login-item; both start with the tray only.")};
    help.options = options.all();
    help.after = {
        HelpSection{QStringLiteral("Arguments"),
                    {{QStringLiteral("URL"),
                      QStringLiteral("A velkwidgets:// link to open, such as velkwidgets://open/calendar.")}},
                    {}},
        HelpSection{QStringLiteral("Environment"),
                    {{QStringLiteral("VELK_MAILDIR"), QStringLiteral("The mail folder read (default: ~/Maildir).")},
                     {QStringLiteral("VELK_BTPROFILER"),
                      QStringLiteral("The Bluetooth battery helper to run in place of the installed one.")},
                     {QStringLiteral("VELK_NMEA_FILE"),
                      QStringLiteral("A recorded NMEA file replayed in place of the location service.")},
                     {QStringLiteral("VELK_REVERSE_GEOCODING_URL"),
                      QStringLiteral("The service that names the place of a position (default "
                                     "https://nominatim.openstreetmap.org).")},
                     {QStringLiteral("VELK_HTTP_TIMEOUT_MS"),
                      QStringLiteral("How long a web request may take, in milliseconds (default 60000).")},
                     {QStringLiteral("VELK_TILES"),
                      QStringLiteral("auto, wayland or x11: the road the widget host's tiles take, which the app's "
                                     "windows follow (default auto).")},
                     {QStringLiteral("VELK_APP_FIRST_PAINT"),
                      QStringLiteral("Set to 1, says on standard error when the window first painted (a measuring "
                                     "aid).")}},
                    {}},
        HelpSection{QStringLiteral("Files"),
                    {{QStringLiteral("$XDG_CONFIG_HOME/autostart/velk.desktop"),
                      QStringLiteral("The login item, written by the Launch VELK at login switch.")},
                     {QStringLiteral("$XDG_DATA_HOME/velk/"), QStringLiteral("The state the VELK programs share.")}},
                    {}},
        HelpSection{QStringLiteral("Exit status"),
                    {{QStringLiteral("0"), QStringLiteral("Done, or handed over to the VELK already running.")},
                     {QStringLiteral("1"),
                      QStringLiteral(
                          "Failed: no display can be reached (neither a Wayland compositor that answers "
                          "nor an X server), the VELK already running did not answer, or the session bus let VELK in "
                          "and then did not answer.")},
                     {QStringLiteral("2"), QStringLiteral("Bad command line.")}},
                    {}}};
    return velk::helpText(QStringLiteral("velk"), help);
}

} // namespace velk::app
