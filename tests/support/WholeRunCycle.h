// Drives the main frame's run cycle slice by slice until one whole cycle ran: a scan began and
// the states came round to the next scan. A slice ends at its deadline (the idle time), so on
// a busy machine one state takes several slices and a slice can leave the scan half done; a
// test that stopped at the first slice ending in the scan state would take that for a cycle.
#pragma once

#include "korvo/app/MainFrame.h"

#include <gtest/gtest.h>

namespace korvo::test
{
inline void RunWholeCycle(CMainFrame& frame, int maxSlices = 5000)
{
    const int started = frame.m_cycleCounter;
    for (int i = 0; i < maxSlices; ++i)
    {
        frame.OnRunCycle();
        if (frame.m_cycleCounter != started && frame.m_runCycleState == CMainFrame::kCycleScan &&
            frame.m_stationIndex == 0 && frame.m_blockIndex == 0)
            return;
    }
    ADD_FAILURE() << "no whole run cycle in " << maxSlices << " slices";
}
} // namespace korvo::test
