// The project in the configuration database: connecting and choosing a version, loading a
// version into the document and saving the document as a version, through the document's
// gateway, each failed step with its own message. A load is read into a fresh content that
// replaces the open project only when every step has succeeded; a save is one transaction of
// the gateway, so a failed one leaves the database as it was.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OneItem.h"
#include "korvo/tools/Progres2Dlg.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <cstdlib>

namespace
{
// The document's lists as the gateway reads and writes them: the recycle bins are the
// removed variables (tags), the two database object lists (events, screens) and the two
// named-object lists (groups, script modules).
ConfProjectData DatabaseLists(CProjectContent& c)
{
    ConfProjectData data;
    data.stations = &c.m_stations;
    data.deletedTags = &c.m_removedVariables;
    data.events = &c.m_events;
    data.deletedEvents = &c.m_dbObjects1;
    data.pages = &c.m_pages;
    data.deletedPages = &c.m_dbObjects2;
    data.scripts = &c.m_registryM;
    data.deletedScripts = &c.m_namedList2;
    data.groups = &c.m_registryG;
    data.deletedGroups = &c.m_namedList1;
    data.applications = &c.m_appAssignments;
    data.entries = &c.m_objectAssignments;
    data.computerNames = &c.m_textList;
    data.computerIds = &c.m_nameMap;
    data.sounds = &c.m_alarmTexts;
    data.archive = &c.m_archive;
    data.scriptOptions = &c.m_scriptOptions;
    data.registries.tags = &c.m_registryT;
    data.registries.events = &c.m_registryE;
    data.registries.scripts = &c.m_registryM;
    data.registries.screens = &c.m_registryS;
    data.registries.groups = &c.m_registryG;
    return data;
}

// The data source a connect string names, in upper case: its DSN entry, else its SERVER and
// DATABASE entries; empty for the embedded database.
CString DataSourceOf(const CString& connect)
{
    CString dsn, server, database;
    std::string text = connect.Str();
    if (text.rfind("ODBC;", 0) == 0)
        text.erase(0, 5);
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        CString key(entry.substr(0, equals).c_str());
        key.Trim();
        key.MakeUpper();
        CString value(entry.substr(equals + 1).c_str());
        value.Trim();
        value.MakeUpper();
        if (key == "DSN")
            dsn = value;
        else if (key == "SERVER")
            server = value;
        else if (key == "DATABASE")
            database = value;
    }
    if (!dsn.IsEmpty())
        return dsn;
    if (server.IsEmpty() && database.IsEmpty())
        return CString();
    return server + "/" + database;
}
} // namespace

BOOL CKorvolibDoc::EnsureGateway()
{
    if (!m_pGateway)
        m_pGateway = std::make_unique<CConfDatabase>();
    return TRUE;
}

void CKorvolibDoc::ReportDatabaseFailure(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    if (text.IsEmpty())
        text.Format("The configuration database step %u failed", stringId);
    CSeam<ProjectFrameLink>::Get()->ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    LogLine(text);
}

BOOL CKorvolibDoc::ConnectGateway()
{
    CConfDatabase& gateway = *m_pGateway;
    if (gateway.IsOpen())
        return TRUE;
    // The cached connect string, then the registry's with the remembered password, then the
    // user is asked once. An empty cached text would mean the embedded database, so it is
    // tried only when it names something: the registry may name another data source.
    if (!ConfCachedConnect().IsEmpty() && gateway.Connect(FALSE))
        return TRUE;
    const CString stored = ReadConnectString(0);
    if (!stored.IsEmpty())
    {
        ConfCachedConnect() = RebuildConnectString(stored);
        if (gateway.Connect(FALSE))
            return TRUE;
    }
    return gateway.Connect(TRUE);
}

std::shared_ptr<void> CKorvolibDoc::ShowDatabaseProgress(int steps)
{
    CWnd* mainWindow = AfxGetMainWnd();
    if (!mainWindow)
        return nullptr;
    if (!m_pDatabaseProgress || !m_pDatabaseProgress->m_hWnd)
        m_pDatabaseProgress = std::make_unique<CProgres2Dlg>(mainWindow);
    CProgres2Dlg* dialog = m_pDatabaseProgress.get();
    if (!dialog->m_hWnd)
        return nullptr;
    dialog->Start();
    dialog->SetRange(0, steps, 1);
    CConfDatabase* gateway = m_pGateway.get();
    gateway->progress = [dialog](UINT textId) {
        dialog->StepIt();
        dialog->SetTextFromId(textId);
    };
    return std::shared_ptr<void>(nullptr, [gateway, dialog](void*) {
        gateway->progress = nullptr;
        if (dialog->m_hWnd)
            dialog->ShowWindow(SW_HIDE);
    });
}

BOOL CKorvolibDoc::CloseDatabaseWork()
{
    if (!m_pGateway)
        return TRUE;
    CConfDatabase& gateway = *m_pGateway;
    if (!ConnectGateway())
        return FALSE;
    gateway.closeWork = TRUE;
    const BOOL closed = gateway.SetVersion(FALSE);
    gateway.closeWork = FALSE;
    gateway.rights = 0;
    gateway.Close();
    return closed;
}

