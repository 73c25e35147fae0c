#pragma once
// Where the main window was and how large, kept in the app's standard defaults (next to its
// switches) as a small JSON text: the screen's name, the frame's top-left corner, the window's
// size and whether it was maximised. A window comes back on that screen, whole on it; when
// the screen is gone (or nothing usable is kept) it opens at its default size.
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace velk::app {

struct WindowPlace {
    static inline const QString kMainWindowKey = QStringLiteral("velk.mainwindow.place");
    static constexpr QSize kDefaultSize{1144, 720};

    QString screen;
    QPoint position; // the frame's top-left corner, in the desktop's coordinates
    QSize size;      // the window's own size, without the frame
    bool maximized = false;

    // The place `window` has now (its size before maximising when maximised).
    static WindowPlace of(const QWidget* window);
    // What is kept under `key`, when it reads as a place.
    static std::optional<WindowPlace> kept(const QString& key = kMainWindowKey);
    void keep(const QString& key = kMainWindowKey) const;

    // Puts `window` (not yet shown) where the kept place says: on the kept screen when it is
    // still there, kept whole on it; else only the default size. True when a place was used.
    static bool restore(QWidget* window, const QString& key = kMainWindowKey);
};

} // namespace velk::app
