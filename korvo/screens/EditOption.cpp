// The page editor's options dialog.
#include "korvo/screens/EditOption.h"

#include "lang/Resource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

// Keeps four option values and shows them in the controls. A click changes the values first, then
// UpdateControls sets every control from them, so the values and not the controls hold the state.
// The two mark flags together stand for three radio buttons, and both are written on each choice
// so that they are never set at once.
CEditOption::CEditOption(CWnd* parent, BOOL dottedMarks, BOOL resizeTogether, BOOL scaleSizes,
                         BOOL thickMarks)
    : CDialog(IDD_EDIT_OPTION, parent), m_bDottedMarks(dottedMarks), m_bResizeTogether(resizeTogether),
      m_bScaleSizes(scaleSizes), m_bThickMarks(thickMarks)
{
    m_nIDHelp = kHelpContext;
}

BOOL CEditOption::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateControls();
    return TRUE;
}

void CEditOption::UpdateControls()
{
    // Thick wins should a caller pass both flags set; neither flag means solid.
    const UINT marks = m_bThickMarks ? IDC_MARKS_THICK : m_bDottedMarks ? IDC_MARKS_DOTTED : IDC_MARKS_SOLID;
    CheckRadioButton(IDC_MARKS_SOLID, IDC_MARKS_THICK, marks);
    CheckDlgButton(IDC_RESIZE_TOGETHER, m_bResizeTogether ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCALE_SIZES, m_bScaleSizes ? BST_CHECKED : BST_UNCHECKED);
    // Greyed while items are not resized together, but m_bScaleSizes keeps its value and shows
    // again once the option is back on.
    if (CWnd* scale = GetDlgItem(IDC_SCALE_SIZES))
        scale->EnableWindow(m_bResizeTogether);
}

BOOL CEditOption::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        switch (LOWORD(wParam))
        {
        case IDC_MARKS_SOLID:
            m_bDottedMarks = FALSE;
            m_bThickMarks = FALSE;
            break;
        case IDC_MARKS_DOTTED:
            m_bDottedMarks = TRUE;
            m_bThickMarks = FALSE;
            break;
        case IDC_MARKS_THICK:
            m_bDottedMarks = FALSE;
            m_bThickMarks = TRUE;
            break;
        case IDC_RESIZE_TOGETHER:
            m_bResizeTogether = !m_bResizeTogether;
            break;
        case IDC_SCALE_SIZES:
            m_bScaleSizes = !m_bScaleSizes;
            break;
        default:
            // Clicks on other buttons, OK and Cancel among them, go to the base class and change
            // no option.
            return CDialog::OnCommand(wParam, lParam);
        }
        UpdateControls();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
