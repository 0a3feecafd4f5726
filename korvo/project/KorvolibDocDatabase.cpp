// The project in the configuration database: connecting, loading a version into the document
// and saving the document as a version, step by step through the gateway, each failed step
// with its own message. A load is read into a fresh content that replaces the open project
// only when every step has succeeded.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/project/ConfigurationGateway.h"
#include "korvo/project/ProjectDocumentLinks.h"

#include "platform/ui/MessageBox.h"

BOOL CKorvolibDoc::EnsureGateway()
{
    if (!m_pGateway && GetProjectDocumentLinks().newGateway)
        m_pGateway = GetProjectDocumentLinks().newGateway();
    return m_pGateway != nullptr;
}

void CKorvolibDoc::ReportDatabaseFailure(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    if (text.IsEmpty())
        text.Format("The configuration database step %u failed", stringId);
    GetProjectFrameLink().ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    LogLine(text);
}

BOOL CKorvolibDoc::ConnectGateway()
{
    ConfigurationGateway& gateway = *m_pGateway;
    // The cached connect string, then the registry's, then the user is asked once.
    if (gateway.Connect(FALSE))
        return TRUE;
    if (gateway.ReadConnectString(0) && gateway.Connect(FALSE))
        return TRUE;
    return gateway.Connect(TRUE);
}

BOOL CKorvolibDoc::OnConnectDatabase()
{
    if (!EnsureGateway())
    {
        ReportDatabaseFailure(kDbConnectFailedId);
        return FALSE;
    }
    ConfigurationGateway& gateway = *m_pGateway;
    gateway.m_connecting = TRUE;
    if (!ConnectGateway())
    {
        gateway.m_connecting = FALSE;
        ReportDatabaseFailure(kDbConnectFailedId);
        return FALSE;
    }
    gateway.WriteConnectString(0);
    if (!gateway.ProjectAndVersionStep())
    {
        gateway.m_connecting = FALSE;
        ReportDatabaseFailure(kDbVersionChoiceFailedId);
        gateway.CloseConnection();
        return FALSE;
    }
    gateway.m_connecting = FALSE;
    gateway.CloseConnection();
    if (gateway.m_connectionOnly)
        m_pGateway.reset();
    m_loadedFromDatabase = FALSE;
    GetProjectFrameLink().UpdateFrameTitle();
    return TRUE;
}

