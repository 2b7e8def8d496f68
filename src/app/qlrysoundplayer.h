#pragma once

#include <QString>

#include <functional>

// The application's way to play a named sound: the sound service, or what a test puts in its
// place to hear which sounds were asked for.
namespace QLRYsoundPlayer {

using Player = std::function<bool(const QString &name)>;

// Answers whether a sound started.
bool play(const QString &name);
// Nothing: the sound service again.
void setPlayerForTesting(Player player);

} // namespace QLRYsoundPlayer
