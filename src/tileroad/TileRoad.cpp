#include "tileroad/TileRoad.h"

#include "platform/core/SocketProbe.h"
#include "platform/core/StartedPrograms.h"
#include "wayland/WaylandConnection.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace velk::host {

RoadChoice pickTileRoad(const QString& asked, bool layerShellOffered)
{
    const QString a = asked.trimmed().toLower();
    if (a == QLatin1String("x11")) return {TileRoad::x11, {}, {}, {}};
    if (a == QLatin1String("wayland")) {
        if (layerShellOffered) return {TileRoad::layer, {}, {}, {}};
        return {TileRoad::x11,
                QStringLiteral("VELK_TILES=wayland, but the desktop offers no Wayland layer shell; "
                               "widgets are shown as X11 windows"),
                {},
                {}};
    }
    RoadChoice choice{layerShellOffered ? TileRoad::layer : TileRoad::x11, {}, {}, {}};
    if (!a.isEmpty() && a != QLatin1String("auto"))
        choice.warning = QStringLiteral("VELK_TILES=%1 is not one of auto, wayland, x11; taken as auto").arg(asked);
    return choice;
}

WaylandAnswer askWayland(const QProcessEnvironment& env, int answerMs, QString* detail)
{
    QString why;
    const QByteArray name = env.value(QStringLiteral("WAYLAND_DISPLAY")).toLocal8Bit();
    WaylandAnswer answer = WaylandAnswer::none;
    if (name.isEmpty()) {
        why = QStringLiteral("WAYLAND_DISPLAY is not set");
    } else if (const auto connection = wayland::WaylandConnection::connectTo(name, &why)) {
        if (connection->roundtrip(QDeadlineTimer(answerMs))) {
            answer = connection->offers(QByteArrayLiteral("zwlr_layer_shell_v1")) ? WaylandAnswer::layerShell
                                                                                  : WaylandAnswer::plain;
        } else if (connection->broken()) {
            why =
                QStringLiteral("the Wayland compositor at %1 closed the connection").arg(QString::fromLocal8Bit(name));
        } else {
            answer = WaylandAnswer::silent;
            why = QStringLiteral("the Wayland compositor at %1 did not answer within %2 s")
                      .arg(QString::fromLocal8Bit(name))
                      .arg(answerMs / 1000.0);
        }
    }
    if (detail) *detail = why;
    return answer;
}

namespace {

// xcb_connect waits for the server's first words with no deadline: the server's socket is
// asked first, the way xcb finds it (a local display's abstract socket, then its file; a
// remote one over TCP), with the opening of a connection. Any answer will do. It asks for
// protocol 0, which the server refuses at once: a client it accepted would be its only one, and
// an X server whose last client leaves starts over, refusing the real connection right after.
// False only when the server took the connection and said nothing in time.
bool xServerSilent(const QByteArray& name, QDeadlineTimer deadline)
{
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(name.constData(), &host, &display, nullptr)) return false;
    const QByteArray hostName(host);
    std::free(host);
    // Little-endian, protocol 0.0, no authorisation.
    static const QByteArray kSetup = QByteArray::fromHex("6c0000000000000000000000");
    if (hostName.isEmpty() || hostName == "unix") {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(display);
        for (const SocketAddress::Kind kind : {SocketAddress::Kind::abstract, SocketAddress::Kind::path}) {
            const SocketAnswer answer = askSocket({kind, socket, 0}, kSetup, deadline);
            if (answer != SocketAnswer::absent) return answer == SocketAnswer::silent;
        }
        return false;
    }
    if (hostName.contains('/')) return false; // a protocol named before the host: xcb's own affair
    return askSocket({SocketAddress::Kind::tcp, hostName, uint16_t(6000 + display)}, kSetup, deadline) ==
           SocketAnswer::silent;
}

} // namespace

