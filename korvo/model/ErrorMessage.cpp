// Message definitions: construction, the stored record in every layout of the project files,
// the archive form, the event text and the evaluation of the condition once per cycle.
#include "korvo/model/ErrorMessage.h"

#include "korvo/model/EventWindowLink.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <cstdint>

// Builds event definitions, stores and loads them, and tests their conditions against a variable.
// Load turns the older layouts into the newest form, so that Evaluate meets only long and float
// values. Between calls Evaluate remembers m_state and m_lastValue: change kinds compare with the
// last valid value, while range and limit kinds act only when their condition turns true or false.
// MarkNotEvaluated belongs before the first Evaluate of a run.
IMPLEMENT_SERIAL(CErrorMessage, CObject, 0)

namespace
{
constexpr int kTextCount = 7;

CString ReadStoredString(CArchive& ar)
{
    CString text;
    ar >> text;
    RequireStoredText(ar, text);
    return text;
}

// Sign-extends the low 16 bits and ignores the rest: 0x0000FFFE becomes -2.
LongOrFloat Widen16(LongOrFloat value)
{
    return LongOrFloat::FromLong(static_cast<int16_t>(static_cast<WORD>(value.bits & 0xFFFFu)));
}

// Kinds other than change and increase are treated as decrease, so callers must pass only kinds 1
// to 3. A float NaN counts as a change each time, as it differs even from itself.
bool Compare(int kind, LongOrFloat now, LongOrFloat last, bool isFloat)
{
    if (isFloat)
    {
        const float a = now.Float();
        const float b = last.Float();
        return kind == CErrorMessage::kKindChange     ? a != b
               : kind == CErrorMessage::kKindIncrease ? a > b
                                                      : a < b;
    }
    const LONG a = now.Long();
    const LONG b = last.Long();
    return kind == CErrorMessage::kKindChange ? a != b : kind == CErrorMessage::kKindIncrease ? a > b : a < b;
}

// The limits themselves do not count as outside. Low 10 and high 20 report 9 and 21 but not 20;
// low 20 and high 10 turn the test round and report 15 but not 10 or 20.
bool OutsideRange(LongOrFloat value, LongOrFloat low, LongOrFloat high, bool isFloat)
{
    if (isFloat)
    {
        const float v = value.Float();
        const float lo = low.Float();
        const float hi = high.Float();
        return lo <= hi ? (v < lo || v > hi) : (hi < v && v < lo);
    }
    const LONG v = value.Long();
    const LONG lo = low.Long();
    const LONG hi = high.Long();
    return lo <= hi ? (v < lo || v > hi) : (hi < v && v < lo);
}
} // namespace

CErrorMessage::CErrorMessage() = default;

// The last value, the activation value and the state keep their defaults. The copy points to the
// same variable, which neither definition owns.
CErrorMessage::CErrorMessage(const CErrorMessage& other)
    : CObject(), m_groupMask(other.m_groupMask), m_kind(other.m_kind), m_variableId(other.m_variableId),
      m_rangeLow(other.m_rangeLow), m_rangeHigh(other.m_rangeHigh), m_flags(other.m_flags),
      m_options(other.m_options), m_extra(other.m_extra), m_texts(other.m_texts),
      m_pVariable(other.m_pVariable)
{}

CErrorMessage::~CErrorMessage()
{
    if (EventWindowLink* events = CSeam<EventWindowLink>::Get())
        events->DefinitionDeleted(*this);
}

