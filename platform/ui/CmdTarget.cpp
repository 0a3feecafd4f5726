// CCmdTarget: the root of the message maps and the search for command and update handlers.
#include "platform/ui/CmdTarget.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/qt/UiLoop.h"

#include "platform/base/DynamicLibrary.h"

#include <cstddef>
#include <cstdint>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace
{
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, nullptr, nullptr}};
const AFX_MSGMAP kRootMap = {nullptr, &kNoEntries[0]};
} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    return &kRootMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace
{
const AFX_MSGMAP_ENTRY* SearchMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT message)
{
    for (const AFX_MSGMAP_ENTRY* entry = entries; entry->pfn; ++entry)
    {
        if (entry->pRegisteredMessage)
        {
            // A number that is not registered yet (0) never matches.
            if (*entry->pRegisteredMessage != 0 && *entry->pRegisteredMessage == message)
                return entry;
        }
        else if (entry->nMessage == message && message != WM_COMMAND)
        {
            return entry;
        }
    }
    return nullptr;
}

// Every message a window gets is looked for in each map of its class and its bases, and a list
// or a page gets thousands a second: the user interface's thread keeps the answers of its
// recent searches. A map is constant data of its library, so an answer holds while no library
// was unloaded.
struct EntryCache
{
    static constexpr std::size_t kSlots = 128;
    struct Slot
    {
        const AFX_MSGMAP_ENTRY* entries = nullptr;
        UINT message = 0;
        const AFX_MSGMAP_ENTRY* found = nullptr;
    };
    Slot table[kSlots];
    std::uint64_t unloads = 0;
};
EntryCache g_entryCache;

// The same for whole chains of maps: most messages a control gets have no entry in any map of
// its class and go straight on to the control's own handling.
struct ChainCache
{
    static constexpr std::size_t kSlots = 128;
    struct Slot
    {
        const AFX_MSGMAP* map = nullptr;
        UINT message = 0;
        bool any = false;
    };
    Slot table[kSlots];
    std::uint64_t unloads = 0;
};
ChainCache g_chainCache;

bool SearchChain(const AFX_MSGMAP* map, UINT message)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        if (SearchMessageEntry(map->lpEntries, message))
            return true;
    return false;
}

std::size_t SlotOf(const void* key, UINT message, std::size_t count)
{
    return ((reinterpret_cast<std::uintptr_t>(key) >> 4) ^ (message * 0x9E3779B1u)) % count;
}
} // namespace

BOOL AfxMessageMapsHaveEntry(const AFX_MSGMAP* map, UINT message)
{
    if (message >= MAXINTATOM || !korvo::ui::IsUiThread())
        return SearchChain(map, message) ? TRUE : FALSE;
    ChainCache& cache = g_chainCache;
    const std::uint64_t unloads = CodeUnloadCount();
    if (cache.unloads != unloads)
    {
        cache = ChainCache{};
        cache.unloads = unloads;
    }
    ChainCache::Slot& slot = cache.table[SlotOf(map, message, ChainCache::kSlots)];
    if (slot.map != map || slot.message != message)
    {
        slot.map = map;
        slot.message = message;
        slot.any = SearchChain(map, message);
    }
    return slot.any ? TRUE : FALSE;
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT message)
{
    // Registered numbers start at MAXINTATOM and may be registered after a search; an entry of
    // one never answers a number below it.
    if (message >= MAXINTATOM || !korvo::ui::IsUiThread())
        return SearchMessageEntry(entries, message);
    EntryCache& cache = g_entryCache;
    const std::uint64_t unloads = CodeUnloadCount();
    if (cache.unloads != unloads)
    {
        cache = EntryCache{};
        cache.unloads = unloads;
    }
    EntryCache::Slot& slot = cache.table[SlotOf(entries, message, EntryCache::kSlots)];
    if (slot.entries != entries || slot.message != message)
    {
        slot.entries = entries;
        slot.message = message;
        slot.found = SearchMessageEntry(entries, message);
    }
    return slot.found;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry)
        {
            if (entry->pRegisteredMessage || entry->nMessage != WM_COMMAND || entry->nCode != nCode ||
                nID < entry->nID || nID > entry->nLastID)
                continue;
            if (handlerInfo)
            {
                handlerInfo->pTarget = this;
                return TRUE;
            }
            AFX_MSGCALL call{WM_COMMAND, 0, 0, nID, nCode, pExtra, 0};
            if (entry->pfn(this, call))
                return TRUE;
            // An extended handler declined, or an update handler asked to go on: the next
            // entry that fits (here or in a base map) may still take it.
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    AfxBeginWaitCursor();
}

void CCmdTarget::EndWaitCursor()
{
    AfxEndWaitCursor();
}

void CCmdTarget::RestoreWaitCursor()
{
    AfxRestoreWaitCursor();
}
