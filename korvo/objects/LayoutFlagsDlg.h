// The library manager's dialog of an object's layout flags: how the object follows its item when
// the main program places the item at another size. The main program has no such dialog.
#pragma once

#ifdef KORVO_LIBRARY_BUILD

#include "platform/base/Types.h"
#include "platform/ui/Dialog.h"

class CLayoutFlagsDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 120;
    // The check boxes, in the order stretch, proportional, keep left, follow right, keep top,
    // follow bottom.
    static constexpr int kFirstBoxId = 2000;
    static constexpr int kBoxCount = 6;

    // `sizeFixed`: the object's size follows its bitmap, so stretching is not offered.
    CLayoutFlagsDlg(BYTE flags, bool sizeFixed, CWnd* parent);

    // The flags after OK: the edited bits over the untouched bits 2 and 7.
    BYTE GetFlags() const { return m_flags; }

    // The layout bit a box shows (0 for another id).
    static BYTE BitOfBox(int id);
    // The flags after a click on a box: the bit toggles, then, while stretch is clear, a keep
    // edge and the opposite follow edge exclude each other; clearing stretch drops a follow edge
    // whose keep edge is set. A box that is disabled changes nothing.
    static BYTE ClickBox(BYTE flags, int id, bool sizeFixed);
    static bool IsBoxEnabled(BYTE flags, int id, bool sizeFixed);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowBoxes();

    BYTE m_flags;
    bool m_sizeFixed;
};

#endif
