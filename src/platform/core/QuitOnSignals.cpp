#include "platform/core/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velk {

namespace {

std::array<int, 2> g_wake{-1, -1};

void onSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    // Nothing can be done about a full pipe: a wake is already waiting.
    [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnTerminationSignals()
{
    if (g_wake[0] >= 0 || !QCoreApplication::instance()) return;
    if (::pipe2(g_wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wake = {-1, -1};
        return;
    }
    auto* notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        while (::read(g_wake[0], &byte, 1) > 0) {}
        // exit() rather than quit(): every event loop ends, a dialog's included, and no window
        // is asked whether it may close.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks for the clean end; the handler then goes, so a second one ends the
    // program the plain way should the clean end hang.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT}) {
        // A signal the program was started to ignore (SIGINT in a background job) stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace velk
