// The frame's property dialog.
#include "korvo/objects/detail/RamecPropDlg.h"

#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Edits a frame through a clone owned by the base, whose settings lie packed in two bytes. Each
// handler replaces only its own bits and keeps the others. After a handled command UpdateControls
// unpacks the bytes again and works out which controls matter for the present look, width and pen
// style. The radio buttons' ids follow the order of the stored values, so an id's distance from
// the first one is the value itself.
IMPLEMENT_DYNAMIC(CRamecPropDlg, CProperDlg)

CRamecPropDlg::CRamecPropDlg(const CRamec& frame, int mode, CWnd* parent)
    : CProperDlg(IDD_FRAME, parent, mode, static_cast<UINT>(frame.GetTypeId())),
      m_pFrame(TakeWorkingCopy(frame))
{}

void CRamecPropDlg::UpdateControls()
{
    const CRamec& frame = *m_pFrame;
    const int look = frame.GetLook();
    const int style = frame.GetPenStyle();
    const BOOL transparent = (frame.m_nWidth & CRamec::kTransparent) != 0;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    SetDlgItemInt(IDC_LINE_WIDTH, static_cast<UINT>(frame.GetLineWidth()), FALSE);
    // Radio buttons exist for styles 0 to 4 only. For a higher style from a file the id 0 matches
    // no button, and none is checked.
    CheckRadioButton(IDC_PEN_SOLID, IDC_PEN_DASH_DOT_DOT, style <= 4 ? IDC_PEN_SOLID + style : 0);
    CheckDlgButton(IDC_NO_BACKGROUND, transparent);
    CheckRadioButton(IDC_SHAPE_RECTANGLE, IDC_SHAPE_ROUND,
                     (frame.m_nStyle & CRamec::kRound) ? IDC_SHAPE_ROUND : IDC_SHAPE_RECTANGLE);
    CheckRadioButton(IDC_LOOK_PLAIN, IDC_LOOK_TWO_COLOUR, IDC_LOOK_PLAIN + look);

    // All start off, and the branches turn on what applies. A plain frame of width 5 gets only the
    // line colour; a dashed, transparent one of width 1 also gets the pen styles and the
    // transparent check, but no background colour.
    BOOL solidRadio = FALSE;
    BOOL otherRadios = FALSE;
    BOOL transparentCheck = FALSE;
    BOOL backgroundColour = FALSE;
    BOOL lineColour = FALSE;
    if (look != CRamec::kLookPlain)
    {
        // The raised and sunken looks have no pen style and no gaps.
        backgroundColour = lineColour = look == CRamec::kLookTwoColour;
    }
    else
    {
        lineColour = TRUE;
        if (frame.GetLineWidth() <= 1)
        {
            // Only a one-pixel pen is dashed; the gaps matter only for a dashed one.
            solidRadio = otherRadios = TRUE;
            transparentCheck = style != PS_SOLID;
            backgroundColour = style != PS_SOLID && !transparent;
        }
    }
    EnableItem(IDC_PEN_SOLID, solidRadio);
    for (int id = IDC_PEN_SOLID + 1; id <= IDC_PEN_DASH_DOT_DOT; ++id)
        EnableItem(id, otherRadios);
    EnableItem(IDC_NO_BACKGROUND, transparentCheck);
    EnableItem(IDC_BACKGROUND_COLOR, backgroundColour);
    EnableItem(IDC_FOREGROUND_COLOR, lineColour);
    for (int id = IDC_LOOK_PLAIN; id <= IDC_LOOK_RAISED; ++id)
        EnableItem(id, m_nEditMode != 1);
}

BOOL CRamecPropDlg::HandleClick(int id)
{
    CRamec& frame = *m_pFrame;
    // The two id ranges are handled before the switch because their ids are turned into values by
    // subtraction; the ids must stay consecutive.
    if (id >= IDC_PEN_SOLID && id <= IDC_PEN_DASH_DOT_DOT)
    {
        // Only the low four bits change: style byte 0x60 with the second pen button becomes 0x61.
        frame.m_nStyle = static_cast<BYTE>((frame.m_nStyle & ~CRamec::kPenStyleMask) | (id - IDC_PEN_SOLID));
        return TRUE;
    }
    if (id >= IDC_LOOK_PLAIN && id <= IDC_LOOK_TWO_COLOUR)
    {
        // The look sits in bits 4 and 5: 0x41, round and dashed, becomes 0x61 when the raised
        // look, value 2, is chosen.
        frame.m_nStyle = static_cast<BYTE>((frame.m_nStyle & ~CRamec::kLookMask) |
                                           ((id - IDC_LOOK_PLAIN) << CRamec::kLookShift));
        return TRUE;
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
        frame.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        // The bit shares its byte with the line width, which the toggle leaves alone.
        frame.m_nWidth ^= CRamec::kTransparent;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, frame.m_crBackground);
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(this, frame.m_crLine);
        return TRUE;
    case IDC_SHAPE_RECTANGLE:
        frame.m_nStyle &= static_cast<BYTE>(~CRamec::kRound);
        return TRUE;
    case IDC_SHAPE_ROUND:
        frame.m_nStyle |= CRamec::kRound;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CRamecPropDlg::HandleEdit(int)
{
    CRamec& frame = *m_pFrame;
    // Text that is no number counts as 0.
    const UINT number = GetDlgItemInt(IDC_LINE_WIDTH, nullptr, FALSE);
    // 0 becomes 1 and 100 becomes 30. The upper limit also keeps the number below 0x80, clear of
    // the transparent bit.
    const UINT width = std::clamp<UINT>(number, 1, CRamec::kMaxLineWidth);
    // For example, 0x81 with an entered 5 becomes 0x85. The pen style is not touched, so a dashed
    // style is still stored when the width returns to 1.
    frame.m_nWidth = static_cast<BYTE>((frame.m_nWidth & CRamec::kTransparent) | width);
    // The refill that follows shows the clamped width and switches the pen style buttons on or off
    // to suit it.
    return TRUE;
}

BOOL CRamecPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The line width is the only edit field and is taken when it loses the focus; the other
    // controls act on a click.
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_LINE_WIDTH, [this](int item) { return HandleEdit(item); },
        [this](int item) { return HandleClick(item); });
}
