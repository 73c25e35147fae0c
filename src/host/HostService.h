#pragma once
// The host's D-Bus service, com.harrowcrest.velk.WidgetHost on the session bus: the reload
// calls the app and the widgets' intents make, and the placement calls of `velk-widgets add`,
// `remove` and `placed`. Owning the name is what makes the host a single instance. The
// interface is src/platform/timeline/com.harrowcrest.velk.WidgetHost.xml.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace velk::host {

class WidgetHost;

class HostService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit HostService(WidgetHost* host);

    // Registers the object and takes the name. False, with `error` set, when another host
    // holds the name (or there is no session bus).
    bool registerOnSessionBus(QString* error);
    bool registerOn(QDBusConnection bus, QString* error);
    // Asks the bus it is on whether it still answers, without waiting for the answer:
    // busStalled() the first time one does not come within the start's deadline.
    void askWhetherBusAnswers();

signals:
    // The connection to the bus the service is on was lost (the bus ended).
    void busLost();
    // The bus took a question and gave no answer in time (its daemon stopped or hangs). Once.
    void busStalled();
    // Quit was called (by `velk-widgets quit`): the host is to end.
    void quitRequested();

public slots:
    // The methods of com.harrowcrest.velk.WidgetHost, called by its generated adaptor (named as
    // on the bus).
    // NOLINTBEGIN(readability-identifier-naming)
    void ReloadTimelines(const QString& kind);
    void ReloadAllTimelines();
    // The new widget's id, or "" for an unknown kind; an error reply when it was not saved.
    QString AddWidget(const QString& kind);
    bool RemoveWidget(const QString& id);
    // The placement file's JSON.
    QString PlacedWidgets();
    void Quit();
    // NOLINTEND(readability-identifier-naming)

private slots:
    void disconnected();

private:
    // For a change asked over the bus whose asker has left it meanwhile: answered with an error,
    // and not made.
    bool callerGaveUp();

    WidgetHost* host_;
    QDBusConnection bus_{QString()};
    bool toldStalled_ = false;
};

} // namespace velk::host
