// The text chosen by value's property dialog.
#include "korvo/objects/detail/DynKecyPropDlg.h"

#include "korvo/objects/detail/PickObjectFont.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Edits a working copy of the text, one state at a time. The state being edited is the one the
// copy's value selects, so the test value field and the spin button move between states by setting
// that value. Finished edit fields and clicks go to separate handlers, which change the copy and
// return TRUE for the ids they know. UpdateControls goes the other way and fills the controls from
// the copy.
IMPLEMENT_DYNAMIC(CDynKecyPropDlg, CProperDlg)

namespace
{
// Two bits each, 0x03000000 and 0x0C000000, so that changing one alignment leaves the other, the
// colour and the flags as they are.
constexpr DWORD kHAlignBits = 3u << CDynKecy::kHAlignShift;
constexpr DWORD kVAlignBits = 3u << CDynKecy::kVAlignShift;

// The ids whose typed text HandleEditDone reads; other commands are meant for HandleClick.
bool IsEditField(int id)
{
    return id == IDC_CAPTION || id == IDC_TEST_VALUE || id == IDC_STATE_COUNT;
}

// The radio button of an alignment 0 to 2 (none checked for the unused value 3).
int RadioOf(int first, DWORD bits)
{
    return bits <= 2 ? first + static_cast<int>(bits) : 0;
}
} // namespace

CDynKecyPropDlg::CDynKecyPropDlg(const CDynKecy& text, int mode, CWnd* parent)
    : CProperDlg(IDD_TEXT_BY_VALUE, parent, mode, static_cast<UINT>(text.GetTypeId())),
      m_pText(TakeWorkingCopy(text))
{}

void CDynKecyPropDlg::UpdateControls()
{
    const CDynKecy& text = *m_pText;
    const int state = State();
    const DWORD word = text.m_backgrounds.GetAt(state);
    const int states = text.GetStateCount();
    // The layout flags and both zoom options can be changed only in edit mode 0.
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (word & CDynKecy::kNoBackground) != 0);
    EnableItem(IDC_BACKGROUND_COLOR, (word & CDynKecy::kNoBackground) == 0);
    CheckRadioButton(IDC_ALIGN_LEFT, IDC_ALIGN_CENTER,
                     RadioOf(IDC_ALIGN_LEFT, (word >> CDynKecy::kHAlignShift) & 3));
    CheckDlgButton(IDC_FONT_FOLLOWS_ZOOM, (text.m_nFlags & CDynKecy::kFontFollowsZoom) != 0);
    EnableItem(IDC_FONT_FOLLOWS_ZOOM, m_nEditMode == 0);
    SetDlgItemText(IDC_CAPTION, text.m_texts.GetAt(state));
    CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE,
                     RadioOf(IDC_ALIGN_TOP, (word >> CDynKecy::kVAlignShift) & 3));
    // Vertical placement is offered only for a single line, since the Windows text call ignores it
    // for several. The loop needs the three ids to follow one another.
    for (int id = IDC_ALIGN_TOP; id <= IDC_ALIGN_MIDDLE; ++id)
        EnableItem(id, (word & CDynKecy::kSingleLine) != 0);
    CheckDlgButton(IDC_SINGLE_LINE, (word & CDynKecy::kSingleLine) != 0);
    SetDlgItemValue(this, IDC_TEST_VALUE, &text.m_value.bits, valueLong);
    CheckDlgButton(IDC_ZOOM_BY_HEIGHT, (text.m_nFlags & CDynKecy::kZoomByHeight) != 0);
    EnableItem(IDC_ZOOM_BY_HEIGHT, m_nEditMode == 0);
    // The value is handed over by address as a LONG, so the int count needs a variable of that
    // type.
    const LONG count = states;
    SetDlgItemValue(this, IDC_STATE_COUNT, &count, valueLong);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        // Positions are state indexes from zero: four states give the range 0 to 3.
        spin->SetRange32(0, states - 1);
        spin->SetPos32(state);
    }
    EnableItem(IDC_STATE_SPIN, states >= 2);
}

