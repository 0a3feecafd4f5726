// The variable browser of the station sheet.
#include "korvo/engineering/BrowseDialog.h"

#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <cstring>

namespace
{
constexpr BYTE kBrowserSet = CComStaDbsPmk::kExpandedInBrowser;
// The complement of the flag, because ClearTreeFlags is called with this mask and not with the
// flag itself.
constexpr BYTE kBrowserClear = static_cast<BYTE>(~CComStaDbsPmk::kExpandedInBrowser);
// The notification code arrives in the high word of wParam, which is unsigned. The cast turns -3
// into 0xFFFD; compared as a plain int, -3 would never match.
constexpr WORD kDoubleClick = static_cast<WORD>(-3);
} // namespace

BEGIN_MESSAGE_MAP(CBrowseDialog, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CBrowseDialog::CBrowseDialog(CStationSheet* sheet, CObArray* stations)
    : m_pSheet(sheet), m_pStations(stations), m_tree(this, sheet)
{
    // Entry 0 starts expanded and all the others collapsed. SelectVariable also leaves entry 0
    // out, as only the entries from 1 on are treated as CStation.
    if (m_pStations->GetSize() > 0)
        static_cast<CComStaDbsPmk*>(m_pStations->GetAt(0))->SetTreeFlags(kBrowserSet);
    for (int i = 1; i < m_pStations->GetSize(); ++i)
        static_cast<CComStaDbsPmk*>(m_pStations->GetAt(i))->ClearTreeFlags(kBrowserClear);
    // Create runs OnInitDialog before it returns, and that expands the tree by the flags, so they
    // must be set by now.
    Create(kTemplateId, sheet);
}

// Builds the tree in place of the template's placeholder, fills it from the stations and then
// restores the stored window size. The order matters: the pages must exist before they are filled,
// and the items before they can be expanded or selected.
BOOL CBrowseDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    AfxBeginWaitCursor();
    if (CWnd* placeholder = GetDlgItem(IDC_BROWSE_TREE))
        placeholder->ShowWindow(SW_HIDE);
    CRect client;
    GetClientRect(&client);
    CRect clear;
    // The button's top edge, converted to client coordinates, is the lower limit of the tree.
    if (CWnd* button = GetDlgItem(IDC_BROWSE_CLEAR))
    {
        button->GetWindowRect(&clear);
        ScreenToClient(&clear);
    }
    m_tree.SetSortSwitches(m_pSheet->m_bSortStationsBySystem, m_pSheet->m_bSortVariablesByAddress);
    m_tree.SetExpandedFlag(kBrowserSet);
    m_tree.CreatePages(this, kMargin, kMargin, client.right - kMargin, clear.top - kMargin, this,
                       IDC_BROWSE_TREE, CMultiTab::kNoNotification);
    m_tree.FillFromStations(*m_pStations);
    m_tree.ExpandFlaggedItems();
    m_tree.SelectObjectItem(reinterpret_cast<DWORD_PTR>(m_pStations->GetAt(0)), TRUE);
    m_tree.SetCurrentObject(reinterpret_cast<DWORD_PTR>(m_pStations->GetAt(0)));
    m_tree.SortPages();
    // This is a reference into the settings, and OnSize writes the same rectangle. The wanted size
    // is therefore copied before the first SetWindowPos; otherwise the second call would read back
    // the height that is 10 too large.
    RECT& stored = GetSystemSettingsSettings().m_rcBrowse;
    CRect window;
    GetWindowRect(&window);
    // From here on OnSize does its work. Set any earlier, it would let the sizes during creation
    // overwrite the stored rectangle before it is read.
    m_bInitialised = TRUE;
    // A rectangle of four zeros counts as nothing stored yet, and the template's size is then
    // taken over. Otherwise only width and height are restored; SWP_NOMOVE leaves the position
    // alone.
    if (stored.right == stored.left && stored.bottom == stored.top && stored.left == 0 && stored.top == 0)
    {
        stored = window;
    }
    else
    {
        // Once taller and then exactly, so that the layout runs even when the size is the same.
        const CRect wanted(stored);
        SetWindowPos(nullptr, 0, 0, wanted.Width(), wanted.Height() + 10, SWP_NOMOVE | SWP_NOZORDER);
        SetWindowPos(nullptr, 0, 0, wanted.Width(), wanted.Height(), SWP_NOMOVE | SWP_NOZORDER);
    }
    AfxEndWaitCursor();
    return TRUE;
}

// Records the window rectangle in the settings and lays out the button at the bottom with the tree
// above it. With cy 350, a margin of 7 and a button 20 high, the button starts at 323 and the tree
// is 309 high, from 7 to 316, which leaves one margin between them.
void CBrowseDialog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (!m_bInitialised)
        return;
    CRect window;
    GetWindowRect(&window);
    GetSystemSettingsSettings().m_rcBrowse = window;
    int buttonHeight = 0;
    if (CWnd* button = GetDlgItem(IDC_BROWSE_CLEAR))
    {
        CRect r;
        button->GetWindowRect(&r);
        buttonHeight = r.Height();
        button->MoveWindow(kMargin, cy - kMargin - buttonHeight, cx - 2 * kMargin, buttonHeight);
    }
    if (m_tree.GetSafeHwnd())
        m_tree.MoveWindow(kMargin, kMargin, cx - 2 * kMargin, cy - 3 * kMargin - buttonHeight);
}

