// CCmdTarget: the root of the message maps and the search for command and update handlers.
#include "platform/ui/CmdTarget.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/qt/UiLoop.h"

#include "platform/base/DynamicLibrary.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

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
// recent searches, of one map and of a whole chain of maps (most messages a control gets have
// no entry in any map of its class and go straight on to the control's own handling). A map is
// constant data of its library, so an answer holds while no library was unloaded. Registered
// numbers start at MAXINTATOM and may be registered after a search; an entry of one never
// answers a number below it, and numbers from there on are searched every time.
template <class Key, class Answer> class AnswerCache
{
public:
    template <class Search> Answer Find(const Key* key, UINT message, Search search)
    {
        if (message >= MAXINTATOM || !korvo::ui::IsUiThread())
            return search();
        const std::uint64_t unloads = CodeUnloadCount();
        if (m_unloads != unloads)
        {
            std::fill(std::begin(m_table), std::end(m_table), Slot{});
            m_unloads = unloads;
        }
        Slot& slot =
            m_table[((reinterpret_cast<std::uintptr_t>(key) >> 4) ^ (message * 0x9E3779B1u)) % kSlots];
        if (slot.key != key || slot.message != message)
            slot = Slot{key, message, search()};
        return slot.answer;
    }

private:
    static constexpr std::size_t kSlots = 128;
    struct Slot
    {
        const Key* key = nullptr;
        UINT message = 0;
        Answer answer{};
    };
    Slot m_table[kSlots];
    std::uint64_t m_unloads = 0;
};
AnswerCache<AFX_MSGMAP_ENTRY, const AFX_MSGMAP_ENTRY*> g_entryAnswers;
AnswerCache<AFX_MSGMAP, bool> g_chainAnswers;

bool SearchChain(const AFX_MSGMAP* map, UINT message)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        if (SearchMessageEntry(map->lpEntries, message))
            return true;
    return false;
}
} // namespace

BOOL AfxMessageMapsHaveEntry(const AFX_MSGMAP* map, UINT message)
{
    return g_chainAnswers.Find(map, message, [&] { return SearchChain(map, message); }) ? TRUE : FALSE;
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT message)
{
    return g_entryAnswers.Find(entries, message, [&] { return SearchMessageEntry(entries, message); });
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
