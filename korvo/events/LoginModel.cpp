// The log-in's rules: the categories of levels, the controls each allows, the moves down, the
// checks of typed passwords and the new credentials.
#include "korvo/events/LoginModel.h"

#include "korvo/events/LoginThrottle.h"
#include "korvo/events/PasswordWork.h"
#include "korvo/util/ProgramLog.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
void Log(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// The level a password of the field would reach, as a log line names it.
CString LevelTried(CLoginModel::Field field)
{
    switch (field)
    {
    case CLoginModel::kFieldLevel0:
        return "access level 0";
    case CLoginModel::kFieldLevel1:
        return "access level 1";
    case CLoginModel::kFieldGroup:
        return "a group (access levels 2 to 17)";
    default:
        return "access level 18";
    }
}
} // namespace

bool CLoginResult::IsSlotChanged(int slot) const
{
    return slot >= 0 && slot < kPasswordSlotCount && m_changed[slot];
}

// A level above kLevelAfterStart is brought down to it. Level 5 starts with group 3; outside the
// group levels m_group keeps its initial 0.
CLoginModel::CLoginModel(const AccessLevelRecord (&records)[kRecordCount],
                         const PasswordSlot (&slots)[kPasswordSlotCount], WORD level,
                         CLoginThrottle* throttle)
    : m_level(std::min<WORD>(level, CMainFrameState::kLevelAfterStart)), m_pThrottle(throttle)
{
    std::copy(std::begin(records), std::end(records), m_records);
    std::copy(std::begin(slots), std::end(slots), m_slots);
    if (m_level >= kFirstGroupLevel && m_level <= kLastGroupLevel)
        m_group = m_level - kFirstGroupLevel;
}

CLoginModel::Category CLoginModel::GetCategory() const
{
    if (m_level == 0)
        return kCategoryLevel0;
    if (m_level == 1)
        return kCategoryLevel1;
    // Levels 0 and 1 have already returned, so this takes 2 to 17.
    if (m_level <= kLastGroupLevel)
        return kCategoryGroup;
    return m_level == 18 ? kCategoryLevel18 : kCategoryLevel19;
}

CString CLoginModel::GetRecordName(int record) const
{
    if (record < 0 || record >= kRecordCount)
        return CString();
    const char* name = m_records[record].name;
    // A name that fills the whole field has no terminating zero, so the length is bounded by the
    // field size.
    return CString(name, static_cast<int>(strnlen(name, AccessLevelRecord::kNameSize)));
}

const AccessLevelRecord* CLoginModel::CurrentRecord() const
{
    // The records begin at level 2: level 5 uses record 3 and level 18 record 16. Levels 0 and 1
    // have none.
    if (m_level < kFirstGroupLevel || m_level >= kFirstGroupLevel + kRecordCount)
        return nullptr;
    return &m_records[m_level - kFirstGroupLevel];
}

// A level without a record has no right here, so GetControls grants levels 0 and 1 theirs by
// category. The index is not checked against the size of the rights array.
bool CLoginModel::CurrentHas(int right) const
{
    const AccessLevelRecord* record = CurrentRecord();
    return record && record->rights[right] != 0;
}

