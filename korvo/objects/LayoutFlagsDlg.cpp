// The library manager's layout-flags dialog: the boxes, their exclusions and their enabling.
#ifdef KORVO_LIBRARY_BUILD

#include "korvo/objects/LayoutFlagsDlg.h"

#include "korvo/objects/KisRect.h"
#include "lang/ids/LibCore.h"

#include "platform/ui/WinUser.h"
#include "platform/ui/Wnd.h"

// Keeps the dialog's state in one flag byte and treats the check boxes as a mere view of it. A
// click arrives in OnCommand, ClickBox computes the new byte from the old one, and ShowBoxes
// writes every check mark and enabled state back from it. The static functions hold the rules and
// need no window.
static_assert(CLayoutFlagsDlg::kTemplateId == IDD_LIB_LAYOUT_FLAGS);
static_assert(CLayoutFlagsDlg::kFirstBoxId == IDC_LIB_LAYOUT_STRETCH);
static_assert(CLayoutFlagsDlg::kFirstBoxId + CLayoutFlagsDlg::kBoxCount - 1 == IDC_LIB_LAYOUT_FOLLOW_BOTTOM);

namespace
{
constexpr int kStretchBox = CLayoutFlagsDlg::kFirstBoxId;
constexpr int kProportionalBox = CLayoutFlagsDlg::kFirstBoxId + 1;
// Indexed by box id minus kFirstBoxId, so the order must match the consecutive control ids.
constexpr BYTE kBoxBits[CLayoutFlagsDlg::kBoxCount] = {
    CKisRect::LAYOUT_SCALE,      CKisRect::LAYOUT_UNIFORM,  CKisRect::LAYOUT_KEEP_LEFT,
    CKisRect::LAYOUT_KEEP_RIGHT, CKisRect::LAYOUT_KEEP_TOP, CKisRect::LAYOUT_KEEP_BOTTOM};

// A keep edge and the follow edge across from it.
void Exclude(BYTE& flags, BYTE clicked, BYTE keep, BYTE follow)
{
    // Runs after the toggle: a click that cleared its bit matches neither branch and leaves the
    // opposite edge alone.
    if (clicked == keep && (flags & keep))
        flags = static_cast<BYTE>(flags & ~follow);
    else if (clicked == follow && (flags & follow))
        flags = static_cast<BYTE>(flags & ~keep);
}
} // namespace

CLayoutFlagsDlg::CLayoutFlagsDlg(BYTE flags, bool sizeFixed, CWnd* parent)
    : CDialog(kTemplateId, parent), m_flags(flags), m_sizeFixed(sizeFixed)
{}

BYTE CLayoutFlagsDlg::BitOfBox(int id)
{
    const int index = id - kFirstBoxId;
    return index >= 0 && index < kBoxCount ? kBoxBits[index] : BYTE{0};
}

bool CLayoutFlagsDlg::IsBoxEnabled(BYTE flags, int id, bool sizeFixed)
{
    if (id == kStretchBox)
        return !sizeFixed;
    if (id == kProportionalBox)
        return true;
    // Proportional only disables the edge boxes; their bits stay set and show again as checked.
    return BitOfBox(id) != 0 && !(flags & CKisRect::LAYOUT_UNIFORM);
}

BYTE CLayoutFlagsDlg::ClickBox(BYTE flags, int id, bool sizeFixed)
{
    const BYTE bit = BitOfBox(id);
    if (!bit || !IsBoxEnabled(flags, id, sizeFixed))
        return flags;
    flags = static_cast<BYTE>(flags ^ bit);
    // With stretch set, opposite edges may both be set.
    if (flags & CKisRect::LAYOUT_SCALE)
        return flags;
    Exclude(flags, bit, CKisRect::LAYOUT_KEEP_LEFT, CKisRect::LAYOUT_KEEP_RIGHT);
    Exclude(flags, bit, CKisRect::LAYOUT_KEEP_TOP, CKisRect::LAYOUT_KEEP_BOTTOM);
    // Clearing stretch makes such pairs illegal, and the keep edge wins: 0x19 toggles to 0x18,
    // then ends as 0x08.
    if (bit == CKisRect::LAYOUT_SCALE)
    {
        if (flags & CKisRect::LAYOUT_KEEP_LEFT)
            flags = static_cast<BYTE>(flags & ~CKisRect::LAYOUT_KEEP_RIGHT);
        if (flags & CKisRect::LAYOUT_KEEP_TOP)
            flags = static_cast<BYTE>(flags & ~CKisRect::LAYOUT_KEEP_BOTTOM);
    }
    return flags;
}

BOOL CLayoutFlagsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowBoxes();
    return TRUE;
}

void CLayoutFlagsDlg::ShowBoxes()
{
    // One click can change other boxes too, so all are refreshed.
    for (int i = 0; i < kBoxCount; ++i)
    {
        const int id = kFirstBoxId + i;
        CheckDlgButton(id, (m_flags & kBoxBits[i]) ? BST_CHECKED : BST_UNCHECKED);
        if (CWnd* box = GetDlgItem(id))
            box->EnableWindow(IsBoxEnabled(m_flags, id, m_sizeFixed) ? TRUE : FALSE);
    }
}

BOOL CLayoutFlagsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (BitOfBox(id) != 0)
    {
        // Other commands, such as OK, go to the base class.
        m_flags = ClickBox(m_flags, id, m_sizeFixed);
        ShowBoxes();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

#endif
