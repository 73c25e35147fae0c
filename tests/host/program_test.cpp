// The real velk-widgets against the real plug-in, as a user runs it.
#include "fixtures/calendar/CalendarFixtures.h"
#include "platform/core/Defaults.h"
#include "platform/timeline/WidgetCenter.h"
#include "support/HalfBus.h"
#include "support/PrivateBus.h"
#include "support/SilentSocket.h"
#include "support/WaitLimit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef VELK_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

struct Result {
    int status = -1;
    QString out;
    QString err;
};

Result velkWidgets(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                   const std::function<void()>& inChild = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (inChild) p.setChildProcessModifier(inChild);
    p.start(QStringLiteral(VELK_WIDGETS_PROGRAM), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    Result r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A full disk, as far as the program can tell: no file may grow past a few bytes, and the
// signal that would kill it for trying is ignored, so writes fail as they do on a full disk.
void fullDisk()
{
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The last line of stderr: the program's own message after anything Qt printed.
QString lastLine(const QString& err)
{
    return err.trimmed().split('\n').last();
}

// The pid in the lock file at `path`, or 0 when it names none.
qint64 heldBy(const QString& path)
{
    QLockFile lock(path);
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

// A placement file holding one widget, in a configuration folder of its own.
void placeOneWidget(const QTemporaryDir& home)
{
    QDir().mkpath(home.filePath("config/velk"));
    QFile f(home.filePath("config/velk/widgets.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"version": 1, "widgets": [{"id": "KEPT-1", "kind": "velk.clock.analogClassic", "x": 40, "y": 60}]})");
}

QProcessEnvironment hostEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// An X server of the test's own, for a host that shows its tiles as windows: the road where Qt
// asks the session bus for the accessibility bus as a tile is shown, and where SIGTERM takes the
// tiles away from the event loop before the host ends.
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return;
        // -displayfd 1 prints the display's number once the server takes connections.
        server_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (QTest::qWaitFor([&] { return server_.canReadLine(); }, 60000))
            display_ = ':' + QString::fromLatin1(server_.readLine()).trimmed();
    }
    ~XServer()
    {
        server_.kill();
        server_.waitForFinished();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const QString& display() const { return display_; }
    // As a server too busy to answer for a while: it takes connections and says nothing.
    void stop() { ::kill(pid_t(server_.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(server_.processId()), SIGCONT); }
    void use(QProcessEnvironment& env) const
    {
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", display_);
    }

private:
    QProcess server_;
    QString display_;
};

#ifdef VELK_HAVE_XCB
// Where the X server at `display` shows windows of the root's that are mapped and viewable.
std::vector<QPoint> shownWindows(const QString& display)
{
    std::vector<QPoint> shown;
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const auto end = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c)) return shown;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE) shown.emplace_back(g->x, g->y);
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    return shown;
}
#endif

// The host's own answer over the session bus: its placements, or "" when it gave none in time.
QString placedOverTheBus()
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(velk::timeline::WidgetCenter::kService, velk::timeline::WidgetCenter::kPath,
                                       velk::timeline::WidgetCenter::kInterface, "PlacedWidgets");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, velk::test::kWaitLimitMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toString()
               : QString();
}

// The ids of the widgets in a placement file's JSON, in order, separated by spaces.
std::string placedIds(const QByteArray& json)
{
    QStringList ids;
    for (const QJsonValue& widget : QJsonDocument::fromJson(json).object().value("widgets").toArray())
        ids << widget.toObject().value("id").toString();
    return ids.join(' ').toStdString();
}

} // namespace

