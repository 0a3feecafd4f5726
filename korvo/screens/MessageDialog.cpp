// The program's message box: icon, centred buttons with their captions and results.
#include "korvo/screens/MessageDialog.h"

#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/WinUser.h"

#include <iterator>

namespace
{
// Shows a modal message box whose icon and buttons are both packed into one type value. The
// constructor splits that value, and the dialog's initialisation then shows one icon, centres the
// button row, and gives the buttons their captions and results. A click ends the dialog with the
// result stored for that button, which the two functions at the end return to their caller.
struct ButtonSet
{
    int count;
    UINT captions[3];
    int results[3];
};

// By the button part of the type; parts beyond the table show no button.
constexpr ButtonSet kButtonSets[] = {
    {1, {IDS_MESSAGE_OK, 0, 0}, {IDOK, 0, 0}},
    {2, {IDS_MESSAGE_OK, IDS_MESSAGE_CANCEL, 0}, {IDOK, IDCANCEL, 0}},
    {3, {IDS_MESSAGE_ABORT, IDS_MESSAGE_RETRY, IDS_MESSAGE_IGNORE}, {IDABORT, IDRETRY, IDIGNORE}},
    {3, {IDS_MESSAGE_YES, IDS_MESSAGE_NO, IDS_MESSAGE_CANCEL}, {IDYES, IDNO, IDCANCEL}},
    {2, {IDS_MESSAGE_YES, IDS_MESSAGE_NO, 0}, {IDYES, IDNO, 0}},
    {2, {IDS_MESSAGE_RETRY, IDS_MESSAGE_CANCEL, 0}, {IDRETRY, IDCANCEL, 0}},
};

constexpr int kButtonIds[3] = {IDC_MESSAGE_BUTTON1, IDC_MESSAGE_BUTTON2, IDC_MESSAGE_BUTTON3};
} // namespace

// Bits 4 to 7 pick the icon and bits 0 to 3 the button set; higher bits are ignored. Type 0x24
// gives icon 0x20, the question, and set 4, Yes and No.
CMessageDialog::CMessageDialog(CWnd* parent, const char* text, UINT type)
    : CDialog(IDD_MESSAGE, parent), m_strText(text), m_nIcon(type & 0xF0), m_nButtons(type & 0x0F)
{}

void CMessageDialog::ShowIcon()
{
    int id = 0;
    switch (m_nIcon)
    {
    case 0x10:
        id = IDC_MESSAGE_ICON_STOP;
        break;
    case 0x20:
        id = IDC_MESSAGE_ICON_QUESTION;
        break;
    case 0x30:
        id = IDC_MESSAGE_ICON_WARNING;
        break;
    case 0x40:
        id = IDC_MESSAGE_ICON_INFORMATION;
        break;
    default:
        return;
    }
    if (CWnd* icon = GetDlgItem(id))
        icon->ShowWindow(SW_SHOW);
}

void CMessageDialog::CentreButtons()
{
    CWnd* buttons[3] = {GetDlgItem(kButtonIds[0]), GetDlgItem(kButtonIds[1]), GetDlgItem(kButtonIds[2])};
    if (!buttons[0] || !buttons[1] || !buttons[2])
        return;
    RECT client{};
    GetClientRect(&client);
    RECT rects[3]{};
    for (int i = 0; i < 3; ++i)
    {
        // MoveWindow places a child in its parent's client coordinates, so the screen rectangles
        // are converted first.
        buttons[i]->GetWindowRect(&rects[i]);
        ScreenToClient(&rects[i]);
    }
    // Index of the last button the set shows, one less than its count in kButtonSets; a changed or
    // added set must be matched here too.
    int last = 0;
    if (m_nButtons == 1 || m_nButtons == 4 || m_nButtons == 5)
        last = 1;
    else if (m_nButtons == 2 || m_nButtons == 3)
        last = 2;
    // Evens out the margins: with a client width of 400 and buttons from 20 to 180, the shift is
    // (400 - 180 - 20) / 2 = 100, leaving 120 on both sides.
    const int shift = (client.right - rects[last].right - rects[0].left) / 2;
    for (int i = 0; i < 3; ++i)
    {
        buttons[i]->MoveWindow(rects[i].left + shift, rects[i].top, rects[i].right - rects[i].left,
                               rects[i].bottom - rects[i].top);
    }
}

void CMessageDialog::ShowButtons()
{
    if (m_nButtons >= std::size(kButtonSets))
        return;
    const ButtonSet& set = kButtonSets[m_nButtons];
    int* results[3] = {&m_nResult1, &m_nResult2, &m_nResult3};
    for (int i = 0; i < set.count; ++i)
    {
        CWnd* button = GetDlgItem(kButtonIds[i]);
        if (!button)
            continue;
        CString caption;
        caption.LoadString(set.captions[i]);
        button->SetWindowText(caption);
        button->ShowWindow(SW_SHOW);
        *results[i] = set.results[i];
    }
}

BOOL CMessageDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowIcon();
    CentreButtons();
    ShowButtons();
    SetDlgItemText(IDC_MESSAGE_TEXT, m_strText);
    return TRUE;
}

BOOL CMessageDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    // Cancelling ends the box with IDCANCEL whatever the set, so a caller offering only Yes and No
    // can get it as well.
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    case IDC_MESSAGE_BUTTON1:
        EndDialog(m_nResult1);
        return TRUE;
    case IDC_MESSAGE_BUTTON2:
        EndDialog(m_nResult2);
        return TRUE;
    case IDC_MESSAGE_BUTTON3:
        EndDialog(m_nResult3);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

int ShowMessageDialogId(CWnd* parent, UINT stringId, UINT type, int /*unused*/)
{
    CString text;
    text.LoadString(stringId);
    // The call is modal, so the local text outlives the dialog that shows it.
    return ShowMessageDialog(parent, text, type);
}

int ShowMessageDialog(CWnd* parent, const char* text, UINT type, int /*unused*/)
{
    CMessageDialog dialog(parent, text, type);
    return static_cast<int>(dialog.DoModal());
}
