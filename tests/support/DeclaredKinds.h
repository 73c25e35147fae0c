#pragma once
// The widget kinds as src/shared/widget/WidgetKinds.h declares them, in its order (the order the
// bundle offers them): what a test of the whole bundle compares with, so that a widget added as
// docs/DEVELOPERS.md says needs no list in the tests. Empty when the header cannot be read.
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace velk::test {

inline QStringList declaredKinds()
{
    QFile header(qEnvironmentVariable("VELK_SOURCE_DIR") + QStringLiteral("/src/shared/widget/WidgetKinds.h"));
    if (!header.open(QIODevice::ReadOnly)) return {};
    QStringList kinds;
    const QRegularExpression constant(QStringLiteral(R"re(inline constexpr const char\* \w+ = "([^"]+)";)re"));
    for (auto m = constant.globalMatch(QString::fromUtf8(header.readAll())); m.hasNext();)
        kinds << m.next().captured(1);
    return kinds;
}

} // namespace velk::test