// Everything is derived afresh from the level and its record. ChooseButton, SelectGroup and
// GetNewPasswordSlot ask it before they act, so a change here also changes what the model accepts,
// not just what the view shows.
CLoginModel::Controls CLoginModel::GetControls() const
{
    Controls c;
    const Category category = GetCategory();
    c.checked = category;
    // Only the buttons of levels at or below the present one; the lowest is always there.
    for (int b = category; b < kCategoryCount; ++b)
        c.buttonEnabled[b] = true;
    const bool switchGroups = CurrentHas(CMainFrameState::kRightSwitchGroups);
    const bool ownPassword = CurrentHas(CMainFrameState::kRightChangeOwnPassword);
    switch (category)
    {
    case kCategoryLevel0:
        std::fill(std::begin(c.newPasswordEnabled), std::end(c.newPasswordEnabled), true);
        c.groupListEnabled = true;
        break;
    case kCategoryLevel1:
        c.newPasswordEnabled[kFieldLevel1] = c.newPasswordEnabled[kFieldGroup] = true;
        c.newPasswordEnabled[kFieldLevel18] = true;
        c.groupListEnabled = true;
        break;
    // The right to switch groups also opens the field of level 18; the right to the own password
    // opens the group field alone.
    case kCategoryGroup:
        c.newPasswordEnabled[kFieldGroup] = switchGroups || ownPassword;
        c.newPasswordEnabled[kFieldLevel18] = switchGroups;
        c.groupListEnabled = switchGroups;
        break;
    case kCategoryLevel18:
        c.newPasswordEnabled[kFieldLevel18] = switchGroups || ownPassword;
        break;
    default:
        break;
    }
    // At level 5 the fields of levels 0 and 1 are emptied, while those of the group and of level
    // 18 keep their text.
    c.fieldEmptied[kFieldLevel0] = m_level != 0;
    c.fieldEmptied[kFieldLevel1] = m_level > 1;
    c.fieldEmptied[kFieldGroup] = m_level > kLastGroupLevel;
    c.fieldEmptied[kFieldLevel18] = m_level == 19;
    return c;
}

// A password field counts where it can lead to another level. The group field stays in use at a
// group level, because another group's password moves the user there.
bool CLoginModel::IsFieldIgnored(Field field) const
{
    switch (field)
    {
    case kFieldLevel0:
        return m_level == 0;
    case kFieldLevel1:
    case kFieldGroup:
        return m_level <= 1;
    case kFieldLevel18:
        return m_level != 19;
    default:
        return true;
    }
}

// The enabled buttons are those at or below the present level, so a move without a password cannot
// raise access. The check has to come before the level is changed.
BOOL CLoginModel::ChooseButton(Category button)
{
    if (button < 0 || button >= kCategoryCount || !GetControls().buttonEnabled[button])
        return FALSE;
    switch (button)
    {
    case kCategoryLevel0:
        m_level = 0;
        break;
    case kCategoryLevel1:
        m_level = 1;
        break;
    case kCategoryGroup:
        m_level = static_cast<WORD>(m_group + kFirstGroupLevel);
        break;
    case kCategoryLevel18:
        m_level = 18;
        m_group = 0;
        break;
    default:
        m_level = 19;
        m_group = 0;
        break;
    }
    return TRUE;
}

BOOL CLoginModel::SelectGroup(int group)
{
    if (group < 0 || group >= kGroupCount || !GetControls().groupListEnabled)
        return FALSE;
    // At levels 0 and 1 only the group changes. It then decides where the group button leads and
    // which slot a new group password goes to.
    m_group = group;
    if (GetCategory() == kCategoryGroup)
        m_level = static_cast<WORD>(group + kFirstGroupLevel);
    return TRUE;
}

std::optional<CLoginModel::CheckPlan> CLoginModel::PlanCheck(Field field, const CTypedPassword& text) const
{
    if (field < 0 || field >= kFieldCount || text.IsEmpty() || IsFieldIgnored(field) ||
        (m_pThrottle && m_pThrottle->IsLocked()))
        return std::nullopt;
    CheckPlan plan;
    plan.field = field;
    switch (field)
    {
    case kFieldLevel0:
        plan.slots = {0};
        break;
    case kFieldLevel1:
        plan.slots = {1};
        break;
    // The typed text does not say which group it belongs to, so all sixteen group slots are
    // planned, from 2 up to 17.
    case kFieldGroup:
        for (int level = kFirstGroupLevel; level <= kLastGroupLevel; ++level)
            plan.slots.push_back(level);
        break;
    default:
        plan.slots = {18};
        break;
    }
    return plan;
}

