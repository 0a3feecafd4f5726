// CErrorMessage: one message definition, the description of an event that a process variable
// can raise: its texts, its kind of condition (a range, a change, an increase, a decrease or
// one of the four limits), its event class and options. Definitions are configured in the
// event settings and stored with the project; run start also makes one for each enabled limit
// message of a variable. Once per cycle each active definition is evaluated and raises or
// ends its event through the event window (EventWindowLink.h).
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/util/PigStringArray.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

class CPMaker;

class CErrorMessage : public CObject
{
    DECLARE_SERIAL(CErrorMessage)
public:
    // Kinds of condition.
    enum Kind : BYTE
    {
        kKindRange = 0,    // value outside the range (inside an excluded band when hi < lo)
        kKindChange = 1,   // value differs from the last evaluation
        kKindIncrease = 2, // value greater than at the last evaluation
        kKindDecrease = 3, // value less than at the last evaluation
        kKindHiHi = 4,     // a limit violated: HiHi, Hi, Lo, LoLo
        kKindHi = 5,
        kKindLo = 6,
        kKindLoLo = 7
    };
    // Entries of the text list.
    enum Text : int
    {
        kTextKey = 0,
        kTextName = 1,
        kTextMessage = 2,
        kTextFurther = 3,
        kTextStartSound = 4,
        kTextEndSound = 5,
        kTextProgram = 6 // started when the event is raised
    };
    // Flags.
    static constexpr BYTE kFlagValueType = 0x03; // 1 long, 2 float
    static constexpr BYTE kFlagClass = 0x0C;     // event class 1 to 3
    static constexpr BYTE kFlagArchive = 0x10;
    static constexpr BYTE kFlagAcknowledge = 0x20;
    static constexpr BYTE kFlagTextFromVariable = 0x40;
    static constexpr BYTE kFlagEndIfInvalid = 0x80;
    static constexpr BYTE kDefaultFlags = 0x7D;
    // Options.
    static constexpr BYTE kOptionPlaceholder = 0x01; // a deleted definition kept for its name and number
    static constexpr BYTE kOptionCounted = 0x02;     // counts in the main window's event counters
    static constexpr BYTE kOptionGenerated = 0x04;
    static constexpr BYTE kDefaultOptions = 0x02;
    // The program of the event, in the extra byte's high nibble (which older files keep).
    static constexpr BYTE kExtraRunProgram = 0x10; // text 6 is started when the event is raised
    static constexpr BYTE kExtraMinimised = 0x20;
    static constexpr BYTE kExtraMaximised = 0x40;
    static constexpr BYTE kExtraAlsoShow = 0x80; // with a program, the alarm window shows the event too
    // Run-time state.
    static constexpr BYTE kStateCondition = 0x01;
    static constexpr BYTE kStateConditionBefore = 0x02;
    static constexpr BYTE kStateVariableInvalid = 0x04;

    // The first language string of the limit texts; kind n uses string kLimitTextBase + n.
    static constexpr UINT kLimitTextBase = 10231;

    // Empty texts, kind 0, range 0..0, flags 0x7D, options 2.
    CErrorMessage();
    // The definition with cleared run-time state.
    CErrorMessage(const CErrorMessage& other);
    CErrorMessage& operator=(const CErrorMessage&) = delete;
    // Tells the event window, which may hold records of the definition.
    ~CErrorMessage() override;
    // The definition of one of the variable's limits (kinds 4 to 7), from its settings.
    CErrorMessage(CPMaker& variable, int kind);

    // Appends a definition for every limit message the variable enables, in the order LoLo,
    // Lo, Hi, HiHi (kinds 7, 6, 5, 4); the array owns them.
    static void AppendLimitMessages(CPMaker& variable, CObArray& definitions);

    // The newest layout; loading reads every layout by the project file's version.
    void Serialize(CArchive& ar) override;
    // Two 16-bit zeros; loading reads and drops two words.
    virtual void SerializeSpare(CArchive& ar);
    // The form kept in day archive files: group mask, kind and event class (from archive
    // version 107).
    virtual void SerializeForArchive(CArchive& ar, int archiveVersion);

    // The text of the event: for a definition that takes it from its variable the variable's
    // comment (or name), " - " and the limit's text; otherwise text entry 2.
    CString GetMessageText() const;

    // Evaluates the definition once with the message groups the caller enables; TRUE when an
    // event was raised or ended.
    BOOL Evaluate(WORD enabledGroups);

    const char* GetText(int index) const { return m_texts.GetAt(index); }
    void SetText(int index, const char* text) { m_texts.SetAtGrow(index, text); }
    const CPigStringArray& GetTexts() const { return m_texts; }
    int GetValueType() const { return m_flags & kFlagValueType; }
    int GetEventClass() const { return (m_flags & kFlagClass) >> 2; }
    CPMaker* GetVariable() const { return m_pVariable; }
    void SetVariable(CPMaker* variable) { m_pVariable = variable; }
    BYTE GetState() const { return m_state; }
    // Run start: not yet evaluated (no condition now or before, the variable counts as invalid).
    void MarkNotEvaluated() { m_state = kStateVariableInvalid; }

    WORD m_groupMask = 0; // 0: every group
    BYTE m_kind = kKindRange;
    // The event number (`EventID`), stored with the definition; in the project database it is the
    // definition's row identifier as well.
    DWORD m_variableId = 0;
    LongOrFloat m_rangeLow;
    LongOrFloat m_rangeHigh;
    LongOrFloat m_lastValue;
    BYTE m_flags = kDefaultFlags;
    BYTE m_options = kDefaultOptions;
    LongOrFloat m_activationValue;
    BYTE m_extra = 0;

private:
    bool IsEnabledBy(WORD enabledGroups) const
    {
        return m_groupMask == 0 || (m_groupMask & enabledGroups) != 0;
    }
    LongOrFloat CurrentValue() const;
    void Load(CArchive& ar);

    CPigStringArray m_texts;
    CPMaker* m_pVariable = nullptr;
    BYTE m_state = 0;
};
