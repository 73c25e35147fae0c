#pragma once
// A Wayland object of ours held like a unique_ptr, with the request that ends it (destroy,
// release, ...): the object goes when its holder does, and never twice.
//
// The connection must outlive every object made on it: declare the holders after the
// connection they belong to, so that they go first.
#include <utility>

namespace velk::wayland {

template <class T>
class Proxy {
public:
    using Destroy = void (*)(T*);

    Proxy() = default;
    Proxy(T* proxy, Destroy destroy) noexcept : proxy_(proxy), destroy_(destroy) {}
    Proxy(Proxy&& other) noexcept
        : proxy_(std::exchange(other.proxy_, nullptr)), destroy_(std::exchange(other.destroy_, nullptr))
    {}
    Proxy& operator=(Proxy&& other) noexcept
    {
        if (this != &other) {
            reset();
            proxy_ = std::exchange(other.proxy_, nullptr);
            destroy_ = std::exchange(other.destroy_, nullptr);
        }
        return *this;
    }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
    ~Proxy() { reset(); }

    T* get() const noexcept { return proxy_; }
    explicit operator bool() const noexcept { return proxy_ != nullptr; }

    // Ends the object now (with its destroy request).
    void reset() noexcept
    {
        if (T* p = std::exchange(proxy_, nullptr)) destroy_(p);
    }
    // Lets go of the object without ending it: for one the compositor has already ended (its
    // last event), whose memory the caller frees with wl_proxy_destroy or the like.
    T* release() noexcept { return std::exchange(proxy_, nullptr); }

private:
    T* proxy_ = nullptr;
    Destroy destroy_ = nullptr;
};

} // namespace velk::wayland
