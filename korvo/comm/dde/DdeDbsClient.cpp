// The data server's conversation: the hand-shake, the blocks' steps and the keep-alive.
#include "korvo/comm/dde/DdeDbsClient.h"

#include "korvo/comm/dde/DdeDbsClientTag.h"
#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdeValues.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/SysDescription.h"

#include "platform/base/Clock.h"

#include <algorithm>
#include <cstring>

// Runs the data server's conversation as a chain of protocol states, of which a Process call moves
// at most one on. A state starts asynchronous transactions, and later calls wait for the answers
// before the next state begins. Block items are kept in m_items; short exchanges live in
// m_protocolItems and are deleted once answered or overdue. When the conversation is gone, Process
// goes back to kConnected and the hand-shake runs again from the start.
IMPLEMENT_DYNAMIC(CDdeDbsClient, CDdeClient)

CDdeDbsClient::CDdeDbsClient(SysDescription* description) : CDdeClient(description)
{
    Connect();
}

CDdeDbsClient::~CDdeDbsClient()
{
    // Must come before the base destructor runs, since abandoning an exchange reads the client's
    // m_hConv.
    DeleteExchanges();
}

void CDdeDbsClient::AddBlock(CDbs* block)
{
    const CString name = block->GetDdeItemName();
    const DWORD instance = GetDdeInstance();
    const HSZ lookup = DdeCreateStringHandleA(instance, name, CP_WINANSI);
    DdeObjectTrace("Created Dbs Item = %p = %s", static_cast<void*>(lookup), name.GetString());
    // DDE returns the same handle for the same text, whatever its case, and counts its uses. So
    // the lookup handle can serve as the key, and freeing it below leaves the tag's own reference
    // valid. A name already known gets no second item.
    if (!m_items.count(lookup))
    {
        auto* tag = new CDdeDbsClientTag(this, name, block);
        DdeObjectTrace("Created Tag = %p = %s", static_cast<void*>(tag->m_hszItem), name.GetString());
        m_items.emplace(tag->m_hszItem, tag);
    }
    DdeFreeStringHandle(instance, lookup);
    DdeObjectTrace("Freed Dbs Item = %p", static_cast<void*>(lookup));
    NoteStation(block->GetOwner());
}

BOOL CDdeDbsClient::FindTag(HSZ item, CDdeClientTag*& tag)
{
    if (CDdeClient::FindTag(item, tag))
        return TRUE;
    for (CDdeDbsTmpClientTag* exchange : m_protocolItems)
    {
        if (exchange->m_hszItem == item)
        {
            tag = exchange;
            return TRUE;
        }
    }
    tag = nullptr;
    return FALSE;
}

void CDdeDbsClient::OnDisconnect(BOOL switchVariant)
{
    DeleteExchanges();
    CDdeClient::OnDisconnect(switchVariant);
}

CString CDdeDbsClient::ComputerNameText() const
{
    CString name = CSeam<DdeEnvironment>::Get()->GetComputerName();
    if (name.IsEmpty())
        name = "NoName";
    // Cut before the suffix is added, so the mark is not lost: a name of 35 characters becomes 29,
    // or 31 with the suffix.
    if (name.GetLength() > 29)
        name = name.Left(29);
    if (!m_pDescription->GetVariantNet(m_pDescription->GetCurrentVariant()))
        name += " *";
    return name;
}

CDdeDbsTmpClientTag* CDdeDbsClient::StartExchange(int index, UINT type, const std::vector<BYTE>* data)
{
    if (CDdeDbsTmpClientTag* old = FindExchange(index))
        DeleteExchange(old);
    auto* item = new CDdeDbsTmpClientTag(this, index);
    m_protocolItems.push_back(item);
    item->m_subState = type == XTYP_POKE ? CDdeClientTag::kPokePending : CDdeClientTag::kRequestPending;
    item->StartTransaction(type, data);
    return item;
}

CDdeDbsTmpClientTag* CDdeDbsClient::FindExchange(int index) const
{
    for (CDdeDbsTmpClientTag* item : m_protocolItems)
    {
        if (item->m_index == index)
            return item;
    }
    return nullptr;
}

void CDdeDbsClient::DeleteExchange(CDdeDbsTmpClientTag* item)
{
    std::erase(m_protocolItems, item);
    item->Reset();
    delete item;
}

void CDdeDbsClient::DeleteExchanges()
{
    std::vector<CDdeDbsTmpClientTag*> items;
    // Swapping first leaves the member list empty, so no lookup finds an item that is being
    // deleted. Abandoning keeps an answer from arriving for a deleted item.
    items.swap(m_protocolItems);
    for (CDdeDbsTmpClientTag* item : items)
    {
        item->AbandonTransaction();
        delete item;
    }
}

void CDdeDbsClient::EndProtocol()
{
    EndConversation(TRUE);
}