BOOL CKorvolibDoc::OnConnectDatabase()
{
    EnsureGateway();
    CConfDatabase& gateway = *m_pGateway;
    if (!ConnectGateway())
    {
        ReportDatabaseFailure(kDbConnectFailedId);
        return FALSE;
    }
    WriteConnectString(FALSE, 0, CString());
    if (!gateway.LoadProjData())
    {
        ReportDatabaseFailure(kDbVersionChoiceFailedId);
        gateway.FreeProjectList();
        gateway.Close();
        return FALSE;
    }
    const int answer = ChooseDatabaseVersion(gateway);
    if (answer == IDOK)
        TakeChoice(gateway);
    gateway.FreeProjectList();
    gateway.Close();
    if (answer != IDOK)
        return FALSE;
    m_loadedFromDatabase = FALSE;
    CSeam<ProjectFrameLink>::Get()->UpdateFrameTitle();
    return TRUE;
}

int CKorvolibDoc::ChooseDatabaseVersion(CConfDatabase& gateway)
{
    return CSeam<ProjectDatabaseDialogs>::Get()->ChooseVersion(gateway);
}

void CKorvolibDoc::TakeChoice(CConfDatabase& gateway)
{
    // The chosen version's system description format reads it.
    m_databaseFormatVersion = std::atoi(CConfDatabase::kSystemDescriptionVersionText);
    for (INT_PTR p = 0; p < gateway.projects.GetSize(); ++p)
    {
        const CAllProjectProp* project = gateway.projects[p];
        if (project->projectId != gateway.projectId)
            continue;
        for (INT_PTR v = 0; v < project->versions.GetSize(); ++v)
            if (project->versions[v]->versionId == gateway.versionId && project->versions[v]->ksfVersion)
                m_databaseFormatVersion = project->versions[v]->ksfVersion;
        gateway.projectName = project->projectName;
    }
}

void CKorvolibDoc::TakeChosenGateway(std::unique_ptr<CConfDatabase> gateway)
{
    TakeChoice(*gateway);
    gateway->FreeProjectList();
    gateway->Close();
    if (m_pGateway)
        m_pGateway->progress = nullptr;
    m_pGateway = std::move(gateway);
}

BOOL CKorvolibDoc::LoadFromDatabase()
{
    EnsureGateway();
    CConfDatabase& gateway = *m_pGateway;
    ProjectFrameLink& frame = *CSeam<ProjectFrameLink>::Get();
    auto fresh = std::make_unique<CProjectContent>();
    CProjectContent& c = *fresh;
    CProjectContent::DeleteObjects(c.m_pagePositions);
    // The database holds no default line settings: the project gets a new document's, without
    // which the project file a later save writes could not be read back.
    c.m_pDefaultLines = new CCaraGl;

    // A failed step closes the work it opened and forgets the connection; the open project
    // stays.
    auto fail = [&](UINT stringId) {
        ReportDatabaseFailure(stringId);
        if (gateway.createProject)
            gateway.rights = 0;
        CloseDatabaseWork();
        gateway.Close();
        gateway.Reset();
        return FALSE;
    };
    if (!ConnectGateway())
        return fail(kDbConnectFailedId);
    if (!gateway.SetVersion(TRUE))
        return fail(kDbLoadVersionFailedId);
    {
        const auto progress = ShowDatabaseProgress(10);
        const CLoadingScope loading(*this, c);
        ConfProjectData data = DatabaseLists(c);
        CStringArray bitmaps;
        data.bitmaps = &bitmaps;
        data.archivePassword = &c.m_legacyArchivePassword;
        if (const UINT failed = gateway.LoadProject(data, m_databaseFormatVersion))
            return fail(failed);
        // The version's bitmaps and fonts take slots of the program's tables; the pages'
        // objects are renumbered to them.
        CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
        c.ClearLoadedFontsAndBitmaps();
        for (int i = 0; i < bitmaps.GetSize(); ++i)
        {
            WORD slot = CProjectContent::kAbsentNumber;
            if (i == 0)
                slot = 0;
            else if (!bitmaps[i].IsEmpty() && tables)
                slot = static_cast<WORD>(tables->AddBitmap(bitmaps[i]));
            c.m_loadedBitmapNames.Add(bitmaps[i]);
            c.m_bitmapIndexMap.Add(slot);
        }
        for (auto& font : data.loadedFonts)
        {
            c.m_fontIndexMap.Add(font && tables ? static_cast<WORD>(tables->AddFont(*font))
                                                : CProjectContent::kAbsentNumber);
            c.m_loadedFonts.push_back(std::move(font));
        }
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
        CSeam<CObjectDocumentLink>::Install(this);
    }
    RebindPageViews();
    fresh.reset();

    // The files of the project are named after it.
    const CString& name = gateway.projectName;
    m_projectPath = name + ".KPR";
    m_layoutPath = name + ".KWL";
    m_schedulePath = name + ".KTD";
    m_folder = GetFolderOfPathText(m_projectPath);
    m_content->m_systemPath = name + ".KSF";
    m_content->m_dataFilePath = name + ".KDF";
    m_content->m_reportPath = name;
    m_strPathName = m_projectPath;

    // A password the version still stores goes to the credentials file; the next save into
    // the database leaves it out.
    if (!m_content->m_legacyArchivePassword.IsEmpty())
    {
        if (!SetArchivePassword(m_content->m_legacyArchivePassword))
            LogLine(
                "The archive database password of the project could not be moved to the credentials file");
        m_content->m_legacyArchivePassword.Empty();
    }

    PurgeFontsAndBitmaps(true, true, true, true);
    frame.VariableListChanged() = TRUE;
    UpdatePMakerIndexes();
    m_loadedFromDatabase = TRUE;
    m_importedDescription = FALSE;
    gateway.Close();
    // Nothing has been written to disk yet: the next file save writes the project files.
    m_settingsChanged = TRUE;
    SetModifiedFlag(FALSE);
    SetTitle(m_projectPath);
    frame.UpdateFrameTitle();
    return TRUE;
}

