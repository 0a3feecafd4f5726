// Received data of a DDE station's item, its way into the variables (with the expiry rules of
// their data blocks), writes of the program, and refused transactions.
#include "korvo/comm/dde/DdePmClientTag.h"

#include "korvo/comm/dde/DdeClient.h"
#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdeValues.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Clock.h"
#include "platform/ui/Clipboard.h"

#include <bit>

using namespace korvo::comm;

// Takes a server's data into one set of members and spreads it from there to all bound variables
// in a separate step. OnData decodes by the item's format and marks the item for applying;
// ApplyToVariables later converts the stored value to each variable's type. In the other direction
// RequestWrite only notes the variable, and Write pokes its value once no transaction is running.
// The sub-state says which transaction is in flight, and OnTransactionComplete uses it to
// interpret the result and frees the item for the next one.
IMPLEMENT_DYNAMIC(CDdePmClientTag, CDdeClientTag)

namespace
{
// The variable's own value as this item sends it: the raw value of a long or float variable,
// which is what the server's values arrive as, or the text.
DdeValue SentValue(CPMaker& variable)
{
    DdeValue value;
    switch (variable.GetValueType())
    {
    case kValueFloat:
        value.kind = kKindFloat;
        // The raw value holds the float's bit pattern, so it is reinterpreted and not converted.
        value.floatValue = std::bit_cast<float>(variable.GetRawValue());
        break;
    case kValueText:
        value.kind = kKindText;
        value.text = variable.GetValueText();
        break;
    default:
        value.kind = kKindLong;
        value.longValue = static_cast<LONG>(variable.GetRawValue());
        break;
    }
    return value;
}

LONG ClampToLong(LONGLONG time)
{
    // Caps at the largest 32-bit value: 2147483000 + 1000 would not fit and becomes 2147483647.
    return time > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(time);
}
} // namespace

CDdePmClientTag::CDdePmClientTag(CDdeClient* client, const char* name, const std::vector<UINT>* formats)
    : CDdeClientTag(client, name, formats)
{}

CDdePmClientTag::~CDdePmClientTag()
{
    for (CPMaker* variable : m_variables)
    {
        // A variable that has since been linked to another item keeps that link; only links to
        // this dying item are cut.
        if (variable->GetItemLink() == this)
            variable->SetItemLink(nullptr);
    }
    DdeObjectTrace("Freed Pm Tag = %p", static_cast<void*>(m_hszItem));
}

void CDdePmClientTag::AddVariable(CPMaker* variable)
{
    m_variables.push_back(variable);
    variable->SetStoredQuality(kFailureQuality);
    variable->SetItemLink(this);
    // The flags add up over the variables, so an item with a number and a text variable has 0x30
    // and TakeData prepares both forms.
    m_kindFlags |= variable->IsTextType() ? kTextWanted : kNumbersWanted;
}

void CDdePmClientTag::RequestWrite(CPMaker& variable)
{
    // Requests are ignored once the server has refused a poke. Otherwise just the latest variable
    // is remembered: if two variables ask before the item is sent, the second one's value goes
    // out.
    if (!(m_flags & kWritable))
        return;
    m_flags |= kWritePending;
    m_pLastWritten = &variable;
}

