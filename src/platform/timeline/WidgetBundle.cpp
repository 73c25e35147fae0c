/*
 * Keeps an extension's widgets in the order they were added. Invalid widgets and repeated kinds
 * are refused, so a lookup by kind finds at most one. A reader function supplied by the extension
 * gives the current look.
 */
#include "platform/timeline/WidgetBundle.h"

#include "platform/core/Log.h"

namespace velk::timeline {

bool WidgetBundle::add(WidgetDefinition widget)
{
    if (!widget.isValid()) {
        qCWarning(lcWidgets) << "widget" << widget.kind() << "has no kind, provider or content; not offered";
        return false;
    }
    // A linear lookup: the first widget of a kind stays, and later ones never enter.
    if (this->widget(widget.kind())) {
        qCWarning(lcWidgets) << "widget kind" << widget.kind() << "is offered twice; the second is dropped";
        return false;
    }
    widgets_.push_back(std::move(widget));
    return true;
}

const WidgetDefinition* WidgetBundle::widget(const QString& kind) const
{
    // The returned pointer points into widgets_, so a later add() that reallocates invalidates it.
    for (const auto& w : widgets_)
        if (w.kind() == kind) return &w;
    return nullptr;
}

QStringList WidgetBundle::kinds() const
{
    QStringList out;
    for (const auto& w : widgets_)
        out << w.kind();
    return out;
}

view::EnvironmentValue WidgetBundle::look() const
{
    // With no reader set, a default-constructed value is returned.
    return readLook_ ? readLook_() : view::EnvironmentValue();
}

void WidgetBundle::setLookReader(std::function<view::EnvironmentValue()> read)
{
    readLook_ = std::move(read);
}

} // namespace velk::timeline
