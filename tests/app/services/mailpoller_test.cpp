// The mail poller on a fixture Maildir: the stored inbox, the status texts, a new message,
// an unreadable Maildir, opening the mail client and stopping.
#include "app/services/MailPoller.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/data/media/MediaBridge.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace velk;

namespace {

class MailPollerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaBridge::setMailEnabled(true);
        MailPoller::setInbox(std::nullopt);
        for (const char* sub : {"new", "cur", "tmp"})
            QDir(box_.path()).mkpath(QLatin1String(sub));
    }
    void deliver(const char* rel, const QByteArray& headers)
    {
        QFile f(box_.path() + u'/' + QLatin1String(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(headers + "\n\nbody\n");
    }

    // Polls (or starts) and waits until the count has been stored.
    template <class Ask>
    bool andWait(MailPoller& poller, Ask ask)
    {
        int polled = 0;
        const QMetaObject::Connection c = QObject::connect(&poller, &MailPoller::polled, [&] { ++polled; });
        ask();
        const bool done = QTest::qWaitFor([&] { return polled > 0; }, velk::test::kWaitLimitMs);
        QObject::disconnect(c);
        return done;
    }

    QTemporaryDir box_;
    ClockPin pin_{Date(800000000)};
    timeline::WidgetCenterRecorder reloads_;
};

} // namespace

TEST(MailPollerParsing, Counts)
{
    const struct {
        const char* text;
        qint64 expected;
    } cases[] = {{"3", 3}, {"+7", 7}, {"-2", -2}, {"7 ", 0}, {"x", 0}, {"", 0}, {"99999999999999999999", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MailPoller::parseCount(c.text), c.expected) << c.text;
}

TEST_F(MailPollerTest, StoresTheUnreadCountAndThePreview)
{
    deliver("cur/1.M1.h:2,S", "From: Old <o@x>\nSubject: seen");
    deliver("new/2.M2.h", "From: Ada <a@x>\nSubject: a|b");
    MailPoller poller{MaildirInbox(box_.path())};
    ASSERT_TRUE(andWait(poller, [&] { poller.start(false); }));
    EXPECT_TRUE(poller.isRunning());
    EXPECT_EQ(poller.status(), QStringLiteral("Connected · 1 unread"));
    const std::optional<InboxSnapshot> inbox = MediaBridge::inbox();
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->unread, 1);
    EXPECT_EQ(inbox->latestPreview, QStringLiteral("Ada: a|b"));
    EXPECT_EQ(inbox->latestDate, Date(800000000));
    EXPECT_TRUE(inbox->connected);
    EXPECT_EQ(reloads_.kinds(), QStringList{"velk.inbox"});

    // A message arriving is counted at the next poll.
    deliver("new/3.M3.h", "From: Bo <b@x>\nSubject: more");
    ASSERT_TRUE(andWait(poller, [&] { poller.poll(); }));
    EXPECT_EQ(MediaBridge::inbox()->unread, 2);
    EXPECT_EQ(poller.status(), QStringLiteral("Connected · 2 unread"));
}

TEST_F(MailPollerTest, AnEmptyInboxHasNoPreview)
{
    MailPoller poller{MaildirInbox(box_.path())};
    ASSERT_TRUE(andWait(poller, [&] { poller.poll(); }));
    EXPECT_EQ(poller.status(), QStringLiteral("Connected · 0 unread"));
    EXPECT_EQ(MediaBridge::inbox()->latestPreview, std::nullopt);
}

TEST_F(MailPollerTest, AnUnreadableMaildirStoresADisconnectedInbox)
{
    QDir(box_.path()).rmdir("new");
    deliver("new", "not a folder");
    MailPoller poller{MaildirInbox(box_.path())};
    ASSERT_TRUE(andWait(poller, [&] { poller.poll(); }));
    EXPECT_EQ(poller.status(), poller.refusedText());
    EXPECT_TRUE(poller.status()->startsWith(QStringLiteral("Not permitted — allow VELK → read ")));
    const std::optional<InboxSnapshot> inbox = MediaBridge::inbox();
    ASSERT_TRUE(inbox);
    EXPECT_EQ(*inbox, (InboxSnapshot{0, std::nullopt, std::nullopt, false, Date(800000000)}));
    EXPECT_EQ(reloads_.kinds(), QStringList{"velk.inbox"});
}

