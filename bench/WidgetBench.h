#pragma once
// The environment the widget benchmarks render in, as whoever renders hands it over: a dark
// desktop, and the green terminal theme on its solid surface (glow and scanlines, the costliest
// look) read once beforehand.
#include "shared/look/WidgetRoot.h"

namespace velk::bench {

inline view::Environment greenSolidDark()
{
    return {view::ColorScheme::dark, view::RenderingMode::fullColor,
            lookValue({QStringLiteral("green"), ThemeSettings::SurfaceStyle::solid})};
}

} // namespace velk::bench
