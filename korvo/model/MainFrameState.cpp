// The main window's shared state: the main frame's block, or the standby block without one.
#include "korvo/model/MainFrameState.h"

#include <memory>
#include <utility>

namespace
{
std::unique_ptr<CMainFrameState>& State()
{
    static std::unique_ptr<CMainFrameState> state = std::make_unique<CMainFrameState>();
    return state;
}

CMainFrameState* g_published = nullptr;
} // namespace

CMainFrameState::CMainFrameState() = default;

const AccessLevelRecord* CMainFrameState::GetLevelRecord(int level) const
{
    if (level < 2 || level >= 2 + kLevelRecordCount)
        return nullptr;
    return &m_levelRecords[level - 2];
}

AccessLevelRecord* CMainFrameState::GetLevelRecord(int level)
{
    return const_cast<AccessLevelRecord*>(std::as_const(*this).GetLevelRecord(level));
}

CMainFrameState& GetMainFrameState()
{
    return g_published ? *g_published : *State();
}

void PublishMainFrameState(CMainFrameState* state)
{
    g_published = state;
}

void ResetMainFrameState()
{
    State() = std::make_unique<CMainFrameState>();
}
