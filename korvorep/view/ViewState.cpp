// The layout view's process-wide state, reset as one part of the program state: the main
// window's link.
#include "korvorep/view/LayoutFrameLink.h"

#include "korvo/util/ProgramState.h"

template <> CSeam<LayoutFrameLink>::Slot CSeam<LayoutFrameLink>::s_slot{};

namespace
{
void ResetViewState()
{
    CSeam<LayoutFrameLink>::Install(nullptr);
}

const CProgramStatePart g_viewState("korvorep/view", &ResetViewState);
} // namespace