BOOL CKorvolibDoc::LoadFromDatabase()
{
    if (!EnsureGateway())
    {
        ReportDatabaseFailure(kDbConnectFailedId);
        return FALSE;
    }
    ProjectFrameLink& frame = GetProjectFrameLink();
    if (m_pGateway->HasOpenVersionToConfirm())
    {
        if (frame.ShowMessage(LanguageText(kDbConfirmOpenVersionId), MB_YESNO | MB_ICONQUESTION) != IDYES)
        {
            m_pGateway->RestorePreviousSelection();
            m_pGateway->CloseConnection();
            return FALSE;
        }
        m_pGateway->m_connectionOnly = FALSE;
        if (!OnConnectDatabase())
            return FALSE;
    }
    ConfigurationGateway& gateway = *m_pGateway;
    auto fresh = std::make_unique<CProjectContent>();
    CProjectContent& c = *fresh;
    CProjectContent::DeleteObjects(c.m_pagePositions);

    auto fail = [&](UINT stringId) {
        gateway.ProgressHide();
        ReportDatabaseFailure(stringId);
        if (gateway.m_newProject)
            gateway.m_rights = 0;
        gateway.ReleaseVersion();
        gateway.CloseConnection();
        gateway.Reset();
        return FALSE;
    };
    if (!gateway.ProjectAndVersionStep())
        return fail(kDbLoadVersionFailedId);
    if (!gateway.ReadSysTable())
        return fail(kDbSysTableFailedId);
    {
        const CLoadingScope loading(*this, c);
        gateway.ProgressStart(0, 10, 1);
        gateway.ProgressText(kDbLoadStationsTextId);
        if (!gateway.LoadKSF(c.m_stations, c.m_serverDescriptions))
            return fail(kDbLoadStationsFailedId);
        c.m_bitmapIndexMap.RemoveAll();
        c.m_loadedBitmapNames.RemoveAll();
        gateway.ProgressStep();
        gateway.ProgressText(kDbLoadBitmapsTextId);
        if (!gateway.LoadBitmaps(c.m_loadedBitmapNames, c.m_bitmapIndexMap))
            return fail(kDbLoadBitmapsFailedId);
        gateway.ProgressStep();
        gateway.ProgressText(kDbLoadSettingsTextId);
        if (!gateway.LoadSettings())
            return fail(kDbLoadSettingsFailedId);
        c.m_fontIndexMap.RemoveAll();
        c.m_loadedFonts.clear();
        gateway.ProgressStep();
        gateway.ProgressText(kDbLoadFontsTextId);
        if (!gateway.LoadFonts(c.m_loadedFonts, c.m_fontIndexMap))
            return fail(kDbLoadFontsFailedId);
        gateway.ProgressStep();
        gateway.ProgressText(kDbLoadSoundTextId);
        if (!gateway.LoadSound())
            return fail(kDbLoadSoundFailedId);
        if (!gateway.LoadObjects(c.m_events, c.m_pages, c.m_dbObjects1, c.m_dbObjects2, c.m_registryM,
                                 c.m_namedList2))
            return fail(kDbLoadObjectsFailedId);
        gateway.ProgressStep();
        gateway.ProgressText(kDbLoadApplicationsTextId);
        if (!gateway.LoadApplications())
            return fail(kDbLoadApplicationsFailedId);
        gateway.ProgressStep();
        gateway.ProgressHide();

        RemapFontsAndBitmaps(c);
    }
    c.RebuildVariableList();
    for (int i = 0; i < c.m_pages.GetSize(); ++i)
        c.m_pagePositions.Add(new CComplexWindowPos);
    c.m_configurationForm = TRUE;
    {
        CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
        frame.CloseProjectWindows(TRUE);
        frame.SetChangeFlags();
        m_content.swap(fresh);
        GetProjectDocumentState().m_pStations = this;
        GetProjectDocumentState().m_pVariables = this;
        m_current = this;
        GetGraphicObjectLinks().document = this;
    }
    RebindPageViews();
    fresh.reset();

    // The files of the project are named after it.
    const CString& name = gateway.m_projectName;
    m_projectPath = name + ".KPR";
    m_layoutPath = name + ".KWL";
    m_schedulePath = name + ".KTD";
    m_folder = GetFolderOfPathText(m_projectPath);
    m_content->m_systemPath = name + ".KSF";
    m_content->m_dataFilePath = name + ".KDF";
    m_content->m_reportPath = name;
    m_strPathName = m_projectPath;

    PurgeFontsAndBitmaps(true, true, true, true);
    frame.VariableListChanged() = TRUE;
    UpdatePMakerIndexes();
    m_loadedFromDatabase = TRUE;
    m_importedDescription = FALSE;
    gateway.CloseConnection();
    // Nothing has been written to disk yet: the next file save writes the project files.
    m_settingsChanged = TRUE;
    SetModifiedFlag(FALSE);
    SetTitle(m_projectPath);
    frame.UpdateFrameTitle();
    return TRUE;
}