TEST(ProgramTest, LoadsThePluginNextToItAndRunsItsButtonActions)
{
    EXPECT_EQ(velkWidgets({"list"}).status, 0);

    // The action registered by the plug-in runs in the program and writes the shared suite
    // (this test's private one, inherited by the program).
    auto before = velk::Defaults::shared().keys();
    const Result r = velkWidgets({"run-intent", "AddWaterIntent"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_NE(velk::Defaults::shared().keys(), before);

    const Result bad = velkWidgets({"run-intent", "AddStepsIntent", "--param", "steps=lots"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(lastLine(bad.err).startsWith("velk-widgets: ")) << bad.err.toStdString();
}

TEST(ProgramTest, ClearErrorsNeverACrash)
{
    struct Case {
        QStringList args;
        int status;
    };
    for (const Case& c :
         {Case{{"render", "velk.no.such", "-o", "/tmp/never.png"}, 2}, Case{{"tree", "x", "--size", "wide"}, 2},
          Case{{"frobnicate"}, 2}, Case{{"run-intent", "NoSuchIntent"}, 2}, Case{{"help"}, 0}}) {
        const Result r = velkWidgets(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << r.err.toStdString();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELK_WIDGETS_PLUGIN", QFileInfo(VELK_WIDGETS_PROGRAM).absolutePath() + "/no-such-plugin.so");
    const Result missing = velkWidgets({"list"}, env);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(lastLine(missing.err).contains("VELK_WIDGETS_PLUGIN")) << missing.err.toStdString();

    // A directory holding the plug-in is as good as its path.
    env.insert("VELK_WIDGETS_PLUGIN", QFileInfo(VELK_WIDGETS_PROGRAM).absolutePath());
    EXPECT_EQ(velkWidgets({"list"}, env).status, 0);

    // The host with no display at all (a text console, an ssh session): one line, no abort.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    const Result headless = velkWidgets({}, env);
    EXPECT_EQ(headless.status, 1);
    EXPECT_EQ(headless.err.trimmed(), lastLine(headless.err));
    EXPECT_TRUE(headless.err.contains("DISPLAY")) << headless.err.toStdString();

    // A display named that nothing answers at: said in one line, status 1, where Qt would
    // abort. (A compositor that took the connection is waited for: below.)
    env.insert("WAYLAND_DISPLAY", "velk-no-such-display");
    const Result unreachable = velkWidgets({}, env);
    EXPECT_EQ(unreachable.status, 1) << unreachable.err.toStdString();
    EXPECT_EQ(unreachable.err.trimmed(), lastLine(unreachable.err));
    EXPECT_TRUE(unreachable.err.startsWith("velk-widgets: no display can be reached: "))
        << unreachable.err.toStdString();
}

// A display that took the connection and says nothing (a compositor that hangs, left alone; an
// X server stopped) is there: the host waits for it and says so once. SIGTERM from the session
// or Ctrl+C from a terminal ends that wait at once, before anything has started.
TEST(ProgramTest, AWaitForADisplayEndsAtOnceOnASignal)
{
    const QTemporaryDir home;
    QProcessEnvironment none = hostEnvironment(home);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        none.remove(name);
    velk::test::SilentSocket silent;
    ASSERT_TRUE(silent.ok());
    QProcessEnvironment hung = none;
    hung.insert("WAYLAND_DISPLAY", silent.path());
    struct Case {
        QString name;
        QProcessEnvironment env;
        QByteArray said;
    };
    std::vector<Case> cases = {
        {"a hung compositor alone", hung,
         QStringLiteral("velk-widgets: the Wayland compositor at %1 is slow to answer; waiting for it\n")
             .arg(silent.path())
             .toUtf8()},
    };
    XServer x;
    if (!x.display().isEmpty()) {
        QProcessEnvironment stopped = none;
        x.use(stopped);
        cases.push_back({"a stopped X server", stopped,
                         QStringLiteral("velk-widgets: the X server at DISPLAY=%1 is slow to answer; waiting for it\n")
                             .arg(x.display())
                             .toUtf8()});
        x.stop();
    }
    const auto resume = qScopeGuard([&] { x.resume(); });
    for (const Case& c : cases) {
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(c.name.toStdString() + (signal == SIGTERM ? ", SIGTERM" : ", SIGINT"));
            QProcess host;
            host.setProcessEnvironment(c.env);
            host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
            const auto end = qScopeGuard([&] {
                host.kill();
                host.waitForFinished();
            });
            QByteArray said;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    said += host.readAllStandardError();
                    return said.contains(c.said) || host.state() == QProcess::NotRunning;
                },
                velk::test::kWaitLimitMs));
            ASSERT_EQ(host.state(), QProcess::Running) << said.data();
            ::kill(pid_t(host.processId()), signal);
            EXPECT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
            said += host.readAllStandardError();
            EXPECT_EQ(said, c.said);
            // The waiting host held the placements (that is how quit finds it); ended, it holds
            // them no more.
            QLockFile hold(home.filePath("config/velk/widgets.json.host"));
            hold.setStaleLockTime(0);
            EXPECT_TRUE(hold.tryLock(0));
        }
    }
}

// Today's reminders come from the user's iCalendar files through the real plug-in, and the
// toggle run from the command line completes one in its file and refreshes the stored snapshot.
TEST(ProgramTest, RemindersFromCalendarFilesAndTheToggleWritesBack)
{
    const QString store = qEnvironmentVariable("XDG_DATA_HOME") + "/velk/calendars";
    ASSERT_TRUE(velk::test::copyCalendarFixtures(store));
    velk::CalendarAccess::setStatus(velk::CalendarEntityType::reminder, velk::CalendarAuthorizationStatus::fullAccess);
    velk::Defaults::shared().setInteger("velk.timeformat", 24);

    const Result tree = velkWidgets({"tree", "velk.reminders.checklist", "--now", "2025-03-07T09:30:00Z"});
    ASSERT_EQ(tree.status, 0) << tree.err.toStdString();
    EXPECT_TRUE(tree.out.contains("\"Call the bank\"")) << tree.out.toStdString();
    EXPECT_TRUE(tree.out.contains("\"Pay rent\""));

    const Result run = velkWidgets({"run-intent", "ToggleReminderIntent", "--param", "reminderID=call-1"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QFile ics(store + "/Personal/call-bank.ics");
    ASSERT_TRUE(ics.open(QIODevice::ReadOnly));
    const QByteArray text = ics.readAll();
    EXPECT_TRUE(text.contains("STATUS:COMPLETED")) << text.toStdString();
    EXPECT_TRUE(text.contains("SUMMARY:Call the bank"));
    EXPECT_TRUE(velk::Defaults::shared().data("velk.snapshot.reminders.v1").has_value());
}

// A toggle that changed nothing says why and exits non-zero: an id of nothing, a reminder whose
// file cannot be saved on a full disk.
TEST(ProgramTest, TogglesThatChangeNothingFail)
{
    const QString store = qEnvironmentVariable("XDG_DATA_HOME") + "/velk/calendars";
    ASSERT_TRUE(velk::test::copyCalendarFixtures(store));
    velk::CalendarAccess::setStatus(velk::CalendarEntityType::reminder, velk::CalendarAuthorizationStatus::fullAccess);
    const QByteArray before = contents(store + "/Personal/call-bank.ics");
    ASSERT_GT(before.size(), 64);

    const struct {
        QStringList args;
        bool fullDisk;
        const char* says;
    } cases[] = {
        {{"run-intent", "ToggleReminderIntent", "--param", "reminderID=call-1"},
         true,
         "the reminder could not be saved"},
        {{"run-intent", "ToggleReminderIntent", "--param", "reminderID=no-such-id"},
         false,
         "no reminder has the id no-such-id"},
        {{"run-intent", "HabitToggleIntent", "--param", "habitID=nope"}, false, "\"nope\" is not a habit id"},
        {{"run-intent", "HabitToggleIntent", "--param",
          "habitID=" + QUuid::createUuid().toString(QUuid::WithoutBraces)},
         false,
         "no habit has the id"},
    };
    for (const auto& c : cases) {
        const Result r = velkWidgets(c.args, QProcessEnvironment::systemEnvironment(), c.fullDisk ? fullDisk : nullptr);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_TRUE(lastLine(r.err).startsWith("velk-widgets: " + c.args[1] + " failed: ")) << r.err.toStdString();
        EXPECT_TRUE(lastLine(r.err).contains(c.says)) << r.err.toStdString();
    }
    EXPECT_EQ(contents(store + "/Personal/call-bank.ics"), before);
}

// A save that fails on a full disk keeps the old file byte for byte, says so and exits
// non-zero: the placement file on `add`, the picture on `render -o`.
TEST(ProgramTest, AFullDiskKeepsTheOldFileAndFails)
{
    const Result list = velkWidgets({"list"});
    ASSERT_EQ(list.status, 0);
    const QString kind = list.out.section('\t', 0, 0);
    ASSERT_FALSE(kind.isEmpty());

    const Result added = velkWidgets({"add", kind});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const QString placements = qEnvironmentVariable("XDG_CONFIG_HOME") + "/velk/widgets.json";
    const QByteArray before = contents(placements);
    ASSERT_GT(before.size(), 64);
    const Result full = velkWidgets({"add", kind}, QProcessEnvironment::systemEnvironment(), fullDisk);
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(full.err.contains("velk-widgets: cannot write " + placements)) << full.err.toStdString();
    EXPECT_TRUE(full.out.isEmpty()) << "an id that was never placed: " << full.out.toStdString();
    EXPECT_EQ(contents(placements), before);

    const QTemporaryDir out;
    const QString png = out.filePath("full.png");
    ASSERT_EQ(velkWidgets({"render", kind, "-o", png}).status, 0);
    const QByteArray picture = contents(png);
    const Result render =
        velkWidgets({"render", kind, "--scale", "2", "-o", png}, QProcessEnvironment::systemEnvironment(), fullDisk);
    EXPECT_EQ(render.status, 1);
    EXPECT_TRUE(render.err.contains("velk-widgets: cannot write " + png)) << render.err.toStdString();
    EXPECT_EQ(contents(png), picture);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"full.png"});
    // Nothing is left beside them.
    EXPECT_EQ(QDir(QFileInfo(placements).absolutePath()).entryList(QDir::Files), QStringList{"widgets.json"});
}

// A full disk: the host cannot make its hold beside the placements. It says why in the system's
// words, still shows the placed widgets from the file as it stands, and refuses what it could not
// save, saying so; the file keeps every byte, and nothing is left beside it. Said once, though a
// widget waiting for a place is given one at the start and that cannot be saved either. Once room
// is made, the next change takes the hold and is saved.
TEST(ProgramTest, OnAFullDiskTheHostSaysWhyAndStillShowsTheWidgets)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a full file system of the test's own is a tmpfs, which only root mounts";
    const QTemporaryDir home;
    const QByteArray at = QFile::encodeName(home.path());
    if (::mount("tmpfs", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(at.constData(), MNT_DETACH); });
    const QString placements = home.filePath("config/velk/widgets.json");
    {
        QDir().mkpath(home.filePath("config/velk"));
        QFile f(placements);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version": 1, "widgets": [{"id": "KEPT-1", "kind": "velk.clock.analogClassic", "x": 40, "y": 60},)"
                R"( {"id": "UNPLACED-1", "kind": "velk.clock.analogClassic"}]})");
    }
    const QByteArray before = contents(placements);
    ASSERT_FALSE(before.isEmpty());
    {
        QFile filler(home.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
    }
    QProcessEnvironment env = hostEnvironment(home);
    env.insert("HOME", home.path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(name, home.filePath(QString::fromLatin1(name).toLower()));
    env.insert("VELK_HOST_FIRST_PAINT", "1");

    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    const auto end = qScopeGuard([&] {
        host.kill();
        host.waitForFinished();
    });
    QByteArray said;
    const QString why = QStringLiteral("velk-widgets: cannot make %1.host: No space left on device").arg(placements);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += host.readAllStandardError();
            return said.contains(why.toUtf8()) && said.contains("first paint at");
        },
        velk::test::kWaitLimitMs))
        << said.data();
    EXPECT_EQ(said.count("No space left on device"), 1) << said.data();
    const Result placed = velkWidgets({"placed"}, env);
    EXPECT_EQ(placed.status, 0) << placed.err.toStdString();
    EXPECT_TRUE(placed.out.contains("KEPT-1") && placed.out.contains("UNPLACED-1")) << placed.out.toStdString();
    const Result add = velkWidgets({"add", "velk.clock.analogClassic"}, env);
    EXPECT_EQ(add.status, 1);
    EXPECT_TRUE(lastLine(add.err).contains("No space left on device")) << add.err.toStdString();
    EXPECT_TRUE(add.out.isEmpty()) << add.out.toStdString();
    // The host says it too, in its own log.
    const QByteArray refused = "not changed: " + why.mid(int(qstrlen("velk-widgets: "))).toUtf8();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += host.readAllStandardError();
            return said.contains(refused);
        },
        velk::test::kWaitLimitMs))
        << said.data();
    EXPECT_EQ(contents(placements), before);
    EXPECT_EQ(QDir(home.filePath("config/velk")).entryList(QDir::Files | QDir::Hidden), QStringList{"widgets.json"});

    // Room made: the next change takes the hold, and is saved.
    ASSERT_TRUE(QFile::remove(home.filePath("filler")));
    const Result added = velkWidgets({"add", "velk.clock.analogClassic"}, env);
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    const QString id = added.out.trimmed();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(contents(placements)).contains(id)) << contents(placements).data();
    EXPECT_EQ(heldBy(placements + ".host"), host.processId());
    const Result placedNow = velkWidgets({"placed"}, env);
    EXPECT_TRUE(placedNow.out.contains("KEPT-1") && placedNow.out.contains(id)) << placedNow.out.toStdString();

    const Result quit = velkWidgets({"quit"}, env);
    EXPECT_EQ(quit.status, 0) << quit.err.toStdString();
    ASSERT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
    said += host.readAllStandardError();
    EXPECT_EQ(host.exitCode(), 0) << said.data();
    EXPECT_EQ(said.count(".host is made now; changes to the placed widgets are saved again"), 1) << said.data();
    EXPECT_EQ(QDir(home.filePath("config/velk")).entryList(QDir::Files | QDir::Hidden), QStringList{"widgets.json"});
}