bool CDdePmClientTag::TakeData(const BYTE* bytes, std::size_t size)
{
    DdeEnvironment& environment = *CSeam<DdeEnvironment>::Get();
    if (m_format == CF_TEXT)
    {
        const CString text = ReadTextData(bytes, size);
        // Plain text carries no quality, so each text that arrives gets this fixed one.
        m_quality = 0xC0;
        if (m_kindFlags & kNumbersWanted)
        {
            m_number = 0.0;
            // The text is parsed once here for all number variables. If it is no number, the
            // cleared flag makes ValueFor fail for them, while text variables still receive the
            // text.
            if (ReadNumber(text, m_number))
                m_kindFlags |= kNumberValid;
            else
                m_kindFlags &= static_cast<BYTE>(~kNumberValid);
        }
        if (m_kindFlags & kTextWanted)
            m_text = text;
        // Replaces the kind in the low three bits and keeps the flags above them: 0x71 becomes
        // 0x74.
        m_kindFlags = static_cast<BYTE>((m_kindFlags & ~kKindMask) | kKindTextData);
        m_valueTime = GetCurrentCycleTime();
        return true;
    }
    const bool full = m_format == environment.GetParameterFullFormat();
    // False makes OnData return 0 instead of an acknowledgement, and the stored value stays as it
    // was.
    if (!full && m_format != environment.GetParameterFormat())
        return false;
    ValueRecord record;
    if (!ReadValueRecord(bytes, size, full, record))
        return false;
    // A record of another kind counts as taken but changes nothing: the previous value, quality
    // and time remain and are applied again.
    if (record.kind < kKindLong || record.kind > kKindText)
        return true;
    m_quality = record.quality;
    if (record.kind == kKindLong)
    {
        m_longValue = record.value.longValue;
        // The text form is made only if a text variable is bound; a long of 42 is kept as "42"
        // beside the number.
        if (m_kindFlags & kTextWanted)
            m_text.Format("%d", static_cast<int>(m_longValue));
    }
    else if (record.kind == kKindFloat)
    {
        m_floatValue = record.value.floatValue;
        if (m_kindFlags & kTextWanted)
            m_text.Format("%g", static_cast<double>(m_floatValue));
    }
    else
    {
        m_text = record.value.text;
    }
    m_kindFlags = static_cast<BYTE>((m_kindFlags & ~kKindMask) | record.kind);
    // Just the full record brings its own time; the short one is stamped with the current cycle.
    m_valueTime = full ? record.time : GetCurrentCycleTime();
    return true;
}

UINT CDdePmClientTag::OnData(HDDEDATA data)
{
    // A write waits to be sent: the server's value comes again with the next advise or request.
    if (!(m_flags & kWritePending))
    {
        DWORD size = 0;
        const BYTE* bytes = DdeAccessData(data, &size);
        const bool taken = TakeData(bytes, size);
        DdeUnaccessData(data);
        if (!taken)
            return 0;
        m_applyPending = TRUE;
    }
    // Advise data can arrive while a poke is in flight. The poke's sub-state must survive it, or
    // its completion would miss the branch that clears kWriteInProgress.
    if (m_subState != kPokePending)
        m_subState = kIdle;
    m_lastDataTick = GetTickCount();
    return DDE_FACK;
}

void CDdePmClientTag::OnTransactionComplete(HDDEDATA result)
{
    switch (m_subState)
    {
    case kAdvisePending:
        if (result)
        {
            // An accepted advise links the item. A refused one falls back to polling, unless
            // requests were refused as well, which leaves no way to read the item.
            m_state = kLinked;
            m_pClient->m_dataArrived = TRUE;
        }
        else
        {
            DdeErrorTrace("Advised item doesn't supported: " + ItemText());
            m_state = (m_flags & kRequestNotSupported) ? kNotSupported : kPolled;
        }
        break;
    case kRequestPending:
        if (result)
        {
            // The result of a request is the data itself and takes the same path as advise data.
            OnData(result);
            m_pClient->m_dataArrived = TRUE;
        }
        else if (m_state == kFirstRequest && m_formatIndex > 0)
        {
            // Formats are tried from the end of the list. With text at index 0 and the full record
            // at 1, a refused first request moves from 1 to 0, and kNew makes the item start over
            // in that format. At index 0 nothing is left to try.
            --m_formatIndex;
            m_format = m_formats[m_formatIndex];
            m_state = kNew;
        }
        else
        {
            DdeErrorTrace("Requested item doesn't supported: " + ItemText());
            m_flags |= kRequestNotSupported;
        }
        break;
    case kPokePending:
        // Cleared on success and failure alike, since Write returns early while it is set. A
        // refusal also takes away kWritable, so later RequestWrite calls do nothing.
        m_flags &= static_cast<BYTE>(~kWriteInProgress);
        if (!result)
        {
            DdeErrorTrace("Can't poke to item: " + ItemText());
            m_flags &= static_cast<BYTE>(~kWritable);
        }
        break;
    default:
        break;
    }
    // Runs after each outcome: Write and further transactions depend on the pending mark being
    // gone.
    m_subState = kIdle;
    m_transactionPending = FALSE;
    m_transactionId = 0;
}

