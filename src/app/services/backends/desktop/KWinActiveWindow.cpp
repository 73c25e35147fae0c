#include "app/services/backends/desktop/KWinActiveWindow.h"

#include "platform/core/FileSave.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>

namespace velk {

const QString KWinActiveWindow::kPluginName = QStringLiteral("velk-active-window");

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");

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

} // namespace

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
        callDBus(%1, %2, "org.velk.ActiveWindow", "Activated",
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
        .arg(jsString(service), jsString(path));
}

KWinActiveWindow::KWinActiveWindow(const QDBusConnection& bus, QString path, QString scriptFile)
    : bus_(bus), path_(std::move(path)), scriptFile_(std::move(scriptFile))
{}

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
    const QString path = QStringLiteral("/org/velk/ActiveWindow/%1").arg(number);
    const QString file = QStringLiteral("%1/velk-active-window-%2-%3.js")
                             .arg(folder)
                             .arg(QCoreApplication::applicationPid())
                             .arg(number);
    QString error;
    if (!saveFileAtomically(file, script(bus.baseService(), path).toUtf8(), &error, FileAccess::ownerOnly)) {
        qCWarning(lcGeneral).noquote() << "screen time: no KWin script:" << error;
        return nullptr;
    }
    std::unique_ptr<KWinActiveWindow> self(new KWinActiveWindow(bus, path, file));
    if (!self->bus_.registerObject(path, self.get(), QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcGeneral) << "screen time: cannot offer" << path << "on the session bus";
        self->path_.clear();
        return nullptr;
    }
    self->watcher_ =
        new QDBusServiceWatcher(kKWinService, self->bus_, QDBusServiceWatcher::WatchForOwnerChange, self.get());
    KWinActiveWindow* raw = self.get();
    connect(self->watcher_, &QDBusServiceWatcher::serviceOwnerChanged, raw,
            [raw](const QString&, const QString&, const QString& newOwner) {
                // KWin went away or restarted: what it reported no longer holds, and a new one
                // has none of our script.
                raw->kwinOwner_.clear();
                raw->resourceClass_.clear();
                raw->resourceName_.clear();
                if (!newOwner.isEmpty()) raw->load();
            });
    self->load();
    return self;
}

KWinActiveWindow::~KWinActiveWindow()
{
    if (!path_.isEmpty()) {
        bus_.unregisterObject(path_);
        unload();
    }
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
        kwinOwner_ = reply.service();
        if (early_ && early_->sender == kwinOwner_) {
            resourceClass_ = early_->resourceClass;
            resourceName_ = early_->resourceName;
        }
        early_.reset();
    });
    bus_.asyncCall(scripting(QStringLiteral("start")));
}

void KWinActiveWindow::unload()
{
    // At the end of the app: waited for briefly, so the message leaves before the connection goes.
    bus_.call(scripting(QStringLiteral("unloadScript"), {kPluginName}), QDBus::Block, 500);
}

void KWinActiveWindow::Activated(const QString& resourceClass, const QString& resourceName)
{
    if (calledFromDBus()) {
        const QString sender = message().service();
        if (kwinOwner_.isEmpty()) {
            // The script's first report may be handled before the answer to the load.
            early_ = Report{sender, resourceClass, resourceName};
            return;
        }
        if (sender != kwinOwner_) return;
    }
    resourceClass_ = resourceClass;
    resourceName_ = resourceName;
}

std::optional<QString> KWinActiveWindow::frontmostApplicationName()
{
    if (resourceClass_.isEmpty() && resourceName_.isEmpty()) return std::nullopt;
    return names_.displayName(resourceName_, resourceClass_);
}

} // namespace velk