// A session bus that ends takes its host with it; a host started on the new bus while the old
// one still runs leaves the placements to it, and takes them once it is gone.
TEST(ProgramTest, AHostWhoseBusEndsQuitsAndOnlyOneHostDrawsThePlacements)
{
    const QTemporaryDir home;
    velk::test::PrivateBus old, restarted;
    ASSERT_FALSE(old.address().isEmpty());
    ASSERT_FALSE(restarted.address().isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString hold = home.filePath("config/velk/widgets.json.host");

    env.insert("DBUS_SESSION_BUS_ADDRESS", old.address());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldBy(hold) == first.processId(); }, velk::test::kWaitLimitMs))
        << first.readAllStandardError().data();

    // On the same bus: said before anything of its own start, with the host that runs and how
    // it is ended.
    const Result same = velkWidgets({}, env);
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err.split('\n').filter(QStringLiteral("velk-widgets:")),
              QStringList{QStringLiteral("velk-widgets: a widget host is already running in this session (process %1); "
                                         "velk-widgets quit ends it")
                              .arg(first.processId())})
        << same.err.toStdString();

    env.insert("DBUS_SESSION_BUS_ADDRESS", restarted.address());
    const Result second = velkWidgets({}, env);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(lastLine(second.err),
              QStringLiteral("velk-widgets: a widget host is already running (process %1 holds %2)")
                  .arg(first.processId())
                  .arg(hold))
        << second.err.toStdString();

    old.end();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(first.readAllStandardError()).contains("velk-widgets: the session bus ended"));
    EXPECT_FALSE(QFile::exists(hold));

    QProcess third;
    third.setProcessEnvironment(env);
    third.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    QByteArray said;
    EXPECT_TRUE(QTest::qWaitFor([&] { return heldBy(hold) == third.processId(); }, velk::test::kWaitLimitMs))
        << third.readAllStandardError().data();
    // Started (it has looked for a tray, its last step): a bus ending in the middle of a start
    // is another matter, where Qt 6.4's blocking calls may never return.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += third.readAllStandardError();
            return said.contains("no system tray");
        },
        velk::test::kWaitLimitMs))
        << said.data();
    restarted.end();
    EXPECT_TRUE(third.waitForFinished(60000)) << (said + third.readAllStandardError()).data();
    EXPECT_EQ(third.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third.exitCode(), 0) << (said + third.readAllStandardError()).data();
}

