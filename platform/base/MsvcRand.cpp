// The runtime's linear congruential step: the state advances modulo 2^32 and the number is
// bits 16 to 30 of the new state.
#include "platform/base/MsvcRand.h"

int MsvcRand::Next()
{
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
}
