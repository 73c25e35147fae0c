// The road the tiles take (layer shell or X11), what it asks of Qt's platform, and whether the
// program can run at all where a display is missing or never answers.
#include "tileroad/TileRoad.h"

#include "platform/core/StartedPrograms.h"
#include "support/SilentSocket.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace velk::host;

namespace {

// chooseTileRoad() on a thread of its own, for a start that waits; what it says is kept.
class Start {
public:
    explicit Start(const QProcessEnvironment& env)
        : thread_([this, env] {
              choice_ = chooseTileRoad(env, RoadNeeds::tiles, {}, [this](const QString& line) {
                  const QMutexLocker locked(&lock_);
                  said_ << line;
              });
              done_ = true;
          })
    {}
    ~Start()
    {
        if (thread_.joinable()) thread_.join();
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    QStringList said() const
    {
        const QMutexLocker locked(&lock_);
        return said_;
    }
    bool done() const { return done_; }
    // Whether it said what it waits for and is still waiting, well past the 2 s it once gave up at.
    bool waits()
    {
        return QTest::qWaitFor([&] { return !said().isEmpty() || done(); }, velk::test::kWaitLimitMs) && !done() &&
               !QTest::qWaitFor([&] { return done(); }, 3000);
    }
    RoadChoice finish()
    {
        thread_.join();
        return choice_;
    }

private:
    mutable QMutex lock_;
    QStringList said_;
    std::atomic<bool> done_ = false;
    RoadChoice choice_;
    std::thread thread_; // last: it runs as soon as it is made
};

// The path of an X server's socket for a display number nothing else uses (no socket by that
// name, abstract or in the folder), and the display's name.
std::pair<QString, QString> freeXDisplay()
{
    auto taken = [](int n) {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(n);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::memcpy(to.sun_path + 1, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool abstract = ::connect(fd, reinterpret_cast<sockaddr*>(&to),
                                        socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0 ||
                              errno != ECONNREFUSED;
        ::close(fd);
        return abstract || QFileInfo::exists(QString::fromLatin1(path));
    };
    int number = 4000 + int(::getpid() % 1000) * 10;
    while (taken(number))
        ++number;
    QDir().mkpath("/tmp/.X11-unix");
    return {QStringLiteral("/tmp/.X11-unix/X%1").arg(number), QStringLiteral(":%1").arg(number)};
}

// A unix socket at `path` listened at by a process of its own, named `name` (as a server's
// process is named), until this goes.
class OtherListener {
public:
    OtherListener(const QString& path, const char* name) : path_(path)
    {
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(at.sun_path, p.constData(), size_t(p.size()));
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only what is safe after a fork, down to the end.
            ::prctl(PR_SET_NAME, name);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 16) == 0)
                (void)!::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ok_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherListener()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        QFile::remove(path_);
    }
    OtherListener(const OtherListener&) = delete;
    OtherListener& operator=(const OtherListener&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

// A unix socket at `path` listened at by this process, until this goes.
class OwnListener {
public:
    explicit OwnListener(const QString& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(at.sun_path, p.constData(), size_t(p.size()));
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 16) == 0;
    }
    ~OwnListener()
    {
        ::close(fd_);
        QFile::remove(path_);
    }
    OwnListener(const OwnListener&) = delete;
    OwnListener& operator=(const OwnListener&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace

TEST(TileRoad, TheLayerShellWhenOfferedUnlessX11IsAskedFor)
{
    struct Case {
        const char* asked;
        bool offered;
        TileRoad road;
        bool warns;
    };
    const Case cases[] = {
        {"", true, TileRoad::layer, false},        {"", false, TileRoad::x11, false},
        {"auto", true, TileRoad::layer, false},    {"auto", false, TileRoad::x11, false},
        {"x11", true, TileRoad::x11, false},       {"X11", false, TileRoad::x11, false},
        {"wayland", true, TileRoad::layer, false}, {" Wayland ", true, TileRoad::layer, false},
        {"wayland", false, TileRoad::x11, true},   {"gnome", true, TileRoad::layer, true},
        {"gnome", false, TileRoad::x11, true},
    };
    for (const Case& c : cases) {
        const RoadChoice choice = pickTileRoad(QString::fromLatin1(c.asked), c.offered);
        EXPECT_EQ(choice.road, c.road) << c.asked << " offered " << c.offered;
        EXPECT_EQ(!choice.warning.isEmpty(), c.warns) << c.asked << " offered " << c.offered;
    }
}

TEST(TileRoad, TheProgramRunsWhereADisplayAnswersAndTheHostWhereTilesHaveAPlace)
{
    using W = WaylandAnswer;
    using N = RoadNeeds;
    enum Outcome { runs, fails };
    struct Case {
        const char* asked;
        W wayland;
        bool x;
        bool chosen; // the user set Qt's platform
        N needs;
        TileRoad road;
        const char* platform;
        Outcome outcome;
        const char* said; // in the warning or the failure
    };
    const Case cases[] = {
        {"", W::layerShell, true, false, N::tiles, TileRoad::layer, "", runs, ""},
        {"", W::plain, true, false, N::tiles, TileRoad::x11, "xcb", runs, ""},
        {"", W::none, true, false, N::windows, TileRoad::x11, "xcb", runs, ""},
        // A compositor that never answers: X11 where an X server answers, said.
        {"", W::silent, true, false, N::tiles, TileRoad::x11, "xcb", runs, "did not answer"},
        {"", W::silent, false, false, N::tiles, TileRoad::x11, "", fails, "no display can be reached"},
        {"", W::silent, false, false, N::windows, TileRoad::x11, "", fails, "no display can be reached"},
        {"", W::none, false, false, N::windows, TileRoad::x11, "", fails, "no display can be reached"},
        // Wayland without a layer shell or an X server: no place for tiles; the app's windows
        // are fine there.
        {"", W::plain, false, false, N::tiles, TileRoad::x11, "wayland", fails, "XWayland"},
        {"", W::plain, false, false, N::windows, TileRoad::x11, "wayland", runs, ""},
        {"x11", W::layerShell, false, false, N::tiles, TileRoad::x11, "wayland", fails, "VELK_TILES=x11"},
        {"x11", W::layerShell, false, false, N::windows, TileRoad::x11, "wayland", runs, ""},
        // The user's choice of Qt's platform: Qt finds its own display (offscreen, say).
        {"", W::none, false, true, N::tiles, TileRoad::x11, "", runs, ""},
        {"", W::silent, false, true, N::tiles, TileRoad::x11, "", runs, "did not answer"},
    };
    for (const Case& c : cases) {
        DisplaysFound found;
        found.asked = QString::fromLatin1(c.asked);
        found.wayland = c.wayland;
        found.x = c.x;
        found.platformChosen = c.chosen;
        found.waylandDetail = c.wayland == W::silent ? "the Wayland compositor at w did not answer within 2 s"
                                                     : "no Wayland compositor at w";
        found.xDetail = "DISPLAY is not set";
        const RoadChoice choice = settleRoad(found, c.needs);
        const std::string label = std::string(c.asked) + " wayland " + std::to_string(int(c.wayland)) + " x " +
                                  std::to_string(c.x) + " chosen " + std::to_string(c.chosen) + " needs " +
                                  std::to_string(int(c.needs));
        EXPECT_EQ(choice.road, c.road) << label;
        EXPECT_EQ(choice.qtPlatform, QByteArray(c.platform)) << label;
        EXPECT_EQ(choice.failure.isEmpty(), c.outcome == runs) << label << ": " << choice.failure.toStdString();
        const QString said = c.outcome == runs ? choice.warning : choice.failure;
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << label << ": " << said.toStdString();
    }
}

// What is waited for before the road is taken: a display that took the connection, unless the
// road is settled without it; never where the user chose Qt's platform.
TEST(TileRoad, ADisplayThatTookTheConnectionIsWaitedForUnlessTheRoadIsSettledWithoutIt)
{
    using W = WaylandAnswer;
    enum X { none, silent, answers };
    struct Case {
        const char* name;
        const char* asked;
        W wayland;
        X x;
        bool xOfCompositor;
        RoadNeeds needs;
        bool chosen;
        bool waitX, waitCompositor;
    };
    const Case cases[] = {
        {"all answered", "", W::layerShell, none, false, RoadNeeds::tiles, false, false, false},
        {"an X server slow", "", W::none, silent, false, RoadNeeds::tiles, false, true, false},
        {"an X server slow beside a plain compositor", "", W::plain, silent, false, RoadNeeds::tiles, false, true,
         false},
        {"the layer shell answered: no X11 needed", "", W::layerShell, silent, false, RoadNeeds::tiles, false, false,
         false},
        {"X11 asked for", "x11", W::layerShell, silent, false, RoadNeeds::tiles, false, true, false},
        {"a compositor slow, alone", "", W::silent, none, false, RoadNeeds::tiles, false, false, true},
        {"a compositor slow, alone, for the app", "", W::silent, none, false, RoadNeeds::windows, false, false, true},
        {"a compositor slow beside its XWayland", "", W::silent, answers, true, RoadNeeds::tiles, false, false, true},
        {"for the app too", "", W::silent, answers, true, RoadNeeds::windows, false, false, true},
        {"a hung compositor beside an X server of its own", "", W::silent, answers, false, RoadNeeds::tiles, false,
         false, false},
        {"both slow", "", W::silent, silent, false, RoadNeeds::tiles, false, true, true},
        {"both slow, the X socket the compositor's", "", W::silent, silent, true, RoadNeeds::tiles, false, true, true},
        {"tiles on X11 asked for: the compositor is no road", "x11", W::silent, none, false, RoadNeeds::tiles, false,
         false, false},
        {"the app's windows on X11 asked for", "x11", W::silent, none, false, RoadNeeds::windows, false, false, true},
        {"Qt's platform chosen", "", W::silent, silent, true, RoadNeeds::tiles, true, false, false},
    };
    for (const Case& c : cases) {
        DisplaysFound found;
        found.asked = QString::fromLatin1(c.asked);
        found.wayland = c.wayland;
        found.x = c.x == answers;
        found.xSilent = c.x == silent;
        found.xOfCompositor = c.xOfCompositor;
        found.platformChosen = c.chosen;
        const Awaited awaited = stillAwaited(found, c.needs);
        EXPECT_EQ(awaited.x, c.waitX) << c.name;
        EXPECT_EQ(awaited.compositor, c.waitCompositor) << c.name;
    }
}

// The kernel knows who listens at a socket, also while that server is stopped: an X server whose
// socket the compositor opened, or an Xwayland, is the compositor's; any other is one of its own.
TEST(TileRoad, TheCompositorsXWaylandIsToldBySocket)
{
    const auto [xPath, display] = freeXDisplay();
    const QTemporaryDir runtime;
    const QString compositorPath = runtime.filePath("wayland-9");
    QProcessEnvironment env;
    env.insert("DISPLAY", display);
    env.insert("WAYLAND_DISPLAY", "wayland-9"); // in the runtime folder, as a session names it
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_FALSE(xServerOfCompositor(env)) << "no sockets";
    {
        const OwnListener x(xPath);
        const OwnListener compositor(compositorPath);
        ASSERT_TRUE(x.ok() && compositor.ok());
        EXPECT_TRUE(xServerOfCompositor(env)) << "the compositor opened the X server's socket";
        QProcessEnvironment remote = env;
        remote.insert("DISPLAY", "otherhost" + display);
        EXPECT_FALSE(xServerOfCompositor(remote)) << "a remote X server";
    }
    struct Case {
        const char* xServer; // the X server's process, another than the compositor's
        bool ofCompositor;
    };
    for (const Case& c : {Case{"Xwayland", true}, Case{"Xorg", false}, Case{"Xvfb", false}}) {
        const OtherListener x(xPath, c.xServer);
        const OwnListener compositor(compositorPath);
        ASSERT_TRUE(x.ok() && compositor.ok()) << c.xServer;
        EXPECT_EQ(xServerOfCompositor(env), c.ofCompositor) << c.xServer;
    }
    {
        const OwnListener x(xPath);
        const OtherListener compositor(compositorPath, "sway");
        ASSERT_TRUE(x.ok() && compositor.ok());
        EXPECT_FALSE(xServerOfCompositor(env)) << "an X server beside another's compositor";
    }
}

// A compositor that took the connection and says nothing (stopped, or busy at login) is there:
// with no X server it is waited for, said once, until it answers or goes away. Beside a real X
// server it is a socket left behind by a session that hangs, and X11 is the road, said.
TEST(TileRoad, ACompositorThatTookTheConnectionIsWaitedForUnlessARealXServerAnswers)
{
    velk::test::SilentSocket silent;
    ASSERT_TRUE(silent.ok());
    QProcessEnvironment env;
    env.insert("WAYLAND_DISPLAY", silent.path());
    QString why;
    EXPECT_EQ(askWayland(env, 300, &why), WaylandAnswer::silent);
    EXPECT_TRUE(why.contains("did not answer")) << why.toStdString();

    {
        Start alone(env);
        EXPECT_TRUE(alone.waits());
        silent.close();
        const RoadChoice choice = alone.finish();
        EXPECT_EQ(
            alone.said(),
            QStringList{
                QStringLiteral("the Wayland compositor at %1 is slow to answer; waiting for it").arg(silent.path())});
        EXPECT_TRUE(choice.failure.startsWith(
            QStringLiteral("no display can be reached: the Wayland compositor at %1 closed the connection")
                .arg(silent.path())))
            << choice.failure.toStdString();
    }

    // A real X server beside a hung socket: X11, said.
    velk::test::SilentSocket hung;
    ASSERT_TRUE(hung.ok());
    env.insert("WAYLAND_DISPLAY", hung.path());
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty() || !xDisplayAnswers(QProcessEnvironment::systemEnvironment()))
        GTEST_SKIP() << "no X server to fall back on";
    env.insert("DISPLAY", display);
    if (xServerOfCompositor(env)) GTEST_SKIP() << "the tests' X server is an Xwayland";
    // The tests' shared X server, busy with many clients at once, can miss one deadline: asked
    // again until it answers in time (or long enough to call it a fault).
    RoadChoice withX = chooseTileRoad(env, RoadNeeds::tiles);
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !withX.failure.isEmpty() && std::chrono::steady_clock::now() < until;)
        withX = chooseTileRoad(env, RoadNeeds::tiles);
    EXPECT_TRUE(withX.failure.isEmpty()) << withX.failure.toStdString();
    EXPECT_EQ(withX.road, TileRoad::x11);
    EXPECT_EQ(withX.qtPlatform, "xcb");
    EXPECT_TRUE(withX.warning.contains("did not answer")) << withX.warning.toStdString();
}

// The X server's socket, where xcb looks for display :N, taking connections and saying nothing:
// an X server that is stopped or hangs. It took the connection, so it is there: the program waits
// for it, says so once, and goes on when it answers (here: goes away, and is said as gone). Where
// the user chose Qt's platform nothing waits. A compositor silent beside it is waited for too,
// also once the X server is gone (here: until it goes away as well).
TEST(TileRoad, AnXServerThatTookTheConnectionIsWaitedForAndSaidOnce)
{
    const auto [path, display] = freeXDisplay();
    int fd = -1;
    auto listen = [&] {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::memcpy(at.sun_path, QFile::encodeName(path).constData(), size_t(path.size()));
        return ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 16) == 0;
    };
    // The server goes away: what waited on it hears at once.
    auto goAway = [&] {
        if (fd >= 0) ::close(fd);
        fd = -1;
        QFile::remove(path);
    };
    const auto cleanup = qScopeGuard(goAway);
    ASSERT_TRUE(listen()) << path.toStdString();

    QProcessEnvironment env;
    env.insert("DISPLAY", display);
    QString why;
    EXPECT_EQ(askX(env, 300, &why), XAnswer::silent);
    EXPECT_TRUE(why.contains(QStringLiteral("the X server at DISPLAY=%1 did not answer").arg(display)))
        << why.toStdString();
    EXPECT_FALSE(xDisplayAnswers(env, &why));

    // Qt's platform chosen: Qt's affair, nothing is waited for here.
    QProcessEnvironment chosen = env;
    chosen.insert("QT_QPA_PLATFORM", "offscreen");
    std::vector<QString> saidThere;
    EXPECT_TRUE(chooseTileRoad(chosen, RoadNeeds::tiles, {}, [&](const QString& line) {
                    saidThere.push_back(line);
                }).failure.isEmpty());
    EXPECT_TRUE(saidThere.empty());

    velk::test::SilentSocket silent;
    ASSERT_TRUE(silent.ok());
    struct Case {
        const char* name;
        bool compositorSilent;
        const char* said;
        const char* failure; // once the X server is gone (and the compositor)
    };
    const Case cases[] = {
        {"X11 alone", false, "", "no display can be reached: WAYLAND_DISPLAY is not set; no X server answers at"},
        {"a silent compositor too", true, " (and for the Wayland compositor at ",
         "no display can be reached: the Wayland compositor at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (fd < 0) {
            ASSERT_TRUE(listen());
        }
        QProcessEnvironment waiting = env;
        if (c.compositorSilent) waiting.insert("WAYLAND_DISPLAY", silent.path());
        Start start(waiting);
        const bool waited = start.waits();
        goAway();
        if (c.compositorSilent) {
            // Still there: the compositor is waited for on.
            EXPECT_FALSE(QTest::qWaitFor([&] { return start.done(); }, 3000));
            silent.close();
        }
        const RoadChoice choice = start.finish();
        const QStringList said = start.said();
        EXPECT_TRUE(waited);
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(said.first().startsWith(
            QStringLiteral("the X server at DISPLAY=%1 is slow to answer; waiting for it%2").arg(display, c.said)))
            << said.first().toStdString();
        EXPECT_TRUE(choice.failure.startsWith(QLatin1String(c.failure))) << choice.failure.toStdString();
    }
}

TEST(TileRoad, NoCompositorOrXServerThereIsSaidByName)
{
    QProcessEnvironment env;
    QString why;
    EXPECT_EQ(askWayland(env, 300, &why), WaylandAnswer::none);
    EXPECT_TRUE(why.contains("WAYLAND_DISPLAY")) << why.toStdString();
    env.insert("WAYLAND_DISPLAY", "velk-no-such-display");
    EXPECT_EQ(askWayland(env, 300, &why), WaylandAnswer::none);
    EXPECT_TRUE(why.contains("velk-no-such-display")) << why.toStdString();
    env.insert("DISPLAY", ":velk-none");
    EXPECT_FALSE(xDisplayAnswers(env, &why));
    EXPECT_TRUE(why.contains(":velk-none")) << why.toStdString();
    const RoadChoice choice = chooseTileRoad(env, RoadNeeds::windows);
    EXPECT_TRUE(choice.failure.startsWith("no display can be reached")) << choice.failure.toStdString();
}

// Only this process's own: what it starts gets the session's value back (here the one before the
// first case).
TEST(TileRoad, QtTakesTheRoadsPlatformUnlessTheUserChoseOne)
{
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    struct Case {
        const char* road;
        const char* platform;
        bool set;
    };
    const Case cases[] = {
        {"xcb", "", true},
        {"xcb", "wayland", false}, // the user's choice stands
        {"", "", false},           // Qt keeps its own choice
        {"wayland", "", true},
    };
    for (const Case& c : cases) {
        qputenv("QT_QPA_PLATFORM", "untouched");
        QProcessEnvironment env;
        if (*c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        RoadChoice choice;
        choice.qtPlatform = c.road;
        EXPECT_EQ(applyQtPlatform(choice, env), c.set) << c.road << " " << c.platform;
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.set ? QByteArray(c.road) : QByteArray("untouched"));
        EXPECT_EQ(velk::startedProgramEnvironment().value("QT_QPA_PLATFORM"), "untouched");
    }
    qputenv("QT_QPA_PLATFORM", before);
}
