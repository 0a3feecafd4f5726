// The station sheet: its copies of the configuration, the selection and the page sets of the
// node kinds, and the export and import of the station tree.
#include "korvo/engineering/StationSheet.h"

#include "korvo/engineering/BrowseDialog.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Root.h"
#include "korvo/model/Station.h"
#include "korvo/repository/ExpImp.h"
#include "korvo/repository/ExpImpDlg.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/MessageBox.h"

// Holds private copies of the document's stations behind a root at element 0 of m_stations, and
// swaps the property pages to suit the node selected among them. A selection reaches
// OnSelectObject, which has SetPagesForKind build the page set, notes the current station and
// block, and then hands the node to the pages now present. The pages are members of the sheet that
// are added and removed, not created anew. Export writes the objects of the panel's current tab,
// while import replaces every station but the root, after which the selection pointers are void.
IMPLEMENT_DYNAMIC(CStationSheet, CPropertySheet)

CStationSheet::CStationSheet(CWnd* parent, const AccessLevelRecord* accessLevels)
    : CPropertySheet(IDS_STATION_SHEET_CAPTION, parent), m_pAccessLevels(accessLevels)
{
    EnableStackedTabs(FALSE);
    // The count must match the array in AllPages. Each page gets its sheet here, including those
    // that are added only when a node of their kind is selected.
    for (int i = 0; i < 13; ++i)
        AllPages(i)->SetSheet(this);
    AddPage(&m_stEditPage);

    CString rootName;
    rootName.LoadString(IDS_CONFIG_ROOT_NAME);
    auto* root = new CRoot(rootName);
    // The root must go in first: document station i becomes element i + 1, and the loops over
    // stations start at 1.
    m_stations.Add(root);
    StationSheetLink& link = *CSeam<StationSheetLink>::Get();
    if (const CObArray* stations = link.GetDocumentStations())
        for (int i = 0; i < stations->GetSize(); ++i)
            m_stations.Add(new CStation(*static_cast<const CStation*>(stations->GetAt(i))));
    if (m_stations.GetSize() > 1)
    {
        // The mask is every bit except kExpandedInSheet; the cast is needed because ~ yields an
        // int.
        for (int i = 1; i < m_stations.GetSize(); ++i)
            GetStation(i)->ClearTreeFlags(static_cast<BYTE>(~CComStaDbsPmk::kExpandedInSheet));
        root->SetTreeFlags(CComStaDbsPmk::kExpandedInSheet);
    }
    else
    {
        root->ClearTreeFlags(static_cast<BYTE>(~CComStaDbsPmk::kExpandedInSheet));
    }
    if (const CObArray* removed = link.GetDocumentRemovedVariables())
        for (int i = 0; i < removed->GetSize(); ++i)
            m_removedVariables.Add(
                new CPMakerConf(*static_cast<const CPMakerConf*>(removed->GetAt(i)), nullptr));
    // Runs last, once the copied stations and removed variables are in their lists.
    RebuildVariableNames();
}

CStationSheet::~CStationSheet()
{
    if (m_pBrowseDialog)
        m_pBrowseDialog->DestroyWindow(); // it deletes itself and clears the pointer
    // A dialog that deleted itself has left null here, and deleting null does nothing.
    delete m_pBrowseDialog;
    m_pBrowseDialog = nullptr;
    if (m_pPanel)
    {
        // The window goes while the panel object is still whole, so its own message handlers can
        // still run.
        if (m_pPanel->GetSafeHwnd())
            m_pPanel->DestroyWindow();
        delete m_pPanel;
    }
}

CStation* CStationSheet::GetStation(int index) const
{
    return static_cast<CStation*>(m_stations.GetAt(index));
}

CRoot* CStationSheet::GetRoot() const
{
    // The cast holds only while the root is in place; after DropRoot element 0 is a station, or
    // the list is empty and the result is null.
    return m_stations.GetSize() > 0 ? static_cast<CRoot*>(m_stations.GetAt(0)) : nullptr;
}

void CStationSheet::DeleteLists()
{
    // CObArray holds bare pointers, so RemoveAll alone would leak the objects.
    for (int i = 0; i < m_stations.GetSize(); ++i)
        delete m_stations.GetAt(i);
    m_stations.RemoveAll();
    for (int i = 0; i < m_removedVariables.GetSize(); ++i)
        delete m_removedVariables.GetAt(i);
    m_removedVariables.RemoveAll();
    m_variableNames.clear();
    m_pSelected = nullptr;
    m_pCurStation = nullptr;
    m_pCurDbs = nullptr;
}

void CStationSheet::DropRoot()
{
    // The class check makes a repeated call harmless: a station that has moved up to element 0 is
    // not deleted. After the drop, station indexes are one lower than before.
    if (m_stations.GetSize() > 0 && m_stations.GetAt(0)->IsKindOf(RUNTIME_CLASS(CRoot)))
    {
        delete m_stations.GetAt(0);
        m_stations.RemoveAt(0);
    }
}

