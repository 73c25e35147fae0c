#include "platform/core/StartedPrograms.h"
#include "support/WaitLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velk;

// What this process put in place of the session's values (a bus's stand-in) stays its own: a
// program it starts gets the session's value, or none where the session set none.
TEST(StartedPrograms, GetTheSessionsValuesBack)
{
    qputenv("VELK_TEST_GIVEN", "the session's");
    qunsetenv("VELK_TEST_UNSET");
    replaceInThisProcess("VELK_TEST_GIVEN", "stand-in");
    replaceInThisProcess("VELK_TEST_GIVEN", "another stand-in"); // the session's is kept, not the first stand-in
    replaceInThisProcess("VELK_TEST_UNSET", "stand-in");
    EXPECT_EQ(qgetenv("VELK_TEST_GIVEN"), "another stand-in");
    EXPECT_EQ(qgetenv("VELK_TEST_UNSET"), "stand-in");

    const QProcessEnvironment env = startedProgramEnvironment();
    EXPECT_EQ(env.value("VELK_TEST_GIVEN"), "the session's");
    EXPECT_FALSE(env.contains("VELK_TEST_UNSET"));

    const QTemporaryDir dir;
    const QString seen = dir.filePath("seen");
    ASSERT_TRUE(
        startProgram("/bin/sh", {"-c", R"(printf '%s|%s' "$VELK_TEST_GIVEN" "${VELK_TEST_UNSET-unset}" >"$1.part" &&
                                             mv "$1.part" "$1")",
                                 "sh", seen}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(seen); }, test::kWaitLimitMs));
    QFile f(seen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the session's|unset");
}
