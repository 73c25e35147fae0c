#pragma once
// The shared-memory buffers of every surface on one Wayland connection, passed on from surface
// to surface instead of made anew for every paint.
//
// A surface's new picture goes into a buffer the compositor does not hold; the one it replaces
// comes back once the compositor has taken the new one. A wave of changes (the minute's
// refresh) therefore needs no new buffer per tile: a surface whose size has a buffer on its way
// back waits for it, and each buffer that comes back goes to the next such surface, whose own
// old one then comes back in its turn. Of the buffers nobody waits for, one per size that a
// surface still shows is kept for the next wave, which then starts without a new buffer: a new
// one is mapped afresh, a page fault for every page of it, once per size and wave. The others
// are let go of as soon as they come back.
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
    // once waiting longer is not worth it) and the owner asks again. Null too, with no call
    // to come, when shared memory ran out (said once, until a buffer can be made again).
    ShmBuffer* take(const void* owner, QSize pixels, std::function<void()> ready);
    // Whether `owner` waits for a buffer to come back (its last take returned null for that).
    bool waits(const void* owner) const;
    // `buffer`, taken by `owner`, is not wanted after all (its picture would show nothing
    // new): it goes to the next that waits, or is kept or let go of as one that came back.
    void giveBack(const void* owner, ShmBuffer* buffer);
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
    // Lets go of the spare buffers of sizes no surface shows any longer.
    void dropUnusedSpares();

    wl_shm* shm_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::deque<Waiter> waiters_;
    QTimer patience_;
    bool outOfMemorySaid_ = false;
};

} // namespace velk::host