// What can be found where the host keeps its hold: a file no running host holds (empty after a
// power cut, bytes that are no lock, one that cannot be read, another user's with its host long
// gone) or a link is taken over at once and said once; a folder or a FIFO is no hold of a host's
// and is refused at once, named, and left. The user's widgets stay whatever was there.
TEST(ProgramTest, AHoldNoHostHoldsNeverKeepsTheHostOut)
{
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QByteArray gone =
        QByteArray::number(endedPid) + "\nvelk-widgets\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    auto mode = [](const QString& path, mode_t m) { return ::chmod(QFile::encodeName(path).constData(), m) == 0; };
    struct Case {
        const char* form;
        std::function<bool(const QString& hold, const QString& placements)> make;
        const char* said; // what the refusal says, or the taking over ("": nothing)
        bool refused;
    };
    const Case cases[] = {
        {"empty", [&](const QString& h, const QString&) { return write(h, {}); }, "it was empty", false},
        {"random bytes",
         [&](const QString& h, const QString&) { return write(h, QByteArray::fromHex("9f3b00c1ffee7a10d2")); },
         "was taken over", false},
        {"mode 000", [&](const QString& h, const QString&) { return write(h, "x") && mode(h, 0); }, "was taken over",
         false},
        // Another user's: as root, nobody's; as anyone else, the user's own (it cannot be given away).
        {"another user's, its host gone",
         [&](const QString& h, const QString&) {
             return write(h, gone) && mode(h, 0644) &&
                    (::geteuid() != 0 || ::chown(QFile::encodeName(h).constData(), 65534, 65534) == 0);
         },
         "", false},
        {"a link to the placements", [](const QString& h, const QString& p) { return QFile::link(p, h); },
         "was a link to", false},
        {"a link to nowhere", [](const QString& h, const QString& p) { return QFile::link(p + ".none", h); },
         "was a link to", false},
        {"a folder", [](const QString& h, const QString&) { return QDir().mkpath(h + "/inside"); },
         "is a folder, not a lock file", true},
        {"a FIFO",
         [](const QString& h, const QString&) { return ::mkfifo(QFile::encodeName(h).constData(), 0600) == 0; },
         "is a FIFO, not a lock file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const QTemporaryDir home;
        placeOneWidget(home);
        const QProcessEnvironment env = hostEnvironment(home);
        const QString placements = home.filePath("config/velk/widgets.json");
        const QString hold = placements + ".host";
        ASSERT_TRUE(c.make(hold, placements));
        const QByteArray before = contents(placements);

        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
        const auto end = qScopeGuard([&] {
            host.kill();
            host.waitForFinished();
        });
        if (c.refused) {
            ASSERT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
            const QString err = QString::fromUtf8(host.readAllStandardError());
            EXPECT_EQ(host.exitCode(), 1);
            EXPECT_EQ(lastLine(err),
                      QStringLiteral("velk-widgets: %1 %2; move it out of the way (mv %1 %1.old) and try again")
                          .arg(hold, QString::fromLatin1(c.said)))
                << err.toStdString();
            EXPECT_FALSE(QFileInfo(hold).isFile());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return heldBy(hold) == host.processId(); }, velk::test::kWaitLimitMs));
            const Result quit = velkWidgets({"quit"}, env);
            EXPECT_EQ(quit.status, 0) << quit.err.toStdString();
            ASSERT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
            const QString err = QString::fromUtf8(host.readAllStandardError());
            EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
            // Said once; a lock QLockFile can take over by itself is taken silently.
            EXPECT_TRUE(err.contains(QLatin1String(c.said))) << err.toStdString();
            EXPECT_EQ(err.count(hold), *c.said ? 1 : 0) << err.toStdString();
        }
        // Untouched by the refusal, and kept by the host that ran (which remembers its screen there).
        if (c.refused) {
            EXPECT_EQ(contents(placements), before);
        }
        EXPECT_TRUE(QFileInfo(placements).isFile() && !QFileInfo(placements).isSymLink());
        EXPECT_EQ(QDir(home.filePath("config/velk")).entryList({"*corrupt*"}), QStringList());
        const Result placed = velkWidgets({"placed"}, env);
        EXPECT_TRUE(placed.out.contains("KEPT-1")) << placed.out.toStdString() << placed.err.toStdString();
    }
}

