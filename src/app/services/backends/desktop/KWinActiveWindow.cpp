#include "app/services/backends/desktop/KWinActiveWindow.h"

#include "platform/core/FileSave.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace velk {

const QString KWinActiveWindow::kPluginName = QStringLiteral("velk-active-window");
const QString KWinActiveWindow::kInterface = QStringLiteral("com.harrowcrest.velk.ActiveWindow");

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
// The script files are named velk-active-window-<process>-<number>.js.
const QString kScriptPrefix = QStringLiteral("velk-active-window-");

QDBusMessage scripting(const QString& method, const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kKWinService, QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(args);
    return call;
}

// A JavaScript string literal for any text (a JSON string is one).
QString jsString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Removes the script files of runs of the app that ended without removing theirs (killed, or
// the machine went down): their process is gone.
void removeStaleScripts(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kScriptPrefix + QStringLiteral("*.js")}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const qint64 pid = name.mid(kScriptPrefix.size()).section(u'-', 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid()) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        QFile::remove(dir.filePath(name));
    }
}

} // namespace

namespace kwin {

// What the script last reported, shared between the thread that takes the reports and the
// one that asks for the focused application.
class Reports {
public:
    // A report from `sender`; only KWin's count, and the first may come before KWin's name is
    // known (the script runs before the answer to the load is handled).
    void take(const QString& sender, QString resourceClass, QString resourceName)
    {
        if (resourceClass.size() > KWinActiveWindow::kMaxNameLength ||
            resourceName.size() > KWinActiveWindow::kMaxNameLength) {
            resourceClass.clear();
            resourceName.clear();
        }
        const QMutexLocker lock(&mutex_);
        if (owner_.isEmpty()) {
            early_ = Report{sender, std::move(resourceClass), std::move(resourceName)};
            return;
        }
        if (sender != owner_) return;
        current_ = Report{sender, std::move(resourceClass), std::move(resourceName)};
    }
    // KWin answered the load from `owner`.
    void setOwner(const QString& owner)
    {
        const QMutexLocker lock(&mutex_);
        owner_ = owner;
        if (early_.sender == owner_) current_ = early_;
        early_ = {};
    }
    // KWin went away or restarted: what it reported no longer holds.
    void forget()
    {
        const QMutexLocker lock(&mutex_);
        owner_.clear();
        current_ = {};
        early_ = {};
    }
    std::pair<QString, QString> current() const
    {
        const QMutexLocker lock(&mutex_);
        return {current_.resourceClass, current_.resourceName};
    }

private:
    struct Report {
        QString sender, resourceClass, resourceName;
    };
    mutable QMutex mutex_;
    QString owner_; // KWin's unique name on the bus, once it has answered the load
    Report current_, early_;
};

// The object the script calls, living on a thread of its own.
class ReportReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.harrowcrest.velk.ActiveWindow")
public:
    explicit ReportReceiver(std::shared_ptr<Reports> reports) : reports_(std::move(reports)) {}

public slots:
    // The class and instance of the window that now has the focus, both empty when none has.
    // The bus's method name.
    // NOLINTNEXTLINE(readability-identifier-naming)
    Q_SCRIPTABLE void Activated(const QString& resourceClass, const QString& resourceName)
    {
        if (calledFromDBus()) reports_->take(message().service(), resourceClass, resourceName);
    }

private:
    std::shared_ptr<Reports> reports_;
};

} // namespace kwin

QString KWinActiveWindow::script(const QString& service, const QString& path)
{
    // KWin 5 names the focused window activeClient and announces it with clientActivated,
    // KWin 6 says activeWindow and windowActivated. KWin 5 keeps resourceClass as bytes, which
    // its script engine turns into text with String().
    return QStringLiteral(R"((function () {
    function text(value) {
        return value === undefined || value === null ? "" : String(value);
    }
    function report(window) {
        callDBus(%1, %2, %3, "Activated",
                 window ? text(window.resourceClass) : "", window ? text(window.resourceName) : "");
    }
    if (workspace.windowActivated) {
        workspace.windowActivated.connect(report);
        report(workspace.activeWindow);
    } else {
        workspace.clientActivated.connect(report);
        report(workspace.activeClient);
    }
})();
)")
        .arg(jsString(service), jsString(path), jsString(kInterface));
}

