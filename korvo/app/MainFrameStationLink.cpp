// The main window's link for the station sheet, and its command that opens the sheet and
// installs or drops the sheet's copies.
#include "korvo/app/detail/MainFrameStationLink.h"

#include "korvo/app/MainFrame.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/KorvolibView.h"

#include "lang/Resource.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

namespace
{
constexpr BYTE kTagLock = 0x01;

void DeleteObjects(CObArray& objects)
{
    for (int i = 0; i < objects.GetSize(); ++i)
        delete objects.GetAt(i);
    objects.RemoveAll();
}
} // namespace

const CObArray* CMainFrameStationLink::GetDocumentStations()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    return document ? &document->Content().m_stations : nullptr;
}

const CObArray* CMainFrameStationLink::GetDocumentRemovedVariables()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    return document ? &document->Content().m_removedVariables : nullptr;
}

const CServerList* CMainFrameStationLink::GetKnownDescriptions()
{
    return &m_frame.m_serverList;
}

const CStringArray* CMainFrameStationLink::GetArchiveTableNames()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    return document ? &document->Content().m_archive.ValueTables : nullptr;
}

BOOL CMainFrameStationLink::HasArchiveDatabaseSettings()
{
    // Tables are chosen only where the archive goes to a database.
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    return document && document->Content().m_archive.ArchiveStore == ArchiveSettings::kOdbcStore;
}

BOOL CMainFrameStationLink::IsDatabaseLinked()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    return document && document->m_loadedFromDatabase;
}

BOOL CMainFrameStationLink::IsTagLockMissing()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    const CConfDatabase* gateway = document ? document->GetGateway() : nullptr;
    return gateway && (gateway->rights & kTagLock) == 0;
}

void CMainFrameStationLink::FindObjects(int kind, int mode, const CString& name)
{
    m_frame.FindObjects(kind, mode, name);
}

void CMainFrameStationLink::FindNextObject()
{
    if (m_frame.GetSafeHwnd())
        m_frame.SendMessage(WM_COMMAND, kCmdFindNext, 0);
}

void CMainFrameStationLink::UnmarkFoundObjects()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    POSITION position = document->GetFirstViewPosition();
    while (position)
        if (auto* view = dynamic_cast<CKorvolibView*>(document->GetNextView(position)))
            view->UnmarkFoundObject(TRUE);
}

// ---- The command ----

void CMainFrame::OnConfigStations()
{
    // The join dialog's button sends this command too: the rule is asked again.
    if (!IsCommandAllowed(ID_CONFIG_STATIONS))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    CStationSheet sheet(this, GetLevelRecord(2));
    // The scheduling dialog selects its variable again by name in the rebuilt indexes.
    KeepCalendarVariable(TRUE);
    if (sheet.DoModal() != IDOK)
    {
        KeepCalendarVariable(FALSE);
        sheet.DeleteLists();
        return;
    }
    sheet.DropRoot();
    CProjectContent& content = document->Content();
    CObArray oldStations;
    oldStations.Append(content.m_stations);
    CObArray oldRemoved;
    oldRemoved.Append(content.m_removedVariables);
    content.m_stations.RemoveAll();
    content.m_stations.Append(sheet.m_stations);
    sheet.m_stations.RemoveAll();
    content.m_removedVariables.RemoveAll();
    content.m_removedVariables.Append(sheet.m_removedVariables);
    sheet.m_removedVariables.RemoveAll();
    document->SetModifiedFlag(TRUE);
    // Every configuration-changed flag, the variable list's among them; the variable list and
    // its indexes point into the old stations and are rebuilt before those go.
    CSeam<ProjectFrameLink>::Get()->SetChangeFlags();
    CSeam<ProjectFrameLink>::Get()->VariableListChanged() = TRUE;
    document->RebuildPMakerList();
    document->UpdatePMakerIndexes();
    // Before the old variables go: the dialog's schedules bind to the new ones.
    RefreshCalendarVariables();
    KeepCalendarVariable(FALSE);
    // The overview lists the old variables: it is made again over the new ones.
    CloseInputOverview();
    DeleteObjects(oldStations);
    DeleteObjects(oldRemoved);
}
