#pragma once
// A Color as Qt paints it. Components are clamped to 0...1: Qt would take a value outside as
// an extended-range colour rather than the nearest one.
#include "platform/core/Color.h"

#include <QColor>
#include <algorithm>

namespace velk::view {

inline QColor toQColor(const Color& c)
{
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

} // namespace velk::view
