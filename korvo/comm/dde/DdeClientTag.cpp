// The item protocol of the clients: first request, advise link or polling, time-outs, retry.
#include "korvo/comm/dde/DdeClientTag.h"

#include "korvo/comm/dde/DdeClient.h"
#include "korvo/comm/dde/DdePartner.h"

#include "platform/base/Clock.h"

// Drives one DDE item by a state machine: m_state is the phase, m_subState the transaction in
// flight. The client sets m_cycleTick and then calls Step, which starts at most one asynchronous
// transaction and returns. The answer goes to the derived kind's OnTransactionComplete, which
// moves the state on for the next Step. CheckTimeout turns silence into kFailed, and Step later
// resets a failed item to kNew.
IMPLEMENT_DYNAMIC(CDdeClientTag, CDdeTag)

namespace
{
// More than `milliseconds` from `since` to `now`; a `since` later than `now` (set during the
// cycle) has not passed anything.
bool Passed(DWORD now, DWORD since, DWORD milliseconds)
{
    // The signed difference stays right when the 32-bit tick count wraps: from 0xFFFFFFF6 to 5 it
    // is 15 ms. Exactly `milliseconds` has not passed yet.
    return static_cast<LONG>(now - since) > static_cast<LONG>(milliseconds);
}
} // namespace

CDdeClientTag::CDdeClientTag(CDdeClient* client, const char* name, const std::vector<UINT>* formats)
    : m_pClient(client), m_lastDataTick(GetTickCount())
{
    m_hszItem = DdeCreateStringHandleA(GetDdeInstance(), name, CP_WINANSI);
    if (formats && !formats->empty())
    {
        m_formats = *formats;
        m_formatIndex = static_cast<BYTE>(m_formats.size() - 1);
    }
    else
    {
        m_formats = {1};
        m_formatIndex = 0;
    }
    m_format = m_formats[m_formatIndex];
}

CDdeClientTag::~CDdeClientTag()
{
    if (m_hszItem)
        DdeFreeStringHandle(GetDdeInstance(), m_hszItem);
}

CString CDdeClientTag::ItemText() const
{
    CString text;
    text.Format(", %p = %s", static_cast<void*>(m_hszItem), DdeHandleText(m_hszItem, 128).GetString());
    return m_pClient->ConversationText() + text;
}

void CDdeClientTag::StartTransaction(UINT type, const std::vector<BYTE>* data)
{
    DWORD id = 0;
    const HCONV conversation = m_pClient->m_hConv;
    const BYTE* bytes = data && !data->empty() ? data->data() : nullptr;
    const DWORD size = data ? static_cast<DWORD>(data->size()) : 0;
    // A transaction that cannot start fails as an unanswered one does, at its time-out.
    if (!conversation ||
        !DdeClientTransaction(bytes, size, conversation, m_hszItem, m_format, type, TIMEOUT_ASYNC, &id))
        id = 0;
    m_transactionId = id;
    m_transactionPending = TRUE;
    m_transactionTick = GetTickCount();
}

void CDdeClientTag::AbandonTransaction()
{
    // DdeAbandonTransaction takes id 0 as all active transactions of the conversation, so a
    // transaction that could not start must not reach it: the other items' transactions would be
    // cancelled too.
    if (m_transactionPending && m_transactionId && m_pClient->m_hConv)
        DdeAbandonTransaction(GetDdeInstance(), m_pClient->m_hConv, m_transactionId);
    m_transactionPending = FALSE;
    m_transactionId = 0;
}

// m_flags and m_lastDataTick are left alone, so a write still pending survives the reset.
void CDdeClientTag::Reset()
{
    AbandonTransaction();
    m_state = kNew;
    m_subState = kIdle;
    SetQuality(kFailureQuality, TRUE);
}

BOOL CDdeClientTag::CheckTimeout()
{
    // m_transactionPending is not tested here: callers must know from the state or sub-state that
    // a transaction is in flight.
    if (!Passed(m_pClient->m_cycleTick, m_transactionTick, kTransactionTimeout))
        return FALSE;
    AbandonTransaction();
    // The label is chosen before m_state becomes kFailed, since the old phase tells which time-out
    // it was.
    const char* what = nullptr;
    if (m_state == kFirstRequest)
        what = "First request timeout: ";
    else if (m_state == kAdviseStarting)
        what = "Advise timeout: ";
    else if (m_state == kLinked || m_state == kPolled)
        what = m_subState == kPokePending ? "Post timeout: " : "Request timeout: ";
    if (what)
        DdeErrorTrace(what + ItemText());
    m_state = kFailed;
    m_applyPending = TRUE;
    SetQuality(kFailureQuality, FALSE);
    return TRUE;
}

BOOL CDdeClientTag::Step()
{
    if (m_applyPending)
    {
        ApplyToVariables();
        m_applyPending = FALSE;
    }
    const DWORD now = m_pClient->m_cycleTick;
    switch (m_state)
    {
    case kNew:
        // The format is read from the list again, so a changed m_formatIndex takes effect with the
        // next first request.
        m_format = m_formats[m_formatIndex];
        m_state = kFirstRequest;
        m_subState = kRequestPending;
        StartTransaction(XTYP_REQUEST);
        break;
    case kFailed:
        // The wait counts from the last data, not from the failure: with data at tick 1000 the
        // reset comes at 121001 at the earliest. Reset leaves kNew, so this call returns FALSE and
        // the request goes out on the next Step.
        if (Passed(now, m_lastDataTick, kRetryAfter))
        {
            DdeErrorTrace("Try to reconnect: " + ItemText());
            Reset();
        }
        else
        {
            MarkFailed();
        }
        break;
    case kFirstRequest:
        if (m_subState == kIdle)
        {
            m_state = kAdviseStarting;
            m_subState = kAdvisePending;
            // XTYPF_ACKREQ makes the server wait for an acknowledgement before it sends the next
            // change.
            StartTransaction(XTYP_ADVSTART | XTYPF_ACKREQ);
        }
        else
        {
            CheckTimeout();
        }
        break;
    case kNotSupported:
        MarkFailed();
        break;
    case kAdviseStarting:
        CheckTimeout();
        break;
    case kLinked:
    case kPolled:
        if (m_subState == kIdle)
        {
            // A write goes before the probe, because an item keeps only one transaction id at a
            // time.
            if (m_flags & kWritePending)
            {
                Write();
            }
            else if (Passed(now, m_pClient->m_lastActivity, kDataGap))
            {
                DdeErrorTrace("Data gap: " + ItemText());
                // One probe per gap on links; polled items each ask.
                if (m_state == kLinked)
                    m_pClient->m_lastActivity = now;
                m_subState = kRequestPending;
                StartTransaction(XTYP_REQUEST);
            }
        }
        else if (m_subState == kRequestPending)
        {
            if (CheckTimeout())
                m_pClient->InvalidateAll();
        }
        else if (m_subState == kPokePending)
        {
            if (CheckTimeout())
            {
                // The write goes again once the conversation stands anew.
                m_flags |= kWritePending;
                m_flags &= static_cast<BYTE>(~kWriteInProgress);
                m_pClient->InvalidateAll();
            }
        }
        break;
    default:
        break;
    }
    return m_state == kFailed;
}