// Hi and Lo take the variable's warning settings, other kinds the critical ones. The level has to
// fit in two bits: a float variable with level 3 gives 2 | 3 << 2 | 0x40 = 0x4E before the other
// flags are added.
CErrorMessage::CErrorMessage(CPMaker& variable, int kind)
    : m_kind(static_cast<BYTE>(kind)), m_pVariable(&variable)
{
    const PMakerFlags& f = variable.Flags;
    const bool warning = kind == kKindHi || kind == kKindLo;
    const int valueType = variable.IsFloatType() ? kValueFloat : kValueLong;
    const int eventClass = warning ? f.WarningLevel : f.CriticalLevel;
    m_flags = static_cast<BYTE>(valueType | eventClass << 2 | kFlagTextFromVariable);
    if (f.ArchiveMess)
        m_flags |= kFlagArchive;
    if (warning ? f.ConfirmWarn : f.ConfirmCrit)
        m_flags |= kFlagAcknowledge;
    if (f.EndEessIfInvalid)
        m_flags |= kFlagEndIfInvalid;
    m_options = kOptionGenerated;
    if (warning ? f.EffectOnWarn : f.EffectOnCrit)
        m_options |= kOptionCounted;
    m_groupMask = static_cast<WORD>(variable.PMakerGroup & 0xFFFFu);
    m_variableId = variable.PMakerID;
    m_texts.SetAtGrow(kTextKey, variable.GetNameText());
}

// Each definition keeps a bare pointer to the variable, so the variable must stay alive for as
// long as the definitions are evaluated.
void CErrorMessage::AppendLimitMessages(CPMaker& variable, CObArray& definitions)
{
    const PMakerFlags& f = variable.Flags;
    if (f.CritMessLo)
        definitions.Add(new CErrorMessage(variable, kKindLoLo));
    if (f.WarnMessLo)
        definitions.Add(new CErrorMessage(variable, kKindLo));
    if (f.WarnMessHi)
        definitions.Add(new CErrorMessage(variable, kKindHi));
    if (f.CritMessHi)
        definitions.Add(new CErrorMessage(variable, kKindHiHi));
}

// ---- Stored forms ----

void CErrorMessage::Serialize(CArchive& ar)
{
    if (!ar.IsStoring())
    {
        Load(ar);
        return;
    }
    ar << m_flags << m_options;
    m_texts.Serialize(ar);
    ar << m_kind << m_groupMask;
    // Load reads the range under the same test, so the two conditions must change together.
    if (m_kind == kKindRange)
        ar << m_rangeLow.bits << m_rangeHigh.bits;
    ar << m_extra << m_variableId;
}

