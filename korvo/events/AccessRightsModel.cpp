// The rights table's editing: taking the lists over, the order of the levels, the editor's
// limit and the names.
#include "korvo/events/AccessRightsModel.h"

#include "korvo/util/ProgramLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// Edits a private copy of the level records and decides which changes hold. TakeOver is the path
// for rights: it applies the selection to the shown record, refuses new grants the editor may not
// make, lets KeepOrderFrom carry the result to the other levels and only then switches the shown
// record. SetName also works on that shown record, so it must be called before the switch.
// FindGrantBeyondEditor applies the same grant rule to two whole tables.
bool MayEditorGrant(int right, WORD editorLevel, const AccessLevelRecord* editorRecord)
{
    return editorLevel <= 1 || (editorRecord && editorRecord->rights[right] != 0);
}
} // namespace

// Reads a leading number and ignores what follows: "12 rights" gives 12, "99" is cut to 40, and
// "-3" or a text without a number gives 0.
int CAccessRightsModel::ParseRightCount(const CString& text)
{
    int count = 0;
    if (std::sscanf(text.GetString(), "%d", &count) != 1)
        return 0;
    return std::clamp(count, 0, AccessLevelRecord::kRightCount);
}

CAccessRightsModel::CAccessRightsModel(const AccessLevelRecord (&records)[kRecordCount], int rightCount,
                                       WORD editorLevel, const AccessLevelRecord* editorRecord)
    : m_editorHasRecord(editorRecord != nullptr), m_editorLevel(editorLevel),
      m_rightCount(std::clamp(rightCount, 0, AccessLevelRecord::kRightCount))
{
    std::copy(std::begin(records), std::end(records), m_records);
    // The editor's record is copied, so changing that same level in the table does not change what
    // the editor may grant during this session.
    m_editorRecord = editorRecord ? *editorRecord : AccessLevelRecord();
}

bool CAccessRightsModel::IsGranted(int record, int right) const
{
    return record >= 0 && record < kRecordCount && right >= 0 && right < AccessLevelRecord::kRightCount &&
           m_records[record].rights[right] != 0;
}

CString CAccessRightsModel::GetName(int record) const
{
    if (record < 0 || record >= kRecordCount)
        return CString();
    const char* name = m_records[record].name;
    return CString(name, static_cast<int>(strnlen(name, AccessLevelRecord::kNameSize)));
}

bool CAccessRightsModel::MayGrant(int right) const
{
    return right >= 0 && right < AccessLevelRecord::kRightCount &&
           MayEditorGrant(right, m_editorLevel, m_editorHasRecord ? &m_editorRecord : nullptr);
}

int CAccessRightsModel::TakeOver(const std::vector<bool>& selected, int nextShown)
{
    AccessLevelRecord& shown = m_records[m_shown];
    CString refused;
    int refusedCount = 0;
    for (int i = 0; i < m_rightCount; ++i)
    {
        // A line missing from a short selection counts as unselected, so its right is withdrawn.
        const bool wanted = i < static_cast<int>(selected.size()) && selected[i];
        if (!wanted)
            shown.rights[i] = 0;
        else if (shown.rights[i] == 0)
        {
            // Only a change from 0 to granted is checked. A right the record already has stays,
            // even if the editor's own level lacks it.
            if (MayGrant(i))
                shown.rights[i] = 1;
            else
            {
                ++refusedCount;
                refused += FormatString(refused.IsEmpty() ? "%d" : ", %d", i);
            }
        }
    }
    if (refusedCount > 0)
    {
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError(FormatString("Access rights: refused at access level %u to grant rights its own "
                                       "level does not hold (%s).",
                                       static_cast<unsigned>(m_editorLevel), refused.GetString()));
    }
    // This must run while m_shown is still the edited record, because the order is restored from
    // that record's side.
    KeepOrderFrom(m_shown);
    if (nextShown >= 0 && nextShown < kRecordCount)
        m_shown = nextShown;
    return refusedCount;
}

// Settles each shown right in favour of the given record. If level 18 holds right 5 but not right
// 6, the groups lacking 5 receive it and level 19 loses 6, while the groups keep their 6. A
// group's grant and level 19's withdrawal go no further, as neither breaks the order.
void CAccessRightsModel::KeepOrderFrom(int record)
{
    AccessLevelRecord& level18 = m_records[kLevel18Record];
    AccessLevelRecord& level19 = m_records[kLevel19Record];
    for (int i = 0; i < m_rightCount; ++i)
    {
        if (record < kGroupCount)
        {
            // What a group lacks, the levels below every group lose.
            if (m_records[record].rights[i] == 0)
                level18.rights[i] = level19.rights[i] = 0;
        }
        else if (record == kLevel18Record)
        {
            if (level18.rights[i] != 0)
            {
                for (int g = 0; g < kGroupCount; ++g)
                {
                    if (m_records[g].rights[i] == 0)
                        m_records[g].rights[i] = level18.rights[i];
                }
            }
            else
                level19.rights[i] = 0;
        }
        else if (level19.rights[i] != 0)
        {
            for (int r = 0; r < kLevel19Record; ++r)
            {
                if (m_records[r].rights[i] == 0)
                    m_records[r].rights[i] = level19.rights[i];
            }
        }
    }
}

void CAccessRightsModel::SetName(std::string_view text)
{
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    char(&name)[AccessLevelRecord::kNameSize] = m_records[m_shown].name;
    // Clearing the whole field removes the rest of a longer old name and leaves the terminating
    // zero in place.
    std::memset(name, 0, sizeof name);
    // The limit is in bytes: 30 ASCII letters followed by a two-byte character make 32, so only
    // the 30 letters are kept.
    const int length = Utf8PrefixLength(text, AccessLevelRecord::kNameSize - 1);
    std::memcpy(name, text.data(), static_cast<std::size_t>(length));
}

void CAccessRightsModel::GetRecords(AccessLevelRecord (&records)[kRecordCount]) const
{
    std::copy(std::begin(m_records), std::end(m_records), records);
}

// Compares record by record over all rights, not just the shown ones. A right that one level had
// before still counts as new when another level gains it. The lowest such right is returned.
int FindGrantBeyondEditor(const AccessLevelRecord (&before)[CMainFrameState::kLevelRecordCount],
                          const AccessLevelRecord (&after)[CMainFrameState::kLevelRecordCount],
                          WORD editorLevel, const AccessLevelRecord* editorRecord)
{
    for (int right = 0; right < AccessLevelRecord::kRightCount; ++right)
    {
        if (MayEditorGrant(right, editorLevel, editorRecord))
            continue;
        for (int r = 0; r < CMainFrameState::kLevelRecordCount; ++r)
        {
            if (after[r].rights[right] != 0 && before[r].rights[right] == 0)
                return right;
        }
    }
    return -1;
}
