// The notes store: its operations, the file they leave, an unreadable file kept aside, a
// failed write keeping the old file and list, no fallback folder, a planted link, and a kill -9
// in the middle of saves.
#include "platform/core/Clock.h"
#include "platform/core/Coding.h"
#include "shared/data/notes/NotesStore.h"
#include "support/FixtureServer.h"
#include "support/HostileFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velk;

namespace {

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class NotesStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString path_ = dir_.path() + "/notes.json";
    ClockPin pin_{Date(800000000.5)};
};

} // namespace

TEST_F(NotesStoreTest, OperationsSurviveARestart)
{
    {
        NotesStore store(path_);
        EXPECT_TRUE(store.notes().isEmpty());
        store.add("first");
        const QJsonArray file = QJsonDocument::fromJson(read(path_)).array();
        ASSERT_EQ(file.size(), 1);
        EXPECT_EQ(file[0].toObject().keys(), (QStringList{"edited", "id", "pinned", "text"}));
        EXPECT_EQ(file[0].toObject().value("pinned"), false);
        EXPECT_EQ(file[0].toObject().value("edited").toDouble(), 800000000.5);
        store.add("  ");
        store.add("third");
        EXPECT_EQ(store.notes().first().text, QStringLiteral("third"));
        store.togglePin(store.notes()[1]);
        store.remove(store.notes()[0]);
    }
    NotesStore reopened(path_);
    ASSERT_EQ(reopened.notes().size(), 2);
    EXPECT_EQ(reopened.notes()[0].text, QStringLiteral("  "));
    EXPECT_TRUE(reopened.notes()[0].pinned);
    EXPECT_EQ(reopened.notes()[0].edited, Date(800000000.5));
    EXPECT_EQ(reopened.notes()[1].text, QStringLiteral("first"));
}

TEST_F(NotesStoreTest, SharedIdsAndNotesThatAreNotThere)
{
    const QUuid id = QUuid::createUuid();
    const QList<NoteItem> twins{{id, "a", Date(1), false}, {id, "b", Date(2), false}};
    ASSERT_TRUE(NotesStore::save(twins, path_));
    NotesStore store(path_);
    store.togglePin(twins[0]);
    EXPECT_TRUE(store.notes()[0].pinned);
    EXPECT_FALSE(store.notes()[1].pinned);

    // Toggling a stranger writes nothing; deleting one rewrites the same list.
    QFile::remove(path_);
    const NoteItem stranger{QUuid::createUuid(), "x", Date(0), false};
    store.togglePin(stranger);
    EXPECT_FALSE(QFile::exists(path_));
    store.remove(stranger);
    EXPECT_EQ(NotesStore(path_).notes(), store.notes());

    store.remove(twins[0]);
    EXPECT_TRUE(store.notes().isEmpty());
}

TEST_F(NotesStoreTest, AnUnreadableFileIsKeptAsideOnLoading)
{
    const QByteArray old =
        R"([{"id":"8C2E1B4A-5D6F-4E3A-9B1C-2D3E4F5A6B7C","text":"keep me","edited":1}])"; // no "pinned"
    write(path_, old);
    NotesStore store(path_);
    EXPECT_TRUE(store.notes().isEmpty());
    // Moved at once, so the sheet can say where before anything is added.
    const QString aside =
        path_ + ".unreadable-" + Date(800000000.5).toQDateTime().toLocalTime().toString("yyyyMMdd-HHmmss");
    EXPECT_EQ(store.keptAsidePath(), aside);
    EXPECT_EQ(read(aside), old);
    EXPECT_FALSE(QFileInfo::exists(path_));
    EXPECT_TRUE(store.problem().isEmpty());

    store.add("new");
    EXPECT_EQ(QJsonDocument::fromJson(read(path_)).array().size(), 1);
    EXPECT_EQ(read(aside), old);
    store.add("newer"); // only once
    EXPECT_EQ(QDir(dir_.path()).entryList({"notes.json.unreadable-*"}).size(), 1);
}