// The record is read into locals and assigned at the end, so one that throws midway leaves the
// definition unchanged. Fields that a layout lacks keep the defaults set here.
void CErrorMessage::Load(CArchive& ar)
{
    const int version = GetProjectFileVersion();
    CString texts[kTextCount];
    bool wholeList = false;
    BYTE flags = kDefaultFlags;
    BYTE options = kDefaultOptions;
    BYTE kind = kKindRange;
    WORD groupMask = 0;
    LongOrFloat low, high;
    BYTE extra = 0;
    DWORD variableId = 0;
    CPigStringArray list;

    if (version < 206)
    {
        texts[kTextMessage] = ReadStoredString(ar);
        texts[kTextName] = ReadStoredString(ar);
        BYTE type = 0;
        WORD eventClass = 0;
        ar >> type >> eventClass;
        flags =
            static_cast<BYTE>((flags & ~(kFlagValueType | kFlagClass)) | (type & 3) | (eventClass & 3) << 2);
        ar >> low.bits >> high.bits;
        texts[kTextFurther] = ReadStoredString(ar);
    }
    else if (version <= 234)
    {
        texts[kTextMessage] = ReadStoredString(ar);
        texts[kTextName] = ReadStoredString(ar);
        ar >> flags >> low.bits >> high.bits;
        texts[kTextFurther] = ReadStoredString(ar);
        flags &= static_cast<BYTE>(~kFlagTextFromVariable);
    }
    else
    {
        ar >> flags;
        if (version >= 321)
        {
            ar >> options;
            list.Serialize(ar);
            for (int i = 0; i < list.GetSize(); ++i)
                RequireStoredText(ar, list.GetAt(i));
            wholeList = true;
        }
        else
        {
            if (!(flags & kFlagTextFromVariable))
                texts[kTextMessage] = ReadStoredString(ar);
            texts[kTextName] = ReadStoredString(ar);
        }
        ar >> kind >> groupMask;
        if (kind > kKindLoLo)
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        if (kind == kKindRange)
            ar >> low.bits >> high.bits;
        if (version < 321)
        {
            texts[kTextFurther] = ReadStoredString(ar);
            texts[kTextStartSound] = ReadStoredString(ar);
            texts[kTextEndSound] = ReadStoredString(ar);
        }
        if (version > 300)
        {
            ar >> extra;
            if (version < 321)
                texts[kTextProgram] = ReadStoredString(ar);
        }
        if (version >= 321)
            ar >> variableId;
        else
            extra &= 0xF0;
    }
    // Type 3 has no meaning and is refused. Type 0 passes, because it marks 16-bit values, which
    // are widened below.
    if ((flags & kFlagValueType) == 3)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);

    if (!wholeList)
    {
        // The name Pump and running number 12 give the key Pump_00012. A CNotSupportedException
        // raised while the list is built becomes an archive exception, so the caller sees the same
        // failure as for other bad records.
        try
        {
            // Older files had no key: it is made from the name and the document's running
            // number, which is taken only once the record has been read whole.
            if (version > 234)
                texts[kTextKey] = FormatString("%s_%05d", texts[kTextName].GetString(),
                                               static_cast<int>(GetProjectDocumentState().m_messageCounter));
            for (int i = 0; i < kTextCount; ++i)
                list.SetAtGrow(i, texts[i]);
        }
        catch (const CNotSupportedException&)
        {
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        }
        if (version > 234)
            GetProjectDocumentState().TakeMessageNumber();
    }

    if (version < 313)
        flags &= static_cast<BYTE>(~kFlagEndIfInvalid);
    LongOrFloat last;
    LongOrFloat activation;
    // Once the limits are widened the type becomes long, so Evaluate needs no case for 16-bit
    // values.
    if ((flags & kFlagValueType) == 0)
    {
        low = Widen16(low);
        high = Widen16(high);
        last = Widen16(last);
        activation = Widen16(activation);
        flags |= kValueLong;
    }
    // Versions 321 and 322 store an options byte, so the bit is forced on whatever that byte
    // holds.
    if (version < 323)
        options |= kOptionCounted;

    m_texts = list;
    m_flags = flags;
    m_options = options;
    m_kind = kind;
    m_groupMask = groupMask;
    m_rangeLow = low;
    m_rangeHigh = high;
    m_lastValue = last;
    m_activationValue = activation;
    m_extra = extra;
    m_variableId = variableId;
    // With state 0 a change definition would compare its first value with m_lastValue;
    // MarkNotEvaluated makes that first value the reference instead.
    m_state = 0;
}

void CErrorMessage::SerializeSpare(CArchive& ar)
{
    WORD spare[2] = {0, 0};
    if (ar.IsStoring())
        ar << spare[0] << spare[1];
    else
        ar >> spare[0] >> spare[1];
}

// Loading replaces only the group mask, the kind and the class. Archives below version 107 hold no
// class, which sets it to 0. With flags 0x7D, class 2 gives 0x71 | 0x08 = 0x79.
void CErrorMessage::SerializeForArchive(CArchive& ar, int archiveVersion)
{
    if (ar.IsStoring())
    {
        ar << m_groupMask << m_kind << static_cast<BYTE>(GetEventClass());
        return;
    }
    WORD groupMask = 0;
    BYTE kind = 0;
    BYTE eventClass = 0;
    ar >> groupMask >> kind;
    if (archiveVersion >= 107)
        ar >> eventClass;
    if (kind > kKindLoLo || eventClass > 3)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    m_groupMask = groupMask;
    m_kind = kind;
    m_flags = static_cast<BYTE>((m_flags & ~kFlagClass) | eventClass << 2);
}

// ---- Text ----

CString CErrorMessage::GetMessageText() const
{
    if (!(m_flags & kFlagTextFromVariable))
        return m_texts.GetAt(kTextMessage);
    if (!m_pVariable)
        return CString();
    const char* comment = m_pVariable->GetText(kTextComment);
    CString text = *comment ? comment : m_pVariable->GetNameText();
    CString limit;
    // The kind selects the string: kind 5 (Hi) loads 10231 + 5 = 10236.
    limit.LoadString(kLimitTextBase + m_kind);
    text += " - ";
    text += limit;
    return text;
}

