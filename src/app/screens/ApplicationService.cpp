#include "app/screens/ApplicationService.h"

#include "ApplicationAdaptor.h"
#include "app/screens/ServiceWiring.h"
#include "app/screens/VelkApp.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QTimer>
#include <QUrl>

namespace velk::app {

ApplicationService::ApplicationService(VelkApp* app) : QObject(app), app_(app)
{
    new ApplicationAdaptor(this);
    // The bus tells its own end as a local signal.
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                          QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                                          this, SLOT(disconnected()));
}

// Each call is answered at once and carried out from the event loop afterwards: building a
// window (the notes sheet with a thousand notes) can take longer than a caller waits, and a
// second start that hears nothing must not conclude that no VELK is running.

void ApplicationService::Activate(const QVariantMap&)
{
    QTimer::singleShot(0, app_, [app = app_] { app->showMain(); });
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap&)
{
    QList<QUrl> urls;
    for (const QString& u : uris)
        urls << QUrl(u);
    QTimer::singleShot(0, app_, [app = app_, urls] { app->openUrls(urls); });
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap&)
{
    if (name == QLatin1String("media")) {
        // A tile's transport button, sent here when the app was not running (the bus started
        // it for this call): the player gets the command, and no window opens.
        QVariant command = parameter.value(0);
        if (command.canConvert<QDBusVariant>()) command = command.value<QDBusVariant>().variant();
        QTimer::singleShot(0, app_, [command = command.toString()] { runMediaCommand(command); });
        return;
    }
    const bool settings = name == QLatin1String("settings");
    QTimer::singleShot(0, app_, [app = app_, settings] {
        if (settings)
            app->openSettings();
        else
            app->showMain();
    });
}

} // namespace velk::app