KWinActiveWindow::KWinActiveWindow(const QDBusConnection& bus, const QDBusConnection& reportBus, QString path,
                                   QString scriptFile)
    : bus_(bus), reportBus_(reportBus), path_(std::move(path)), scriptFile_(std::move(scriptFile)),
      reports_(std::make_shared<kwin::Reports>()), thread_(new QThread), receiver_(new kwin::ReportReceiver(reports_))
{
    thread_->setObjectName(QStringLiteral("velk-kwin-reports"));
    receiver_->moveToThread(thread_);
    thread_->start();
}

std::unique_ptr<KWinActiveWindow> KWinActiveWindow::start(const QDBusConnection& bus, const QString& scriptFolder)
{
    if (!activity::hasOwner(bus, kKWinService)) return nullptr;
    static std::atomic<int> made{0};
    const int number = ++made;
    QString folder = scriptFolder;
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!QDir::isAbsolutePath(folder) || !QDir(folder).exists()) folder = QDir::tempPath();
    }
    removeStaleScripts(folder);
    const QString path = QStringLiteral("/com/harrowcrest/velk/ActiveWindow/%1").arg(number);
    const QString file =
        QStringLiteral("%1/%2%3-%4.js").arg(folder, kScriptPrefix).arg(QCoreApplication::applicationPid()).arg(number);
    const QString connectionName = QStringLiteral("velk-kwin-reports-%1").arg(number);
    const QDBusConnection reportBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    QString error;
    bool ready = reportBus.isConnected();
    if (!ready)
        error = reportBus.lastError().message();
    else
        ready = saveFileAtomically(file, script(reportBus.baseService(), path).toUtf8(), &error, FileAccess::ownerOnly);
    if (!ready) {
        qCWarning(lcGeneral).noquote() << "screen time: no KWin script:" << error;
        QDBusConnection::disconnectFromBus(connectionName);
        return nullptr;
    }
    std::unique_ptr<KWinActiveWindow> self(new KWinActiveWindow(bus, reportBus, path, file));
    if (!self->reportBus_.registerObject(path, self->receiver_, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcGeneral) << "screen time: cannot offer" << path << "on the session bus";
        self->path_.clear();
        return nullptr;
    }
    KWinActiveWindow* raw = self.get();
    // The script goes at the end of the app, whatever ends it, while the bus is still there.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, raw, [raw] { raw->finish(); });
    self->watcher_ = new QDBusServiceWatcher(kKWinService, self->bus_, QDBusServiceWatcher::WatchForOwnerChange, raw);
    connect(self->watcher_, &QDBusServiceWatcher::serviceOwnerChanged, raw,
            [raw](const QString&, const QString&, const QString& newOwner) {
                // A new KWin has none of our script.
                raw->reports_->forget();
                if (!newOwner.isEmpty()) raw->load();
            });
    self->load();
    return self;
}

KWinActiveWindow::~KWinActiveWindow()
{
    finish();
}

void KWinActiveWindow::finish()
{
    if (finished_) return;
    finished_ = true;
    delete watcher_;
    watcher_ = nullptr;
    if (!path_.isEmpty()) {
        reportBus_.unregisterObject(path_);
        // Waited for briefly, so the message leaves before the connection goes.
        bus_.call(scripting(QStringLiteral("unloadScript"), {kPluginName}), QDBus::Block, 500);
    }
    // The receiver goes on its own thread, after the reports already queued for it.
    QMetaObject::invokeMethod(
        receiver_, [receiver = receiver_] { delete receiver; }, Qt::BlockingQueuedConnection);
    receiver_ = nullptr;
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    QDBusConnection::disconnectFromBus(reportBus_.name());
    QFile::remove(scriptFile_);
}

void KWinActiveWindow::load()
{
    // A script of an earlier run that ended without unloading it still calls a name that is
    // gone; it is replaced. The calls are not waited for, and KWin takes them in this order.
    bus_.asyncCall(scripting(QStringLiteral("unloadScript"), {kPluginName}));
    auto* loaded = new QDBusPendingCallWatcher(
        bus_.asyncCall(scripting(QStringLiteral("loadScript"), {scriptFile_, kPluginName})), this);
    connect(loaded, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCWarning(lcGeneral).noquote() << "screen time: KWin did not load the script:" << reply.errorMessage();
            return;
        }
        // Whoever answered the load is KWin; only its reports count.
        reports_->setOwner(reply.service());
    });
    bus_.asyncCall(scripting(QStringLiteral("start")));
}

std::optional<QString> KWinActiveWindow::frontmostApplicationName()
{
    const auto [resourceClass, resourceName] = reports_->current();
    if (resourceClass.isEmpty() && resourceName.isEmpty()) return std::nullopt;
    return names_.displayName(resourceName, resourceClass);
}

} // namespace velk

#include "KWinActiveWindow.moc"
