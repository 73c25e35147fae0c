#include "host/ShmBuffer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace velk::host {

namespace {
const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer*) {
        auto* self = static_cast<ShmBuffer*>(data);
        if (self->onReleased) self->onReleased();
    },
};
} // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::make(wl_shm* shm, QSize pixels, QString* why)
{
    const size_t stride = size_t(pixels.width()) * 4;
    const size_t bytes = stride * size_t(pixels.height());
    if (bytes == 0 || !shm) return nullptr;
    const auto failed = [why](const char* step, int fd) {
        const int error = errno;
        if (why) *why = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(strerror(error)));
        if (fd >= 0) close(fd);
        return nullptr;
    };
    const int fd = memfd_create("velk-tile", MFD_CLOEXEC);
    if (fd < 0) return failed("memfd_create", fd);
    if (ftruncate(fd, off_t(bytes)) != 0) return failed("ftruncate", fd);
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return failed("mmap", fd);
    std::unique_ptr<ShmBuffer> b(new ShmBuffer);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    b->buffer_ =
        wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), int32_t(stride), WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->buffer_, &kBufferListener, b.get());
    b->data_ = static_cast<uchar*>(data);
    b->bytes_ = bytes;
    b->pixels_ = pixels;
    return b;
}

ShmBuffer::~ShmBuffer()
{
    if (buffer_) wl_buffer_destroy(buffer_);
    if (data_) munmap(data_, bytes_);
}

QImage ShmBuffer::image()
{
    // ARGB8888 in the compositor's terms is Qt's ARGB32 on a little-endian machine; both
    // premultiplied.
    return QImage(data_, pixels_.width(), pixels_.height(), qsizetype(pixels_.width()) * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

} // namespace velk::host
