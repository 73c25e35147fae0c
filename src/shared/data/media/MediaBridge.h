#pragma once
// Where the app hands the widgets what only it can gather: what the music player is doing and
// the state of the mail inbox. Nothing is kept here; every access reads or writes one key of
// the shared suite. A key that is absent or holds data that does not decode reads as nothing,
// and the data is left for the next write to replace.
#include "shared/models/MediaRecords.h"

#include <QString>
#include <optional>

namespace velk {

namespace MediaBridge {
inline const QString kNowPlayingKey = QStringLiteral("velk.nowplaying.v1");
inline const QString kInboxKey = QStringLiteral("velk.inbox.v1");
// Whether the user has switched mail on: a bool in the app's own standard defaults (the file
// named kAppDefaults), written by the settings form or by velk-defaults --standard velk.
inline const QString kMailEnabledKey = QStringLiteral("velk.mail.enabled");
inline const QString kAppDefaults = QStringLiteral("velk");

std::optional<NowPlayingSnapshot> nowPlaying();
// Replaces the stored snapshot; nothing (or a snapshot that cannot be encoded) removes it.
void setNowPlaying(const std::optional<NowPlayingSnapshot>& snapshot);

// Written by the app's mail poller under kInboxKey. Nothing while mail is switched off, however
// it was switched off and whether or not the app has run since: what was stored before is not
// shown then.
std::optional<InboxSnapshot> inbox();

// The switch, read from and written to the app's standard defaults in every process. Off when
// the app's file does not exist (it is not made by a read) or cannot be read.
bool mailEnabled();
bool setMailEnabled(bool on);

} // namespace MediaBridge

} // namespace velk