XAnswer askX(const QProcessEnvironment& env, int answerMs, QString* detail)
{
    const QByteArray name = env.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    if (name.isEmpty()) {
        if (detail) *detail = QStringLiteral("DISPLAY is not set");
        return XAnswer::none;
    }
    if (xServerSilent(name, QDeadlineTimer(answerMs))) {
        if (detail)
            *detail = QStringLiteral("the X server at DISPLAY=%1 did not answer within %2 s")
                          .arg(QString::fromLocal8Bit(name))
                          .arg(answerMs / 1000.0);
        return XAnswer::silent;
    }
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!answers && detail)
        *detail = QStringLiteral("no X server answers at DISPLAY=%1").arg(QString::fromLocal8Bit(name));
    return answers ? XAnswer::answers : XAnswer::none;
}

bool xDisplayAnswers(const QProcessEnvironment& env, QString* detail)
{
    return askX(env, wayland::WaylandConnection::kAnswerMs, detail) == XAnswer::answers;
}

namespace {
QString joined(const QString& first, const QString& second)
{
    if (first.isEmpty()) return second;
    if (second.isEmpty()) return first;
    return first + QStringLiteral("; ") + second;
}
} // namespace

RoadChoice settleRoad(const DisplaysFound& found, RoadNeeds needs)
{
    RoadChoice choice = pickTileRoad(found.asked, found.wayland == WaylandAnswer::layerShell);
    if (choice.road == TileRoad::layer) return choice; // Qt's platform as Qt chooses
    if (found.x) {
        choice.qtPlatform = "xcb";
        if (found.wayland == WaylandAnswer::silent)
            choice.warning = joined(choice.warning, found.waylandDetail + QStringLiteral("; taking X11"));
        return choice;
    }
    // No X server: where the user chose Qt's platform, Qt finds its display or says why not.
    if (found.platformChosen) {
        if (found.wayland == WaylandAnswer::silent) choice.warning = joined(choice.warning, found.waylandDetail);
        return choice;
    }
    if (found.wayland == WaylandAnswer::plain || found.wayland == WaylandAnswer::layerShell) {
        // The app's windows are at home on Wayland; the tiles have no road there.
        choice.qtPlatform = "wayland";
        if (needs == RoadNeeds::tiles) {
            choice.failure =
                found.wayland == WaylandAnswer::plain
                    ? QStringLiteral("widgets cannot be placed on this desktop: the Wayland compositor offers no layer "
                                     "shell, and there is no X server (%1) for widgets as X11 windows; start "
                                     "XWayland, or use a desktop that offers either")
                          .arg(found.xDetail)
                    : QStringLiteral("VELK_TILES=x11, but there is no X server (%1); unset VELK_TILES to place "
                                     "widgets in the Wayland layer shell")
                          .arg(found.xDetail);
        }
        return choice;
    }
    choice.failure = QStringLiteral("no display can be reached: %1; %2").arg(found.waylandDetail, found.xDetail);
    return choice;
}

Awaited stillAwaited(const DisplaysFound& found, RoadNeeds needs)
{
    if (found.platformChosen) return {};
    const bool x11Asked = found.asked.trimmed().toLower() == QLatin1String("x11");
    Awaited awaited;
    // The layer shell is the road wherever it is offered and X11 not asked for.
    awaited.x = found.xSilent && (x11Asked || found.wayland != WaylandAnswer::layerShell);
    // A real X server beside a compositor that does not answer: X11, as before (a Wayland
    // socket left behind by a session that hangs must not keep an X11 desktop from its tiles).
    const bool xOfItsOwn = found.x && !found.xOfCompositor;
    awaited.compositor =
        found.wayland == WaylandAnswer::silent && !xOfItsOwn && !(x11Asked && needs == RoadNeeds::tiles);
    return awaited;
}

