// The text style controls: what they show, what is enabled, and what each one edits.
#include "korvo/objects/detail/TextStyleControls.h"

#include "korvo/objects/Text.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

namespace
{
// Translates between a text's flag byte and its style controls, for any dialog that has them.
// UpdateTextStyleControls sets checks and enabling from the byte; HandleTextStyleClick changes the
// byte or a colour and answers FALSE for other ids, so the caller can handle those itself. The
// byte is the only state: no button is read back, so the controls need an update after a click.
void Enable(CWnd& dialog, int id, BOOL on)
{
    if (CWnd* item = dialog.GetDlgItem(id))
        item->EnableWindow(on);
}
} // namespace

void UpdateTextStyleControls(CWnd& dialog, BYTE flags, int mode)
{
    Enable(dialog, IDC_LAYOUT_FLAGS, mode == 0);
    Enable(dialog, IDC_FONT_FOLLOWS_ZOOM, mode == 0);
    Enable(dialog, IDC_ZOOM_BY_HEIGHT, mode == 0);
    const int hAlign = flags & CText::kHAlignMask;
    const int vAlign = (flags & CText::kVAlignMask) >> CText::kVAlignShift;
    // Two bits can hold 3, which has no button; 0 is passed then in place of a button's id. The
    // ids must run in the order of the stored values: left, right, centre.
    dialog.CheckRadioButton(IDC_ALIGN_LEFT, IDC_ALIGN_CENTER, hAlign <= 2 ? IDC_ALIGN_LEFT + hAlign : 0);
    dialog.CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE, vAlign <= 2 ? IDC_ALIGN_TOP + vAlign : 0);
    dialog.CheckDlgButton(IDC_SINGLE_LINE, (flags & CText::kSingleLine) != 0);
    dialog.CheckDlgButton(IDC_NO_BACKGROUND, (flags & CText::kTransparent) != 0);
    dialog.CheckDlgButton(IDC_FONT_FOLLOWS_ZOOM, (flags & CText::kFontFollowsLayout) != 0);
    dialog.CheckDlgButton(IDC_ZOOM_BY_HEIGHT, (flags & CText::kByHeight) != 0);
    // The vertical alignment places one line only.
    for (int id = IDC_ALIGN_TOP; id <= IDC_ALIGN_MIDDLE; ++id)
        Enable(dialog, id, (flags & CText::kSingleLine) != 0);
    // The colour can't be picked while the text has no background.
    Enable(dialog, IDC_BACKGROUND_COLOR, !(flags & CText::kTransparent));
}

BOOL HandleTextStyleClick(CWnd& dialog, int id, BYTE& flags, COLORREF& textColor, COLORREF& background)
{
    if (id >= IDC_ALIGN_LEFT && id <= IDC_ALIGN_CENTER)
    {
        // The old alignment is cleared before the new one goes in: 0xEA with the second button,
        // right, becomes 0xE8 and then 0xE9.
        flags = static_cast<BYTE>((flags & ~CText::kHAlignMask) | (id - IDC_ALIGN_LEFT));
        return TRUE;
    }
    if (id >= IDC_ALIGN_TOP && id <= IDC_ALIGN_MIDDLE)
    {
        // Same steps, two bits higher: 0xEA with the second button, bottom, becomes 0xE2 and then
        // 0xE6.
        flags =
            static_cast<BYTE>((flags & ~CText::kVAlignMask) | ((id - IDC_ALIGN_TOP) << CText::kVAlignShift));
        return TRUE;
    }
    switch (id)
    {
    case IDC_SINGLE_LINE:
        flags ^= CText::kSingleLine;
        return TRUE;
    case IDC_NO_BACKGROUND:
        flags ^= CText::kTransparent;
        return TRUE;
    case IDC_FONT_FOLLOWS_ZOOM:
        flags ^= CText::kFontFollowsLayout;
        return TRUE;
    case IDC_ZOOM_BY_HEIGHT:
        flags ^= CText::kByHeight;
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(&dialog, textColor);
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(&dialog, background);
        return TRUE;
    default:
        return FALSE;
    }
}