CStationSheetPage* CStationSheet::AllPages(int index)
{
    CStationSheetPage* pages[] = {&m_stEditPage, &m_stationPage, &m_stationDbPage,  &m_dbsPage,
                                  &m_pmTypePage, &m_pmValPage,   &m_pmValidityPage, &m_pmFysLimPage,
                                  &m_pmLimPage,  &m_pmAcsPage,   &m_pmArcPage,      &m_pmArcLimPage,
                                  &m_pmMessPage};
    return pages[index];
}

CStationSheetPage* CStationSheet::GetCurrentPage() const
{
    return static_cast<CStationSheetPage*>(GetActivePage());
}

// ---- Selection ----

void CStationSheet::ShowObject(CComStaDbsPmk* object)
{
    // With a panel window the choice is made in its tree, so that the tree shows it too; without
    // one the node is selected directly.
    if (m_pPanel && m_pPanel->GetSafeHwnd())
    {
        CKorvoMultiTab& tree = m_pPanel->GetTree();
        tree.SelectObjectItem(reinterpret_cast<DWORD_PTR>(object), TRUE);
        tree.SetCurrentItem(reinterpret_cast<DWORD_PTR>(object));
    }
    else
    {
        OnSelectObject(object);
    }
}

BOOL CStationSheet::HoldsObject(const CComStaDbsPmk* object) const
{
    // Only addresses are compared and the argument is never dereferenced, so a pointer to an
    // object already deleted may be asked about.
    for (int s = 0; s < m_stations.GetSize(); ++s)
    {
        if (m_stations.GetAt(s) == object)
            return TRUE;
        // Element 0 is the root, which has no blocks and must not be cast to a station.
        if (s == 0)
            continue;
        const CStation* station = GetStation(s);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            const CDbs* dbs = station->GetDbs(b);
            if (dbs == object)
                return TRUE;
            for (int v = 0; v < dbs->GetVariableCount(); ++v)
                if (dbs->GetVariable(v) == object)
                    return TRUE;
        }
    }
    return FALSE;
}

void CStationSheet::OnSelectObject(CComStaDbsPmk* object)
{
    m_pSelected = object;
    // With no node, only the active page is emptied; the page set and the current station and
    // block stay as they are.
    if (!object)
    {
        if (CStationSheetPage* page = GetCurrentPage())
            page->SetObject(nullptr);
        return;
    }
    // Kinds are 0 root, 1 station, 2 block and 3 variable; anything above 3 is treated as a
    // variable.
    int kind = object->GetObjectKind();
    if (kind > 3)
        kind = 3;
    BOOL fullSet = TRUE;
    if (kind == 3)
        fullSet = !static_cast<CPMakerConf*>(object)->IsTextType();
    // The set must be in place before the loop below, which reaches only the pages the sheet holds
    // at that moment.
    SetPagesForKind(kind, fullSet);
    switch (kind)
    {
    case 1:
        m_pCurStation = static_cast<CStation*>(object);
        m_pCurDbs = nullptr;
        break;
    case 2:
        m_pCurDbs = static_cast<CDbs*>(object);
        m_pCurStation = m_pCurDbs->GetOwner();
        break;
    case 3:
        m_pCurDbs = static_cast<CPMakerConf*>(object)->GetOwner();
        // A variable may have no owning block, and then there is no current station either.
        m_pCurStation = m_pCurDbs ? m_pCurDbs->GetOwner() : nullptr;
        break;
    default:
        break;
    }
    // Every page of the set shows the node, so that a tab changed later shows it too.
    for (int i = 0; i < GetPageCount(); ++i)
        static_cast<CStationSheetPage*>(GetPage(i))->SetObject(kind == 0 ? nullptr : object);
}

// Translates a tab position of the full variable set into the reduced one. The access page is at 5
// in the full set and at 3 in the reduced one; pages missing there, such as position 7, fall back
// to the type page at 0.
int CStationSheet::MapToReducedSet(int position)
{
    switch (position)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 5:
        return 3;
    default:
        return 0;
    }
}