// Without a session bus that answers (a daemon killed, or one stopped: its socket takes the
// connection and never says a word, or only its first line, be it OK, garbage or DATA, or the
// start of an answer to the Hello far too large to be one) `quit` says so at once, and the host
// says so in a line, shows the widgets and keeps no hold: nothing could end it, and a host on a
// session bus would be kept out by one that `quit` cannot find. A bus that stops right after a
// program's first look at it is found where the program first connects, within the same 3 s.
TEST(ProgramTest, NoSessionBusThatAnswersIsSaidAndWaitedOnNowhere)
{
    const velk::test::UselessBuses buses;
    const velk::test::HalfBus firstLineOnly;
    const velk::test::HalfBus garbage(1000, "?@!\r\n"), data(1000, "DATA\r\n");
    const velk::test::HalfBus hugeHello(1000, velk::test::HalfBus::okLine(), velk::test::HalfBus::hugeHelloReply());
    // Each lets one look in, that of `quit` and that of the host, and no one after.
    const velk::test::HalfBus stopsForQuit(1), stopsForHost(1);
    ASSERT_TRUE(buses.ok() && firstLineOnly.ok() && garbage.ok() && data.ok() && hugeHello.ok() && stopsForQuit.ok() &&
                stopsForHost.ok());
    struct Case {
        QString forQuit, forHost;
    };
    for (const Case& c :
         {Case{buses.dead(), buses.dead()}, Case{buses.stopped(), buses.stopped()},
          Case{firstLineOnly.address(), firstLineOnly.address()}, Case{garbage.address(), garbage.address()},
          Case{data.address(), data.address()}, Case{hugeHello.address(), hugeHello.address()},
          Case{stopsForQuit.address(), stopsForHost.address()}}) {
        SCOPED_TRACE(c.forHost.toStdString());
        const QTemporaryDir home;
        placeOneWidget(home);
        QProcessEnvironment env = hostEnvironment(home);
        env.insert("DBUS_SESSION_BUS_ADDRESS", c.forQuit);
        const Result quit = velkWidgets({"quit"}, env);
        EXPECT_EQ(quit.status, 1);
        EXPECT_TRUE(lastLine(quit.err).startsWith("velk-widgets: no session bus (")) << quit.err.toStdString();
        // Said as the deadline passed, not after whatever Qt's connection would have waited.
        const bool silent = c.forQuit != buses.dead();
        EXPECT_EQ(quit.err.contains("did not answer within 3 s"), silent) << quit.err.toStdString();

        env.insert("DBUS_SESSION_BUS_ADDRESS", c.forHost);
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
        QByteArray said;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                said += host.readAllStandardError();
                return said.contains("no system tray");
            },
            velk::test::kWaitLimitMs))
            << said.data();
        EXPECT_EQ(said.count("velk-widgets: no session bus: "), 1) << said.data();
        EXPECT_EQ(said.contains("did not answer within 3 s"), silent) << said.data();
        EXPECT_TRUE(said.contains("this host keeps no other from starting")) << said.data();
        QLockFile free(home.filePath("config/velk/widgets.json.host"));
        EXPECT_TRUE(free.tryLock(0));
        host.terminate();
        EXPECT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
    }
}