bool CDdeDbsClient::AnyBlockPending() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const auto& entry) { return entry.second->m_transactionPending != FALSE; });
}

void CDdeDbsClient::Process()
{
    if (!m_hConv)
    {
        m_protocolState = kConnected;
        Connect();
        return;
    }
    const DWORD now = m_cycleTick = GetTickCount();
    // An exchange that went unanswered too long, or was refused, ends the conversation.
    auto finished = [&](int index, bool& accepted) {
        // False means that the answer may still come. Otherwise the exchange is gone and
        // `accepted` holds the verdict; a missing exchange counts as not accepted. Exchanges were
        // started in an earlier call, so their tick is not later than `now` and unsigned
        // subtraction is enough.
        CDdeDbsTmpClientTag* item = FindExchange(index);
        if (!item)
        {
            accepted = false;
            return true;
        }
        if (item->m_transactionPending)
        {
            if (now - item->m_transactionTick <= kExchangeTimeout)
                return false;
            DeleteExchange(item);
            accepted = false;
            return true;
        }
        accepted = item->m_state == CDdeDbsTmpClientTag::kAccepted;
        DeleteExchange(item);
        return true;
    };
    switch (m_protocolState)
    {
    case kConnected: {
        m_protocolState = kNameSent;
        const std::vector<BYTE> name = korvo::comm::TextData(ComputerNameText());
        StartExchange(CDdeDbsTmpClientTag::kComputerName, XTYP_POKE, &name);
        m_lastActivity = now;
        break;
    }
    case kNameSent: {
        bool accepted = false;
        if (!finished(CDdeDbsTmpClientTag::kComputerName, accepted))
            break;
        if (!accepted)
            return EndProtocol();
        m_dataArrived = TRUE;
        // The items' OnTransactionComplete reads this state to tell the answer to an init record
        // from that to a write, so it must be set before the answers arrive.
        m_protocolState = kInitSent;
        for (auto& [handle, item] : m_items)
            static_cast<CDdeDbsClientTag*>(item)->SendInit();
        m_lastActivity = now;
        break;
    }
    case kInitSent:
        // A refused init record counts as answered too, since completion clears
        // m_transactionPending either way; the links are then started all the same.
        if (AnyBlockPending())
            break;
        m_protocolState = kAdviseSent;
        for (auto& [handle, item] : m_items)
        {
            item->m_format = CSeam<DdeEnvironment>::Get()->GetBlockInitFormat();
            item->m_state = CDdeClientTag::kAdviseStarting;
            item->m_subState = CDdeClientTag::kAdvisePending;
            item->StartTransaction(XTYP_ADVSTART | XTYPF_ACKREQ);
        }
        break;
    case kAdviseSent: {
        if (AnyBlockPending())
            break;
        m_protocolState = kStartSent;
        const std::vector<BYTE> command(kStartCommand, kStartCommand + std::strlen(kStartCommand));
        StartExchange(CDdeDbsTmpClientTag::kStartTransfer, XTYP_POKE, &command);
        m_lastActivity = now;
        break;
    }
    case kStartSent: {
        bool accepted = false;
        if (!finished(CDdeDbsTmpClientTag::kStartTransfer, accepted))
            break;
        if (!accepted)
            return EndProtocol();
        m_protocolState = kRunning;
        break;
    }
    case kRunning: {
        if (FindExchange(CDdeDbsTmpClientTag::kHowDoYouDo))
        {
            bool answered = false;
            CDdeDbsTmpClientTag* probe = FindExchange(CDdeDbsTmpClientTag::kHowDoYouDo);
            // Worked out first, because finished() deletes the probe. Only silence ends the
            // conversation: a refused probe is still an answer and shows that the server is there.
            const bool overdue =
                probe->m_transactionPending && now - probe->m_transactionTick > kExchangeTimeout;
            if (finished(CDdeDbsTmpClientTag::kHowDoYouDo, answered) && overdue)
                return EndProtocol();
        }
        std::size_t failed = 0;
        for (auto& [handle, item] : m_items)
        {
            if (item->Step())
                ++failed;
        }
        // A block's Step is TRUE only in the cycle in which its write times out, so with three
        // blocks all three must time out in the same cycle. The client needs at least one block:
        // with none, 0 equals 0 and the conversation ends.
        if (failed == m_items.size())
        {
            // Reset comes before Disconnect: abandoning needs m_hConv, and SetQuality puts
            // unconfirmed bytes back among those to write.
            for (auto& [handle, item] : m_items)
                item->Reset();
            return Disconnect(TRUE);
        }
        if (now - m_lastActivity > kKeepAliveAfter)
        {
            StartExchange(CDdeDbsTmpClientTag::kHowDoYouDo, XTYP_REQUEST, nullptr);
            // Counts the probe as activity. Without this, each following cycle would delete the
            // waiting probe and start another.
            m_lastActivity = now;
        }
        break;
    }
    default:
        break;
    }
}
