// The text fields' shared dialog controls.
#include "korvorep/items/TextFieldControls.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

#include <cstdio>

namespace
{
// Turns notifications of the shared controls into changes of the edited field, written straight
// through the references in TextFieldSettings. HandleTextFieldCommand sorts the id with KindOf,
// drops notifications of the wrong code, changes one setting and then runs the caller's callback.
// The two number functions stand apart from this and form a pair, one showing a value and the
// other reading it back.
enum class ControlKind
{
    NotShared,
    Button, // acts when clicked
    Edit,   // acts when it loses the focus
};

// A new shared control needs an entry here and a case in HandleTextFieldCommand; without the entry
// its commands go back to the dialog as not shared.
ControlKind KindOf(UINT id)
{
    switch (id)
    {
    case IDC_REP_MASK:
    case IDC_REP_GROUP:
        return ControlKind::Edit;
    case IDC_REP_USE_MASK:
    case IDC_REP_TRANSPARENT:
    case IDC_REP_BK_COLOUR:
    case IDC_REP_TEXT_COLOUR:
    case IDC_REP_FONT:
    case IDC_REP_HALIGN_LEFT:
    case IDC_REP_HALIGN_RIGHT:
    case IDC_REP_HALIGN_CENTRE:
    case IDC_REP_VALIGN_TOP:
    case IDC_REP_VALIGN_BOTTOM:
    case IDC_REP_VALIGN_CENTRE:
        return ControlKind::Button;
    default:
        return ControlKind::NotShared;
    }
}
} // namespace

BOOL HandleTextFieldCommand(CWnd& dialog, const TextFieldSettings& field, UINT id, UINT code,
                            const std::function<void()>& changed)
{
    const ControlKind kind = KindOf(id);
    if (kind == ControlKind::NotShared)
        return FALSE;
    // Still TRUE, so the caller stops here: a notification for each keystroke in an edit neither
    // changes the field nor runs the callback.
    if (code != (kind == ControlKind::Edit ? EN_KILLFOCUS : BN_CLICKED))
        return TRUE;
    switch (id)
    {
    case IDC_REP_USE_MASK:
        field.useMask = field.useMask ? 0 : 1;
        break;
    case IDC_REP_MASK:
        dialog.GetDlgItemText(IDC_REP_MASK, field.mask);
        break;
    case IDC_REP_GROUP: {
        BOOL read = FALSE;
        const int group = static_cast<int>(dialog.GetDlgItemInt(IDC_REP_GROUP, &read, TRUE));
        // With a lowest group of 0, a typed -5 becomes 0; text that is no number keeps the old
        // group.
        if (read)
            field.group = static_cast<WORD>(group < field.lowestGroup ? field.lowestGroup : group);
        break;
    }
    case IDC_REP_TRANSPARENT:
        field.transparent = field.transparent ? 0 : 1;
        break;
    case IDC_REP_BK_COLOUR:
        PickColor(&dialog, field.bkColour);
        break;
    case IDC_REP_TEXT_COLOUR:
        PickColor(&dialog, field.textColour);
        break;
    case IDC_REP_FONT:
        // The font number is renewed only after a successful pick, because it has to stand for the
        // LOGFONT just chosen.
        if (PickItemFont(&dialog, field.logFont, field.fontHeight, field.fontWidth, field.rect, field.rect,
                         FALSE, FALSE))
            field.fontIndex = AddReportFont(&field.logFont);
        break;
    case IDC_REP_HALIGN_LEFT:
    case IDC_REP_HALIGN_RIGHT:
    case IDC_REP_HALIGN_CENTRE:
        // Relies on the three ids being consecutive from the left one, which stores 0; the dialog
        // adds the number to the same id to check the button again.
        field.hAlign = static_cast<WORD>(id - IDC_REP_HALIGN_LEFT);
        break;
    case IDC_REP_VALIGN_TOP:
    case IDC_REP_VALIGN_BOTTOM:
    case IDC_REP_VALIGN_CENTRE:
        field.vAlign = static_cast<WORD>(id - IDC_REP_VALIGN_TOP);
        break;
    }
    // Runs even when nothing was taken over, which lets the dialog replace an unreadable group
    // number with the one still held.
    changed();
    return TRUE;
}

void ShowFieldNumber(CWnd& dialog, int id, bool isFloat, bool hex, float floatValue, LONG longValue)
{
    CString text;
    if (isFloat)
        text.Format("%g", static_cast<double>(floatValue));
    else
        text.Format(hex ? "%lX" : "%ld", static_cast<long>(longValue));
    dialog.SetDlgItemText(id, text);
}

void ReadFieldNumber(CWnd& dialog, int id, bool isFloat, bool hex, float& floatValue, LONG& longValue)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    if (isFloat)
    {
        float value = 0;
        // An empty edit gives no conversion and keeps the old value, while 12abc gives 12, since
        // scanning stops at the first character that does not fit.
        if (std::sscanf(text, "%g", &value) == 1)
            floatValue = value;
    }
    else if (hex)
    {
        unsigned value = 0;
        // Read as unsigned and then cast, so FFFFFFFF becomes -1.
        if (std::sscanf(text, "%x", &value) == 1)
            longValue = static_cast<LONG>(value);
    }
    else
    {
        int value = 0;
        if (std::sscanf(text, "%d", &value) == 1)
            longValue = value;
    }
}
