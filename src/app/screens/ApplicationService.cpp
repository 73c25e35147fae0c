#include "app/screens/ApplicationService.h"

#include "ApplicationAdaptor.h"
#include "app/screens/ServiceWiring.h"
#include "app/screens/VelkApp.h"

#include <QDBusVariant>
#include <QUrl>

namespace velk::app {

ApplicationService::ApplicationService(VelkApp* app) : QObject(app), app_(app)
{
    new ApplicationAdaptor(this);
}

void ApplicationService::Activate(const QVariantMap&)
{
    app_->showMain();
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap&)
{
    QList<QUrl> urls;
    for (const QString& u : uris)
        urls << QUrl(u);
    app_->openUrls(urls);
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap&)
{
    if (name == QLatin1String("media")) {
        // A tile's transport button, sent here when the app was not running (the bus started
        // it for this call): the player gets the command, and no window opens.
        QVariant command = parameter.value(0);
        if (command.canConvert<QDBusVariant>()) command = command.value<QDBusVariant>().variant();
        runMediaCommand(command.toString());
    } else if (name == QLatin1String("settings")) {
        app_->openSettings();
    } else {
        app_->showMain();
    }
}

} // namespace velk::app
