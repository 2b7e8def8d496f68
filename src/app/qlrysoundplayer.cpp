/*
 * Plays a sound by name through a replaceable function held in one static variable; while that is
 * empty, the sound service plays it.
 */
#include "qlrysoundplayer.h"

#include "platform/sound/soundservice.h"

namespace {
QLRYsoundPlayer::Player &installed()
{
    static QLRYsoundPlayer::Player player;
    return player;
}
} // namespace

bool QLRYsoundPlayer::play(const QString &name)
{
    if (installed())
        return installed()(name);
    return qlry::SoundService::instance().play(name);
}

void QLRYsoundPlayer::setPlayerForTesting(Player player)
{
    installed() = std::move(player);
}
