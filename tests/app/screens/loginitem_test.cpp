// The login item as a desktop's autostart runs it: openbox's XDG autostart runner lists the
// entries it would start and why it skips the others.
#include "app/screens/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velk::app;

namespace {

const QString kRunner = QStringLiteral("/usr/lib/x86_64-linux-gnu/openbox-xdg-autostart");

// What the runner says about the entries under `configHome`/autostart.
QString autostartList(const QString& configHome)
{
    QProcess runner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), configHome + QStringLiteral("/none"));
    runner.setProcessEnvironment(env);
    runner.start(QStringLiteral("/usr/bin/python3"), {kRunner, QStringLiteral("--list")});
    EXPECT_TRUE(runner.waitForFinished(60000));
    return QString::fromUtf8(runner.readAllStandardOutput() + runner.readAllStandardError());
}

} // namespace

TEST(LoginItem, TheDesktopSkipsTheEntryOnceTheProgramIsGone)
{
    if (!QFile::exists(kRunner) || QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                                     {QStringLiteral("-c"), QStringLiteral("import xdg")}) != 0)
        GTEST_SKIP() << "openbox's autostart runner (openbox, python3-xdg) is not installed";
    QTemporaryDir dir;
    // A program path with a blank, as a home folder may have.
    const QString folder = dir.path() + QStringLiteral("/my apps");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/velk");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), program));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/autostart")));
    QFile entry(dir.path() + QStringLiteral("/autostart/velk.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(LoginItem::entryText(program).toUtf8());
    entry.close();

    const QString installed = autostartList(dir.path());
    EXPECT_TRUE(installed.contains(QStringLiteral("[*] VELK"))) << installed.toStdString();

    // The package removed: the entry stays in the user's folder, and is not run.
    ASSERT_TRUE(QFile::remove(program));
    const QString removed = autostartList(dir.path());
    EXPECT_TRUE(removed.contains(QStringLiteral("[ ] VELK"))) << removed.toStdString();
    EXPECT_TRUE(removed.contains(QStringLiteral("Excluded by: TryExec"))) << removed.toStdString();
}

TEST(LoginItem, TheEntryIsAValidDesktopFile)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    QTemporaryDir dir;
    QFile entry(dir.path() + QStringLiteral("/velk.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Blanks, and the characters the entry must escape.
    entry.write(LoginItem::entryText(QStringLiteral("/opt/my \"apps\" $HOME `x` 100%\\x/velk")).toUtf8());
    entry.close();
    QProcess check;
    check.start(validator, {entry.fileName()});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}
