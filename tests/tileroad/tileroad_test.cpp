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
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace velk::host;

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

TEST(TileRoad, ACompositorThatNeverAnswersIsLeftAfterItsDeadline)
{
    velk::test::SilentSocket silent;
    ASSERT_TRUE(silent.ok());
    QProcessEnvironment env;
    env.insert("WAYLAND_DISPLAY", silent.path());
    QString why;
    EXPECT_EQ(askWayland(env, 300, &why), WaylandAnswer::silent);
    EXPECT_TRUE(why.contains("did not answer")) << why.toStdString();

    // No X server: the program cannot start, and says why.
    const RoadChoice alone = chooseTileRoad(env, RoadNeeds::tiles);
    EXPECT_TRUE(alone.failure.contains("did not answer")) << alone.failure.toStdString();
    EXPECT_TRUE(alone.failure.contains("DISPLAY is not set")) << alone.failure.toStdString();

    // An X server beside it: X11, said.
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty() || !xDisplayAnswers(QProcessEnvironment::systemEnvironment()))
        GTEST_SKIP() << "no X server to fall back on";
    env.insert("DISPLAY", display);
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
// the user chose Qt's platform nothing waits. A compositor silent beside it is waited for too.
TEST(TileRoad, AnXServerThatTookTheConnectionIsWaitedForAndSaidOnce)
{
    // A display number nothing else uses (no socket by that name, abstract or in the folder).
    int number = 4000;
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
    while (taken(number))
        ++number;
    QDir().mkpath("/tmp/.X11-unix");
    const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    const QString display = QStringLiteral(":%1").arg(number);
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
        const char* failure; // once the X server is gone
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
        QMutex lock;
        QStringList said;
        std::atomic<bool> done = false;
        RoadChoice choice;
        std::thread start([&] {
            choice = chooseTileRoad(waiting, RoadNeeds::tiles, {}, [&](const QString& line) {
                const QMutexLocker locked(&lock);
                said << line;
            });
            done = true;
        });
        auto saidSoFar = [&] {
            const QMutexLocker locked(&lock);
            return said;
        };
        const bool waited = QTest::qWaitFor([&] { return !saidSoFar().isEmpty(); }, velk::test::kWaitLimitMs);
        // Still waiting, well past the deadline it once gave up at.
        const bool stillWaiting = waited && QTest::qWaitFor([&] { return done.load(); }, 3000) == false;
        goAway();
        start.join();
        ASSERT_TRUE(waited);
        EXPECT_TRUE(stillWaiting);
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
