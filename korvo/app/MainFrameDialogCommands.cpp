// The main window's dialog commands whose dialogs are reached through FrameDialogs, and what
// their OK does to the program.
#include "korvo/app/FrameDialogs.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"

#include "platform/ui/MessageBox.h"

namespace
{
FrameDialogs g_defaultDialogs;
FrameDialogs* g_installedDialogs = nullptr;
constexpr int kEventsChanged = 2;
} // namespace

int FrameDialogs::Run(CMainFrame&, UINT)
{
    return IDCANCEL;
}

FrameDialogs& GetFrameDialogs()
{
    return g_installedDialogs ? *g_installedDialogs : g_defaultDialogs;
}

void SetFrameDialogs(FrameDialogs* dialogs)
{
    g_installedDialogs = dialogs;
}

void CMainFrame::OnDialogCommand(UINT id)
{
    if (!IsCommandAllowed(id))
        return;
    if (GetFrameDialogs().Run(*this, id) != IDOK)
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    switch (id)
    {
    case kCmdEventDefinitions:
        m_configChanged[kEventsChanged] = TRUE;
        [[fallthrough]];
    case kCmdDefaultSounds:
    case kCmdScriptOptions:
    case kCmdArchiveDatabase:
    case kCmdAssignObjects:
        if (document)
            document->m_settingsChanged = TRUE;
        break;
    case kCmdEditorOptions:
        SaveCofFile(FALSE);
        if (document)
            document->UpdateAllViews(nullptr);
        break;
    case kCmdTimeSlices:
        SaveRegistrySettings(FALSE);
        break;
    case kCmdShiftCalendar:
    case kCmdShiftTemplate:
        // A pending retry of the day change is made in the next cycle.
        m_dayFileRetry = 0;
        break;
    default:
        break;
    }
}
