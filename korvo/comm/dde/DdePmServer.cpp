// The server of process variables: finding a variable by its item, advise links, rendering in
// the three formats, pokes kept for the run cycle, and the update of every item per cycle.
#include "korvo/comm/dde/DdePmServer.h"

#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdeServerTag.h"
#include "korvo/comm/dde/DdeValues.h"
#include "korvo/comm/ExternalWrites.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"

#include "platform/ui/Clipboard.h"

#include <bit>

using namespace korvo::comm;

// Connects DDE conversations to the project's variables and keeps peers' writes apart from the run
// cycle. A request is rendered at once from the variable, while a poke is only stored in a tag and
// reaches the variable when UpdateItems runs. Tags live in two owning maps: m_adviseItems, keyed
// by item handle, for items with counted links, and m_pokeItems, keyed by variable name, for pokes
// to items without a link, emptied on every update. A poke must pass PeerMayWrite before a tag is
// touched.
IMPLEMENT_DYNAMIC(CDdePmServer, CDdePartner)

namespace
{
// The peer of a conversation for log lines.
std::string PeerName(HCONV conversation)
{
    // The result is also half of the key in m_refusalsLogged, so peers without a description share
    // one entry per variable.
    std::string peer = conversation ? DdeDescribePeer(conversation) : std::string();
    return peer.empty() ? std::string("another program") : peer;
}

// The variable's value with the kind of its value type; false for a variable without one.
bool CurrentValue(CPMaker& variable, DdeValue& value)
{
    // Fills only the member that matches the kind, so readers must look at value.kind first.
    switch (variable.GetValueType())
    {
    case kValueLong:
        value.kind = kKindLong;
        value.longValue = variable.GetLong();
        return true;
    case kValueFloat:
        value.kind = kKindFloat;
        value.floatValue = variable.GetFloat();
        return true;
    case kValueText:
        value.kind = kKindText;
        value.text = variable.GetValueText();
        return true;
    default:
        return false;
    }
}
} // namespace

CDdePmServer::CDdePmServer(const char* service, const char* topic)
    : CDdePartner(service, topic), m_externalWrites(ReadExternalWritesSetting())
{
    DdeNameService(GetDdeInstance(), m_hszService, nullptr, DNS_REGISTER);
}

CDdePmServer::~CDdePmServer()
{
    // Both maps own their tags through raw pointers, so the tags are deleted before the maps are
    // cleared.
    for (auto& [handle, item] : m_adviseItems)
        delete item;
    for (auto& [name, item] : m_pokeItems)
        delete item;
    m_adviseItems.clear();
    m_pokeItems.clear();
    // A null service name with DNS_UNREGISTER withdraws every service name registered on this DDE
    // instance, not just m_hszService.
    DdeNameService(GetDdeInstance(), nullptr, nullptr, DNS_UNREGISTER);
    // Clears the process's server only if it is still this object, so another one set in the
    // meantime stays in place.
    if (GetDdeServer() == this)
        SetDdeServer(nullptr);
}

CPMaker* CDdePmServer::FindVariable(HSZ item)
{
    // With a null buffer DdeQueryStringA only returns the length, without the terminating zero:
    // 200 characters pass, 201 are refused before the lookup.
    const DWORD length = DdeQueryStringA(GetDdeInstance(), item, nullptr, 0, CP_WINANSI);
    // A name that does not fit is no variable's (a shortened one could be another's).
    if (length == 0 || length > static_cast<DWORD>(kMaxItemName))
        return nullptr;
    const CString name = DdeHandleText(item, kMaxItemName);
    return CSeam<DdeEnvironment>::Get()->FindVariable(name);
}

BOOL CDdePmServer::AdviseStart(HSZ item, UINT)
{
    CPMaker* variable = FindVariable(item);
    if (!variable)
        return FALSE;
    auto it = m_adviseItems.find(item);
    if (it != m_adviseItems.end())
    {
        // The new link gets the value at the next update, changed or not.
        it->second->m_flags &= static_cast<BYTE>(~CDdeServerTag::kAdvised);
        it->second->m_pVariable = variable;
        ++it->second->m_adviseCount;
        return TRUE;
    }
    // A fresh tag lacks kAdvised, so its first Update posts the item whatever its value is.
    auto* tag = new CDdeServerTag(this, item, variable);
    tag->m_adviseCount = 1;
    m_adviseItems.emplace(item, tag);
    return TRUE;
}

BOOL CDdePmServer::AdviseStop(HSZ item)
{
    auto it = m_adviseItems.find(item);
    if (it == m_adviseItems.end())
        return FALSE;
    // Links are counted per item: after two AdviseStart calls the first AdviseStop leaves a count
    // of 1 and the tag stays; the second removes it.
    if (--it->second->m_adviseCount <= 0)
    {
        delete it->second;
        m_adviseItems.erase(it);
    }
    return TRUE;
}

CDdeServerTag* CDdePmServer::FindAdviseItem(HSZ item) const
{
    auto it = m_adviseItems.find(item);
    return it == m_adviseItems.end() ? nullptr : it->second;
}

HDDEDATA CDdePmServer::RenderData(HSZ item, CPMaker* variable, UINT format)
{
    DdeEnvironment& environment = *CSeam<DdeEnvironment>::Get();
    const bool full = format == environment.GetParameterFullFormat();
    const bool record = full || format == environment.GetParameterFormat();
    if (!variable || (format != CF_TEXT && !record))
        return nullptr;
    // UseDerDdeExtValid selects which of the variable's two qualities is sent.
    // CDdeServerTag::Update picks the state it compares by the same flag, so both places must
    // change together.
    const WORD quality = static_cast<WORD>(
        (variable->Flags.UseDerDdeExtValid ? variable->GetQuality() : variable->GetBaseQuality()) &
        kQualityMask);
    const bool good = IsGoodQuality(quality);
    DdeValue value;
    if (!CurrentValue(*variable, value))
        return nullptr;
    // The short record has no time field, so the -1 passed for it is never written.
    std::vector<BYTE> bytes =
        record ? BuildValueRecord(full, quality, value, full ? variable->GetValueTime() : -1)
               : TextData(FormatValueText(value, good));
    return DdeCreateDataHandle(GetDdeInstance(), bytes.data(), static_cast<DWORD>(bytes.size()), 0, item,
                               format, 0);
}