void CStationSheet::SetPagesForKind(int kind, BOOL fullSet)
{
    // Variables go on even when the kind is unchanged, because a text variable needs the reduced
    // set and others the full one.
    if (kind == m_nCurKind && kind != 3)
        return;
    const int oldKind = m_nCurKind;
    const int oldCount = GetPageCount();
    m_nCurKind = kind;
    CStationSheetPage* fullPages[kFullVariablePages] = {&m_pmTypePage,   &m_pmValPage,    &m_pmValidityPage,
                                                        &m_pmFysLimPage, &m_pmLimPage,    &m_pmAcsPage,
                                                        &m_pmArcPage,    &m_pmArcLimPage, &m_pmMessPage};
    CStationSheetPage* reducedPages[kReducedVariablePages] = {&m_pmTypePage, &m_pmValPage, &m_pmValidityPage,
                                                              &m_pmAcsPage};
    const int remembered = m_nRememberedPage[3];
    const int wantedIndex = fullSet ? remembered : MapToReducedSet(remembered);

    if (kind != 3 || oldKind != 3)
    {
        // A new set behind the old pages; the old ones go from the front.
        int newIndex = 0;
        switch (kind)
        {
        case 0:
            AddPage(&m_stEditPage);
            break;
        case 1:
            AddPage(&m_stationPage);
            AddPage(&m_stationDbPage);
            break;
        case 2:
            AddPage(&m_dbsPage);
            break;
        default:
            if (fullSet)
                for (CStationSheetPage* page : fullPages)
                    AddPage(page);
            else
                for (CStationSheetPage* page : reducedPages)
                    AddPage(page);
            newIndex = wantedIndex;
            break;
        }
        if (kind != 3)
            newIndex = m_nRememberedPage[kind];
        // The new page is activated before the old ones go, so the active page is never among
        // those removed. From a station (2 pages) to a variable with remembered page 5, index 7 is
        // activated; removing two pages from the front brings it to 5, the index set again below.
        SetActivePage(oldCount + newIndex);
        for (int i = 0; i < oldCount; ++i)
            RemovePage(0);
        SetActivePage(newIndex);
        return;
    }
    // From one variable to another: keep the set when it fits.
    if ((oldCount == kFullVariablePages && fullSet) || (oldCount == kReducedVariablePages && !fullSet))
        return;
    // Both variable sets begin with the type page, so it stays and the sheet is never without a
    // page. Going from full to reduced, the other eight are removed and three are added behind it.
    SetActivePage(0);
    while (GetPageCount() > 1)
        RemovePage(1);
    if (fullSet)
        for (int i = 1; i < kFullVariablePages; ++i)
            AddPage(fullPages[i]);
    else
        for (int i = 1; i < kReducedVariablePages; ++i)
            AddPage(reducedPages[i]);
    SetActivePage(wantedIndex);
}

// ---- Export and import ----

void CStationSheet::ExportToOdbc()
{
    // The numeric locale is "C" for good in this program: nothing to switch.
    const int tab = m_pPanel ? m_pPanel->GetTreeTab() : 0;
    CExpImp gateway(kExpImpStations, 0, tab);
    CExpImpDlg dialog(gateway, this);
    if (dialog.DoModal() != IDOK)
    {
        gateway.Close();
        return;
    }
    CObArray objects;
    // Without a panel the list stays empty and the export still runs.
    if (m_pPanel)
        m_pPanel->GetPageObjects(tab, objects);
    const BOOL exported = gateway.Export(objects);
    // The gateway is closed before any message box, so it is not held open while the user reads;
    // its error text is still read afterwards.
    gateway.Close();
    if (exported)
        ::MessageBox(m_hWnd, "Ok", nullptr, MB_OK | MB_ICONINFORMATION);
    else if (!gateway.m_error.IsEmpty())
        ::MessageBox(m_hWnd, gateway.m_error, nullptr, MB_OK | MB_ICONEXCLAMATION);
    else
        ShowMessage(IDS_STATION_EXPORT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CStationSheet::ImportFromOdbc()
{
    CExpImp gateway(kExpImpStations, 1, 0);
    CExpImpDlg dialog(gateway, this);
    if (dialog.DoModal() != IDOK)
    {
        gateway.Close();
        return;
    }
    // A station whose communication system the table does not describe takes the program's
    // configured description of that name.
    gateway.m_configuredServers = CSeam<StationSheetLink>::Get()->GetKnownDescriptions();
    // The import reads into a list of its own: the stations shown are replaced only by a whole
    // import, and a failed one leaves them as they were.
    CObject* root = m_stations.GetAt(0);
    CObArray read;
    // The root is in both lists for a while, so both cleanup loops below start at 1 and neither
    // deletes it.
    read.Add(root);
    const BOOL imported = gateway.Import(read);
    gateway.Close();
    if (imported)
    {
        for (int i = 1; i < m_stations.GetSize(); ++i)
            delete m_stations.GetAt(i);
        m_stations.RemoveAll();
        // Append copies the pointers, root included, and the local array deletes nothing when it
        // goes, so m_stations now owns the objects.
        m_stations.Append(read);
        // These may point into the stations just deleted.
        m_pSelected = nullptr;
        m_pCurStation = nullptr;
        m_pCurDbs = nullptr;
    }
    else
    {
        for (int i = 1; i < read.GetSize(); ++i)
            delete read.GetAt(i);
    }
    RebuildVariableNames();
    if (imported)
        ::MessageBox(m_hWnd, "Ok", nullptr, MB_OK | MB_ICONINFORMATION);
    else if (!gateway.m_error.IsEmpty())
        ::MessageBox(m_hWnd, gateway.m_error, nullptr, MB_OK | MB_ICONEXCLAMATION);
    else
        ShowMessage(IDS_STATION_IMPORT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CStationSheet::NotifyTree(int code, LPARAM parameter)
{
    CWnd* target = m_pPanel && m_pPanel->GetSafeHwnd() ? static_cast<CWnd*>(m_pPanel) : this;
    // SendMessage returns only after the notification has been handled. The code travels in the
    // high word, so only its low 16 bits arrive; with no window at all nothing is sent.
    if (target->GetSafeHwnd())
        target->SendMessage(WM_COMMAND, MAKEWPARAM(kTreeNotifyId, code), parameter);
}
