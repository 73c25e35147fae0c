#include "tileroad/DisplayLoss.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velk::host {

namespace {

// The one that lives, read by the message handler on any thread.
std::atomic<DisplayLoss*> armed = nullptr;
// The handler before ours, which still prints every message.
std::atomic<QtMessageHandler> passedOn = nullptr;

// Qt's X11 plug-in warns in these words right before its exit(1), from its event source and from
// its Xlib I/O error handler alike.
bool saysTheConnectionBroke(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"));
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (const QtMessageHandler next = passedOn.load()) next(type, context, text);
    DisplayLoss* loss = armed.load();
    if (!loss || !saysTheConnectionBroke(type, text)) return;
    // Settling needs the thread that owns the program's objects; elsewhere Qt's exit goes on.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) loss->end();
}

} // namespace

DisplayLoss::DisplayLoss(std::function<void()> settle) : settle_(std::move(settle))
{
    passedOn.store(qInstallMessageHandler(handleMessage));
    armed.store(this);
}

DisplayLoss::~DisplayLoss()
{
    armed.store(nullptr);
    qInstallMessageHandler(passedOn.exchange(nullptr));
}

QString DisplayLoss::reason()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    return QStringLiteral("the X server is gone (the connection to %1 broke); quitting")
        .arg(display.isEmpty() ? QStringLiteral("it") : display);
}

void DisplayLoss::end()
{
    // Once: a warning given while settling does not end it again.
    armed.store(nullptr);
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(reason()));
    if (settle_) settle_();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(kStatus);
}

} // namespace velk::host