bool CDdePmServer::PeerMayWrite(CPMaker& variable, const std::string& peer)
{
    // The first rule that applies supplies the reason, so the variable's own flags are reported
    // before the installation's setting.
    const char* why = nullptr;
    if (variable.Flags.DdeReadonly)
        why = "it may not be written through DDE";
    else if (variable.IsReadOnly())
        why = "it is read-only";
    else if (!ExternalWriteAllowed(m_externalWrites, variable))
        why = "the installation does not let other programs write it (ExternalWrites)";
    if (!why)
        return true;
    // emplace reports true only for a new pair, which keeps a peer that pokes in a loop from
    // filling the log.
    if (m_refusalsLogged.emplace(peer, variable.GetNameText()).second)
    {
        CString line;
        line.Format("DDE server: refused a poke of %s by %s: %s", variable.GetNameText(), peer.c_str(), why);
        DdeLogLine(line);
    }
    return false;
}

// Checks format, variable and permission, then fills the tag's pending fields without changing the
// variable. A tag has room for one poke: if 5 and then 7 arrive before the next UpdateItems, only
// 7 is written.
UINT CDdePmServer::Poke(HSZ item, HDDEDATA data, UINT format, HCONV conversation)
{
    DdeEnvironment& environment = *CSeam<DdeEnvironment>::Get();
    const bool full = format == environment.GetParameterFullFormat();
    const bool record = full || format == environment.GetParameterFormat();
    if (format != CF_TEXT && !record)
        return 0;
    CDdeServerTag* tag = FindAdviseItem(item);
    CPMaker* variable = tag ? tag->m_pVariable : FindVariable(item);
    if (!variable)
        return 0;
    const std::string peer = PeerName(conversation);
    if (!PeerMayWrite(*variable, peer))
        return 0;
    if (!tag)
    {
        // operator[] inserts a null pointer for a new name, filled at once; a later poke in the
        // same cycle finds that tag and overwrites its value.
        CDdeServerTag*& pokeOnly = m_pokeItems[variable->GetNameText()];
        if (!pokeOnly)
            pokeOnly = new CDdeServerTag(this, item, variable);
        tag = pokeOnly;
    }
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    const int valueType = variable->GetValueType();
    if (!record)
    {
        const CString text = ReadTextData(bytes, size);
        DdeUnaccessData(data);
        if (valueType == kValueText)
        {
            tag->m_pendingText = text;
            tag->m_pokedQuality = 0xC0;
        }
        else if (valueType == kValueLong || valueType == kValueFloat)
        {
            double number = 0.0;
            LONG longValue = 0;
            float floatValue = 0.0f;
            const bool valid =
                ReadNumber(text, number) && (valueType == kValueLong ? NumberToLong(number, longValue)
                                                                     : NumberToFloat(number, floatValue));
            // Text without a usable number is still acknowledged, but with quality 0, so Update
            // sets the quality and writes no value. For a long variable "12,5" is read as 12.5 and
            // stored as 12; for a float the bit pattern is stored, 0x41480000.
            tag->m_pokedQuality = valid ? 0xC0 : 0;
            if (valid)
                tag->m_pendingValue = valueType == kValueLong ? static_cast<DWORD>(longValue)
                                                              : std::bit_cast<DWORD>(floatValue);
        }
        else
        {
            // Without a value type there is nothing to store; the poke still succeeds.
            return DDE_FACK;
        }
        // CF_TEXT carries no time, so the poke is stamped with the current cycle's.
        tag->m_pokeTime = GetCurrentCycleTime();
    }
    else
    {
        ValueRecord received;
        const bool read = ReadValueRecord(bytes, size, full, received);
        DdeUnaccessData(data);
        if (!read)
            return 0;
        // The tag's pending fields are still untouched here, so a poke already waiting survives a
        // record of an unknown kind.
        if (received.kind < kKindLong || received.kind > kKindText)
            return DDE_FACK;
        tag->m_pokedQuality = received.quality;
        tag->m_pokeTime = full ? received.time : GetCurrentCycleTime();
        DdeValue converted;
        // A failed conversion overrides the quality the peer sent: a text record for a long
        // variable counts as bad even if it arrived with 0xC0.
        if (!ConvertToType(received.value, valueType, converted))
        {
            tag->m_pokedQuality = 0;
        }
        else if (valueType == kValueText)
        {
            tag->m_pendingText = converted.text;
        }
        else
        {
            tag->m_pendingValue = valueType == kValueLong ? static_cast<DWORD>(converted.longValue)
                                                          : std::bit_cast<DWORD>(converted.floatValue);
        }
    }
    // Set after value, quality and time are in place, because Update decides by this flag whether
    // to apply them.
    tag->m_flags |= CDdeServerTag::kPokePending;
    tag->m_pokePeer = peer.c_str();
    return DDE_FACK;
}

void CDdePmServer::UpdateItems()
{
    for (auto& [handle, item] : m_adviseItems)
        item->Update();
    // These tags have no links, so Update applies the poke and returns before posting. The map
    // holds deleted pointers until clear, so nothing may search it in between.
    for (auto& [name, item] : m_pokeItems)
    {
        item->Update();
        delete item;
    }
    m_pokeItems.clear();
}
