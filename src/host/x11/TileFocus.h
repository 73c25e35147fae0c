#pragma once
// A tile never keeps the keyboard, nor the manager's word that it is the active window. Tiles ask
// for no input and do not offer to take the focus, and most managers leave them alone; some focus
// a window all the same in one case or another (sawfish gives the focus to the window under the
// pointer as it restarts, a tile too). Where that happens the focus goes back at once to the
// user's window that had it last (asked of the manager, as a pager asks, and set directly), or
// where there is none, to wherever the pointer is.
#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <cstdint>

struct xcb_connection_t;

namespace velk::host {

class TileFocus : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The one of the application's X11 connection, made at the first call (a child of the
    // application object); null off X11.
    static TileFocus* instance();
    ~TileFocus() override;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

private:
    explicit TileFocus(xcb_connection_t* connection);
    // The manager's active window, as the root says now (none where it names none).
    uint32_t activeWindow() const;
    bool isTile(uint32_t window) const;
    // The window the user had last, when it is still on screen; none otherwise.
    uint32_t userWindow() const;
    void giveBack(uint32_t fromTile);

    static inline QPointer<TileFocus> made_;
    xcb_connection_t* connection_;
    uint32_t root_ = 0;
    uint32_t activeAtom_ = 0;
    uint32_t lastUserWindow_ = 0; // the last active window that is not a tile
    QElapsedTimer returns_;       // since the second the returns are counted in began
    int returnCount_ = 0;
};

} // namespace velk::host
