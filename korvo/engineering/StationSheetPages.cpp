// The station sheet's pages.
#include "korvo/engineering/StationSheetPages.h"

#include "korvo/engineering/BrowseDialog.h"
#include "korvo/engineering/DialogFont.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/ComStaDbsPmk.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/NumberText.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "lang/ids/Engineering.h"

// Gives the station sheet's pages their shared behaviour: showing an object, moving numbers
// between controls and values, and linking name fields to the browse dialog. SetObject stores the
// object and calls the virtual Refresh, so a derived page can fill its own controls after the
// common ones. OnSetActive resets the per-activation state, reports the page to the sheet and
// refreshes. OnKillActive sends a pending edit through WM_COMMAND, so the same OnCommand code
// stores it as after a normal loss of focus. The sheet and object pointers may be null.
IMPLEMENT_DYNAMIC(CStationSheetPage, CPropertyPage)

CStationSheetPage::CStationSheetPage(UINT templateId, int kind, int position)
    : CPropertyPage(templateId), m_nKind(kind), m_nPosition(position)
{}

// Keeps the pointer, not a copy, so the object has to stay alive until another one or null is set.
// Null empties the common fields.
void CStationSheetPage::SetObject(CComStaDbsPmk* object)
{
    m_pObject = object;
    Refresh();
}

namespace
{
struct NameField
{
    int id;
    int text; // -1: the master variable of the archive settings
};
// The position of an entry is also its bit in m_nBrowsedFields, so the table can hold at most 32
// entries. IDC_LO_NAME, at index 2, has the bit value 4.
constexpr NameField kNameFields[] = {{IDC_HIHI_NAME, kHihiName},
                                     {IDC_HI_NAME, kHiName},
                                     {IDC_LO_NAME, kLoName},
                                     {IDC_LOLO_NAME, kLoloName},
                                     {IDC_VALID_PMAKER_NAME, kValidPMakerName},
                                     {IDC_MIN_INPUT_NAME, kMinInputName},
                                     {IDC_MAX_INPUT_NAME, kMaxInputName},
                                     {IDC_TIME_PMAKER_NAME, kTimePmakerName},
                                     {IDC_MASTER_PM_NAME, -1}};
} // namespace

BOOL CStationSheetPage::IsNameField(int id)
{
    for (const NameField& field : kNameFields)
        if (field.id == id)
            return TRUE;
    return FALSE;
}

void CStationSheetPage::Refresh()
{
    if (!GetSafeHwnd())
        return;
    SetDlgItemText(IDC_PAGE_OBJECT_NAME, m_pObject ? m_pObject->GetNameText() : "");
    // The cast gives null for a station, a data block or no object, and the name fields are then
    // emptied.
    auto* variable = dynamic_cast<CPMakerConf*>(m_pObject);
    for (const NameField& field : kNameFields)
    {
        // One table serves all pages, so fields that this page's dialog does not have are skipped.
        if (!GetDlgItem(field.id))
            continue;
        CString text;
        // The downcast to the complex archive is valid only after IsSimple() has answered no. With
        // no archive or a simple one the master field stays empty.
        if (variable && field.text >= 0)
            text = variable->GetText(field.text);
        else if (variable && variable->GetArchive() && !variable->GetArchive()->IsSimple())
            text = static_cast<CPMArchComplex*>(variable->GetArchive())->MasterPmName;
        SetDlgItemText(field.id, text);
    }
}

