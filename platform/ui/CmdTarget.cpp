// CCmdTarget: the root of the message maps and the search for command and update handlers.
#include "platform/ui/CmdTarget.h"

#include "platform/ui/Cursor.h"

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

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT message)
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
