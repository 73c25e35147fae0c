#include "host/ShmBufferPool.h"

#include "host/HostLog.h"

#include <algorithm>

namespace velk::host {

namespace {
// A compositor sends a replaced buffer back as soon as it has taken the new picture, a round
// trip later. One that keeps it longer (it may, until it draws again) is not waited for.
constexpr int kPatienceMs = 250;
} // namespace

ShmBufferPool::ShmBufferPool(wl_shm* shm, QObject* parent) : QObject(parent), shm_(shm)
{
    patience_.setSingleShot(true);
    patience_.setInterval(kPatienceMs);
    connect(&patience_, &QTimer::timeout, this, &ShmBufferPool::giveUpWaiting);
}

ShmBufferPool::~ShmBufferPool() = default;

ShmBufferPool::Entry* ShmBufferPool::entryOf(const ShmBuffer* buffer)
{
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->buffer.get() == buffer; });
    return it == entries_.end() ? nullptr : it->get();
}

ShmBuffer* ShmBufferPool::take(const void* owner, QSize pixels, std::function<void()> ready)
{
    std::erase_if(waiters_, [&](const Waiter& w) { return w.owner == owner; });
    // One taken before and not committed, or one back from the compositor that nobody took.
    for (const auto& e : entries_) {
        const bool mine = e->state == State::drawing && e->owner == owner;
        if ((mine || e->state == State::free) && e->buffer->pixels() == pixels) {
            e->state = State::drawing;
            e->owner = owner;
            return e->buffer.get();
        }
    }
    const bool onItsWay = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e->state == State::replaced && !e->waitedOut && e->buffer->pixels() == pixels;
    });
    if (onItsWay) {
        waiters_.push_back({owner, pixels, std::move(ready)});
        if (!patience_.isActive()) patience_.start();
        return nullptr;
    }
    QString why;
    std::unique_ptr<ShmBuffer> made = ShmBuffer::make(shm_, pixels, &why);
    if (!made) {
        // The owner asks again with its next change; said once, not at every tile and wave.
        if (!std::exchange(outOfMemorySaid_, true))
            qCWarning(lcHost).noquote() << "no shared memory for a tile's picture (" + why +
                                               "): tiles without one are drawn with their next change";
        return nullptr;
    }
    outOfMemorySaid_ = false;
    ShmBuffer* buffer = made.get();
    buffer->onReleased = [this, buffer] { released(buffer); };
    auto entry = std::make_unique<Entry>();
    entry->buffer = std::move(made);
    entry->owner = owner;
    entries_.push_back(std::move(entry));
    return buffer;
}

bool ShmBufferPool::waits(const void* owner) const
{
    return std::any_of(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.owner == owner; });
}

void ShmBufferPool::committed(const void* owner, ShmBuffer* buffer)
{
    for (const auto& e : entries_)
        if (e->owner == owner && e->state == State::shown) e->state = State::replaced;
    if (Entry* e = entryOf(buffer)) e->state = State::shown;
}

void ShmBufferPool::giveBack(const void* owner, ShmBuffer* buffer)
{
    Entry* e = entryOf(buffer);
    if (!e || e->owner != owner || e->state != State::drawing) return;
    e->state = State::replaced;
    released(buffer);
}

void ShmBufferPool::forget(const void* owner)
{
    std::erase_if(waiters_, [&](const Waiter& w) { return w.owner == owner; });
    std::erase_if(entries_, [&](const auto& e) { return e->owner == owner && e->state != State::free; });
    if (waiters_.empty()) patience_.stop();
    dropUnusedSpares();
}

void ShmBufferPool::released(ShmBuffer* buffer)
{
    Entry* e = entryOf(buffer);
    if (!e || e->state == State::drawing || e->state == State::free) return;
    e->state = State::free;
    e->owner = nullptr;
    e->waitedOut = false;
    const QSize pixels = buffer->pixels();
    // To the first that waits for this size; should it no longer want one, to the next.
    for (;;) {
        const auto w =
            std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& x) { return x.pixels == pixels; });
        if (w == waiters_.end()) break;
        const std::function<void()> ready = std::move(w->ready);
        waiters_.erase(w);
        ready();
        e = entryOf(buffer);
        if (!e || e->state != State::free) break;
    }
    // Waited for as long again from each buffer that comes back.
    if (waiters_.empty())
        patience_.stop();
    else
        patience_.start();
    // Kept as its size's spare for the next wave while a surface shows that size.
    if ((e = entryOf(buffer)) && e->state == State::free) {
        const bool spareThere = std::any_of(entries_.begin(), entries_.end(), [&](const auto& x) {
            return x.get() != e && x->state == State::free && x->buffer->pixels() == pixels;
        });
        if (spareThere) destroy(buffer);
    }
    dropUnusedSpares();
}

void ShmBufferPool::giveUpWaiting()
{
    for (const auto& e : entries_)
        if (e->state == State::replaced) e->waitedOut = true;
    std::deque<Waiter> waiting = std::exchange(waiters_, {});
    for (Waiter& w : waiting)
        w.ready();
}

void ShmBufferPool::destroy(const ShmBuffer* buffer)
{
    std::erase_if(entries_, [&](const auto& e) { return e->buffer.get() == buffer; });
}

void ShmBufferPool::dropUnusedSpares()
{
    std::vector<QSize> used;
    for (const auto& e : entries_)
        if (e->state != State::free) used.push_back(e->buffer->pixels());
    std::erase_if(entries_, [&](const auto& e) {
        return e->state == State::free && std::find(used.begin(), used.end(), e->buffer->pixels()) == used.end();
    });
}

} // namespace velk::host
