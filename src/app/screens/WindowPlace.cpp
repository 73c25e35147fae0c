#include "app/screens/WindowPlace.h"

#include "platform/core/Defaults.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velk::app {

WindowPlace WindowPlace::of(const QWidget* window)
{
    WindowPlace place;
    place.screen = window->screen() ? window->screen()->name() : QString();
    place.maximized = window->isMaximized();
    // The frame's offset from the window, to turn the normal geometry (the window's own) into
    // the frame's corner, which is what move() places.
    const QPoint frameOffset = window->geometry().topLeft() - window->pos();
    const QRect normal = place.maximized ? window->normalGeometry() : window->geometry();
    place.position = normal.topLeft() - frameOffset;
    place.size = normal.size();
    return place;
}

std::optional<WindowPlace> WindowPlace::kept(const QString& key)
{
    const std::optional<QString> text = Defaults::standard().string(key);
    if (!text) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(text->toUtf8()).object();
    WindowPlace place;
    place.screen = o.value(QStringLiteral("screen")).toString();
    place.position = QPoint(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt());
    place.size = QSize(o.value(QStringLiteral("width")).toInt(), o.value(QStringLiteral("height")).toInt());
    place.maximized = o.value(QStringLiteral("maximized")).toBool();
    if (place.screen.isEmpty() || place.size.width() <= 0 || place.size.height() <= 0) return std::nullopt;
    return place;
}

void WindowPlace::keep(const QString& key) const
{
    const QJsonObject o{{QStringLiteral("screen"), screen},        {QStringLiteral("x"), position.x()},
                        {QStringLiteral("y"), position.y()},       {QStringLiteral("width"), size.width()},
                        {QStringLiteral("height"), size.height()}, {QStringLiteral("maximized"), maximized}};
    const QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (Defaults::standard().string(key) != text) Defaults::standard().setString(key, text);
}

bool WindowPlace::restore(QWidget* window, const QString& key)
{
    window->resize(kDefaultSize.expandedTo(window->minimumSize()));
    const std::optional<WindowPlace> place = kept(key);
    if (!place) return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto on =
        std::find_if(screens.begin(), screens.end(), [&](QScreen* s) { return s->name() == place->screen; });
    // The screen it was on is gone: the window system places it, at the default size.
    if (on == screens.end()) return false;
    const QRect area = (*on)->availableGeometry();
    // No larger than the screen, no smaller than the window allows, and whole on the screen.
    const QSize size = place->size.boundedTo(area.size()).expandedTo(window->minimumSize());
    QRect frame(place->position, size);
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    window->setScreen(*on);
    window->resize(size);
    window->move(frame.topLeft());
    if (place->maximized) window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

} // namespace velk::app
