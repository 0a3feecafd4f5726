// The main window's shared state: the main frame's block, or the standby block without one.
#include "korvo/model/MainFrameState.h"

#include "korvo/util/ProgramLog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// Hands out one state block, the published one if set, otherwise a standby block built on first
// use, and answers rights and option questions from its fields. HasRight finds the current level's
// rights through GetLevelRecord. The option getters clamp as well as the setters, because the
// slots can also be filled directly, so an out-of-range word still reads back within its limits.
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
    // Level 2 gives index 0 and level 19 index 17, the last record.
    return &m_levelRecords[level - 2];
}

AccessLevelRecord* CMainFrameState::GetLevelRecord(int level)
{
    return const_cast<AccessLevelRecord*>(std::as_const(*this).GetLevelRecord(level));
}

CString CMainFrameState::GetLevelName(int level) const
{
    CString name;
    if (level == 0 || level == 1)
    {
        name.LoadString(level == 0 ? kLevelZeroNameId : kLevelOneNameId);
        return name;
    }
    // strnlen stops at kNameSize, so a name that fills all 32 bytes without a terminating zero is
    // still read within its array.
    if (const AccessLevelRecord* record = GetLevelRecord(level))
        return CString(record->name, static_cast<int>(strnlen(record->name, AccessLevelRecord::kNameSize)));
    return name;
}

BOOL CMainFrameState::HasRight(int flag) const
{
    if (flag < 0 || flag >= kGrantingRightCount)
        return FALSE;
    if (HasFullRights())
        return TRUE;
    const AccessLevelRecord* record = GetLevelRecord(m_accessLevel);
    return record && record->rights[flag] != 0;
}

BOOL CMainFrameState::MayWriteWithGroupMask(WORD mask) const
{
    if (mask == 0 || HasFullRights())
        return TRUE;
    const int level = m_accessLevel;
    if (level > 17)
        return FALSE;
    // The shift cannot be negative, as levels 0 and 1 returned above. Level 5 tests bit 3, so mask
    // 0x0008 admits it.
    return (mask & (1u << (level - 2))) != 0;
}

BOOL CMainFrameState::PermitChange(BOOL allowed, const char* action) const
{
    if (allowed)
        return TRUE;
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(FormatString("Refused at access level %u: %s", static_cast<unsigned>(m_accessLevel),
                                   action ? action : ""));
    return FALSE;
}

WORD CMainFrameState::GetHardRecordLimit() const
{
    return std::clamp<WORD>(m_eventValues[6], 1, 10000);
}

WORD CMainFrameState::GetNormalRecordLimit() const
{
    return std::clamp<WORD>(m_eventValues[5], 1, GetHardRecordLimit());
}

void CMainFrameState::SetRecordLimits(WORD normal, WORD hard)
{
    // The hard limit is stored first because it bounds the normal one: (200, 50) stores 50 for
    // both.
    m_eventValues[6] = std::clamp<WORD>(hard, 1, 10000);
    m_eventValues[5] = std::clamp<WORD>(normal, 1, m_eventValues[6]);
}

WORD CMainFrameState::GetReminderPeriod() const
{
    return std::clamp<WORD>(m_eventValues[8], 1, 3600);
}

void CMainFrameState::SetReminderPeriod(WORD seconds)
{
    m_eventValues[8] = std::clamp<WORD>(seconds, 1, 3600);
}

int CMainFrameState::GetHighestClassShown() const
{
    return std::clamp<int>(m_eventValues[11], 1, 3);
}

void CMainFrameState::SetHighestClassShown(int eventClass)
{
    // Clamping before the cast turns -1 into 1; cast first, it would become 65535 and end as 3.
    m_eventValues[11] = static_cast<WORD>(std::clamp(eventClass, 1, 3));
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
    // References taken earlier to the standby block dangle after this; a published block is
    // untouched.
    State() = std::make_unique<CMainFrameState>();
}
