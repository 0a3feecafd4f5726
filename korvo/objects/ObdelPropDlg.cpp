// The rectangle's property dialog.
#include "korvo/objects/detail/ObdelPropDlg.h"

#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a rectangle through a private clone, so the shape passed in is untouched while the dialog
// is open. OnCommand builds a click handler for RouteCommand; each click changes the clone's
// fields at once, without reading the controls. UpdateControls goes the other way and derives
// checks and enabled states from the clone alone. The two button tables tie control ids to field
// values for both directions.
IMPLEMENT_DYNAMIC(CObdelPropDlg, CProperDlg)

namespace
{
// The pattern buttons in pattern order 0 to 5, then the solid one.
constexpr int kPatternButtons[] = {IDC_FILL_HORIZONTAL, IDC_FILL_VERTICAL, IDC_FILL_FDIAGONAL,
                                   IDC_FILL_BDIAGONAL,  IDC_FILL_CROSS,    IDC_FILL_DIAGCROSS};
constexpr int kBorderButtons[] = {IDC_BORDER_NONE, IDC_BORDER_SUNKEN, IDC_BORDER_RAISED};
} // namespace

// The cast relies on Clone giving back a CObdel or a class derived from it.
CObdelPropDlg::CObdelPropDlg(const CObdel& shape, int mode, CWnd* parent)
    : CProperDlg(IDD_RECTANGLE, parent, mode, static_cast<UINT>(shape.GetTypeId())),
      m_pShape(static_cast<CObdel*>(shape.Clone()))
{}

CObdelPropDlg::~CObdelPropDlg()
{
    // The clone belongs to the dialog and dies with it, so a pointer from GetWorkingCopy must not
    // be used after that.
    delete m_pShape;
}

CKisRect* CObdelPropDlg::GetWorkingCopy()
{
    return m_pShape;
}

// The index in kPatternButtons is the pattern value: IDC_FILL_CROSS stands at index 4 and gives 4.
// The result -1 lets OnCommand go on to the other buttons.
int CObdelPropDlg::PatternOfButton(int id)
{
    if (id == IDC_FILL_SOLID)
        return CObdel::kSolid;
    for (int pattern = 0; pattern <= CObdel::kLastHatch; ++pattern)
        if (kPatternButtons[pattern] == id)
            return pattern;
    return -1;
}

void CObdelPropDlg::UpdateControls()
{
    const CObdel& shape = *m_pShape;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    // Pattern 3 selects IDC_FILL_BDIAGONAL and 255 the solid button; the bound check keeps other
    // values from indexing past the table.
    const int patternButton = shape.m_nPattern == CObdel::kSolid       ? IDC_FILL_SOLID
                              : shape.m_nPattern <= CObdel::kLastHatch ? kPatternButtons[shape.m_nPattern]
                                                                       : 0;
    CheckDlgButton(IDC_FILL_SOLID, patternButton == IDC_FILL_SOLID);
    for (int id : kPatternButtons)
        CheckDlgButton(id, patternButton == id);
    CheckDlgButton(IDC_NO_BACKGROUND, (shape.m_nFlags & CObdel::kSeeThrough) != 0);
    CheckDlgButton(IDC_SHAPE_OUTLINE, (shape.m_nFlags & CObdel::kOutline) != 0);
    CheckDlgButton(IDC_SHAPE_ROUNDED, (shape.m_nFlags & CObdel::kRounded) != 0);
    CheckRadioButton(IDC_SHAPE_RECTANGLE, IDC_SHAPE_ELLIPSE,
                     (shape.m_nFlags & CObdel::kEllipse) ? IDC_SHAPE_ELLIPSE : IDC_SHAPE_RECTANGLE);
    const int border = shape.GetBorder();
    // The table index is the border value itself, here and in OnCommand, so the order none,
    // sunken, raised must stay.
    for (int i = 0; i < 3; ++i)
        CheckDlgButton(kBorderButtons[i], border == i);
    EnableItem(IDC_SHAPE_ROUNDED, border == 0);
    // Flags 0x0A (outline and raised) are three-dimensional and disable fill and colours; 0x02
    // without the outline bit does not.
    const BOOL threeD = shape.IsThreeDimensional();
    EnableItem(IDC_FILL_SOLID, !threeD);
    for (int id : kPatternButtons)
        EnableItem(id, !threeD);
    EnableItem(IDC_NO_BACKGROUND, !threeD);
    EnableItem(IDC_FOREGROUND_COLOR, !threeD);
    // The default flags 0x0C contain the see-through bit, so the fill colour starts disabled.
    EnableItem(IDC_BACKGROUND_COLOR, !threeD && !(shape.m_nFlags & CObdel::kSeeThrough));
    for (int id : kBorderButtons)
        EnableItem(id, m_nEditMode != 1);
    EnableItem(IDC_SHAPE_OUTLINE, m_nEditMode != 1);
}

BOOL CObdelPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto click = [this](int id) -> BOOL {
        CObdel& shape = *m_pShape;
        // The test is for 0 or more because pattern 0 is a valid hatch.
        if (const int pattern = PatternOfButton(id); pattern >= 0)
        {
            shape.m_nPattern = static_cast<WORD>(pattern);
            return TRUE;
        }
        for (int i = 0; i < 3; ++i)
        {
            if (kBorderButtons[i] == id)
            {
                // Only the two border bits are replaced: flags 0x0E with i = 1 become 0x0D,
                // keeping outline and see-through.
                shape.m_nFlags = static_cast<BYTE>((shape.m_nFlags & ~CObdel::kBorderMask) | i);
                return TRUE;
            }
        }
        switch (id)
        {
        case IDOK:
            EndWithOk();
            return TRUE;
        case IDCANCEL:
            EndWithCancel();
            return TRUE;
        case IDC_LAYOUT_FLAGS:
            shape.EditLayoutFlags(this, 0);
            return TRUE;
        case IDC_NO_BACKGROUND:
            // The bit is flipped in the clone, and UpdateControls sets the check box from it.
            shape.m_nFlags ^= CObdel::kSeeThrough;
            return TRUE;
        case IDC_SHAPE_OUTLINE:
            shape.m_nFlags ^= CObdel::kOutline;
            return TRUE;
        case IDC_SHAPE_ROUNDED:
            shape.m_nFlags ^= CObdel::kRounded;
            return TRUE;
        case IDC_SHAPE_RECTANGLE:
            shape.m_nFlags &= static_cast<BYTE>(~CObdel::kEllipse);
            return TRUE;
        case IDC_SHAPE_ELLIPSE:
            shape.m_nFlags |= CObdel::kEllipse;
            return TRUE;
        case IDC_FOREGROUND_COLOR:
            PickColor(this, shape.m_crLine);
            return TRUE;
        case IDC_BACKGROUND_COLOR:
            PickColor(this, shape.m_crFill);
            return TRUE;
        default:
            return FALSE;
        }
    };
    return RouteCommand(
        wParam, lParam, FALSE, [](int) { return FALSE; }, click);
}
