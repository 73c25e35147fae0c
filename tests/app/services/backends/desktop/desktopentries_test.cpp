// Application names from desktop files, and starting the default application of a role.
#include "app/services/backends/desktop/AppLauncher.h"
#include "app/services/backends/desktop/DesktopEntries.h"
#include "support/HostileFiles.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using velk::AppLauncher;
using velk::DesktopEntries;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(DesktopEntriesTest, WindowClassesFindTheirApplicationNames)
{
    QTemporaryDir dir;
    const QString apps = dir.path() + QStringLiteral("/applications");
    write(apps + "/org.example.Viewer.desktop",
          "[Desktop Entry]\nName=Image Viewer\nName[de]=Bildbetrachter\nExec=viewer %F\n");
    write(apps + "/writer.desktop",
          "[Desktop Entry]\nName=Writer\nStartupWMClass=libreoffice-writer\n[Desktop Action New]\nName=New Document\n");
    write(apps + "/vendor/tool.desktop", "[Desktop Entry]\nName=Vendor Tool\n");
    write(apps + "/broken.desktop", "[Desktop Entry]\nExec=nothing\n");
    const DesktopEntries entries({apps});

    EXPECT_EQ(entries.nameForWindowClass("viewer", "Viewer"), QStringLiteral("Image Viewer"));
    EXPECT_EQ(entries.nameForWindowClass("libreoffice", "libreoffice-writer"), QStringLiteral("Writer"));
    EXPECT_EQ(entries.nameForWindowClass("vendor-tool", ""), QStringLiteral("Vendor Tool"));
    EXPECT_EQ(entries.nameForWindowClass("broken", "Broken"), std::nullopt);
    EXPECT_EQ(entries.displayName("xterm", "XTerm"), QStringLiteral("XTerm"));
    EXPECT_EQ(entries.displayName("only-instance", ""), QStringLiteral("only-instance"));

    EXPECT_EQ(DesktopEntries::findFile("vendor-tool.desktop", {apps}), apps + "/vendor/tool.desktop");
    EXPECT_EQ(DesktopEntries::findFile("../etc.desktop", {apps}), std::nullopt);
}

