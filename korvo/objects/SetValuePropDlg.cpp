// The set-value button's property dialog: the value written and the shared face controls.
#include "korvo/objects/detail/SetValuePropDlg.h"

#include "korvo/util/NumberText.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a working copy of the set-value button. Face hands the shared face controls pointers into
// that copy, while the mode, type and preset controls are handled here. OnCommand sends finished
// edits to HandleEditDone and clicks to HandleClick; both change the copy, and UpdateControls
// shows its state. The preset is one set of bits, so ReadPreset has to keep it in step with the
// chosen value type.
IMPLEMENT_DYNAMIC(CSetValuePropDlg, CProperDlg)

namespace
{
// The dialog item type of a button value type: long or float.
int ItemTypeOf(int valueType)
{
    // Text also maps to long; callers deal with the text type before they use the preset.
    return valueType == CSetValue::kTypeFloat ? valueFloat : valueLong;
}
} // namespace

CSetValuePropDlg::CSetValuePropDlg(const CSetValue& button, int mode, CWnd* parent)
    : CProperDlg(IDD_SET_VALUE, parent, mode, static_cast<UINT>(button.GetTypeId())),
      m_pButton(TakeWorkingCopy(button))
{}

ButtonFaceFields CSetValuePropDlg::Face() const
{
    // The pointers lead straight into the working copy, so changes made through them need no
    // copying back. They hold only as long as that button exists.
    CSetValue& b = *m_pButton;
    ButtonFaceFields face;
    face.word = &b.m_faceWord;
    face.textColor = &b.m_textColor;
    face.caption = &b.m_caption;
    face.bitmap = &b.m_nBitmap;
    face.font = &b.m_nFont;
    face.fontHeight = &b.m_nFontHeight;
    face.fontWidth = &b.m_nFontWidth;
    face.flags = &b.m_nFlags;
    face.followsZoom = CSetValue::kFontFollowsZoom;
    face.zoomByHeight = CSetValue::kZoomByHeight;
    face.frame = CSetValue::kButtonFrame;
    face.design = &b.m_rcDesign;
    face.rect = &b.m_rect;
    return face;
}

void CSetValuePropDlg::UpdateControls()
{
    CSetValue& button = *m_pButton;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    UpdateButtonFaceControls(*this, Face(), m_nEditMode);
    const BOOL source = button.HasSource();
    CheckRadioButton(IDC_FROM_PRESET, IDC_FROM_SOURCE, source ? IDC_FROM_SOURCE : IDC_FROM_PRESET);
    const int type = button.GetValueType();
    // The three type buttons need consecutive ids in the order long, float, text: type 2 checks
    // IDC_TYPE_LONG + 1. A type of 0 passes 0 instead of a button id.
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_TEXT,
                     type >= CSetValue::kTypeLong && type <= CSetValue::kTypeText ? IDC_TYPE_LONG + type - 1
                                                                                  : 0);
    // Follows the rule in SetValueType, which refuses text without a source.
    EnableItem(IDC_TYPE_TEXT, source);
    if (type == CSetValue::kTypeText)
        SetDlgItemText(IDC_TEST_VALUE, "");
    else
        SetDlgItemValue(this, IDC_TEST_VALUE, &button.m_preset.bits, ItemTypeOf(type));
    EnableItem(IDC_TEST_VALUE, !source);
}

BOOL CSetValuePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsButtonFaceEditField(LOWORD(wParam)) || LOWORD(wParam) == IDC_TEST_VALUE,
        [this](int id) { return HandleEditDone(id); }, [this](int id) { return HandleClick(id); });
}

// Expects the new type to be set in the button already; previousType tells how the present preset
// bits are to be read.
void CSetValuePropDlg::ReadPreset(int previousType)
{
    CSetValue& button = *m_pButton;
    const int type = button.GetValueType();
    if (type == CSetValue::kTypeText)
        return;
    CString text;
    GetDlgItemText(IDC_TEST_VALUE, text);
    DWORD value = button.m_preset.bits;
    // The typed text is tried first under the new type, and the preset changes only if it parses.
    if (ParseItemValue(text, &value, ItemTypeOf(type)))
    {
        button.m_preset.bits = value;
        return;
    }
    // Otherwise the old bits are converted, because the same bits mean another number in the other
    // type: a long 1 read as a float is about 1.4e-45. Coming from text there is no earlier number
    // type to convert from, so the bits stay.
    if (previousType != type && previousType != CSetValue::kTypeText)
        ConvertValueType(ItemTypeOf(previousType), ItemTypeOf(type), &button.m_preset.bits);
}

BOOL CSetValuePropDlg::HandleClick(int id)
{
    CSetValue& button = *m_pButton;
    switch (id)
    {
    case IDOK:
        // CopySettings copies the whole flag byte, so a pressed bit left in the working copy would
        // travel with it.
        EndWithOk([&button] { button.m_nFlags &= static_cast<BYTE>(~CSetValue::kPressed); });
        return TRUE;
    case IDCANCEL:
        EndDialog(0);
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        button.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
    case IDC_TYPE_TEXT: {
        // Must be read before SetValueType overwrites it, or ReadPreset could not tell that a
        // conversion is due.
        const int previous = button.GetValueType();
        // The ids map to types 1 to 3. If text is refused, the type stays the same and ReadPreset
        // converts nothing.
        button.SetValueType(id - IDC_TYPE_LONG + 1);
        ReadPreset(previous);
        return TRUE;
    }
    case IDC_FROM_PRESET:
        button.UsePreset();
        return TRUE;
    case IDC_FROM_SOURCE:
        button.UseSource();
        return TRUE;
    default:
        return HandleButtonFaceClick(*this, Face(), id);
    }
}

BOOL CSetValuePropDlg::HandleEditDone(int id)
{
    if (id == IDC_TEST_VALUE)
    {
        // Both types are equal here, so text that does not parse leaves the preset unchanged.
        ReadPreset(m_pButton->GetValueType());
        return TRUE;
    }
    return HandleButtonFaceEditDone(*this, Face(), id);
}