namespace {

// The process that listens at a local socket, as the kernel noted it when the socket began to
// listen: asked on a connection that says nothing, so a stopped server answers too. 0 when
// nothing takes the connection or the process cannot be told (another PID namespace).
pid_t listenerAt(const QByteArray& name, bool abstract)
{
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0; // an abstract name begins with a zero byte
    if (name.isEmpty() || name.size() + offset >= qsizetype(sizeof to.sun_path)) return 0;
    std::memcpy(to.sun_path + offset, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(offset + name.size()) + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    return known ? peer.pid : 0;
}

// Who listens at the local X server's socket (found the way xcb finds it), 0 for a remote one.
pid_t xListener(const QProcessEnvironment& env)
{
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(env.value(QStringLiteral("DISPLAY")).toLocal8Bit().constData(), &host, &display, nullptr))
        return 0;
    const QByteArray hostName(host);
    std::free(host);
    if (!hostName.isEmpty() && hostName != "unix") return 0;
    const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(display);
    const pid_t abstract = listenerAt(socket, true);
    return abstract ? abstract : listenerAt(socket, false);
}

// Who listens at the compositor's socket (found the way libwayland finds it).
pid_t waylandListener(const QProcessEnvironment& env)
{
    const QString name = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (name.isEmpty()) return 0;
    if (name.startsWith(u'/')) return listenerAt(QFile::encodeName(name), false);
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty()) return 0;
    return listenerAt(QFile::encodeName(runtime + u'/' + name), false);
}

} // namespace

bool xServerOfCompositor(const QProcessEnvironment& env)
{
    const pid_t x = xListener(env);
    if (x <= 0) return false;
    if (x == waylandListener(env)) return true;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(x));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Xwayland";
}

namespace {

QString waitLine(const QProcessEnvironment& env, const DisplaysFound& found, Awaited awaited)
{
    const QString display = env.value(QStringLiteral("DISPLAY"));
    const QString compositor = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (!awaited.x) {
        QString line = QStringLiteral("the Wayland compositor at %1 is slow to answer; waiting for it").arg(compositor);
        if (found.x) line += QStringLiteral(" (the X server at DISPLAY=%1 is its XWayland)").arg(display);
        return line;
    }
    QString line = QStringLiteral("the X server at DISPLAY=%1 is slow to answer; waiting for it").arg(display);
    if (awaited.compositor)
        line += QStringLiteral(" (and for the Wayland compositor at %1, which did not answer either)").arg(compositor);
    return line;
}

// Waits until `until` for the compositor on a connection that asked for its globals as it was
// made: it has answered once they come. Nothing more is asked meanwhile, so a compositor stopped
// for hours finds one question waiting, not thousands.
WaylandAnswer awaitCompositor(wayland::WaylandConnection& compositor, const QByteArray& name, QDeadlineTimer until,
                              QString* detail)
{
    constexpr int kLookMs = 100;
    for (;;) {
        compositor.dispatchNow(); // reads what came, sends what waits, without waiting
        if (!compositor.broken() && !compositor.globals().empty()) {
            // The rest of the list comes before the answer to a round trip.
            if (compositor.roundtrip(QDeadlineTimer(wayland::WaylandConnection::kAnswerMs))) {
                detail->clear();
                return compositor.offers(QByteArrayLiteral("zwlr_layer_shell_v1")) ? WaylandAnswer::layerShell
                                                                                   : WaylandAnswer::plain;
            }
        }
        if (compositor.broken()) {
            *detail =
                QStringLiteral("the Wayland compositor at %1 closed the connection").arg(QString::fromLocal8Bit(name));
            return WaylandAnswer::none;
        }
        if (until.hasExpired()) return WaylandAnswer::silent;
        QThread::msleep(ulong(std::clamp<qint64>(until.remainingTime(), 0, kLookMs)));
    }
}

// A display that took the connection is there, only slow to answer (a machine busy at login, a
// server stopped for a while): a plain Qt program would wait for it, and so does VELK, asking
// what stillAwaited() names again until it answers or goes away, and taking the road from what
// answered. The compositor is waited for on one connection; the X server is asked anew each
// round.
void waitForDisplays(const QProcessEnvironment& env, RoadNeeds needs, DisplaysFound& found,
                     const std::function<void(const QString&)>& say)
{
    Awaited awaited = stillAwaited(found, needs);
    if (!awaited.any()) return;
    if (say) say(waitLine(env, found, awaited));
    const int answerMs = wayland::WaylandConnection::kAnswerMs;
    const QByteArray compositorName = env.value(QStringLiteral("WAYLAND_DISPLAY")).toLocal8Bit();
    // Each ask leaves a connection in the stopped X server's backlog: a few a minute.
    constexpr int kXRoundMs = 10000;
    std::unique_ptr<wayland::WaylandConnection> compositor;
    for (; awaited.any(); awaited = stillAwaited(found, needs)) {
        const QDeadlineTimer round(awaited.x && awaited.compositor ? 2 * answerMs : kXRoundMs);
        if (awaited.compositor) {
            if (!compositor) compositor = wayland::WaylandConnection::connectTo(compositorName, &found.waylandDetail);
            if (!compositor) {
                found.wayland = WaylandAnswer::none; // gone meanwhile
                continue;
            }
            found.wayland = awaitCompositor(*compositor, compositorName, awaited.x ? QDeadlineTimer(answerMs) : round,
                                            &found.waylandDetail);
            if (found.wayland != WaylandAnswer::silent) continue;
        }
        if (awaited.x) {
            const XAnswer x = askX(env, int(std::max<qint64>(round.remainingTime(), answerMs)), &found.xDetail);
            found.x = x == XAnswer::answers;
            found.xSilent = x == XAnswer::silent;
            if (x != XAnswer::silent) continue;
        }
        // A server whose backlog is full refuses the connection at once: not asked again at once.
        if (const qint64 left = round.remainingTime(); left > 0) QThread::msleep(ulong(left));
    }
}

} // namespace

