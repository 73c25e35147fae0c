// The focused application on KWin: the script loaded over D-Bus, run by a stand-in for KWin's
// scripting service on the test's private bus. The stand-in runs the script in a JavaScript
// engine against a workspace shaped like KWin 5's or KWin 6's, so the script itself is tested,
// not only the D-Bus around it.
#include "app/services/backends/desktop/KWinActiveWindow.h"
#include "support/WaitLimit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using velk::KWinActiveWindow;

namespace {

// A window as a KWin script sees it. KWin 5 keeps the class names as bytes, KWin 6 as text.
class FakeWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant resourceClass MEMBER resourceClass)
    Q_PROPERTY(QVariant resourceName MEMBER resourceName)
public:
    FakeWindow(QVariant cls, QVariant name, QObject* parent)
        : QObject(parent), resourceClass(std::move(cls)), resourceName(std::move(name))
    {}
    QVariant resourceClass, resourceName;
};

// KWin 5's workspace: activeClient and clientActivated.
class Workspace5 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* activeClient MEMBER active)
public:
    QObject* active = nullptr;
signals:
    void clientActivated(QObject* client);
};

// KWin 6's: activeWindow and windowActivated.
class Workspace6 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* activeWindow MEMBER active)
public:
    QObject* active = nullptr;
signals:
    void windowActivated(QObject* window);
};

// callDBus(service, path, interface, method, args...) as KWin offers it to scripts, sent from
// the stand-in's own connection.
class DBusCaller : public QObject {
    Q_OBJECT
public:
    explicit DBusCaller(QDBusConnection bus) : bus_(std::move(bus)) {}
    Q_INVOKABLE void call(const QVariantList& args)
    {
        if (args.size() < 4) return;
        QDBusMessage m = QDBusMessage::createMethodCall(args[0].toString(), args[1].toString(), args[2].toString(),
                                                        args[3].toString());
        m.setArguments(args.mid(4));
        bus_.send(m);
    }

private:
    QDBusConnection bus_;
};

// org.kde.kwin.Scripting on a connection of its own, owning org.kde.KWin.
class FakeKWin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    FakeKWin(const QString& connectionName, int version)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)), caller_(bus_),
          version_(version)
    {
        if (version == 5)
            workspace_ = new Workspace5;
        else
            workspace_ = new Workspace6;
        workspace_->setParent(this);
        engine_.globalObject().setProperty("workspace", engine_.newQObject(workspace_));
        engine_.globalObject().setProperty("__caller", engine_.newQObject(&caller_));
        engine_.evaluate("function callDBus() { __caller.call(Array.prototype.slice.call(arguments)); }");
        QJSEngine::setObjectOwnership(workspace_, QJSEngine::CppOwnership);
        QJSEngine::setObjectOwnership(&caller_, QJSEngine::CppOwnership);
        bus_.registerObject("/Scripting", this, QDBusConnection::ExportScriptableSlots);
        bus_.registerService("org.kde.KWin");
    }
    ~FakeKWin() override
    {
        bus_.unregisterService("org.kde.KWin");
        QDBusConnection::disconnectFromBus(bus_.name());
    }

    // The user focuses a window (nullptr: none).
    void activate(QObject* window)
    {
        if (auto* w5 = qobject_cast<Workspace5*>(workspace_)) {
            w5->active = window;
            emit w5->clientActivated(window);
        } else if (auto* w6 = qobject_cast<Workspace6*>(workspace_)) {
            w6->active = window;
            emit w6->windowActivated(window);
        }
    }
    FakeWindow* window(const QByteArray& cls, const QByteArray& name)
    {
        // KWin 5 hands out bytes, KWin 6 text.
        if (version_ == 5) return new FakeWindow(cls, name, this);
        return new FakeWindow(QString::fromUtf8(cls), QString::fromUtf8(name), this);
    }

    QString uniqueName() const { return bus_.baseService(); }
    // A report as KWin's own connection sends it, whatever the script says.
    void send(const QDBusMessage& message) { bus_.send(message); }
    QStringList loaded;
    int started = 0;
    QString lastError;

public slots:
    Q_SCRIPTABLE int loadScript(const QString& path, const QString& pluginName)
    {
        if (loaded.contains(pluginName)) return -1;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return -1;
        scripts_.insert(pluginName, QString::fromUtf8(file.readAll()));
        loaded << pluginName;
        return int(loaded.size());
    }
    Q_SCRIPTABLE bool unloadScript(const QString& pluginName)
    {
        scripts_.remove(pluginName);
        return loaded.removeAll(pluginName) > 0;
    }
    Q_SCRIPTABLE void start()
    {
        ++started;
        for (const QString& text : std::as_const(scripts_)) {
            const QJSValue result = engine_.evaluate(text);
            if (result.isError()) lastError = result.toString();
        }
        scripts_.clear(); // running now
    }