void CBrowseDialog::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    info->ptMinTrackSize.x = kMinWidth;
    info->ptMinTrackSize.y = kMinHeight;
}

// The window is modeless, so it is closed with DestroyWindow and not by ending a modal loop. That
// call leads to PostNcDestroy, which deletes the object, so no member may be touched after it.
void CBrowseDialog::OnCancel()
{
    if (CStationSheetPage* page = m_pSheet->GetCurrentPage(); page && page->GetSafeHwnd())
        page->SetFocus();
    DestroyWindow();
}

// Every command is reported as handled, also the unknown ones, so none reaches the base class.
BOOL CBrowseDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDCANCEL:
        OnCancel();
        return TRUE;
    case IDC_BROWSE_TREE:
        // Both double-click codes are accepted, and lParam is taken as the address of the tree
        // object. Kinds below kKindPMakerConf, such as stations and blocks, are ignored because
        // they are not variables.
        if (HIWORD(wParam) == kDoubleClick || HIWORD(wParam) == CMultiTab::kDoubleClickCode)
        {
            const auto* object = reinterpret_cast<const CComStaDbsPmk*>(lParam);
            if (object && object->GetObjectKind() >= kKindPMakerConf)
                PutPickedName(m_pSheet->GetCurrentPage(), object->GetNameText());
        }
        return TRUE;
    case IDC_BROWSE_CLEAR:
        // The field is cleared only while the sheet's selected object is a variable.
        if (m_pSheet->m_pSelected && m_pSheet->m_pSelected->GetObjectKind() >= kKindPMakerConf)
            PutPickedName(m_pSheet->GetCurrentPage(), "");
        return TRUE;
    default:
        return TRUE;
    }
}

// The sheet's pointer is reset only if it still refers to this window, so a newer browser is not
// forgotten. Because of the delete, the dialog must be created with new.
void CBrowseDialog::PostNcDestroy()
{
    if (m_pSheet->m_pBrowseDialog == this)
        m_pSheet->m_pBrowseDialog = nullptr;
    delete this;
}

// Collapses all stations and blocks first and then flags just the path to the variable found. If
// there is no such variable, the flags stay cleared, but the displayed tree is not touched.
void CBrowseDialog::SelectVariable(const char* name)
{
    CPMakerConf* found = nullptr;
    for (int s = 1; s < m_pStations->GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(m_pStations->GetAt(s));
        station->ClearTreeFlags(kBrowserClear);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* dbs = station->GetDbs(b);
            dbs->ClearTreeFlags(kBrowserClear);
            // The first match ends only the search for the name; the outer loops run on, because
            // the remaining stations and blocks still need their flags cleared.
            for (int v = 0; v < dbs->GetVariableCount() && !found; ++v)
                if (std::strcmp(dbs->GetVariable(v)->GetNameText(), name) == 0)
                    found = dbs->GetVariable(v);
        }
    }
    if (!found || !found->GetOwner())
        return;
    found->GetOwner()->SetTreeFlags(kBrowserSet);
    if (CStation* station = found->GetOwner()->GetOwner())
        station->SetTreeFlags(kBrowserSet);
    if (m_tree.GetSafeHwnd())
    {
        // The flagged parents are expanded before the variable below them is selected.
        m_tree.ExpandFlaggedItems();
        m_tree.SelectObjectItem(reinterpret_cast<DWORD_PTR>(found), TRUE);
    }
}

void PutPickedName(CStationSheetPage* page, const char* name)
{
    if (!page)
        return;
    auto* variable = dynamic_cast<CPMakerConf*>(page->GetObject());
    const int field = page->GetFocusedNameField();
    if (!variable || field == 0)
        return;
    // Stays -1 for the master name, which is not one of the variable's numbered texts and is
    // stored in the archive instead.
    int text = -1;
    switch (field)
    {
    case IDC_HIHI_NAME:
        text = kHihiName;
        break;
    case IDC_HI_NAME:
        text = kHiName;
        break;
    case IDC_LO_NAME:
        text = kLoName;
        break;
    case IDC_LOLO_NAME:
        text = kLoloName;
        break;
    case IDC_VALID_PMAKER_NAME:
        text = kValidPMakerName;
        break;
    case IDC_MIN_INPUT_NAME:
        text = kMinInputName;
        break;
    case IDC_MAX_INPUT_NAME:
        text = kMaxInputName;
        break;
    case IDC_TIME_PMAKER_NAME:
        text = kTimePmakerName;
        break;
    case IDC_MASTER_PM_NAME:
        // The cast to CPMArchComplex is valid only for an archive that is not simple. With a
        // simple archive or none, the function returns before the control's text is changed.
        if (variable->GetArchive() && !variable->GetArchive()->IsSimple())
        {
            static_cast<CPMArchComplex*>(variable->GetArchive())->MasterPmName = name;
            break;
        }
        return;
    default:
        return;
    }
    if (text >= 0)
        variable->SetText(text, name);
    if (page->GetSafeHwnd())
        page->SetDlgItemText(field, name);
    page->Refresh();
}