RoadChoice chooseTileRoad(const QProcessEnvironment& env, RoadNeeds needs, const QStringList& arguments,
                          const std::function<void(const QString&)>& say)
{
    DisplaysFound found;
    found.asked = env.value(QStringLiteral("VELK_TILES"));
    found.platformChosen = !env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() ||
                           arguments.contains(QLatin1String("-platform")) ||
                           arguments.contains(QLatin1String("--platform"));
    const int answerMs = wayland::WaylandConnection::kAnswerMs;
    // Asking the compositor costs a connection; not when X11 is asked for and answers.
    const bool x11Asked = found.asked.trimmed().toLower() == QLatin1String("x11");
    bool asked = false;
    const auto askCompositor = [&] {
        found.wayland = askWayland(env, answerMs, &found.waylandDetail);
        asked = true;
    };
    if (!x11Asked) askCompositor();
    if (x11Asked || found.wayland != WaylandAnswer::layerShell) {
        const XAnswer x = askX(env, answerMs, &found.xDetail);
        found.x = x == XAnswer::answers;
        found.xSilent = x == XAnswer::silent;
        if (found.wayland == WaylandAnswer::silent && x != XAnswer::none)
            found.xOfCompositor = xServerOfCompositor(env);
    }
    if (!found.x && !found.xSilent && !asked) askCompositor();
    waitForDisplays(env, needs, found, say);
    // X11 asked for, and the X server it waited for went away: the compositor, as above.
    if (!found.x && !asked) {
        askCompositor();
        waitForDisplays(env, needs, found, say);
    }
    return settleRoad(found, needs);
}

bool applyQtPlatform(const RoadChoice& choice, const QProcessEnvironment& env)
{
    if (choice.qtPlatform.isEmpty()) return false;
    if (!env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) return false;
    replaceInThisProcess("QT_QPA_PLATFORM", choice.qtPlatform);
    return true;
}

} // namespace velk::host
