// The layout view's process-wide state, reset as one part of the program state: the main
// window's link.
#include "korvorep/view/LayoutFrameLink.h"

#include "korvo/util/ProgramState.h"

namespace
{
LayoutFrameLink* g_frameLink = nullptr;

void ResetViewState()
{
    g_frameLink = nullptr;
}

const CProgramStatePart g_viewState("korvorep/view", &ResetViewState);
} // namespace

LayoutFrameLink* InstallLayoutFrameLink(LayoutFrameLink* link)
{
    LayoutFrameLink* previous = g_frameLink;
    g_frameLink = link;
    return previous;
}

LayoutFrameLink* GetLayoutFrameLink()
{
    return g_frameLink;
}
