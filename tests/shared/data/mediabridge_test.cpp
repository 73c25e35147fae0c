#include "shared/data/media/MediaBridge.h"

#include "platform/core/Coding.h"
#include "platform/core/Defaults.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace velk;

namespace {

class MediaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::shared().remove(MediaBridge::kNowPlayingKey);
        Defaults::shared().remove(MediaBridge::kInboxKey);
        MediaBridge::setMailEnabled(true);
    }
};

const NowPlayingSnapshot kSong{"Song", "Band", 192, 245, true, Date(762'000'000.125)};

} // namespace

TEST_F(MediaBridgeTest, NowPlayingIsStoredWholeAndRemovedByNothing)
{
    EXPECT_FALSE(MediaBridge::nowPlaying());
    MediaBridge::setNowPlaying(kSong);
    EXPECT_EQ(MediaBridge::nowPlaying(), kSong); // the fraction of a second survives

    MediaBridge::setNowPlaying(std::nullopt);
    EXPECT_FALSE(Defaults::shared().contains(MediaBridge::kNowPlayingKey));
    EXPECT_FALSE(MediaBridge::nowPlaying());
    MediaBridge::setNowPlaying(std::nullopt);
    EXPECT_FALSE(Defaults::shared().contains(MediaBridge::kNowPlayingKey));

    // A snapshot that cannot be stored ends the old one too.
    MediaBridge::setNowPlaying(kSong);
    NowPlayingSnapshot broken = kSong;
    broken.updated = Date(std::nan(""));
    MediaBridge::setNowPlaying(broken);
    EXPECT_FALSE(Defaults::shared().contains(MediaBridge::kNowPlayingKey));
}

TEST_F(MediaBridgeTest, DocumentsThatDoNotDecodeReadAsNothingAndStay)
{
    struct Case {
        const QString& key;
        QByteArray data;
        bool decodes;
    };
    for (
        const Case& c : {
            Case{MediaBridge::kNowPlayingKey, "not json", false},
            Case{
                MediaBridge::kNowPlayingKey,
                R"({"title":"a","artist":"b","positionSeconds":12.5,"durationSeconds":1,"isPlaying":true,"updated":1})",
                false},
            Case{MediaBridge::kInboxKey, R"({"unread":3,"connected":true})", false},
            Case{MediaBridge::kInboxKey, R"({"unread":3,"connected":true,"updated":10})", true},
        }) {
        Defaults::shared().setData(c.key, c.data);
        const bool decoded =
            c.key == MediaBridge::kInboxKey ? MediaBridge::inbox().has_value() : MediaBridge::nowPlaying().has_value();
        EXPECT_EQ(decoded, c.decodes) << c.data.constData();
        EXPECT_EQ(Defaults::shared().data(c.key), c.data);
    }
    EXPECT_EQ(MediaBridge::inbox(), (InboxSnapshot{3, std::nullopt, std::nullopt, true, Date(10)}));
}

// Mail switched off shows no inbox, whoever switched it: the Settings switch, or velk-defaults
// writing the app's standard defaults ("velk") while the app is not running to withdraw what
// its poller stored. The stored snapshot itself is the poller's to replace.
TEST_F(MediaBridgeTest, MailSwitchedOffShowsNoInbox)
{
    const InboxSnapshot mail{7, QStringLiteral("Ada: hello"), Date(10), true, Date(10)};
    Defaults::shared().setData(MediaBridge::kInboxKey, *encodeJson(mail));
    ASSERT_EQ(MediaBridge::inbox(), mail);

    std::optional<Defaults> app = Defaults::suite(QStringLiteral("velk"));
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->setBool(QStringLiteral("velk.mail.enabled"), false));
    EXPECT_FALSE(MediaBridge::mailEnabled());
    EXPECT_FALSE(MediaBridge::inbox());
    EXPECT_TRUE(Defaults::shared().contains(MediaBridge::kInboxKey));
    ASSERT_TRUE(app->remove(QStringLiteral("velk.mail.enabled"))); // never switched on reads as off
    EXPECT_FALSE(MediaBridge::inbox());

    ASSERT_TRUE(MediaBridge::setMailEnabled(true));
    EXPECT_TRUE(app->boolean(QStringLiteral("velk.mail.enabled")));
    EXPECT_EQ(MediaBridge::inbox(), mail);
}