TEST_F(NotesStoreTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    NotesStore store(path_);
    store.add("small");
    const QByteArray before = read(path_);

    // A file size limit makes the write fail as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    store.add(QString(100000, u'x'));
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(store.lastSaveSucceeded());
    EXPECT_TRUE(store.lastSaveError().contains(path_)) << store.lastSaveError().toStdString();
    EXPECT_EQ(read(path_), before);
    // The list is what the file holds, not the note that was lost.
    ASSERT_EQ(store.notes().size(), 1);
    EXPECT_EQ(store.notes()[0].text, QStringLiteral("small"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1); // no leftover temporary file

    // The next change is saved and clears the failure.
    store.add("again");
    EXPECT_TRUE(store.lastSaveSucceeded());
    EXPECT_TRUE(store.lastSaveError().isEmpty());
    EXPECT_EQ(NotesStore(path_).notes(), store.notes());
}

// Notes never fall back to a shared folder: without a container nothing is read from or
// written to the temporary folder, and every change fails with the reason.
TEST_F(NotesStoreTest, WithoutAContainerNothingIsReadOrWrittenInTheTemporaryFolder)
{
    velk::test::ScopedEnv data("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    velk::test::ScopedEnv tmp("TMPDIR", dir_.path().toUtf8());
    write(dir_.path() + "/data", "a file where the data folder should be");
    const QByteArray planted =
        R"([{"id":"8C2E1B4A-5D6F-4E3A-9B1C-2D3E4F5A6B7C","text":"planted","edited":1,"pinned":false}])";
    write(dir_.path() + "/notes.json", planted);

    EXPECT_EQ(NotesStore::fileURL(), std::nullopt);
    NotesStore store;
    EXPECT_TRUE(store.notes().isEmpty());
    EXPECT_TRUE(store.path().isEmpty());
    EXPECT_TRUE(store.problem().contains(dir_.path() + "/data/velk/group/")) << store.problem().toStdString();
    int changes = 0;
    QObject::connect(&store, &NotesStore::notesChanged, [&] { ++changes; });
    store.add("mine");
    EXPECT_FALSE(store.lastSaveSucceeded());
    EXPECT_EQ(store.lastSaveError(), store.problem());
    EXPECT_TRUE(store.notes().isEmpty());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(read(dir_.path() + "/notes.json"), planted);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2); // the planted file and the blocker
}

// A link planted at the path is replaced by the new file; the file it named keeps its bytes and
// its mode.
TEST_F(NotesStoreTest, ALinkAtThePathIsReplacedNotWrittenThrough)
{
    const QString target = dir_.path() + "/elsewhere.json";
    const QByteArray theirs =
        R"([{"id":"8C2E1B4A-5D6F-4E3A-9B1C-2D3E4F5A6B7C","text":"theirs","edited":1,"pinned":false}])";
    write(target, theirs);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(target, path_));

    NotesStore store(path_);
    store.add("mine");
    EXPECT_TRUE(store.lastSaveSucceeded()) << store.lastSaveError().toStdString();
    EXPECT_FALSE(QFileInfo(path_).isSymLink());
    EXPECT_EQ(read(target), theirs);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(NotesStore(path_).notes(), store.notes());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2); // no leftover temporary file
}

// Whatever sits at the path, loading neither waits on it nor reads it without end, and the
// first save keeps it aside and writes a regular file in its place.
TEST_F(NotesStoreTest, AFifoADeviceOrAnOversizedFileIsRefusedAndKeptAside)
{
    const QByteArray big = "[" + QByteArray(kNotesFileMaxBytes, ' ') + "]";
    for (const auto& make : velk::test::hostileFileMakers(path_, big)) {
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        ASSERT_TRUE(make());
        NotesStore store(path_);
        EXPECT_TRUE(store.notes().isEmpty());
        store.add("new");
        EXPECT_TRUE(store.lastSaveSucceeded());
        EXPECT_TRUE(QFileInfo(path_).isFile() && !QFileInfo(path_).isSymLink());
        EXPECT_EQ(QJsonDocument::fromJson(read(path_)).array().size(), 1);
        EXPECT_EQ(QDir(dir_.path()).entryList({"notes.json.unreadable-*"}, QDir::AllEntries | QDir::System).size(), 1);
    }
}

TEST_F(NotesStoreTest, TheFileIsTheUsersAloneAndNeverPastTheCap)
{
    const mode_t umaskBefore = ::umask(022);
    NotesStore store(path_);
    store.add("mine");
    ::umask(umaskBefore);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A note that would take the file past the cap is not taken, in memory or on disk.
    const QByteArray before = read(path_);
    store.add(QString(int(kNotesFileMaxBytes), u'x'));
    EXPECT_FALSE(store.lastSaveSucceeded());
    EXPECT_EQ(store.notes().size(), 1);
    EXPECT_EQ(read(path_), before);
    EXPECT_FALSE(NotesStore::save(
        {NoteItem("x", Date(0), false), NoteItem(QString(int(kNotesFileMaxBytes), u'y'), Date(0), false)}, path_));
    EXPECT_EQ(read(path_), before);
}

// Run as a child by the next test: saves growing lists until killed.
TEST(NotesStoreChild, SavesForever)
{
    const QString path = qEnvironmentVariable("VELK_NOTES_CHILD");
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of KillDuringSaves";
    QList<NoteItem> notes;
    for (int i = 0;; ++i) {
        notes.prepend(NoteItem(QUuid::createUuid(), QString(2000, QChar(u'a' + i % 26)), Date(i), false));
        NotesStore::save(notes, path);
    }
}

TEST_F(NotesStoreTest, AKillDuringSavesLeavesAWholeList)
{
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELK_NOTES_CHILD", path_);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NotesStoreChild.SavesForever"});
        ASSERT_TRUE(child.waitForStarted());
        // Kill once the child has saved a few times, at whatever point it has reached.
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(path_).size() < qint64(2000) * (round + 2) && waited.elapsed() < 60000)
            QThread::msleep(1);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        const auto notes = decodeJson<std::vector<NoteItem>>(read(path_));
        ASSERT_TRUE(notes) << "round " << round;
        EXPECT_FALSE(notes->empty());
    }
}