private:
    QDBusConnection bus_;
    DBusCaller caller_;
    int version_;
    QObject* workspace_ = nullptr;
    QJSEngine engine_;
    QHash<QString, QString> scripts_;
};

// An Activated call to `active`'s object.
QDBusMessage report(const KWinActiveWindow& active, const QString& resourceClass, const QString& resourceName)
{
    QDBusMessage m =
        QDBusMessage::createMethodCall(active.service(), active.path(), KWinActiveWindow::kInterface, "Activated");
    m << resourceClass << resourceName;
    return m;
}

// Something the app answers on its own connection, from its main thread.
class Answerer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.harrowcrest.velk.Test")
public slots:
    Q_SCRIPTABLE int answer() { return 42; }
};

bool kwinOnBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.kde.KWin").value();
}

// The process number of a program that has ended.
qint64 endedProcess()
{
    QProcess p;
    p.start("true", {});
    if (!p.waitForStarted()) return 0;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

} // namespace

TEST(KWinActiveWindowTest, NothingWithoutKWin)
{
    EXPECT_EQ(KWinActiveWindow::start(QDBusConnection::sessionBus()), nullptr);
}

TEST(KWinActiveWindowTest, TheScriptReportsEachActivation)
{
    QTemporaryDir folder;
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    QDir().mkpath(apps);
    QFile entry(apps + "/org.kde.dolphin.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Dolphin\nExec=dolphin\n");
    entry.close();

    for (const int version : {5, 6}) {
        SCOPED_TRACE(version);
        FakeKWin kwin(QStringLiteral("fake-kwin-%1").arg(version), version);
        ASSERT_TRUE(QTest::qWaitFor(kwinOnBus, velk::test::kWaitLimitMs));
        auto active = KWinActiveWindow::start(QDBusConnection::sessionBus(), folder.path());
        ASSERT_NE(active, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return kwin.started > 0; }, velk::test::kWaitLimitMs));
        EXPECT_EQ(kwin.loaded, QStringList{KWinActiveWindow::kPluginName});
        EXPECT_EQ(kwin.lastError, QString());
        // Nothing has the focus yet.
        EXPECT_EQ(active->frontmostApplicationName(), std::nullopt);

        kwin.activate(kwin.window("org.kde.dolphin", "dolphin"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return active->frontmostApplicationName() == u"Dolphin"; }, velk::test::kWaitLimitMs))
            << active->frontmostApplicationName().value_or("(none)").toStdString();
        kwin.activate(kwin.window("XTerm", "xterm"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return active->frontmostApplicationName() == u"XTerm"; }, velk::test::kWaitLimitMs));

        // Another program on the bus cannot pass itself off as KWin.
        QDBusMessage fake = report(*active, QStringLiteral("Intruder"), QStringLiteral("intruder"));
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
        other.call(fake, QDBus::BlockWithGui);
        QDBusConnection::disconnectFromBus("intruder");
        EXPECT_EQ(active->frontmostApplicationName(), QStringLiteral("XTerm"));
        kwin.activate(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return active->frontmostApplicationName() == std::nullopt; },
                                    velk::test::kWaitLimitMs));

        // The script goes with the object.
        active.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return kwin.loaded.isEmpty(); }, velk::test::kWaitLimitMs));
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(KWinActiveWindowTest, AKWinThatRestartsGetsTheScriptAgain)
{
    QTemporaryDir folder;
    auto kwin = std::make_unique<FakeKWin>("fake-kwin-first", 6);
    auto active = KWinActiveWindow::start(QDBusConnection::sessionBus(), folder.path());
    ASSERT_NE(active, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwin->started > 0; }, velk::test::kWaitLimitMs));
    kwin->activate(kwin->window("Firefox", "firefox"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return active->frontmostApplicationName() == u"Firefox"; }, velk::test::kWaitLimitMs));

    kwin.reset();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return active->frontmostApplicationName() == std::nullopt; }, velk::test::kWaitLimitMs));
    kwin = std::make_unique<FakeKWin>("fake-kwin-second", 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwin->started > 0; }, velk::test::kWaitLimitMs));
    kwin->activate(kwin->window("Konsole", "konsole"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return active->frontmostApplicationName() == u"Konsole"; }, velk::test::kWaitLimitMs));
}

