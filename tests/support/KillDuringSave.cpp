// The kill-during-save loop.
#include "tests/support/KillDuringSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace korvo::test
{
// Checks that saving survives a sudden kill: KillSeed picks and prints the seed, and
// KillDuringSave forks a writer each round, counts its finished saves through a pipe, kills it and
// lets the caller's check inspect the result. An empty KORVO_KILL_SEED counts as unset.
unsigned KillSeed()
{
    unsigned seed = 0;
    if (const char* given = std::getenv("KORVO_KILL_SEED"); given && *given)
        seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    else
        seed = std::random_device()();
    std::printf("kill-during-save seed %u (KORVO_KILL_SEED=%u replays it)\n", seed, seed);
    std::fflush(stdout);
    return seed;
}

void KillDuringSave(const KillDuringSaveRounds& rounds, const std::vector<std::function<bool()>>& saves,
                    const std::function<void(int round)>& check)
{
    ASSERT_FALSE(saves.empty());
    const unsigned seed = KillSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < rounds.rounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        // Empties the stdio buffers before the fork, so the child inherits no pending output that
        // could be printed twice.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close(progress[0]);
            for (;;)
            {
                for (const auto& save : saves)
                {
                    if (!save())
                        ::_exit(2);
                    // One byte per finished save, sent after it returns, lets the parent count
                    // them.
                    if (::write(progress[1], "s", 1) != 1)
                        ::_exit(3);
                }
            }
        }
        ASSERT_GT(pid, 0);
        ::close(progress[1]);
        const int wanted = std::uniform_int_distribution<int>(0, rounds.maxFinishedSaves)(random);
        int seen = 0;
        char c;
        // If the child dies early, read returns 0, since the parent has closed its own write end;
        // the loop then ends instead of hanging.
        while (seen < wanted && ::read(progress[0], &c, 1) == 1)
            ++seen;
        ::usleep(std::uniform_int_distribution<useconds_t>(0, rounds.maxPauseMicros)(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(progress[0]);
        // A writer that ended on its own failed a save.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;
        ASSERT_EQ(seen, wanted);
        check(round);
        // A fatal assertion inside check only leaves check, so the loop has to stop here itself.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
} // namespace korvo::test