// A system bus that takes the connection and never answers (a wedged daemon), or answers only
// the first line (OK or garbage), holds nothing up: the host starts, answers on its session bus,
// says once that a wake from sleep is seen late, and ends on SIGTERM. What it starts (the link a
// tap opens) gets the session's system bus address, not the host's stand-in for it, and no
// QT_QPA_PLATFORM the session did not set (the host's own would put a Qt program on X11).
TEST(ProgramTest, ASilentSystemBusHoldsNothingUp)
{
    const XServer x;
    if (x.display().isEmpty()) GTEST_SKIP() << "no Xvfb";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "no xdotool";
    const velk::test::UselessBuses buses;
    const velk::test::HalfBus firstLineOnly;
    const velk::test::HalfBus garbage(0, "?@!\r\n");
    ASSERT_TRUE(buses.ok() && firstLineOnly.ok() && garbage.ok());
    // An xdg-open that notes the system bus address and the Qt platform it was given.
    const QTemporaryDir tools;
    {
        QFile opener(tools.filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s %s' \"${DBUS_SYSTEM_BUS_ADDRESS-unset}\" \"${QT_QPA_PLATFORM-unset}\" "
                     ">\"$VELK_TEST_SEEN.part\" &&\n"
                     "  mv \"$VELK_TEST_SEEN.part\" \"$VELK_TEST_SEEN\"\n");
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    }
    for (const QString& address : {buses.stopped(), firstLineOnly.address(), garbage.address()}) {
        SCOPED_TRACE(address.toStdString());
        const QTemporaryDir home;
        // A widget whose tap opens its link.
        QDir().mkpath(home.filePath("config/velk"));
        QFile placements(home.filePath("config/velk/widgets.json"));
        ASSERT_TRUE(placements.open(QIODevice::WriteOnly));
        placements.write(
            R"({"version": 1, "widgets": [{"id": "KEPT-1", "kind": "velk.weather.current", "x": 40, "y": 60}]})");
        placements.close();
        QProcessEnvironment env = hostEnvironment(home);
        x.use(env);
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        env.insert("PATH", tools.path() + ':' + env.value("PATH"));
        const QString seen = home.filePath("seen");
        env.insert("VELK_TEST_SEEN", seen);
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
        const auto end = qScopeGuard([&] {
            host.kill();
            host.waitForFinished();
        });
        QByteArray said;
        // Started: it has looked for a tray, its last step, and the system bus has had its chance.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                said += host.readAllStandardError();
                return said.contains("no system tray") && said.contains("the system bus is not answering");
            },
            velk::test::kWaitLimitMs))
            << said.data();
        EXPECT_TRUE(placedOverTheBus().contains("KEPT-1"));
        // A tap inside the tile (no manager runs: it is where it is placed).
        QProcess tap;
        tap.setProcessEnvironment(env);
        tap.start("xdotool", {"mousemove", "100", "120", "click", "1"});
        ASSERT_TRUE(tap.waitForFinished(velk::test::kWaitLimitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(seen); }, velk::test::kWaitLimitMs)) << said.data();
        EXPECT_EQ(contents(seen).toStdString(), address.toStdString() + " unset");
        ::kill(pid_t(host.processId()), SIGTERM);
        EXPECT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
        said += host.readAllStandardError();
        EXPECT_EQ(said.count("velk-widgets: the system bus is not answering; a wake from sleep is seen at the next "
                             "whole minute"),
                  1)
            << said.data();
    }
}