BOOL CStationSheetPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == EN_SETFOCUS && IsNameField(id))
    {
        m_nFocusedNameField = id;
        // The dialog belongs to the sheet and is created at the first focus; later focuses on any
        // page reuse it.
        if (m_pStationSheet && !m_pStationSheet->m_pBrowseDialog)
            m_pStationSheet->m_pBrowseDialog =
                new CBrowseDialog(m_pStationSheet, &m_pStationSheet->m_stations);
        // The first time in an activation, the tree opens at the variable the field names.
        DWORD bit = 0;
        for (size_t i = 0; i < std::size(kNameFields); ++i)
            if (kNameFields[i].id == id)
                bit = 1u << i;
        CString name;
        GetDlgItemText(id, name);
        name.TrimRight(); // a master field shows a blank for "none"
        // The bit is set only when a name was looked up, so a field that was empty still gets its
        // turn later. After that, returning to the field leaves the tree where the user has moved
        // it.
        if (!(m_nBrowsedFields & bit) && !name.IsEmpty() && m_pStationSheet &&
            m_pStationSheet->m_pBrowseDialog)
        {
            m_nBrowsedFields |= bit;
            m_pStationSheet->m_pBrowseDialog->SelectVariable(name);
        }
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CStationSheetPage::OnInitDialog()
{
    if (m_pStationSheet && m_pStationSheet->m_pPanel && m_pStationSheet->m_pPanel->GetSafeHwnd())
        ChangeDialogFont(this, m_pStationSheet->m_pPanel->GetFont(), 2);
    CPropertyPage::OnInitDialog();
    // An object set before the window existed could not be shown then, because Refresh returns
    // without a window.
    Refresh();
    return TRUE;
}

BOOL CStationSheetPage::OnSetActive()
{
    m_nBrowsedFields = 0;
    if (m_pStationSheet)
    {
        // Stations and data blocks always open on their first page; variables on the last one.
        m_pStationSheet->m_nRememberedPage[m_nKind] = m_nKind == kForVariable ? m_nPosition : 0;
        // m_nPosition counts in the full set of the kind, so the sheet is asked for the actual
        // index. A negative one is not reported.
        const int index = m_pStationSheet->GetPageIndex(this);
        if (index >= 0)
            m_pStationSheet->NotifyTree(CStationSheet::kPageActivated, index);
    }
    Refresh();
    return CPropertyPage::OnSetActive();
}

BOOL CStationSheetPage::OnKillActive()
{
    if (GetSafeHwnd())
    {
        // The message is sent, not posted, so the value is stored before the base class handles
        // the deactivation. Comparing window handles proves that the focus is on this page, since
        // a control elsewhere may have the same id.
        const HWND focus = ::GetFocus();
        const int id = focus ? ::GetDlgCtrlID(focus) : 0;
        if (id > 0 && !IsNameField(id))
            if (CWnd* item = GetDlgItem(id); item && item->m_hWnd == focus)
                SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(focus));
    }
    const BOOL result = CPropertyPage::OnKillActive();
    m_nFocusedNameField = 0;
    return result;
}

// Positions count from 0 within a kind. Activating CPmLimPage, for example, makes the sheet
// remember 4 for variables.
CStEditPage::CStEditPage() : CStationSheetPage(IDD_ST_EDIT_PAGE, kForRoot, 0) {}
CStationPage::CStationPage() : CStationSheetPage(IDD_STATION_PAGE, kForStation, 0) {}
CStationDbPage::CStationDbPage() : CStationSheetPage(IDD_STATION_DB_PAGE, kForStation, 1) {}
CDbsPage::CDbsPage() : CStationSheetPage(IDD_DBS_PAGE, kForDbs, 0) {}
CPmTypePage::CPmTypePage() : CStationSheetPage(IDD_PM_TYPE_PAGE, kForVariable, 0) {}
CPmValPage::CPmValPage() : CStationSheetPage(IDD_PM_VAL_PAGE, kForVariable, 1) {}
CPmValidityPage::CPmValidityPage() : CStationSheetPage(IDD_PM_VALIDITY_PAGE, kForVariable, 2) {}
CPmFysLimPage::CPmFysLimPage() : CStationSheetPage(IDD_PM_FYS_LIM_PAGE, kForVariable, 3) {}
CPmLimPage::CPmLimPage() : CStationSheetPage(IDD_PM_LIM_PAGE, kForVariable, 4) {}
CPmAcsPage::CPmAcsPage() : CStationSheetPage(IDD_PM_ACS_PAGE, kForVariable, 5) {}
CPmArcPage::CPmArcPage() : CStationSheetPage(IDD_PM_ARC_PAGE, kForVariable, 6) {}
CPmArcLimPage::CPmArcLimPage() : CStationSheetPage(IDD_PM_ARC_LIM_PAGE, kForVariable, 7) {}
CPmMessPage::CPmMessPage() : CStationSheetPage(IDD_PM_MESS_PAGE, kForVariable, 8) {}

