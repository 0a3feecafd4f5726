// The kill-during-save loop that tests of safe saving share: a child process saves over and
// over, alternating between versions, and is killed at a random moment (after a random number
// of finished saves and a random pause), so that kills land anywhere in a save or between two;
// after each kill the test checks what is on disk. The random seed is printed; setting
// KORVO_KILL_SEED to it replays the same kills.
#pragma once

#include <functional>
#include <vector>

namespace korvo::test
{
struct KillDuringSaveRounds
{
    int rounds = 40;
    int maxFinishedSaves = 3;       // before the pause, 0 to this many
    unsigned maxPauseMicros = 3000; // after them, 0 to this many
};

// Runs the rounds. Each save returns false when it failed (the child then ends, and the round
// fails); `check` runs in the test's own process after each kill with the round's number.
void KillDuringSave(const KillDuringSaveRounds& rounds, const std::vector<std::function<bool()>>& saves,
                    const std::function<void(int round)>& check);

// The seed of the random kills: KORVO_KILL_SEED when set, else a fresh one; printed either way.
unsigned KillSeed();
} // namespace korvo::test
