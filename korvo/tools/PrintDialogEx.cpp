/*
 * Extends the standard print dialog with four margin fields and a choice of portrait or landscape.
 * OnInitDialog creates the controls and fills them from the members. A click on a radio button
 * changes the orientation member at once, whereas the margins are read back only in OnOK, which
 * keeps the dialog open if a field cannot be read.
 */
#include "korvo/tools/detail/PrintDialogEx.h"

#include "lang/Resource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CPrintDialogEx, CPrintDialog)

CPrintDialogEx::CPrintDialogEx(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : CPrintDialog(printSetupOnly, flags, parent)
{}

void CPrintDialogEx::GetMargins(int& left, int& right, int& top, int& bottom) const
{
    // Margins are never reported below 1: an empty field is stored as 0 and comes out as 1, while
    // 25 stays 25.
    left = std::max<LONG>(m_nMarginLeft, 1);
    right = std::max<LONG>(m_nMarginRight, 1);
    top = std::max<LONG>(m_nMarginTop, 1);
    bottom = std::max<LONG>(m_nMarginBottom, 1);
}

BYTE* CPrintDialogEx::GetDevModeBytes(int& size)
{
    // Cleared first, so that a null result comes with size 0.
    size = 0;
    if (!m_pd.hDevMode)
        return nullptr;
    auto* block = static_cast<BYTE*>(::GlobalLock(m_pd.hDevMode));
    ::GlobalUnlock(m_pd.hDevMode);
    // This is the size of the allocated block, which can be larger than the size once asked for.
    if (block)
        size = static_cast<int>(::GlobalSize(m_pd.hDevMode));
    return block;
}

// Accepts digits only, with blanks allowed around them; a sign, a decimal point or a unit is
// refused. An empty field counts as 0. On failure the value is left unchanged.
BOOL CPrintDialogEx::ReadMargin(const CString& text, LONG& value)
{
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
    {
        value = 0;
        return TRUE;
    }
    long long number = 0;
    for (int i = 0; i < trimmed.GetLength(); ++i)
    {
        // The cast matters for accented letters: a negative char passed to isdigit is undefined
        // behaviour.
        const unsigned char c = static_cast<unsigned char>(trimmed[i]);
        if (!std::isdigit(c))
            return FALSE;
        number = number * 10 + (c - '0');
        // Tested after every digit, so the wider type cannot overflow however long the input is.
        // 2147483647 still passes; 2147483648 is refused.
        if (number > 0x7FFFFFFF)
            return FALSE;
    }
    value = static_cast<LONG>(number);
    return TRUE;
}

BOOL CPrintDialogEx::OnInitDialog()
{
    CPrintDialog::OnInitDialog();
    ExtendDialog();
    const int y = GetRowHeight() - 20;
    // Two columns in two rows, 24 apart. The fields start 2 above their labels because they are 18
    // high against 14, which puts both centres at y + 7.
    AppendStatic(0xFFFF, m_staticLeft, 10, y, 35, 14);
    AppendStatic(0xFFFF, m_staticRight, 116, y, 35, 14);
    AppendStatic(0xFFFF, m_staticTop, 10, y + 24, 35, 14);
    AppendStatic(0xFFFF, m_staticBottom, 116, y + 24, 35, 14);
    AppendEdit(kLeftEdit, m_editLeft, 51, y - 2, 50, 18);
    AppendEdit(kRightEdit, m_editRight, 157, y - 2, 50, 18);
    AppendEdit(kTopEdit, m_editTop, 51, y + 22, 50, 18);
    AppendEdit(kBottomEdit, m_editBottom, 157, y + 22, 50, 18);
    // The frame reaches from y - 18 to y + 48 and so encloses the lower fields, which end at y +
    // 40.
    AppendGroupBox(0xFFFF, m_group, 4, y - 18, 209, 66);
    AppendRadioButton(IDC_PRINT_PORTRAIT, m_radioPortrait, 311, y - 2, 80, 14);
    AppendRadioButton(IDC_PRINT_LANDSCAPE, m_radioLandscape, 311, y + 22, 80, 14);
    // The pictures sit between the two radio buttons.
    const int iconTop = (y - 2 + y + 22 + 14) / 2 - 16;
    // Both pictures take the same place, and ShowOrientation leaves one of them visible. The radio
    // buttons span y - 2 to y + 36, so their middle is y + 17, and a picture 32 high starts at y +
    // 1.
    AppendIcon(IDC_PRINT_PORTRAIT_ICON, m_iconPortrait, IDR_PRINT_PORTRAIT, 263, iconTop, 32, 32);
    AppendIcon(IDC_PRINT_LANDSCAPE_ICON, m_iconLandscape, IDR_PRINT_LANDSCAPE, 263, iconTop, 32, 32);

    CFont* font = GetFont();
    SetControlText(m_staticLeft, "&Levý:", font);
    SetControlText(m_staticRight, "&Pravý:", font);
    SetControlText(m_staticTop, "&Horní:", font);
    SetControlText(m_staticBottom, "&Dolní:", font);
    SetControlNumber(m_editLeft, m_nMarginLeft, font);
    SetControlNumber(m_editRight, m_nMarginRight, font);
    SetControlNumber(m_editTop, m_nMarginTop, font);
    SetControlNumber(m_editBottom, m_nMarginBottom, font);
    SetControlText(m_radioPortrait, "Portrait", font);
    SetControlText(m_radioLandscape, "Landscape", font);
    SetControlText(m_group, " Margins (mm) ", font);
    ShowOrientation();
    return TRUE;
}

// Brings the buttons and pictures in line with m_nLandscape, where any value but 0 means
// landscape. Controls without a window are skipped.
void CPrintDialogEx::ShowOrientation()
{
    const BOOL landscape = m_nLandscape != 0;
    if (m_radioPortrait.m_hWnd)
        m_radioPortrait.SetCheck(landscape ? BST_UNCHECKED : BST_CHECKED);
    if (m_radioLandscape.m_hWnd)
        m_radioLandscape.SetCheck(landscape ? BST_CHECKED : BST_UNCHECKED);
    if (m_iconPortrait.m_hWnd)
        m_iconPortrait.ShowWindow(landscape ? SW_HIDE : SW_SHOW);
    if (m_iconLandscape.m_hWnd)
        m_iconLandscape.ShowWindow(landscape ? SW_SHOW : SW_HIDE);
}

BOOL CPrintDialogEx::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if ((id == IDC_PRINT_PORTRAIT || id == IDC_PRINT_LANDSCAPE) && HIWORD(wParam) == BN_CLICKED)
    {
        // The member is set before the redraw because ShowOrientation reads it. Other commands go
        // on to the base class.
        m_nLandscape = id == IDC_PRINT_LANDSCAPE ? 1 : 0;
        ShowOrientation();
        return TRUE;
    }
    return CPrintDialog::OnCommand(wParam, lParam);
}

void CPrintDialogEx::OnOK()
{
    struct Margin
    {
        CEdit& edit;
        LONG& value;
    };
    const Margin margins[] = {{m_editLeft, m_nMarginLeft},
                              {m_editRight, m_nMarginRight},
                              {m_editTop, m_nMarginTop},
                              {m_editBottom, m_nMarginBottom}};
    for (const Margin& margin : margins)
    {
        // A field that was not created keeps the margin its member already has.
        if (!margin.edit.m_hWnd)
            continue;
        CString text;
        margin.edit.GetWindowText(text);
        LONG value = 0;
        if (!ReadMargin(text, value))
        {
            // The focus moves to the field at fault, and returning without the base call leaves
            // the dialog open for a correction.
            GotoDlgCtrl(&margin.edit);
            ::MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        margin.value = value;
    }
    // The orientation chosen here is the printer's: its context is made with it.
    if (m_choice)
        m_choice->setup.orientation = m_nLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // Comes last because it ends the dialog; it is reached only when every existing field could be
    // read.
    CPrintDialog::OnOK();
}