// Whoever owns KWin's name may report as often and as large as it likes: the reports are taken
// on another thread than the window's (here the test's, whose event loop does not turn while
// they come), and a name longer than any window class stands for no application.
TEST(KWinActiveWindowTest, HugeReportsAreTakenOffTheWindowThread)
{
    QTemporaryDir folder;
    FakeKWin kwin("fake-kwin-flood", 6);
    ASSERT_TRUE(QTest::qWaitFor(kwinOnBus, velk::test::kWaitLimitMs));
    auto active = KWinActiveWindow::start(QDBusConnection::sessionBus(), folder.path());
    ASSERT_NE(active, nullptr);
    kwin.activate(kwin.window("XTerm", "xterm"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return active->frontmostApplicationName() == u"XTerm"; }, velk::test::kWaitLimitMs));

    // Waits without turning this thread's event loop.
    const auto waitWithoutEvents = [&](const std::optional<QString>& expected) {
        const QDeadlineTimer deadline(velk::test::kWaitLimitMs);
        while (active->frontmostApplicationName() != expected) {
            if (deadline.hasExpired()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    const QString huge(qsizetype{1024} * 1024, u'x');
    kwin.send(report(*active, huge, QStringLiteral("xterm")));
    EXPECT_TRUE(waitWithoutEvents(std::nullopt)) << "a 1 MB class was taken for a name";
    for (int i = 0; i < 16; ++i)
        kwin.send(report(*active, huge, huge));
    kwin.send(report(*active, QStringLiteral("Konsole"), QStringLiteral("konsole")));
    EXPECT_TRUE(waitWithoutEvents(QStringLiteral("Konsole")))
        << active->frontmostApplicationName().value_or("(none)").left(40).toStdString();
    // Right at the limit is still a name.
    const QString longest(KWinActiveWindow::kMaxNameLength, u'k');
    kwin.send(report(*active, longest, longest));
    EXPECT_TRUE(waitWithoutEvents(longest));
}

// A peer flooding the reports with megabyte names, from a process of its own, holds up only the
// reports: a call to the app on its own connection is answered meanwhile, and the reports go on
// once the flood has passed. (How long the answer took is printed; kept on the app's connection
// the reports held it up for many seconds.)
TEST(KWinActiveWindowTest, AFloodOfHugeReportsLeavesTheAppAnswering)
{
    QTemporaryDir folder;
    FakeKWin kwin("fake-kwin-busy", 6);
    ASSERT_TRUE(QTest::qWaitFor(kwinOnBus, velk::test::kWaitLimitMs));
    auto active = KWinActiveWindow::start(QDBusConnection::sessionBus(), folder.path());
    ASSERT_NE(active, nullptr);
    Answerer app;
    ASSERT_TRUE(
        QDBusConnection::sessionBus().registerObject("/answerer", &app, QDBusConnection::ExportScriptableSlots));
    // KWin has loaded the script: its reports count.
    kwin.activate(kwin.window("XTerm", "xterm"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return active->frontmostApplicationName() == u"XTerm"; }, velk::test::kWaitLimitMs));

    QProcess flood;
    flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    flood.start(VELK_KWIN_FLOOD, {active->service(), active->path(), KWinActiveWindow::kInterface, "Activated", "200"});
    // Waited for with this thread's event loop still: the calls pile up meanwhile.
    ASSERT_TRUE(flood.waitForReadyRead(velk::test::kWaitLimitMs * 4));
    QDBusConnection asker = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "kwin-test-asker");
    QElapsedTimer took;
    took.start();
    const QDBusPendingCall answer = asker.asyncCall(QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), "/answerer", "com.harrowcrest.velk.Test", "answer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 5000)) << "no answer while flooded";
    EXPECT_FALSE(answer.isError()) << answer.error().message().toStdString();
    std::printf("answered in %lld ms while flooded\n", static_cast<long long>(took.elapsed()));

    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.state() == QProcess::NotRunning; }, velk::test::kWaitLimitMs * 4));
    // After the whole flood.
    kwin.activate(kwin.window("Konsole", "konsole"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return active->frontmostApplicationName() == u"Konsole"; },
                                velk::test::kWaitLimitMs * 4));
    QDBusConnection::sessionBus().unregisterObject("/answerer");
    QDBusConnection::disconnectFromBus("kwin-test-asker");
}

// Script files of runs that were killed go at the next start; a running program's stay.
TEST(KWinActiveWindowTest, ScriptsLeftByEndedRunsAreRemoved)
{
    QTemporaryDir folder;
    const qint64 gone = endedProcess();
    ASSERT_GT(gone, 0);
    const QString left = folder.filePath(QStringLiteral("velk-active-window-%1-1.js").arg(gone));
    const QString running = folder.filePath(QStringLiteral("velk-active-window-%1-1.js").arg(::getppid()));
    const QString other = folder.filePath(QStringLiteral("notes.js"));
    for (const QString& path : {left, running, other}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FakeKWin kwin("fake-kwin-stale", 6);
    ASSERT_TRUE(QTest::qWaitFor(kwinOnBus, velk::test::kWaitLimitMs));
    auto active = KWinActiveWindow::start(QDBusConnection::sessionBus(), folder.path());
    ASSERT_NE(active, nullptr);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(active->scriptFile()));
    active.reset();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

#include "kwinactivewindow_test.moc"