bool CDdePmClientTag::ValueFor(const CPMaker& variable, DWORD& raw, CString& text) const
{
    const BYTE kind = m_kindFlags & kKindMask;
    const int type = variable.GetValueType();
    if (kind == kKindTextData)
    {
        // Text data was already parsed by TakeData, so numbers come from m_number. An invalid
        // parse, or a number that the conversion to the variable's type rejects, returns false.
        const bool valid = (m_kindFlags & kNumberValid) != 0;
        if (type == kValueLong)
        {
            LONG value = 0;
            if (!valid || !NumberToLong(m_number, value))
                return false;
            raw = static_cast<DWORD>(value);
            return true;
        }
        if (type == kValueFloat)
        {
            float value = 0.0f;
            if (!valid || !NumberToFloat(m_number, value))
                return false;
            raw = std::bit_cast<DWORD>(value);
            return true;
        }
        text = m_text;
        return true;
    }
    // Values from a record go through the general conversion, which gets all three forms and the
    // kind that says which one was received.
    DdeValue received;
    received.kind = kind;
    received.longValue = m_longValue;
    received.floatValue = m_floatValue;
    received.text = m_text;
    DdeValue converted;
    if (!ConvertToType(received, type, converted))
        return false;
    if (type == kValueLong)
        raw = static_cast<DWORD>(converted.longValue);
    else if (type == kValueFloat)
        raw = std::bit_cast<DWORD>(converted.floatValue);
    else
        text = converted.text;
    return true;
}

void CDdePmClientTag::ApplyToVariables()
{
    const LONG now = GetCurrentCycleTime();
    const bool full = m_format == CSeam<DdeEnvironment>::Get()->GetParameterFullFormat();
    for (CPMaker* variable : m_variables)
    {
        // This bit separates failures set by the program from received qualities; in this branch
        // the variables get a quality and time but no value.
        if (m_quality & CPMaker::kQualityByProgram)
        {
            // A failure keeps the value; the data block's expiry says what becomes of the rest.
            if (variable->GetStoredQuality() == m_quality)
                continue;
            const CDbs* block = variable->GetOwner();
            // A variable without a block is treated like expiry 0: it takes the quality with the
            // current time.
            const LONG expiry = block ? block->ExpireTime : 0;
            // With this setting the variable is not touched at all and goes on showing its old
            // quality.
            if (expiry == CDbs::kExpireNever)
                continue;
            LONG time = now;
            if (expiry != 0 && full)
            {
                // The value expires when the block's newest data does; unknown times stay.
                const LONG newest = block->GetNewestChangeTime();
                // Starts from the variable's own last change, which stands if either time is
                // unknown (-1). Otherwise, with the newest change at 1000 and an expiry of 500,
                // the time becomes 1500.
                time = variable->GetLastChange();
                if (newest != -1 && time != -1)
                    time = ClampToLong(static_cast<LONGLONG>(newest) + expiry);
            }
            variable->TakeItemQuality(m_quality, time);
            continue;
        }
        const int type = variable->GetValueType();
        // ValueFor yields only long, float or text, so a variable of another type gets just
        // quality and time.
        if (type != kValueLong && type != kValueFloat && type != kValueText)
        {
            variable->TakeItemQuality(m_quality, m_valueTime, TRUE);
            continue;
        }
        DWORD raw = 0;
        CString text;
        // A value that does not fit one variable's type makes that variable 0 with quality 0; the
        // others on the item still get theirs.
        if (ValueFor(*variable, raw, text))
            variable->TakeItemValue(raw, text, m_quality, m_valueTime);
        else
            variable->TakeItemValue(0, "", 0, m_valueTime);
    }
}

