// velk.categories is what Qt's category tools show: a category defined in the code but missing
// there cannot be found by a user, one listed but gone points at nothing.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QSet<QString> matches(const QString& text, const QRegularExpression& pattern)
{
    QSet<QString> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

} // namespace

TEST(Log, TheCategoriesFileListsEveryCategoryOfTheCode)
{
    const QString source = qEnvironmentVariable("VELK_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QSet<QString> defined;
    const QRegularExpression definition(QStringLiteral(R"(Q_LOGGING_CATEGORY\(\s*\w+\s*,\s*"([^"]+)\")"));
    for (QDirIterator it(source + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        defined += matches(QString::fromUtf8(file.readAll()), definition);
    }
    QFile list(source + QStringLiteral("/src/platform/core/velk.categories"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QSet<QString> listed = matches(
        QString::fromUtf8(list.readAll()),
        QRegularExpression(QStringLiteral(R"(^(com\.harrowcrest\.velk\.\S+) )"), QRegularExpression::MultilineOption));
    EXPECT_FALSE(defined.isEmpty());
    EXPECT_EQ(listed, defined);
}