BOOL CKorvolibDoc::SaveToDatabase()
{
    EnsureGateway();
    CConfDatabase& gateway = *m_pGateway;
    ProjectFrameLink& frame = *CSeam<ProjectFrameLink>::Get();
    auto fail = [&](UINT stringId) {
        ReportDatabaseFailure(stringId);
        if (gateway.createProject)
        {
            gateway.rights = 0;
            gateway.createProject = FALSE;
        }
        gateway.Close();
        return FALSE;
    };
    const CString stored = ReadConnectString(0);
    if (!ConnectGateway())
        return fail(kDbConnectFailedId);
    // Another data source than the stored one: only as a new project there.
    // Compared as the stored form names them (the embedded database as an empty DSN).
    const CString storedSource = DataSourceOf(stored);
    if (!gateway.createProject && !storedSource.IsEmpty() &&
        storedSource != DataSourceOf(StoredConnectText(0, ConfCachedConnect())))
    {
        if (frame.ShowMessage(LanguageText(kDbOtherUserId), MB_YESNO | MB_ICONQUESTION) != IDYES)
        {
            gateway.Close();
            return FALSE;
        }
        gateway.createProject = TRUE;
        if (gateway.newProjectName.IsEmpty())
            gateway.newProjectName = gateway.projectName;
    }
    WriteConnectString(FALSE, 0, CString());

    SyncTypeObjects();
    CProjectContent& c = *m_content;
    ConfProjectData data = DatabaseLists(c);
    // The program's bitmaps and fonts by slot; a slot not in use is left out.
    CStringArray bitmaps;
    if (CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get())
    {
        for (int i = 0; i < tables->GetBitmapCount(); ++i)
            bitmaps.Add(i > 0 && tables->IsBitmapUsed(i) ? tables->GetBitmapName(i) : CString());
        for (int i = 0; i < tables->GetFontCount(); ++i)
            data.fonts.push_back(tables->IsFontUsed(i) ? tables->GetFontLog(i) : nullptr);
    }
    data.bitmaps = &bitmaps;
    // Five steps besides one per kind of object the work holds (a new project holds all).
    const BYTE held = gateway.createProject ? CConfDatabase::kRightAll : gateway.rights;
    int steps = 5;
    for (BYTE bit = 1; bit <= CConfDatabase::kRightGroups; bit = static_cast<BYTE>(bit << 1))
        steps += (held & bit) ? 1 : 0;
    {
        const auto progress = ShowDatabaseProgress(steps);
        if (const UINT failed = gateway.SaveProject(data))
            return fail(failed);
    }
    gateway.Close();
    // The registries take the identifiers the save gave (a new project's rows, a variable that
    // got its row only now).
    SyncTypeObjects();
    // A project made by this save is the one the document is bound to now, with every lock.
    if (gateway.createdProject)
    {
        gateway.createdProject = FALSE;
        m_loadedFromDatabase = TRUE;
    }
    m_importedDescription = FALSE;
    frame.UpdateFrameTitle();
    return TRUE;
}

BOOL CKorvolibDoc::OnNewDatabaseVersion()
{
    EnsureGateway();
    if (CSeam<ProjectDatabaseDialogs>::Get()->AskNewVersion(*m_pGateway) != IDOK)
        return FALSE;
    m_pGateway->newVersion = TRUE;
    const BOOL saved = SaveToDatabase();
    m_pGateway->newVersion = FALSE;
    return saved;
}

BOOL CKorvolibDoc::OnNewDatabaseProject()
{
    EnsureGateway();
    if (CSeam<ProjectDatabaseDialogs>::Get()->AskNewProject(*m_pGateway) != IDOK)
        return FALSE;
    m_pGateway->createProject = TRUE;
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
