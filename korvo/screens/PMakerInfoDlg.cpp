// The variable information dialog.
#include "korvo/screens/PMakerInfoDlg.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "lang/Resource.h"

#include "platform/base/String.h"

namespace
{
// Fills the dialog once, as it opens, by following the owner links from the variable to its block,
// on to the station and then to the station's description. The walk ends at the first null link,
// and the controls for the levels beyond it are left untouched.
void SetNumber(CWnd& dialog, int id, int value)
{
    CString text;
    text.Format("%d", value);
    dialog.SetDlgItemText(id, text);
}
} // namespace

CPMakerInfoDlg::CPMakerInfoDlg(CWnd* parent, CPMaker* variable)
    : CDialog(IDD_VARIABLE_INFORMATION, parent), m_pVar(variable)
{}

BOOL CPMakerInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_pVar)
        return TRUE;
    SetDlgItemText(IDC_INFO_NAME, m_pVar->GetNameString());
    CString typeText;
    // The type is added to the first string id, so the type names must have consecutive ids in the
    // order of the type values.
    typeText.LoadString(IDS_TYPE_NAME_FIRST + m_pVar->PMakerType);
    SetDlgItemText(IDC_INFO_TYPE, typeText);
    // Shown as a signed 16-bit number: 65535 appears as -1.
    SetNumber(*this, IDC_INFO_OFFSET, static_cast<SHORT>(m_pVar->GetOffset()));
    // Only the low three bits are shown, so the range is 0 to 7.
    SetNumber(*this, IDC_INFO_BIT, m_pVar->GetBit() & 0x07);
    const CDbs* block = m_pVar->GetOwner();
    if (!block)
        return TRUE;
    SetDlgItemText(IDC_INFO_BLOCK, block->GetNameString());
    SetNumber(*this, IDC_INFO_ADDRESS1, block->BuffAttr1);
    SetNumber(*this, IDC_INFO_ADDRESS2, block->BuffAttr2);
    SetNumber(*this, IDC_INFO_ADDRESS3, block->BufferSize);
    const CStation* station = block->GetOwner();
    if (!station)
        return TRUE;
    SetDlgItemText(IDC_INFO_STATION, station->GetNameString());
    if (const SysDescription* description = station->GetDescription())
    {
        SetDlgItemText(IDC_INFO_SYSTEM, description->GetName());
        SetDlgItemText(IDC_INFO_BLOCK_TEXT1, description->GetBlockItem(0));
        SetDlgItemText(IDC_INFO_BLOCK_TEXT2, description->GetBlockItem(1));
    }
    return TRUE;
}