BOOL CKorvolibDoc::SaveToDatabase()
{
    if (!EnsureGateway())
    {
        ReportDatabaseFailure(kDbConnectFailedId);
        return FALSE;
    }
    ConfigurationGateway& gateway = *m_pGateway;
    ProjectFrameLink& frame = GetProjectFrameLink();
    auto fail = [&](UINT stringId) {
        gateway.ProgressHide();
        ReportDatabaseFailure(stringId);
        if (gateway.m_newProject)
            gateway.m_rights = 0;
        gateway.m_committing = FALSE;
        gateway.CloseConnection();
        return FALSE;
    };
    if (!ConnectGateway())
        return fail(kDbConnectFailedId);
    if (!gateway.m_userName.IsEmpty())
    {
        CString connectUser = gateway.GetConnectUser();
        CString holder = gateway.m_userName;
        connectUser.MakeUpper();
        holder.MakeUpper();
        if (connectUser != holder &&
            frame.ShowMessage(LanguageText(kDbOtherUserId), MB_YESNO | MB_ICONQUESTION) == IDYES)
            gateway.m_newProject = TRUE;
    }
    gateway.WriteConnectString(0);
    if (!gateway.ReadSysTable())
        return fail(kDbSysTableFailedId);
    if (!gateway.m_newProject && !gateway.ProjectAndVersionStep())
        return fail(kDbSaveVersionFailedId);
    if (gateway.m_rename)
        gateway.RenameStep();

    CProjectContent& c = *m_content;
    gateway.ProgressStart(0, 10, 1);
    if (gateway.m_rights & (ConfigurationGateway::kRightStations | ConfigurationGateway::kRightAll))
    {
        gateway.ProgressText(kDbSaveStationsTextId);
        if (!gateway.SaveKSF(c.m_stations, c.m_serverDescriptions))
            return fail(kDbSaveStationsFailedId);
    }
    if (!gateway.SaveObjects(c.m_events, c.m_pages, c.m_dbObjects1, c.m_dbObjects2, c.m_registryM,
                             c.m_namedList2))
        return fail(kDbSaveObjectsFailedId);
    if (gateway.m_rights & ConfigurationGateway::kRightAll)
    {
        struct Step
        {
            UINT text;
            BOOL (ConfigurationGateway::*save)();
            UINT failure;
        } steps[] = {
            {kDbSaveApplicationsTextId, &ConfigurationGateway::SaveApplications, kDbSaveApplicationsFailedId},
            {kDbSaveBitmapsTextId, &ConfigurationGateway::SaveBitmaps, kDbSaveBitmapsFailedId},
            {kDbSaveSettingsTextId, &ConfigurationGateway::SaveSettings, kDbSaveSettingsFailedId},
            {kDbSaveFontsTextId, &ConfigurationGateway::SaveFonts, kDbSaveFontsFailedId},
            {kDbSaveSoundTextId, &ConfigurationGateway::SaveSound, kDbSaveSoundFailedId},
        };
        for (const Step& step : steps)
        {
            gateway.ProgressStep();
            gateway.ProgressText(step.text);
            if (!(gateway.*step.save)())
                return fail(step.failure);
        }
    }
    SyncTypeObjects();
    if (!gateway.SaveObjectList())
        return fail(kDbSaveObjectListFailedId);
    gateway.ProgressText(kDbCommitTextId);
    gateway.m_committing = TRUE;
    if (!gateway.ProjectAndVersionStep())
        return fail(kDbCommitFailedId);
    gateway.ProgressHide();
    gateway.m_committing = FALSE;
    gateway.m_newProject = FALSE;
    gateway.m_rename = FALSE;
    gateway.CloseConnection();
    m_importedDescription = FALSE;
    frame.UpdateFrameTitle();
    return TRUE;
}

BOOL CKorvolibDoc::OnNewDatabaseVersion()
{
    if (!EnsureGateway())
    {
        ReportDatabaseFailure(kDbConnectFailedId);
        return FALSE;
    }
    if (m_pGateway->AskNewVersion() != IDOK)
        return FALSE;
    m_pGateway->m_newVersion = TRUE;
    return SaveToDatabase();
}

BOOL CKorvolibDoc::OnNewDatabaseProject()
{
    if (!EnsureGateway())
    {
        ReportDatabaseFailure(kDbConnectFailedId);
        return FALSE;
    }
    if (m_pGateway->AskNewProject() != IDOK)
        return FALSE;
    m_pGateway->m_newProject = TRUE;
    return SaveToDatabase();
}

CString CKorvolibDoc::LanguageText(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    if (text.IsEmpty())
        text.Format("%u", stringId);
    return text;
}