// A session bus that stops answering once the host holds its name (its daemon stopped in the
// middle of the start) holds the first paint no longer than the host's deadline for the bus,
// and the host says so once.
TEST(ProgramTest, ASessionBusThatStopsDuringTheStartHoldsNoPaint)
{
    const XServer x;
    if (x.display().isEmpty()) GTEST_SKIP() << "no Xvfb";
    velk::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QTemporaryDir home;
    placeOneWidget(home);
    QProcessEnvironment env = hostEnvironment(home);
    x.use(env);
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.insert("VELK_HOST_FIRST_PAINT", "1");
    {
        // Stopped the moment the bus gives the host its name: past the host's check of the bus.
        const QDBusConnection watch = QDBusConnection::connectToBus(bus.address(), "stall-watch");
        QDBusServiceWatcher named(velk::timeline::WidgetCenter::kService, watch,
                                  QDBusServiceWatcher::WatchForRegistration);
        bool stopped = false;
        QObject::connect(&named, &QDBusServiceWatcher::serviceRegistered, [&] {
            // One more question first: the daemon has sent the host its answer before this one's.
            watch.interface()->isServiceRegistered(velk::timeline::WidgetCenter::kService);
            bus.stop();
            stopped = true;
        });
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
        const auto end = qScopeGuard([&] {
            bus.resume();
            host.kill();
            host.waitForFinished();
        });
        QByteArray said;
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, velk::test::kWaitLimitMs))
            << host.readAllStandardError().data();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                said += host.readAllStandardError();
                return said.contains("first paint at") && said.contains("the session bus stopped answering");
            },
            velk::test::kWaitLimitMs))
            << said.data();
        bus.resume();
        // Answering again, it reaches the host as before.
        const Result quit = velkWidgets({"quit"}, env);
        EXPECT_EQ(quit.status, 0) << quit.err.toStdString();
        EXPECT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
        said += host.readAllStandardError();
        EXPECT_EQ(host.exitCode(), 0) << said.data();
        EXPECT_EQ(said.count("the session bus stopped answering"), 1) << said.data();
    }
    QDBusConnection::disconnectFromBus("stall-watch");
}

// An X server too busy to answer as the host starts (here stopped for 5 s) took the connection:
// it is there, and on X11 there is no other road. The host waits for it as any X11 program
// would, says so once, and shows the placed widgets once it answers. Widgets added meanwhile
// (the host has no name on the bus yet) are saved, said done, and shown once each.
TEST(ProgramTest, AnXServerStoppedAsTheHostStartsIsWaitedFor)
{
#ifndef VELK_HAVE_XCB
    GTEST_SKIP() << "built without xcb";
#else
    XServer x;
    if (x.display().isEmpty()) GTEST_SKIP() << "no Xvfb";
    const QTemporaryDir home;
    placeOneWidget(home);
    QProcessEnvironment env = hostEnvironment(home);
    x.use(env);
    env.insert("VELK_HOST_FIRST_PAINT", "1");
    x.stop();
    QElapsedTimer stopped;
    stopped.start();
    auto resume = qScopeGuard([&] { x.resume(); });
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    const auto end = qScopeGuard([&] {
        host.kill();
        host.waitForFinished();
    });
    QByteArray said;
    const QByteArray slow = QStringLiteral("velk-widgets: the X server at DISPLAY=%1 is slow to answer; waiting for it")
                                .arg(x.display())
                                .toUtf8();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += host.readAllStandardError();
            return said.contains(slow) || host.state() == QProcess::NotRunning;
        },
        velk::test::kWaitLimitMs))
        << said.data();
    QStringList added;
    for (int i = 0; i < 2; ++i) {
        const Result add = velkWidgets({"add", "velk.clock.analogClassic"}, env);
        EXPECT_EQ(add.status, 0) << add.err.toStdString();
        added << add.out.trimmed();
    }
    const Result listed = velkWidgets({"placed"}, env);
    for (const QString& id : added)
        EXPECT_TRUE(listed.out.contains(id + "\tvelk.clock.analogClassic\t")) << listed.out.toStdString();
    // The rest of the five seconds the server is stopped: the host keeps waiting (ended early
    // only if it gives up, which the check below reports).
    EXPECT_TRUE(QTest::qWaitFor([&] { return stopped.elapsed() >= 5000 || host.state() == QProcess::NotRunning; },
                                velk::test::kWaitLimitMs));
    said += host.readAllStandardError();
    EXPECT_EQ(host.state(), QProcess::Running) << said.data();
    resume.dismiss();
    x.resume();
    auto shownAtItsPlace = [&] {
        const std::vector<QPoint> shown = shownWindows(x.display());
        return std::find(shown.begin(), shown.end(), QPoint(40, 60)) != shown.end();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += host.readAllStandardError();
            return said.contains("first paint at") && shownAtItsPlace();
        },
        velk::test::kWaitLimitMs))
        << said.data();
    EXPECT_EQ(said.count(slow), 1) << said.data();
    EXPECT_FALSE(said.contains("no display can be reached")) << said.data();
    EXPECT_EQ(placedIds(placedOverTheBus().toUtf8()), (QStringList{"KEPT-1"} + added).join(' ').toStdString());
    const Result quit = velkWidgets({"quit"}, env);
    EXPECT_EQ(quit.status, 0) << quit.err.toStdString();
    EXPECT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
    EXPECT_EQ(host.exitCode(), 0) << (said + host.readAllStandardError()).data();
#endif
}

// A host waiting for a stopped X server has no name on the bus yet: `quit` finds it by the
// placements it holds, and ends it at once.
TEST(ProgramTest, QuitEndsAHostThatWaitsForAStoppedXServer)
{
#ifndef VELK_HAVE_XCB
    GTEST_SKIP() << "built without xcb";
#else
    XServer x;
    if (x.display().isEmpty()) GTEST_SKIP() << "no Xvfb";
    const QTemporaryDir home;
    placeOneWidget(home);
    QProcessEnvironment env = hostEnvironment(home);
    x.use(env);
    x.stop();
    const auto resume = qScopeGuard([&] { x.resume(); });
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    const auto end = qScopeGuard([&] {
        host.kill();
        host.waitForFinished();
    });
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += host.readAllStandardError();
            return said.contains("is slow to answer; waiting for it") || host.state() == QProcess::NotRunning;
        },
        velk::test::kWaitLimitMs))
        << said.data();
    ASSERT_EQ(host.state(), QProcess::Running) << said.data();
    const Result quit = velkWidgets({"quit"}, env);
    // Said once the host has ended.
    EXPECT_EQ(quit.status, 0) << quit.err.toStdString();
    EXPECT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
    QLockFile free(home.filePath("config/velk/widgets.json.host"));
    EXPECT_TRUE(free.tryLock(0));
    // Nothing else to end.
    EXPECT_EQ(lastLine(velkWidgets({"quit"}, env).err), "velk-widgets: no widget host is running in this session");
