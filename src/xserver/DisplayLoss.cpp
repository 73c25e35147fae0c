#include "xserver/DisplayLoss.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velk::xserver {

namespace {

// The one that lives, read by the message handler on any thread.
std::atomic<DisplayLoss*> armed = nullptr;
// The handler before ours, which still prints every message the rules show.
std::atomic<QtMessageHandler> passedOn = nullptr;
// The category filter before ours: the logging rules, or whoever installed one before.
std::atomic<QLoggingCategory::CategoryFilter> rulesFilter = nullptr;
// Whether the rules show the default category's warnings; ours keeps them on regardless.
std::atomic<bool> rulesShowWarnings = true;

// Qt's X11 plug-in warns in these words right before its exit(1), from its event source and from
// its Xlib I/O error handler alike.
bool saysTheConnectionBroke(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"));
}

// By name: the filter runs under the lock of Qt's category registry, which asking Qt for its
// default category would take again.
bool isDefaultCategory(const char* name)
{
    return name && qstrcmp(name, "default") == 0;
}

// Called by Qt (under its registry's lock) for every category as it is made and whenever the
// rules change.
void keepWarningsOn(QLoggingCategory* category)
{
    if (const QLoggingCategory::CategoryFilter rules = rulesFilter.load()) rules(category);
    if (!isDefaultCategory(category->categoryName())) return;
    rulesShowWarnings.store(category->isWarningEnabled());
    category->setEnabled(QtWarningMsg, true);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const bool hiddenByRules = type == QtWarningMsg && !rulesShowWarnings.load() && isDefaultCategory(context.category);
    if (const QtMessageHandler next = passedOn.load(); next && !hiddenByRules) next(type, context, text);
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
    // Qt runs a filter over every category as it goes in, so ours needs the one before it first:
    // taken by putting Qt's own back for a moment.
    rulesFilter.store(QLoggingCategory::installFilter(nullptr));
    QLoggingCategory::installFilter(keepWarningsOn);
}

DisplayLoss::~DisplayLoss()
{
    armed.store(nullptr);
    QLoggingCategory::installFilter(rulesFilter.exchange(nullptr));
    qInstallMessageHandler(passedOn.exchange(nullptr));
    rulesShowWarnings.store(true);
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

} // namespace velk::xserver
