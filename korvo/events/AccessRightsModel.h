// CAccessRightsModel: the access rights dialog's work on a copy of the eighteen level records
// (record r is level r + 2: the sixteen groups, then levels 18 and 19), without a window; the
// dialog (CAccessRightsDlg) is its view. It keeps the order of the levels: whatever level 19
// may do, level 18 may do, and whatever level 18 may do, every group may do. Only the first N
// rights are shown and changed; the rest keep their values.
//
// Below full rights the editor grants only rights its own level holds (as its record was
// when the dialog opened); withdrawing is free. A grant beyond that is refused and logged.
#pragma once

#include "korvo/model/MainFrameState.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string_view>
#include <vector>

class CAccessRightsModel
{
public:
    static constexpr int kRecordCount = CMainFrameState::kLevelRecordCount;
    static constexpr int kGroupCount = 16;
    static constexpr int kLevel18Record = 16;
    static constexpr int kLevel19Record = 17;

    // The number of rights shown is the decimal number of a text ("%d"), at most the 40 a
    // record has; a text without one shows none.
    static int ParseRightCount(const CString& text);

    // editorLevel is the level that edits; editorRecord its record (none for levels 0 and 1).
    CAccessRightsModel(const AccessLevelRecord (&records)[kRecordCount], int rightCount, WORD editorLevel,
                       const AccessLevelRecord* editorRecord);

    int GetRightCount() const { return m_rightCount; }
    // The record shown (0 to 17); 0 at first.
    int GetShown() const { return m_shown; }
    const AccessLevelRecord& GetRecord(int record) const { return m_records[record]; }
    bool IsGranted(int record, int right) const;
    CString GetName(int record) const;
    // Whether the editor may grant the right (withdrawing it is always allowed).
    bool MayGrant(int right) const;

    // Takes the lists over: line i's selection (i < N) becomes right i of the shown record, a
    // grant the editor may not make excepted; the order of the levels is kept from the shown
    // record's side (a group passes a withdrawal to levels 18 and 19, level 18 passes grants
    // to the groups and withdrawals to level 19, level 19 passes grants to all); then the
    // record `nextShown` is shown. The number of grants refused.
    int TakeOver(const std::vector<bool>& selected, int nextShown);
    // The shown record's name: at most 31 bytes of UTF-8, cut at a character boundary.
    void SetName(std::string_view text);

    void GetRecords(AccessLevelRecord (&records)[kRecordCount]) const;

private:
    void KeepOrderFrom(int record);

    AccessLevelRecord m_records[kRecordCount];
    AccessLevelRecord m_editorRecord;
    bool m_editorHasRecord;
    WORD m_editorLevel;
    int m_rightCount;
    int m_shown = 0;
};

// The first right that `after` grants somewhere where `before` did not, and that the editor
// may not grant (full rights may grant any); -1 when there is none.
int FindGrantBeyondEditor(const AccessLevelRecord (&before)[CMainFrameState::kLevelRecordCount],
                          const AccessLevelRecord (&after)[CMainFrameState::kLevelRecordCount],
                          WORD editorLevel, const AccessLevelRecord* editorRecord);
