#include "tileroad/TileRoad.h"

#include "platform/core/SocketProbe.h"
#include "platform/core/StartedPrograms.h"
#include "wayland/WaylandConnection.h"

#include <QThread>
#include <algorithm>
#include <cstdlib>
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

namespace {

// An X server that took the connection is there, only slow to answer (a machine busy at login, a
// server stopped for a while): a plain Qt program would wait for it, and so does VELK, asking it
// again until it answers or goes away. A compositor that was silent too is asked again beside it,
// and its layer shell, the road preferred, is taken if it answers first.
XAnswer waitForX(const QProcessEnvironment& env, bool askCompositor, DisplaysFound& found,
                 const std::function<void(const QString&)>& say)
{
    if (say) {
        QString line = QStringLiteral("the X server at DISPLAY=%1 is slow to answer; waiting for it")
                           .arg(env.value(QStringLiteral("DISPLAY")));
        if (askCompositor && found.wayland == WaylandAnswer::silent)
            line += QStringLiteral(" (and for the Wayland compositor at %1, which did not answer either)")
                        .arg(env.value(QStringLiteral("WAYLAND_DISPLAY")));
        say(line);
    }
    const int answerMs = wayland::WaylandConnection::kAnswerMs;
    // Each ask leaves a connection in the stopped server's backlog: a few a minute, unless the
    // compositor is asked in the same round.
    constexpr int kXRoundMs = 10000;
    for (;;) {
        const bool compositorToo = askCompositor && found.wayland == WaylandAnswer::silent;
        const QDeadlineTimer round(compositorToo ? 2 * answerMs : kXRoundMs);
        if (compositorToo) {
            QString why;
            const WaylandAnswer again = askWayland(env, answerMs, &why);
            if (again != WaylandAnswer::silent) {
                found.wayland = again;
                found.waylandDetail = why;
                if (again == WaylandAnswer::layerShell) return XAnswer::silent;
            }
        }
        const XAnswer x = askX(env, int(std::max<qint64>(round.remainingTime(), answerMs)), &found.xDetail);
        if (x != XAnswer::silent) return x;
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
    if (!x11Asked) {
        found.wayland = askWayland(env, answerMs, &found.waylandDetail);
        asked = true;
    }
    if (x11Asked || found.wayland != WaylandAnswer::layerShell) {
        XAnswer x = askX(env, answerMs, &found.xDetail);
        // Where the user chose Qt's platform, Qt finds its display itself.
        if (x == XAnswer::silent && !found.platformChosen) x = waitForX(env, !x11Asked, found, say);
        found.x = x == XAnswer::answers;
        if (!found.x && !asked) found.wayland = askWayland(env, answerMs, &found.waylandDetail);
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