void CDdePmClientTag::Write()
{
    // Returning here leaves kWritePending set, so the request is not lost and can be sent by a
    // later call.
    if ((m_flags & kWriteInProgress) || m_transactionPending)
        return;
    // Cleared before the value is read, so a RequestWrite made during the poke sets it again and
    // leads to another write.
    m_flags &= static_cast<BYTE>(~kWritePending);
    m_flags |= kWriteInProgress;
    m_subState = kPokePending;
    CPMaker* variable = m_pLastWritten;
    // With no variable to send, the marks set above are taken back, or the item would look busy
    // for good.
    if (!variable)
    {
        m_flags &= static_cast<BYTE>(~kWriteInProgress);
        m_subState = kIdle;
        return;
    }
    const LONG now = GetCurrentCycleTime();
    const DdeValue value = SentValue(*variable);
    if (variable->GetBaseQuality() & CPMaker::kQualityFailedSource)
    {
        // The variable still shows the failure: it takes the written value's quality now, and
        // the item's other variables show the written value at once.
        variable->TakeItemQuality(variable->GetWrittenQuality(), now);
        // Only an item with several variables needs the value stored and applied; a sole variable
        // already holds it.
        if (m_variables.size() > 1)
        {
            m_quality = variable->GetWrittenQuality();
            m_valueTime = now;
            m_longValue = value.longValue;
            m_floatValue = value.floatValue;
            m_text = value.text;
            // The kind is that of the value sent, not text data, so ValueFor converts from the
            // fields just set and does not use the stale m_number.
            m_kindFlags = static_cast<BYTE>((m_kindFlags & ~kKindMask) | value.kind);
            m_applyPending = TRUE;
        }
    }
    // The variable's own switch chooses between its full and its base quality, and the mask limits
    // what is sent to the quality bits.
    const WORD quality = static_cast<WORD>(
        (variable->Flags.UseDdeExtValid ? variable->GetQuality() : variable->GetBaseQuality()) &
        kQualityMask);
    DdeEnvironment& environment = *CSeam<DdeEnvironment>::Get();
    std::vector<BYTE> data;
    // The poke uses the format the item reads with. The full record carries the variable's time,
    // the short one gets -1 for none, and text has room for neither time nor quality, so the
    // quality only influences how the value is written out.
    if (m_format == environment.GetParameterFullFormat())
        data = BuildValueRecord(true, quality, value, variable->GetValueTime());
    else if (m_format == environment.GetParameterFormat())
        data = BuildValueRecord(false, quality, value, -1);
    else
        data = TextData(FormatValueText(value, IsGoodQuality(quality)));
    StartTransaction(XTYP_POKE, &data);
}

void CDdePmClientTag::Reset()
{
    // The running transaction is given up before the states are reset, so that the item starts
    // again from kNew with nothing outstanding.
    AbandonTransaction();
    m_state = kNew;
    m_subState = kIdle;
    m_quality = kFailureQuality;
    m_applyPending = TRUE;
}

void CDdePmClientTag::SetQuality(WORD quality, BOOL)
{
    // Unlike MarkFailed, this does not mark the item for applying, so the variables see the
    // quality only when the item is next applied.
    m_quality = quality;
}

void CDdePmClientTag::MarkFailed()
{
    m_quality = kFailureQuality;
    m_applyPending = TRUE;
}

void CDdePmClientTag::GetName(CString& name)
{
    // The name is empty until the program has asked to write one of the variables.
    name = m_pLastWritten ? CString(m_pLastWritten->GetNameText()) : CString();
}
