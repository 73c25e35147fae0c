#pragma once
// The widgets an extension offers, in the order a host lists them. Kinds are unique:
// a placed widget is found again by its kind alone.
#include "platform/timeline/WidgetDefinition.h"

#include <functional>
#include <vector>

namespace velk::timeline {

class WidgetBundle {
public:
    // Appends a widget; a widget without kind, provider or content, or whose kind is already
    // offered, is refused (logged) so no placed widget can ever resolve to the wrong one.
    bool add(WidgetDefinition widget);

    const std::vector<WidgetDefinition>& widgets() const { return widgets_; }
    const WidgetDefinition* widget(const QString& kind) const;
    QStringList kinds() const;

    // The look the widgets draw with, read now from where the extension keeps it; empty when
    // the extension gave no reader. Whoever renders reads it once for a wave of renders and
    // lays every widget of the wave out in an environment holding it, so no layout reads it.
    view::EnvironmentValue look() const;
    void setLookReader(std::function<view::EnvironmentValue()> read);

private:
    std::vector<WidgetDefinition> widgets_;
    std::function<view::EnvironmentValue()> readLook_;
};

} // namespace velk::timeline