BOOL CDynKecyPropDlg::HandleClick(int id)
{
    CDynKecy& text = *m_pText;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        text.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        // The bit in the copy is flipped without reading the check box, which UpdateControls sets
        // from that bit.
        Background() ^= CDynKecy::kNoBackground;
        return TRUE;
    case IDC_BACKGROUND_COLOR: {
        DWORD& word = Background();
        // Only the low 24 bits are replaced, so the alignments and flags in the upper byte survive
        // a new colour. If PickColor returns false, the word stays as it is.
        COLORREF colour = word & CDynKecy::kColorMask;
        if (PickColor(this, colour))
            word = (word & ~CDynKecy::kColorMask) | (colour & CDynKecy::kColorMask);
        return TRUE;
    }
    case IDC_FOREGROUND_COLOR: {
        COLORREF colour = text.m_textColors.GetAt(State());
        if (PickColor(this, colour))
            text.m_textColors.SetAt(State(), colour);
        return TRUE;
    }
    case IDC_ALIGN_LEFT:
    case IDC_ALIGN_RIGHT:
    case IDC_ALIGN_CENTER: {
        DWORD& word = Background();
        // The distance between the ids is the stored value, so they must run left, right, centre:
        // centre gives 2, stored as 0x02000000.
        word = (word & ~kHAlignBits) | (static_cast<DWORD>(id - IDC_ALIGN_LEFT) << CDynKecy::kHAlignShift);
        return TRUE;
    }
    case IDC_ALIGN_TOP:
    case IDC_ALIGN_BOTTOM:
    case IDC_ALIGN_MIDDLE: {
        DWORD& word = Background();
        word = (word & ~kVAlignBits) | (static_cast<DWORD>(id - IDC_ALIGN_TOP) << CDynKecy::kVAlignShift);
        return TRUE;
    }
    case IDC_FONT:
        PickObjectFont(this, text.m_nFont, text.m_nFontWidth, text.m_nFontHeight, text.m_rcDesign,
                       text.m_rect, (text.m_nFlags & CDynKecy::kFontFollowsZoom) != 0,
                       (text.m_nFlags & CDynKecy::kZoomByHeight) != 0);
        return TRUE;
    case IDC_FONT_FOLLOWS_ZOOM:
        text.m_nFlags ^= CDynKecy::kFontFollowsZoom;
        return TRUE;
    case IDC_SINGLE_LINE:
        Background() ^= CDynKecy::kSingleLine;
        return TRUE;
    case IDC_ZOOM_BY_HEIGHT:
        text.m_nFlags ^= CDynKecy::kZoomByHeight;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDynKecyPropDlg::HandleEditDone(int id)
{
    CDynKecy& text = *m_pText;
    CString typed;
    GetDlgItemText(id, typed);
    switch (id)
    {
    case IDC_CAPTION:
        // The caption goes to the state selected at this moment, so it has to be taken over before
        // the value moves on.
        text.m_texts.SetAt(State(), typed);
        return TRUE;
    case IDC_TEST_VALUE: {
        // Held to the states: the value shown is the state edited.
        LONG value = 0;
        // Text that is no number changes nothing; with three states, 9 is taken as 2.
        if (ParseItemValue(typed, &value, valueLong))
            text.m_value.SetLong(std::clamp<LONG>(value, 0, text.GetStateCount() - 1));
        return TRUE;
    }
    case IDC_STATE_COUNT: {
        LONG count = 0;
        // The upper end is held here and the lower one in SetStateCount, so a typed 0 gives one
        // state.
        if (ParseItemValue(typed, &count, valueLong))
            text.SetStateCount(static_cast<int>(std::min<LONG>(count, kMaxStates)));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CDynKecyPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CDynKecyPropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // Done while the value still selects the old state; after the move, a caption just typed
        // would land in the new one.
        CommitFocusedEdit();
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        CDynKecy& text = *m_pText;
        // Added in 64 bits so that the sum cannot overflow before it is clamped. From state 2 of
        // three, a step of +1 gives 3, which is held to 2.
        const LONGLONG moved = static_cast<LONGLONG>(text.m_value.Long()) + step->iDelta;
        text.m_value.SetLong(static_cast<LONG>(std::clamp<LONGLONG>(moved, 0, text.GetStateCount() - 1)));
        ControlsChanged();
        // For UDN_DELTAPOS a result of zero lets the control change its position.
        if (result)
            *result = 0;
        return TRUE;
    }
    return CProperDlg::OnNotify(wParam, lParam, result);
}