TEST(DesktopEntriesTest, FindsAnApplicationByItsCategoriesOrKeywords)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home"), system = dir.path() + QStringLiteral("/system");
    write(system + "/org.example.Forecast.desktop",
          "[Desktop Entry]\nName=Forecast\nExec=forecast\nKeywords=Weather;Forecast;\n");
    write(system + "/a-sky.desktop", "[Desktop Entry]\nName=Sky\nExec=sky\nKeywords=weather;\n");
    // The user's copy of a-sky.desktop hides it; one without Exec runs nothing.
    write(home + "/a-sky.desktop", "[Desktop Entry]\nName=Sky\nExec=sky\nNoDisplay=true\nKeywords=weather;\n");
    write(home + "/aa-todo.desktop", "[Desktop Entry]\nName=Tasks\nKeywords=Todo;\n");
    write(system + "/tasks.desktop",
          "[Desktop Entry]\nName=Tasks\nExec=tasks\nCategories=Office;ProjectManagement;\nKeywords=Task;ToDo;\n");
    write(system + "/monitor.desktop", "[Desktop Entry]\nName=Monitor\nExec=top\nKeywords=Task;Manager;\n");

    const struct {
        QStringList words;
        std::optional<QString> id;
    } cases[] = {
        {{"weather"}, QStringLiteral("org.example.Forecast.desktop")},
        {{"todo", "to-do"}, QStringLiteral("tasks.desktop")},
        {{"projectmanagement"}, QStringLiteral("tasks.desktop")},
        {{"recipes"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntries::findApplication(c.words, {home, system}), c.id) << c.words.join(u',').toStdString();
}

TEST(AppLauncherTest, DefaultApplicationsAndExecLines)
{
    const QByteArray list = "[Added Associations]\nx-scheme-handler/mailto=other.desktop;\n"
                            "[Default Applications]\ntext/plain=editor.desktop\n"
                            "x-scheme-handler/mailto=;mail.desktop;second.desktop;\n";
    EXPECT_EQ(AppLauncher::defaultIn(list, "x-scheme-handler/mailto"), QStringLiteral("mail.desktop"));
    EXPECT_EQ(AppLauncher::defaultIn(list, "image/png"), std::nullopt);

    EXPECT_EQ(AppLauncher::commandLine("mail -compose %U"), (QStringList{"mail", "-compose"}));
    EXPECT_EQ(AppLauncher::commandLine(R"("/opt/My App/run" --flag "a \"q\"" 100%%)"),
              (QStringList{"/opt/My App/run", "--flag", "a \"q\"", "100%"}));
    EXPECT_EQ(AppLauncher::commandLine("\"unterminated"), std::nullopt);
    EXPECT_EQ(AppLauncher::commandLine("  %f "), std::nullopt);
}

TEST(AppLauncherTest, LaunchesTheDefaultMailClientInTheBackground)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString marker = data + QStringLiteral("/launched");
    write(config + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n");
    write(data + "/applications/test-mail.desktop",
          "[Desktop Entry]\nName=Test Mail\nExec=sh -c \"touch '" + marker.toUtf8() + "'\" %u\n");

    const auto id = AppLauncher::defaultApplication("x-scheme-handler/mailto");
    ASSERT_EQ(id, QStringLiteral("test-mail.desktop"));
    EXPECT_TRUE(AppLauncher::launch(*id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, velk::test::kWaitLimitMs));
    EXPECT_FALSE(AppLauncher::launch("missing.desktop"));
}

TEST(AppLauncherTest, FilesThatAreNotPlainDesktopFilesAreRefusedWithoutWaiting)
{
    // A FIFO, a link to /dev/zero and an oversized file, each as a desktop entry and as the
    // user's mimeapps.list: none is waited on or read without end, and the defaults of the
    // system-wide list still count.
    QTemporaryDir dir;
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    const QString userList = qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list";
    const QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", dir.path().toUtf8());
    write(dir.path() + "/mimeapps.list", "[Default Applications]\ntext/calendar=plain.desktop\n");
    write(apps + "/plain.desktop", "[Desktop Entry]\nName=Plain\nExec=true\n");
    const QByteArray oversized =
        "[Default Applications]\ntext/calendar=hostile.desktop\n[Desktop Entry]\nName=Big\nExec=true\nKeywords=Big;\n" +
        QByteArray(qsizetype{1100} * 1024, '#');

    QFile::remove(userList);
    const auto makers = velk::test::hostileFileMakers(apps + "/hostile.desktop", oversized);
    const auto listMakers = velk::test::hostileFileMakers(userList, oversized);
    for (size_t i = 0; i < makers.size(); ++i) {
        ASSERT_TRUE(makers[i]()) << i;
        ASSERT_TRUE(listMakers[i]()) << i;
        EXPECT_FALSE(DesktopEntries::read(apps + "/hostile.desktop").has_value()) << i;
        QString error;
        EXPECT_FALSE(AppLauncher::launch("hostile.desktop", &error)) << i;
        EXPECT_TRUE(error.contains("hostile.desktop")) << error.toStdString();
        EXPECT_EQ(AppLauncher::defaultApplication("text/calendar"), QStringLiteral("plain.desktop")) << i;
        EXPECT_EQ(DesktopEntries({apps}).nameForWindowClass("hostile", "hostile"), std::nullopt) << i;
        EXPECT_EQ(DesktopEntries::findApplication({"big"}, {apps}), std::nullopt) << i;
        QFile::remove(apps + "/hostile.desktop");
        QFile::remove(userList);
    }
    qputenv("XDG_CONFIG_DIRS", configDirs);
}

TEST(AppLauncherTest, DefaultIdsResolveOnlyInsideTheApplicationFolders)
{
    // An id is a file name whose dashes may stand for subfolders; none of its parts may step
    // out of the folder, so a list naming such an id falls through to the next one listed.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString apps = data + "/applications";
    write(data + "/outside.desktop", "[Desktop Entry]\nName=Outside\nExec=true\n");
    write(apps + "/sub/inside.desktop", "[Desktop Entry]\nName=Inside\nExec=true\n");
    write(apps + "/good.desktop", "[Desktop Entry]\nName=Good\nExec=true\n");

    EXPECT_EQ(DesktopEntries::findFile("..-outside.desktop", {apps}), std::nullopt);
    EXPECT_EQ(DesktopEntries::findFile("sub-..-..-outside.desktop", {apps}), std::nullopt);
    EXPECT_EQ(DesktopEntries::findFile(data + "/outside.desktop", {apps}), std::nullopt);
    EXPECT_EQ(DesktopEntries::findFile("sub-inside.desktop", {apps}), apps + "/sub/inside.desktop");

    const QString list = qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list";
    write(list, "[Default Applications]\n"
                "x-scheme-handler/a=..-outside.desktop;" +
                    data.toUtf8() + "/outside.desktop;good.desktop;\n" + "x-scheme-handler/b=..-outside.desktop\n");
    EXPECT_EQ(AppLauncher::defaultApplication("x-scheme-handler/a"), QStringLiteral("good.desktop"));
    EXPECT_EQ(AppLauncher::defaultApplication("x-scheme-handler/b"), std::nullopt);
    QFile::remove(list);
}

TEST(AppLauncherTest, AFailedStartIsReportedToTheCaller)
{
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    write(apps + "/no-binary.desktop", "[Desktop Entry]\nName=Gone\nExec=velk-program-that-is-not-installed %u\n");
    write(apps + "/no-exec.desktop", "[Desktop Entry]\nName=Nothing\n");
    write(apps + "/bad-path.desktop", "[Desktop Entry]\nName=Gone\nExec=/nonexistent/bin/tool\n");
    const struct {
        const char* id;
        const char* says;
    } cases[] = {
        {"no-binary.desktop", "velk-program-that-is-not-installed"},
        {"bad-path.desktop", "/nonexistent/bin/tool"},
        {"no-exec.desktop", "Exec"},
        {"not-installed.desktop", "no such application"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(AppLauncher::launch(c.id, &error)) << c.id;
        EXPECT_TRUE(error.contains(c.says)) << c.id << ": " << error.toStdString();
    }
}
