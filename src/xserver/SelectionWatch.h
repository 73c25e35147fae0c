#pragma once
// Who owns a selection of the X screen the program shows on, and word when an owner comes or
// goes: a window manager holds WM_S<screen>, a compositing manager _NET_WM_CM_S<screen>, a
// system tray _NET_SYSTEM_TRAY_S<screen>. The X server tells a client that asks (XFixes)
// whenever the selection is taken, and when its owner's window or connection ends, so nothing is
// polled and an owner that dies is seen as well as one that lets go. The word comes on the
// application's own connection, as Qt reads it; a watch is made by each of its users.
//
// A server without XFixes cannot tell: the owner is read once, and told() is false.
#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>

namespace velk::xserver {

class SelectionWatch : public QObject {
    Q_OBJECT
public:
    // The selection `prefix` followed by the number of the screen DISPLAY names ("WM_S" gives
    // WM_S0 on :0). Null off X11.
    static std::unique_ptr<SelectionWatch> ofScreen(const QByteArray& prefix, QObject* parent = nullptr);
    ~SelectionWatch() override;

    bool owned() const { return owner_ != 0; }
    uint32_t owner() const { return owner_; }
    // Whether the server tells of later changes.
    bool told() const { return told_; }

signals:
    // A new owner took the selection (from none, or from another owner).
    void came(uint32_t owner);
    // The owner let it go, or its window or connection ended.
    void went();

private:
    class Events;
    SelectionWatch(uint32_t selection, QObject* parent);
    void take(uint32_t owner);

    uint32_t selection_;
    uint32_t owner_ = 0;
    bool told_ = false;
    std::unique_ptr<Events> events_;
};

} // namespace velk::xserver
