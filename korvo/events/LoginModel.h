// CLoginModel: the log-in as a model without a window. It works on copies of the eighteen
// level records and the nineteen password slots and holds the level chosen so far and the
// group selected in the group list; the log-in dialog (PasswordDlg) is its view. A user goes
// up by a password that opens the slot of a higher level and goes down by choosing a lower
// level; with the rights of his level he sets new passwords. The result that the main window
// applies comes only from here: a level reached by a password that opened its slot or by a
// move the rules allow, and new credentials only in the slots whose fields were enabled.
#pragma once

#include "korvo/events/TypedPassword.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/PasswordSlot.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <optional>
#include <vector>

class CLoginThrottle;

// What the main window takes over after OK.
class CLoginResult
{
public:
    WORD GetLevel() const { return m_level; }
    // Whether the slot got a new credential; only those are taken over.
    bool IsSlotChanged(int slot) const;
    const PasswordSlot& GetSlot(int slot) const { return m_slots[slot]; }

private:
    friend class CLoginModel;
    CLoginResult() = default;

    WORD m_level = CMainFrameState::kLevelAfterStart;
    PasswordSlot m_slots[kPasswordSlotCount];
    bool m_changed[kPasswordSlotCount] = {};
};

class CLoginModel
{
public:
    static constexpr int kRecordCount = CMainFrameState::kLevelRecordCount;
    static constexpr int kGroupCount = 16;
    static constexpr int kFirstGroupLevel = 2;
    static constexpr int kLastGroupLevel = 17;

    // The categories of the level: each has its radio button (0 to 4 in the order of the
    // buttons 204 to 208).
    enum Category
    {
        kCategoryLevel0,
        kCategoryLevel1,
        kCategoryGroup,
        kCategoryLevel18,
        kCategoryLevel19,
        kCategoryCount
    };
    // The password fields and the new-password fields, in the order of the controls 212 to 215
    // and 220 to 223.
    enum Field
    {
        kFieldLevel0,
        kFieldLevel1,
        kFieldGroup,
        kFieldLevel18,
        kFieldCount
    };

    // Copies the records and slots; the group starts at level - 2 when the level is a group,
    // else at 0. The throttle (the main window's; none: no limit) counts wrong passwords.
    CLoginModel(const AccessLevelRecord (&records)[kRecordCount],
                const PasswordSlot (&slots)[kPasswordSlotCount], WORD level, CLoginThrottle* throttle);

    WORD GetLevel() const { return m_level; }
    int GetGroup() const { return m_group; }
    Category GetCategory() const;
    // The name of record 0 to 17 (groups 1 to 16, then levels 18 and 19).
    CString GetRecordName(int record) const;

    // ---- The controls as the level allows them

    struct Controls
    {
        Category checked = kCategoryLevel19;
        bool buttonEnabled[kCategoryCount] = {};
        bool newPasswordEnabled[kFieldCount] = {};
        bool groupListEnabled = false;
        // The password field and the new-password field of a level above the present one are
        // emptied.
        bool fieldEmptied[kFieldCount] = {};
    };
    Controls GetControls() const;
    // Whether a password typed into the field is passed over at the present level.
    bool IsFieldIgnored(Field field) const;

    // ---- Moves without a password

    // The radio button of a category: level 0, level 1, the selected group, level 18 or 19
    // (the last two set the group to 0). FALSE (nothing changes) when the button is disabled.
    BOOL ChooseButton(Category button);
    // The group list's selection: the group becomes it, and at a group level the level follows
    // at once. FALSE (nothing changes) when the list is disabled or the group does not exist.
    BOOL SelectGroup(int group);

    // ---- Passwords

    // A check to run: the slots in order (slot n opens level n).
    struct CheckPlan
    {
        Field field = kFieldLevel0;
        std::vector<int> slots;
    };
    // The check of a password typed into the field, or none: the field is passed over at this
    // level, the text is empty (no attempt) or wrong passwords have locked the fields.
    std::optional<CheckPlan> PlanCheck(Field field, const CTypedPassword& text) const;
    // The slots of the plan, in its order.
    std::vector<PasswordSlot> SlotsOf(const CheckPlan& plan) const;

    enum class CheckOutcome
    {
        kPassedOver, // the level changed meanwhile: the field no longer counts
        kLevelReached,
        kWrong // nothing opened: the caller beeps
    };
    // The answer of a check: the index into the plan's slots of the first that opened, -1
    // when none did. A wrong password is logged (the level tried, never the text) and counted.
    CheckOutcome FinishCheck(const CheckPlan& plan, int opened);
    // Plans, checks here and now (four slots at a time) and finishes; kPassedOver when there
    // was nothing to check.
    CheckOutcome CheckPassword(Field field, const CTypedPassword& text);

    // ---- New passwords

    // The slot a new password typed into the field goes to (field 0: slot 0, 1: slot 1, the
    // group field: the selected group's, level 18's: slot 18); -1 while the field is disabled.
    int GetNewPasswordSlot(Field field) const;
    // Puts the credential into the slot when the field still leads there. FALSE otherwise.
    BOOL SetNewCredential(Field field, int slot, const PasswordSlot& credential);
    // Makes the credential here and now and puts it in; FALSE for an empty text, a disabled
    // field or a hash that could not be made.
    BOOL SetNewPassword(Field field, const CTypedPassword& text);

    CLoginResult GetResult() const;

private:
    // The current level's record, if it has one.
    const AccessLevelRecord* CurrentRecord() const;
    bool CurrentHas(int right) const;

    AccessLevelRecord m_records[kRecordCount];
    PasswordSlot m_slots[kPasswordSlotCount];
    bool m_changed[kPasswordSlotCount] = {};
    WORD m_level;
    int m_group = 0;
    CLoginThrottle* m_pThrottle;
};
