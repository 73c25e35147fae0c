// The app's main window from the start of the process to its first paint, against a plain Qt
// Widgets window of the same size showing 53 label cards in a scrolled grid (what the gallery
// shows, as text). Each run prints the process's CPU time (its CPU clock, all threads) and the
// wall time at the moment the window's first paint has ended, then quits:
//
//   velk_bench_app_start app      # MainWindow as the app builds it (theme store, links)
//   velk_bench_app_start peer     # QWidget 1144 x 720, a sidebar and 53 QLabel cards
//
// Run each many times, alternating, on one display (an Xvfb started once, so its own start is
// not counted), and `perf record` for where the time goes (see bench/README.md).
#include "BenchSupport.h"
#include "app/screens/AppLinks.h"
#include "app/screens/MainWindow.h"
#include "shared/look/ThemeStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double sinceStartMs()
{
    // The process's start in clock ticks since boot, against the monotonic clock: the same
    // origin as the kernel's, so the figure includes the loader and everything before main.
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[2048] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    unsigned long long start = 0;
    // Field 22 (starttime); the text after the name's ")" starts with field 3.
    int field = 2;
    for (const char* c = p + 1; *c; ++c)
        if (*c == ' ' && ++field == 22) {
            start = std::strtoull(c + 1, nullptr, 10);
            break;
        }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6 - double(start) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// Quits once the window's first paint has run, printing where the process stands.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const char* what) : what_(what) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // After the paint event and the flush that follows it.
            QTimer::singleShot(0, [this] {
                std::printf("%s first paint: %.1f ms CPU, %.1f ms since the process started\n", what_, processCpuMs(),
                            sinceStartMs());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const char* what_;
    bool seen_ = false;
};

std::unique_ptr<QWidget> peerWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Peer"));
    window->resize(1144, 720);
    auto* h = new QHBoxLayout(window.get());
    h->setContentsMargins(0, 0, 0, 0);
    auto* side = new QWidget(window.get());
    side->setFixedWidth(220);
    auto* sv = new QVBoxLayout(side);
    for (const char* entry : {"All widgets", "Time", "Status", "Extras", "Theme", "Settings"})
        sv->addWidget(new QLabel(QString::fromLatin1(entry), side));
    sv->addStretch(1);
    h->addWidget(side);
    auto* scroll = new QScrollArea(window.get());
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 53; ++i) {
        auto* card = new QLabel(QStringLiteral("Widget %1\n10:42\nSMALL").arg(i + 1), page);
        card->setAlignment(Qt::AlignCenter);
        card->setMinimumSize(240, 200);
        card->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(card, i / 3, i % 3);
    }
    scroll->setWidget(page);
    h->addWidget(scroll, 1);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    const bool peer = argc > 1 && std::strcmp(argv[1], "peer") == 0;
    velk::bench::PrivateHome home;
    QApplication app(argc, argv);
    FirstPaint watch(peer ? "peer" : "app");
    std::unique_ptr<velk::ThemeStore> theme;
    std::unique_ptr<velk::app::AppLinks> links;
    std::unique_ptr<QWidget> window;
    if (peer) {
        window = peerWindow();
    } else {
        // Qt's global pool as the app's main sets it.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        theme = std::make_unique<velk::ThemeStore>();
        links = std::make_unique<velk::app::AppLinks>();
        window = std::make_unique<velk::app::MainWindow>(theme.get(), links.get(), [](QWidget*, bool) {});
    }
    window->installEventFilter(&watch);
    window->show();
    return app.exec();
}
