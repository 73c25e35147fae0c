#pragma once
// One picture in shared memory that a Wayland compositor reads: a memfd mapped here and handed
// to the compositor as a wl_buffer of premultiplied ARGB. Busy from its commit until the
// compositor releases it.
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace velk::host {

class ShmBuffer {
public:
    // A buffer of `pixels` on `shm`; null when shared memory ran out, with the system's word
    // for it in `why`.
    static std::unique_ptr<ShmBuffer> make(wl_shm* shm, QSize pixels, QString* why = nullptr);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    QSize pixels() const { return pixels_; }
    // The pixels to draw into (premultiplied ARGB, as the compositor reads them).
    QImage image();
    // Called when the compositor lets go of the buffer.
    std::function<void()> onReleased;

private:
    ShmBuffer() = default;

    wl_buffer* buffer_ = nullptr;
    uchar* data_ = nullptr;
    size_t bytes_ = 0;
    QSize pixels_;
};

} // namespace velk::host
