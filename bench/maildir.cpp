// The mail poll's read of a large inbox against the least a shell needs to count its files.
// Makes a Maildir of 100 000 messages (a tenth in new/, the rest in cur/, most of them seen)
// in a temporary folder, then runs, one after the other and each in a process of its own,
//   find new cur -type f | wc -l      (in the Maildir, through sh)
//   this program --read MAILDIR       (MaildirInbox::unreadReply(): the count and the preview)
// and prints each run's CPU time (user + system, of the process and the children it waited
// for) and peak resident memory as the kernel reports them when the process is reaped, with
// the medians and the ratios of the medians.
//
//   velk_bench_maildir [RUNS] [MESSAGES]        # default 7 runs of each, 100000 messages
#include "app/services/backends/media/MaildirInbox.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Usage {
    double cpu = 0; // seconds
    long peakKb = 0;
};

bool makeMaildir(const std::string& root, int messages)
{
    for (const char* sub : {"/new", "/cur", "/tmp"})
        if (::mkdir((root + sub).c_str(), 0700) != 0) return false;
    // Delivery times spread over a year in an order unrelated to the names, so that neither
    // the listing's order nor the names give the newest away.
    const time_t start = 1700000000;
    unsigned state = 12345;
    for (int i = 0; i < messages; ++i) {
        const bool fresh = i % 10 == 0;
        std::string name =
            (fresh ? "/new/" : "/cur/") + std::to_string(start + i) + ".M" + std::to_string(i) + "P4242.bench";
        if (!fresh) name += i % 7 == 0 ? ":2,F" : ":2,S";
        const std::string path = root + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string text = "From: =?UTF-8?Q?J=C3=B6rg?= <j@example.org>\nSubject: Message " + std::to_string(i) +
                                 "\nDate: Tue, 14 Nov 2023 22:13:20 +0000\n\nbody\n";
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        state = state * 1103515245u + 12345u;
        const timespec times[2] = {{start, 0},
                                   {start + time_t((state >> 8) % (365 * 86400)), long(state % 1000) * 1000000}};
        const bool timed = ::futimens(fd, times) == 0;
        ::close(fd);
        if (!written || !timed) return false;
    }
    return true;
}

Usage run(const std::vector<std::string>& args, const std::string& dir)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s failed\n", args[0].c_str());
    // The kernel's figures for a reaped process take in the children it waited for.
    return {double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6,
            ru.ru_maxrss};
}

template <typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--read") {
        const velk::ScriptReply reply = velk::MaildirInbox(QString::fromLocal8Bit(argv[2])).unreadReply();
        std::printf("%s\n", (reply.ok() ? *reply.text : reply.error).toUtf8().constData());
        return reply.ok() ? 0 : 1;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int messages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    QTemporaryDir temp;
    const std::string dir = temp.path().toStdString() + "/Maildir";
    if (::mkdir(dir.c_str(), 0700) != 0 || !makeMaildir(dir, messages)) {
        std::fprintf(stderr, "cannot make the Maildir in %s\n", dir.c_str());
        return 1;
    }
    const velk::ScriptReply reply = velk::MaildirInbox(QString::fromStdString(dir)).unreadReply();
    std::printf("%d messages; the reply: %s\n", messages,
                (reply.ok() ? *reply.text : reply.error).toUtf8().constData());
    char exe[4096] = {};
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string self = len > 0 ? std::string(exe, size_t(len)) : std::string(argv[0]);
    std::vector<Usage> shell, inbox;
    // One run of each first, unmeasured, so both start from the same warm caches.
    run({"sh", "-c", "find new cur -type f | wc -l"}, dir);
    run({self, "--read", dir}, dir);
    for (int i = 0; i < runs; ++i) {
        shell.push_back(run({"sh", "-c", "find new cur -type f | wc -l"}, dir));
        inbox.push_back(run({self, "--read", dir}, dir));
        std::printf("run %d: find | wc %.3f s %ld KB, unreadReply %.3f s %ld KB\n", i + 1, shell.back().cpu,
                    shell.back().peakKb, inbox.back().cpu, inbox.back().peakKb);
    }
    std::vector<double> sc, ic;
    std::vector<long> sm, im;
    for (int i = 0; i < runs; ++i) {
        sc.push_back(shell[i].cpu);
        ic.push_back(inbox[i].cpu);
        sm.push_back(shell[i].peakKb);
        im.push_back(inbox[i].peakKb);
    }
    std::printf("medians: find | wc %.3f s CPU, %.1f MB peak; unreadReply %.3f s CPU, %.1f MB peak\n", median(sc),
                double(median(sm)) / 1024.0, median(ic), double(median(im)) / 1024.0);
    std::printf("ratios: CPU %.2fx, peak memory %.2fx\n", median(ic) / median(sc),
                double(median(im)) / double(median(sm)));
    return 0;
}
