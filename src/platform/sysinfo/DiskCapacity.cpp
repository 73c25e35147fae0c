/*
 * Reads a filesystem's total and available bytes through statvfs, either for a given path or for
 * the home directory from SysinfoPaths. An empty path or a failed call gives nothing, with a debug
 * line for the failure.
 */
#include "platform/sysinfo/DiskCapacity.h"

#include "platform/sysinfo/SysinfoLog.h"

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace velk {

std::optional<DiskCapacity> readDiskCapacity(const QString& path)
{
    struct statvfs st {};
    if (path.isEmpty()) return std::nullopt;
    if (::statvfs(path.toLocal8Bit().constData(), &st) != 0) {
        qCDebug(lcSysinfo) << "cannot read the capacity of" << path << ":" << ::strerror(errno);
        return std::nullopt;
    }
    // Block counts are in f_frsize units, with f_bsize used when that is 0. For example, 1000
    // blocks of 4096 give 4096000 bytes.
    const quint64 unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    return DiskCapacity{quint64(st.f_blocks) * unit, quint64(st.f_bavail) * unit};
}

std::optional<DiskCapacity> readHomeDiskCapacity(const SysinfoPaths& paths)
{
    return readDiskCapacity(paths.homeDirectory());
}

} // namespace velk
