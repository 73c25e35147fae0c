#pragma once
// What a program has spent when its window's first paint has ended: the process's CPU clock
// (all threads), the wall time since the kernel started it (the loader and everything before
// main included) and its private dirty memory. Shared by the app's start benchmark and the
// plain Qt window it is measured against, which links nothing of ours.
//
// Environment, for finding where the costs go:
//   PHASES=1        also prints the CPU clock at each `phase()` mark
//   MALLINFO=1      also prints the heap as the C library counts it
//   SMAPS_DUMP=F    writes /proc/self/smaps to F at the first paint
//   EXIT_AT_PAINT=1 ends at once, so that a heap profiler counts what lives then as leaked
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace velk::bench {

inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

inline double sinceStartMs()
{
    // The process's start in clock ticks since boot, against the boot clock: the same origin as
    // the kernel's.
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

// What the process wrote into its own pages (heap, stacks, relocated data, the window's shared
// image), in kB, as the kernel sums it. Freshly built libraries count while their pages are
// not yet written back: `sync` before measuring.
inline long privateDirtyKb()
{
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Private_Dirty: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

inline void phase(const char* what)
{
    if (std::getenv("PHASES")) std::printf("%s %.1f ms CPU\n", what, processCpuMs());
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
            QTimer::singleShot(0, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report()
    {
        // Each reading in turn, the CPU clock first: the others cost a little.
        const double cpu = processCpuMs();
        const double wall = sinceStartMs();
        const long dirty = privateDirtyKb();
        std::printf("%s first paint: %.1f ms CPU, %.1f ms since the process started, %ld kB private dirty\n", what_,
                    cpu, wall, dirty);
        if (std::getenv("MALLINFO")) {
            const struct mallinfo2 mi = mallinfo2();
            std::printf("heap: arena %zu kB, in use %zu kB, free %zu kB, mmapped %zu kB\n", mi.arena / 1024,
                        mi.uordblks / 1024, mi.fordblks / 1024, mi.hblkhd / 1024);
        }
        std::fflush(stdout);
        if (const char* dump = std::getenv("SMAPS_DUMP")) {
            // Read whole before writing: a child process would share the pages it counts.
            std::string text;
            if (FILE* in = std::fopen("/proc/self/smaps", "r")) {
                char chunk[4096];
                size_t n;
                while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
                    text.append(chunk, n);
                std::fclose(in);
            }
            if (FILE* out = std::fopen(dump, "w")) {
                std::fwrite(text.data(), 1, text.size(), out);
                std::fclose(out);
            }
        }
        if (std::getenv("EXIT_AT_PAINT")) std::exit(0);
        QCoreApplication::exit(0);
    }

    const char* what_;
    bool seen_ = false;
};

} // namespace velk::bench