// A call before the page has a window is lost, because the state is not stored.
void CStationPage::EnablePaste(BOOL enable)
{
    if (GetSafeHwnd())
        if (CWnd* button = GetDlgItem(IDC_STATION_PASTE))
            button->EnableWindow(enable);
}

void CDbsPage::EnablePaste(BOOL enable)
{
    if (GetSafeHwnd())
        if (CWnd* button = GetDlgItem(IDC_DBS_PASTE))
            button->EnableWindow(enable);
}

// ---- Numbers and controls ----

BOOL CStationSheetPage::ReadLong(int id, LONG& value)
{
    // Reading into a copy keeps the caller's value intact when the text is refused.
    LONG read = value;
    if (!ReadDlgItemValue(this, id, &read, valueLong))
    {
        ShowLong(id, value);
        return FALSE;
    }
    value = read;
    return TRUE;
}

BOOL CStationSheetPage::ReadWord(int id, WORD& value)
{
    LONG read = value;
    // A negative number is refused like bad text, while one that is too large is cut: -1 brings
    // the old value back, 70000 becomes 65535.
    if (!ReadDlgItemValue(this, id, &read, valueLong) || read < 0)
    {
        ShowLong(id, value);
        return FALSE;
    }
    value = static_cast<WORD>(read > 65535 ? 65535 : read);
    return TRUE;
}

BOOL CStationSheetPage::ReadFloat(int id, float& value)
{
    float read = value;
    if (!ReadDlgItemValue(this, id, &read, valueFloat))
    {
        ShowFloat(id, value);
        return FALSE;
    }
    value = read;
    return TRUE;
}

void CStationSheetPage::ShowLong(int id, LONG value)
{
    SetDlgItemValue(this, id, &value, valueLong);
}

void CStationSheetPage::ShowFloat(int id, float value)
{
    CString text;
    // %g shows up to six significant digits, so 0.1f appears as 0.1 and 1234567 as 1.23457e+06.
    text.Format("%g", static_cast<double>(value));
    SetDlgItemText(id, text);
}

void CStationSheetPage::ShowItem(int id, BOOL show)
{
    if (CWnd* item = GetDlgItem(id))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CStationSheetPage::EnableItem(int id, BOOL enable)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enable);
}

void CStationSheetPage::CheckItem(int id, BOOL check)
{
    CheckDlgButton(id, check ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CStationSheetPage::IsItemChecked(int id)
{
    return IsDlgButtonChecked(id) == BST_CHECKED;
}

void CStationSheetPage::ShowValue(int id, const CPMakerConf& variable, LongOrFloat value, BOOL percent)
{
    // Percent is tested before the value type, so a long variable in percent is shown with
    // decimals too.
    if (variable.IsTextType())
        SetDlgItemText(id, "");
    else if (percent)
        ShowFloat(id, static_cast<float>(variable.ValueToPercent(value)));
    else if (variable.IsFloatType())
        ShowFloat(id, value.Float());
    else
        ShowLong(id, value.Long());
}

BOOL CStationSheetPage::ReadValue(int id, const CPMakerConf& variable, LongOrFloat& value, BOOL percent)
{
    if (variable.IsTextType())
        return FALSE;
    if (percent || variable.IsFloatType())
    {
        // Starts from the value in the unit on display, so that ReadFloat writes back the old
        // percentage, not the raw value, after bad input.
        float read = percent ? static_cast<float>(variable.ValueToPercent(value)) : value.Float();
        if (!ReadFloat(id, read))
            return FALSE;
        if (percent)
            variable.PercentToValue(read, value);
        else
            value.SetFloat(read);
        return TRUE;
    }
    LONG read = value.Long();
    if (!ReadLong(id, read))
        return FALSE;
    value.SetLong(read);
    return TRUE;
}

int CStationSheetPage::StationKindOf(const CPMakerConf& variable)
{
    const CDbs* dbs = variable.GetOwner();
    const CStation* station = dbs ? dbs->GetOwner() : nullptr;
    // A break anywhere in the chain from variable to description counts as a block server.
    return station && station->GetDescription() ? station->GetDescription()->GetKind()
                                                : SysDescription::kBlockServer;
}
