/*
 * Runs the installed variable chooser for an item and stores the name and archive id together,
 * only after it reports success.
 */
#include "korvorep/items/VariableChoice.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/VariableChooser.h"

namespace
{

BOOL ChooseInto(CWnd& dialog, CKisRect& item, CString& storedName, LONG& storedArchiveId)
{
    ReportVariableChooser* chooser = CSeam<ReportVariableChooser>::Get();
    CString name;
    LONG archiveId = 0;
    if (!chooser || !chooser->Choose(item, &dialog, name, archiveId))
        return FALSE;
    storedName = name;
    storedArchiveId = archiveId;
    return TRUE;
}

} // namespace

BOOL ChooseItemVariable(CWnd& dialog, CKisRect& item)
{
    return ChooseInto(dialog, item, item.m_strVarName, item.m_archiveId1);
}

BOOL ChooseItemVariable(CWnd& dialog, CKisRect& item, bool second)
{
    // The chooser receives the item but not the flag, so the selector has to be set before the
    // call; it returns to 0 after a cancelled choice too.
    item.m_nVarSelector = second ? 1 : 0;
    const BOOL chosen = second ? ChooseInto(dialog, item, item.m_strVarName2, item.m_archiveId2)
                               : ChooseInto(dialog, item, item.m_strVarName, item.m_archiveId1);
    item.m_nVarSelector = 0;
    return chosen;
}
