#include "shared/data/media/MediaBridge.h"

#include "platform/core/Defaults.h"
#include "shared/data/activity/ExtrasStore.h"

#include <QFile>

namespace velk {

std::optional<NowPlayingSnapshot> MediaBridge::nowPlaying()
{
    return ExtrasStore::read<NowPlayingSnapshot>(kNowPlayingKey);
}

void MediaBridge::setNowPlaying(const std::optional<NowPlayingSnapshot>& snapshot)
{
    // A snapshot that cannot be stored says the old one no longer holds either, so the old one
    // goes rather than staying as if still current.
    const std::optional<QByteArray> bytes = snapshot ? encodeJson(*snapshot) : std::nullopt;
    Defaults suite = Defaults::shared();
    if (bytes)
        suite.setData(kNowPlayingKey, *bytes);
    else
        suite.remove(kNowPlayingKey);
}

std::optional<InboxSnapshot> MediaBridge::inbox()
{
    if (!mailEnabled()) return std::nullopt;
    return ExtrasStore::read<InboxSnapshot>(kInboxKey);
}

bool MediaBridge::mailEnabled()
{
    if (!QFile::exists(Defaults::fileOf(kAppDefaults))) return false;
    const std::optional<Defaults> app = Defaults::suite(kAppDefaults);
    return app && app->boolean(kMailEnabledKey);
}

bool MediaBridge::setMailEnabled(bool on)
{
    std::optional<Defaults> app = Defaults::suite(kAppDefaults);
    return app && app->setBool(kMailEnabledKey, on);
}

} // namespace velk
