// The pseudo-random sequence of the Windows C runtime's srand/rand. Scrambled stored data and
// the scripts' random numbers depend on exactly this sequence for a given seed. Each user
// keeps its own generator: there is no process-wide state.
#pragma once

#include <cstdint>

class MsvcRand
{
public:
    // A generator that was never seeded starts as if seeded with 1, like the runtime's.
    explicit MsvcRand(std::uint32_t seed = 1) : m_state(seed) {}

    // srand: restarts the sequence.
    void Seed(std::uint32_t seed) { m_state = seed; }
    // rand: the next number, 0 to 32767.
    int Next();

    static constexpr int kMax = 0x7FFF;

private:
    std::uint32_t m_state;
};