// ---- Evaluation ----

LongOrFloat CErrorMessage::CurrentValue() const
{
    // The definition's own type decides, not the variable's, so the value has the same form as the
    // stored limits. The variable must not be null here; Evaluate checks that first.
    if (GetValueType() == kValueFloat)
        return LongOrFloat::FromFloat(m_pVariable->GetFloat());
    return LongOrFloat::FromLong(m_pVariable->GetLong());
}

BOOL CErrorMessage::Evaluate(WORD enabledGroups)
{
    if (!m_pVariable || m_pVariable->IsTextType() || m_kind > kKindLoLo)
        return FALSE;
    CPMaker& variable = *m_pVariable;
    const bool isFloat = GetValueType() == kValueFloat;
    EventWindowLink* events = CSeam<EventWindowLink>::Get();

    // After MarkNotEvaluated, a change definition that sees 5, invalid, 9, 9, 10 raises one event,
    // at 10: the 5 and the first 9 only set the reference.
    if (m_kind >= kKindChange && m_kind <= kKindDecrease)
    {
        if (!variable.IsValid())
        {
            m_state |= kStateVariableInvalid;
            return FALSE;
        }
        const LongOrFloat value = CurrentValue();
        if (m_state & kStateVariableInvalid)
        {
            // The first valid value after a gap is the new reference, never a change.
            m_lastValue = value;
            m_state &= static_cast<BYTE>(~kStateVariableInvalid);
            return FALSE;
        }
        const bool condition = Compare(m_kind, value, m_lastValue, isFloat);
        m_state = static_cast<BYTE>((m_state & ~kStateCondition) | (condition ? kStateCondition : 0));
        // Updated even when the group is disabled, so enabling the group later does not report an
        // old change.
        m_lastValue = value;
        if (condition && IsEnabledBy(enabledGroups))
        {
            if (events)
                events->AddEvent(*this);
            return TRUE;
        }
        return FALSE;
    }

    bool condition = false;
    if (!variable.IsValid())
    {
        m_state |= kStateVariableInvalid;
        // Without the flag the condition bits stay as they were, so a running event outlasts the
        // gap. With it, condition stays false and the event ends below.
        if (!(m_flags & kFlagEndIfInvalid))
            return FALSE;
    }
    else
    {
        m_state &= static_cast<BYTE>(~kStateVariableInvalid);
        if (m_kind == kKindRange)
        {
            m_activationValue = CurrentValue();
            condition = OutsideRange(m_activationValue, m_rangeLow, m_rangeHigh, isFloat);
        }
        else
        {
            const int limit = kKindLoLo - m_kind; // kind 4 HiHi (3) ... kind 7 LoLo (0)
            const auto bit = static_cast<BYTE>(1u << limit);
            // Kind 5 gives limit 2 and bit 4. CheckLimit is called only while the evaluated bit is
            // clear, so a result already there is used again.
            if (!(variable.GetLimitEvaluatedBits() & bit))
                variable.CheckLimit(limit);
            condition = (variable.GetLimitViolationBits() & bit) != 0;
        }
    }
    const bool before = (m_state & kStateConditionBefore) != 0;
    // The state is recorded before the group test. A condition that turns true while its group is
    // disabled therefore raises nothing when the group is enabled later, until it has turned false
    // and true again.
    m_state = static_cast<BYTE>((m_state & ~(kStateCondition | kStateConditionBefore)) |
                                (condition ? kStateCondition | kStateConditionBefore : 0));
    if (condition == before)
        return FALSE;
    if (condition)
    {
        if (!IsEnabledBy(enabledGroups))
            return FALSE;
        if (events)
            events->AddEvent(*this);
        return TRUE;
    }
    // EndEvent is called whatever the groups are, so an event raised earlier can still end after
    // its group was disabled. If none is found, the result is TRUE only for an enabled group.
    const BOOL found = events ? events->EndEvent(*this) : FALSE;
    return (found || IsEnabledBy(enabledGroups)) ? TRUE : FALSE;
}
