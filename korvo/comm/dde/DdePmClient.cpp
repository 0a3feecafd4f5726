// The client of a DDE station: its variables bound to items.
#include "korvo/comm/dde/DdePmClient.h"

#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdePmClientTag.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"

// Connects on construction, then gathers variables under items keyed by string handle. Variables
// whose item names give the same handle share one tag, so the server is asked once for all of
// them.
IMPLEMENT_DYNAMIC(CDdePmClient, CDdeClient)

CDdePmClient::CDdePmClient(SysDescription* description) : CDdeClient(description)
{
    Connect();
}

void CDdePmClient::AddVariable(CPMaker* variable)
{
    const char* itemName = variable->GetText(kDDEItemName);
    // A missing or empty item name falls back to the variable's own name.
    const CString name = itemName && *itemName ? itemName : variable->GetNameText();
    const DWORD instance = GetDdeInstance();
    const HSZ lookup = DdeCreateStringHandleA(instance, name, CP_WINANSI);
    DdeObjectTrace("Created Pmk Item = %p = %s", static_cast<void*>(lookup), name.GetString());
    CDdeClientTag* found = nullptr;
    auto* tag = FindTag(lookup, found) ? static_cast<CDdePmClientTag*>(found) : nullptr;
    if (!tag)
    {
        tag = new CDdePmClientTag(this, name, &CSeam<DdeEnvironment>::Get()->GetClientFormats());
        DdeObjectTrace("Created Tag = %p = %s", static_cast<void*>(tag->m_hszItem), name.GetString());
        // The key is the tag's own handle, not the lookup handle, which is freed just below.
        m_items.emplace(tag->m_hszItem, tag);
    }
    DdeFreeStringHandle(instance, lookup);
    DdeObjectTrace("Freed Pmk Item = %p", static_cast<void*>(lookup));
    tag->AddVariable(variable);
    // A variable outside a data block adds no station.
    if (CDbs* block = variable->GetOwner())
        NoteStation(block->GetOwner());
}
