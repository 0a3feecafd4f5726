// The server's item: a poke applied in the run cycle, and the rule of when to post.
#include "korvo/comm/dde/DdeServerTag.h"

#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmServer.h"
#include "korvo/model/ExternalWriteLog.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"

#include <bit>

// Does an item's work for one run cycle in two steps: a waiting poke is written to the variable
// first, then the variable is compared with what was last advised. In this order a poked value can
// be posted to the links in the same cycle. The server fills the pending fields and the link
// count; the last value, last state and kAdvised form the memory that decides whether to post.
IMPLEMENT_DYNAMIC(CDdeServerTag, CDdeTag)

namespace
{
bool IsGood(WORD quality)
{
    return (quality & 0xC0) == 0xC0;
}
} // namespace

CDdeServerTag::CDdeServerTag(CDdePmServer* server, HSZ item, CPMaker* variable)
    : m_pVariable(variable), m_pServer(server)
{
    m_hszItem = item;
}

void CDdeServerTag::Update()
{
    CPMaker& variable = *m_pVariable;
    if (m_flags & kPokePending)
    {
        m_flags &= static_cast<BYTE>(~kPokePending);
        // Taken before the time, value or quality changes, since the log entry needs the old text.
        const CString before = variable.GetValueText();
        CString written;
        variable.SetValueTime(m_pokeTime);
        if (IsGood(m_pokedQuality))
        {
            switch (variable.GetValueType())
            {
            case kValueLong:
                variable.WriteLong(static_cast<LONG>(m_pendingValue));
                written.Format("%d", static_cast<int>(static_cast<LONG>(m_pendingValue)));
                break;
            case kValueFloat:
                variable.WriteFloat(std::bit_cast<float>(m_pendingValue));
                written.Format("%g", static_cast<double>(std::bit_cast<float>(m_pendingValue)));
                break;
            case kValueText:
                variable.WriteText(m_pendingText);
                written = m_pendingText;
                break;
            default:
                break;
            }
        }
        else
        {
            // A poke that is not good changes the quality and writes no value, so the log gets the
            // quality's text instead.
            variable.SetQuality(m_pokedQuality);
            written = CPMaker::FormatQuality(m_pokedQuality);
        }
        if (ExternalWriteLog* log = CSeam<ExternalWriteLog>::Get())
            log->RecordExternalWrite(variable, "DDE", m_pokePeer, before, written);
    }
    if (m_adviseCount == 0)
        return;
    const int state =
        variable.Flags.UseDerDdeExtValid ? variable.GetValueState() : variable.GetBaseValueState();
    const bool advised = (m_flags & kAdvised) != 0;
    // Without a good state the value is not compared: a changing bad value is posted once, when
    // the state changes.
    if (state != kStateGood)
    {
        if (state == m_lastState && advised)
            return;
    }
    else
    {
        bool equal;
        if (variable.IsTextType())
        {
            const CString& text = variable.GetValueText();
            equal = text == m_lastText;
            if (!(equal && m_lastState == kStateGood && advised))
                m_lastText = text;
        }
        else
        {
            // Comparing bits instead of floats lets an unchanged NaN count as equal; with == it
            // would be posted every cycle.
            const DWORD value = variable.IsFloatType() ? std::bit_cast<DWORD>(variable.GetFloat())
                                                       : static_cast<DWORD>(variable.GetLong());
            equal = value == m_lastValue;
            if (!(equal && m_lastState == kStateGood && advised))
                m_lastValue = value;
        }
        // The last state must also have been good: a value of 5 that turns bad and returns as 5 is
        // posted again.
        if (equal && m_lastState == kStateGood && advised)
            return;
    }
    m_lastState = static_cast<BYTE>(state);
    m_flags |= kAdvised;
    // Posting carries no value; DDEML then asks the server for the data of each link.
    DdePostAdvise(GetDdeInstance(), m_pServer->m_hszTopic, m_hszItem);
}