#endif
}

// A running host whose X server stops waits on it, and cannot answer the bus meanwhile. An `add`
// it cannot answer in time says nothing was changed, and the host does not make it later; one it
// answers is saved and shown once the server is back: one widget per add that said it was done.
// `quit` ends the host even while it cannot answer.
TEST(ProgramTest, CommandsToAHostWhoseXServerStops)
{
#ifndef VELK_HAVE_XCB
    GTEST_SKIP() << "built without xcb";
#else
    XServer x;
    if (x.display().isEmpty()) GTEST_SKIP() << "no Xvfb";
    const QTemporaryDir home;
    placeOneWidget(home);
    QProcessEnvironment env = hostEnvironment(home);
    x.use(env);
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    auto resume = qScopeGuard([&] { x.resume(); });
    const auto end = qScopeGuard([&] {
        host.kill();
        host.waitForFinished();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return placedOverTheBus().contains("KEPT-1"); }, velk::test::kWaitLimitMs))
        << host.readAllStandardError().data();
    x.stop();
    QStringList done;
    for (int i = 0; i < 3; ++i) {
        const Result add = velkWidgets({"add", "velk.clock.analogClassic"}, env);
        if (add.status == 0) {
            done << add.out.trimmed();
        } else {
            EXPECT_EQ(add.status, 1);
            EXPECT_TRUE(lastLine(add.err).endsWith("nothing was changed")) << add.err.toStdString();
        }
    }
    x.resume();
    // Back: the host answers again, with every call it had waiting taken up.
    const std::string expected = (QStringList{"KEPT-1"} + done).join(' ').toStdString();
    QString placed;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(placed = placedOverTheBus()).isEmpty(); }, velk::test::kWaitLimitMs));
    EXPECT_EQ(placedIds(placed.toUtf8()), expected) << host.readAllStandardError().data();
    EXPECT_EQ(placedIds(contents(home.filePath("config/velk/widgets.json"))), expected);
    x.stop();
    const Result quit = velkWidgets({"quit"}, env);
    EXPECT_EQ(quit.status, 0) << quit.err.toStdString();
    EXPECT_TRUE(host.waitForFinished(velk::test::kWaitLimitMs));
    EXPECT_EQ(placedIds(contents(home.filePath("config/velk/widgets.json"))), expected);
#endif
}

// `quit` asked twice at once: the host ends, and each says it did (the later call may land
// while the host is taking its service down, or once it is gone).
TEST(ProgramTest, QuitsAtOnceAllSucceed)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QTemporaryDir home;
        const QProcessEnvironment env = hostEnvironment(home);
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
        const QString hold = home.filePath("config/velk/widgets.json.host");
        ASSERT_TRUE(QTest::qWaitFor([&] { return heldBy(hold) == host.processId(); }, velk::test::kWaitLimitMs));
        QProcess quits[3];
        for (QProcess& q : quits) {
            q.setProcessEnvironment(env);
            q.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {"quit"});
        }
        int done = 0;
        for (QProcess& q : quits) {
            ASSERT_TRUE(q.waitForFinished(60000));
            const QString err = QString::fromUtf8(q.readAllStandardError());
            // One that asks once the host is wholly gone finds none.
            if (q.exitCode() == 0)
                ++done;
            else
                EXPECT_EQ(lastLine(err), "velk-widgets: no widget host is running in this session")
                    << err.toStdString();
        }
        EXPECT_GE(done, 1);
        EXPECT_TRUE(host.waitForFinished(60000));
        EXPECT_EQ(host.exitCode(), 0);
    }
}

TEST(ProgramTest, HelpAndVersionAnswerWithoutADisplayAndStartNothing)
{
    // No display and a fresh configuration folder: had the host started, it would have said
    // so and failed, or written the placement file.
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("XDG_CONFIG_HOME", config.path());
    struct Case {
        QStringList args;
        int status;
        const char* out; // what stdout begins with
    };
    for (const Case& c :
         {Case{{"--help"}, 0, "Usage: velk-widgets "}, Case{{"-h"}, 0, "Usage: velk-widgets "},
          Case{{"render", "k", "--help"}, 0, "Usage: velk-widgets "}, Case{{"--version"}, 0, "velk-widgets "},
          Case{{"--frobnicate"}, 2, ""}, Case{{"--size", "1x1"}, 2, ""}}) {
        const Result r = velkWidgets(c.args, env);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << r.err.toStdString();
        if (c.status == 0) {
            EXPECT_TRUE(r.out.startsWith(c.out)) << c.args.join(' ').toStdString() << ": " << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(lastLine(r.err).startsWith("velk-widgets: ")) << r.err.toStdString();
        }
    }
    EXPECT_TRUE(QDir(config.path()).isEmpty());
}
