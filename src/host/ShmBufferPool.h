#pragma once
// The shared-memory buffers of every surface on one Wayland connection, passed on from surface
// to surface instead of made anew for every paint.
//
// A surface's new picture goes into a buffer the compositor does not hold; the one it replaces
// comes back once the compositor has taken the new one. A wave of changes (the minute's
// refresh) therefore needs no new buffer per tile: a surface whose size has a buffer on its way
// back waits for it, and each buffer that comes back goes to the next such surface, whose own
// old one then comes back in its turn. A buffer nobody waits for is let go of as soon as it
// comes back, so an idle tile keeps no pixels beyond those the compositor holds.
#include "host/ShmBuffer.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct wl_shm;

namespace velk::host {

class ShmBufferPool : public QObject {
    Q_OBJECT
public:
    explicit ShmBufferPool(wl_shm* shm, QObject* parent = nullptr);
    ~ShmBufferPool() override;

    // A buffer of `pixels` for `owner` (a surface's holder) to draw into and commit now. Null
    // while a buffer of that size is on its way back: `ready` is called once one is back (or
    // once waiting longer is not worth it) and the owner asks again. Null too when shared
    // memory ran out.
    ShmBuffer* take(const void* owner, QSize pixels, std::function<void()> ready);
    // `buffer`, taken by `owner`, was committed: the compositor holds it now, and the one it
    // replaces is on its way back.
    void committed(const void* owner, ShmBuffer* buffer);
    // The owner's surface is gone: its buffers go with it, and it waits no more.
    void forget(const void* owner);

    // For tests and measurement: buffers in this pool, of all states.
    size_t size() const { return entries_.size(); }

private:
    enum class State { drawing, shown, replaced, free };
    struct Entry {
        std::unique_ptr<ShmBuffer> buffer;
        const void* owner = nullptr;
        State state = State::drawing;
        bool waitedOut = false; // its release did not come in time: not waited for again
    };
    struct Waiter {
        const void* owner;
        QSize pixels;
        std::function<void()> ready;
    };
    Entry* entryOf(const ShmBuffer* buffer);
    void released(ShmBuffer* buffer);
    void giveUpWaiting();
    void destroy(const ShmBuffer* buffer);

    wl_shm* shm_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::deque<Waiter> waiters_;
    QTimer patience_;
};

} // namespace velk::host