TEST_F(MailPollerTest, AMissingMaildirWaitsAndKeepsTheStoredInbox)
{
    MailPoller::setInbox(InboxSnapshot{4, QStringLiteral("kept"), Date(1), true, Date(1)});
    MailPoller poller{MaildirInbox(box_.path() + "/absent")};
    bool opened = false;
    poller.openInBackground = [&](const QString&) { return opened = true; };
    poller.start(false);
    EXPECT_EQ(poller.status(), poller.waitingText());
    EXPECT_FALSE(opened);
    EXPECT_EQ(MediaBridge::inbox()->latestPreview, QStringLiteral("kept"));
    EXPECT_TRUE(reloads_.kinds().isEmpty());
}

TEST_F(MailPollerTest, AUserStartOpensTheMailClientThenPolls)
{
    MailPoller poller{MaildirInbox(box_.path() + "/absent")};
    QString opened;
    poller.findMailClient = [] { return std::optional<QString>("mail.desktop"); };
    poller.openInBackground = [&](const QString& id) {
        opened = id;
        return true;
    };
    poller.afterOpenDelayMs = 50;
    poller.start(true);
    EXPECT_EQ(poller.status(), QStringLiteral("Opening Mail…"));
    EXPECT_EQ(opened, QStringLiteral("mail.desktop"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return poller.status() == poller.waitingText(); }, velk::test::kWaitLimitMs));
    poller.start(true); // still one timer
    EXPECT_TRUE(poller.isRunning());
}

// Mail switched off: by the Settings switch (which stops the poller) or elsewhere, such as
// velk-defaults, which the next poll finds. Either way the stored snapshot goes and the tiles
// are told; a stopped poller's poll stores nothing.
TEST_F(MailPollerTest, SwitchedOffStopsAndWithdraws)
{
    for (const bool bySettings : {true, false}) {
        SCOPED_TRACE(bySettings ? "stopped" : "found off by a poll");
        MediaBridge::setMailEnabled(true);
        MailPoller poller{MaildirInbox(box_.path())};
        ASSERT_TRUE(andWait(poller, [&] { poller.start(false); }));
        ASSERT_TRUE(Defaults::shared().contains(MediaBridge::kInboxKey));
        MediaBridge::setMailEnabled(false);
        reloads_.clear();
        if (bySettings)
            poller.stop();
        else
            poller.poll();
        EXPECT_FALSE(poller.isRunning());
        EXPECT_EQ(poller.status(), std::nullopt);
        EXPECT_FALSE(Defaults::shared().contains(MediaBridge::kInboxKey));
        EXPECT_EQ(reloads_.kinds(), QStringList{"velk.inbox"});

        reloads_.clear();
        poller.poll();
        EXPECT_FALSE(Defaults::shared().contains(MediaBridge::kInboxKey));
        EXPECT_TRUE(reloads_.kinds().isEmpty());
    }
}

// Listing a big inbox takes seconds: a poll hands the count to the poller's own thread and
// returns at once; the result is stored on the poller's thread when it comes. A poll asked for
// meanwhile is made after it, and a stop withdraws what a running count would have stored.
TEST_F(MailPollerTest, CountsOffThePollersThread)
{
    deliver("new/1.M1.h", "From: Ada <a@x>\nSubject: one");
    MailPoller poller{MaildirInbox(box_.path())};
    int polled = 0;
    QObject::connect(&poller, &MailPoller::polled, [&] {
        EXPECT_EQ(QThread::currentThread(), poller.thread());
        ++polled;
    });
    poller.poll();
    EXPECT_FALSE(MediaBridge::inbox()); // not yet: the count runs elsewhere
    deliver("new/2.M2.h", "From: Bo <b@x>\nSubject: two");
    poller.poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return polled == 2; }, velk::test::kWaitLimitMs));
    EXPECT_EQ(MediaBridge::inbox()->unread, 2);

    poller.poll();
    poller.stop();
    EXPECT_FALSE(MediaBridge::inbox());
    deliver("new/3.M3.h", "From: Cy <c@x>\nSubject: three");
    ASSERT_TRUE(andWait(poller, [&] { poller.poll(); })); // after the withdrawn one has ended
    EXPECT_EQ(polled, 3);
    EXPECT_EQ(MediaBridge::inbox()->unread, 3);
}
