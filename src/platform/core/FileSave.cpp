#include "platform/core/FileSave.h"

#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error) *error = why;
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}

// Writes a new file beside the link and renames it over the link (QSaveFile would write
// through it).
bool replaceLink(const QString& path, const QByteArray& bytes, QString* error, FileAccess access)
{
    const QString temporary = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QByteArray native = QFile::encodeName(temporary);
    // Created with the usual mode (umask applies), or private.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          access == FileAccess::ownerOnly ? 0600 : 0666);
    if (fd < 0) return fail(error, QStringLiteral("cannot write %1: %2").arg(path, systemError(errno)));
    qsizetype done = 0;
    int code = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(native.constData(), QFile::encodeName(path).constData()) != 0) code = errno;
    if (code != 0) {
        ::unlink(native.constData());
        return fail(error, QStringLiteral("cannot write %1: %2; the old file is kept").arg(path, systemError(code)));
    }
    return true;
}

} // namespace

bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error, FileAccess access,
                        LinkAtPath link)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A link to a regular file, or to nothing; a link to a device or a FIFO is refused below as
    // they are.
    if (link == LinkAtPath::replace && ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
        (::stat(native.constData(), &st) != 0 || S_ISREG(st.st_mode)))
        return replaceLink(path, bytes, error, access);
    if (::stat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(error, QStringLiteral("%1 is not a regular file; it is left as it is").arg(path));
    } else if (errno != ENOENT) {
        return fail(error, QStringLiteral("cannot look at %1: %2").arg(path, systemError(errno)));
    } else if (::lstat(native.constData(), &st) == 0) {
        return fail(error, QStringLiteral("%1 is a link to nothing; it is left as it is").arg(path));
    }

    QSaveFile file(path);
    // Writing in place would lose the old bytes on a failure half way.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (access == FileAccess::ownerOnly && ::fchmod(file.handle(), 0600) != 0) {
        const int code = errno;
        file.cancelWriting();
        return fail(error, QStringLiteral("cannot make %1 private: %2").arg(path, systemError(code)));
    }
    // commit() does not report a buffered write that failed, so the flush and the error state
    // are checked before the rename.
    errno = 0;
    const bool written = file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        // Qt may give no reason for a failed flush; the system's (a full disk) is the one to tell.
        const int code = errno;
        QString why = file.errorString();
        if (code != 0 && (why.isEmpty() || why == QLatin1String("Unknown error"))) why = systemError(code);
        file.cancelWriting();
        return fail(error, QStringLiteral("cannot write %1: %2; the old file is kept").arg(path, why));
    }
    if (!file.commit())
        return fail(error, QStringLiteral("cannot save %1: %2; the old file is kept").arg(path, file.errorString()));
    return true;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* error, bool* missing,
                                          ReadOptions options)
{
    if (missing) *missing = false;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(native.constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (options.followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int code = errno;
        if (missing && code == ENOENT) *missing = true;
        if (code == ELOOP && !options.followLinks)
            fail(error, QStringLiteral("%1 is a symbolic link").arg(path));
        else
            fail(error, QStringLiteral("cannot open %1: %2").arg(path, systemError(code)));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail(error, QStringLiteral("cannot look at %1: %2").arg(path, systemError(errno)));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(error, QStringLiteral("%1 is not a regular file").arg(path));
        return std::nullopt;
    }

    // The size from stat is only a hint (a file may grow while read, and some report 0), so
    // the cap is enforced on what is read: at most one byte past it.
    const qint64 limit = std::max<qint64>(maxBytes, 0) + 1;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size, 0), maxBytes) + 1));
    char chunk[65536];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, chunk, size_t(std::min<qint64>(qint64(sizeof chunk), limit - bytes.size())));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, QStringLiteral("cannot read %1: %2").arg(path, systemError(errno)));
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, qsizetype(n));
    }
    if (bytes.size() > maxBytes && options.cutAtCap) {
        bytes.truncate(qsizetype(std::max<qint64>(maxBytes, 0)));
    } else if (bytes.size() > maxBytes) {
        fail(error, QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

} // namespace velk