// The order must stay that of the plan, because FinishCheck turns the index of the opened slot
// back into a level through the plan.
std::vector<PasswordSlot> CLoginModel::SlotsOf(const CheckPlan& plan) const
{
    std::vector<PasswordSlot> slots;
    slots.reserve(plan.slots.size());
    for (int slot : plan.slots)
        slots.push_back(m_slots[slot]);
    return slots;
}

CLoginModel::CheckOutcome CLoginModel::FinishCheck(const CheckPlan& plan, int opened)
{
    if (IsFieldIgnored(plan.field))
        return CheckOutcome::kPassedOver;
    if (opened >= 0 && opened < static_cast<int>(plan.slots.size()))
    {
        // Slot and level numbers are the same. In a group plan the index 3 means slot 5, so the
        // level becomes 5 and the group 3.
        m_level = static_cast<WORD>(plan.slots[opened]);
        if (GetCategory() == kCategoryGroup)
            m_group = m_level - kFirstGroupLevel;
        if (m_pThrottle)
            m_pThrottle->RecordSuccess();
        return CheckOutcome::kLevelReached;
    }
    // An index outside the plan counts as a wrong password, just like -1.
    Log("Log-in: a wrong password for " + LevelTried(plan.field) + ".");
    // RecordFailure must run before the text is built, since it updates both the count and the
    // lock time. The fifth failure in a row is the first to add this line, with 30 s.
    if (m_pThrottle && m_pThrottle->RecordFailure())
        Log(FormatString("Log-in: %d wrong passwords in a row; the password fields refuse input for %u s.",
                         m_pThrottle->GetFailures(), static_cast<unsigned>(m_pThrottle->GetLockMs() / 1000)));
    return CheckOutcome::kWrong;
}

CLoginModel::CheckOutcome CLoginModel::CheckPassword(Field field, const CTypedPassword& text)
{
    const std::optional<CheckPlan> plan = PlanCheck(field, text);
    if (!plan)
        return CheckOutcome::kPassedOver;
    // The copies are held in a local so that the array handed to FindOpeningSlot lives until the
    // call returns.
    const std::vector<PasswordSlot> slots = SlotsOf(*plan);
    const int opened =
        FindOpeningSlot(slots.data(), static_cast<int>(slots.size()), text, CPasswordWork::kParallelChecks);
    return FinishCheck(*plan, opened);
}

// The answer follows the level and group at the time of the call: with group 3 selected, the group
// field leads to slot 5.
int CLoginModel::GetNewPasswordSlot(Field field) const
{
    if (field < 0 || field >= kFieldCount || !GetControls().newPasswordEnabled[field])
        return -1;
    switch (field)
    {
    case kFieldLevel0:
        return 0;
    case kFieldLevel1:
        return 1;
    case kFieldGroup:
        return m_group + kFirstGroupLevel;
    default:
        return 18;
    }
}

BOOL CLoginModel::SetNewCredential(Field field, int slot, const PasswordSlot& credential)
{
    // The slot is looked up again because the level or the group may have changed since the
    // credential was made. One made for slot 5 is refused once the group field leads to slot 7. A
    // credential without a salt is refused too.
    if (slot < 0 || GetNewPasswordSlot(field) != slot || !credential.IsSalted())
        return FALSE;
    m_slots[slot] = credential;
    m_changed[slot] = true;
    return TRUE;
}

BOOL CLoginModel::SetNewPassword(Field field, const CTypedPassword& text)
{
    const int slot = GetNewPasswordSlot(field);
    PasswordSlot credential;
    // The hash comes last in the condition, so an empty text or a disabled field costs no hashing.
    if (text.IsEmpty() || slot < 0 || !MakePasswordSlot(text.View(), credential))
        return FALSE;
    return SetNewCredential(field, slot, credential);
}

CLoginResult CLoginModel::GetResult() const
{
    CLoginResult result;
    result.m_level = m_level;
    std::copy(std::begin(m_slots), std::end(m_slots), result.m_slots);
    std::copy(std::begin(m_changed), std::end(m_changed), result.m_changed);
    return result;
}
