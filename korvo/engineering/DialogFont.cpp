// Scaling a dialog's controls to another font.
#include "korvo/engineering/DialogFont.h"

#include "platform/base/Rect.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/Wnd.h"

#include <cstring>

namespace
{
struct FontSize
{
    int width = 0;
    int height = 0;
};

// Without a font, as GetFont returns for a window that uses the system font, the default font of
// the device context is measured. The previous font is selected back before the context is
// released.
FontSize MeasureFont(CWnd* window, CFont* font)
{
    CClientDC dc(window);
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    if (old)
        dc.SelectObject(old);
    return FontSize{static_cast<int>(metrics.tmAveCharWidth),
                    static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading)};
}

// The product is formed in 64 bits so that it cannot overflow. The quotient is truncated, so 100
// scaled by 8/6 gives 133; a denominator of zero returns the value unchanged.
int Scale(int value, int numerator, int denominator)
{
    return denominator > 0 ? static_cast<int>(static_cast<long long>(value) * numerator / denominator)
                           : value;
}
} // namespace

void ChangeDialogFont(CWnd* window, CFont* font, int mode)
{
    if (!window || !window->GetSafeHwnd() || !font)
        return;
    // Must be measured before SetFont replaces the old font.
    const FontSize oldSize = MeasureFont(window, window->GetFont());
    const FontSize newSize = MeasureFont(window, font);
    if (mode != 2)
    {
        CRect client;
        window->GetClientRect(&client);
        CRect frame;
        window->GetWindowRect(&frame);
        // Borders and caption do not grow with the font, so only the client area is scaled. A
        // client width of 300 in a frame of 316 becomes 400 + 16 = 416 at 8/6.
        const int extraWidth = frame.Width() - client.Width();
        const int extraHeight = frame.Height() - client.Height();
        const int width = Scale(client.Width(), newSize.width, oldSize.width) + extraWidth;
        const int height = Scale(client.Height(), newSize.height, oldSize.height) + extraHeight;
        CRect placed(frame.left, frame.top, frame.left + width, frame.top + height);
        // Half the difference goes to each side: from 316 to 416 the left edge moves by -50.
        if (mode == 0)
            placed.OffsetRect((frame.Width() - width) / 2, (frame.Height() - height) / 2);
        // MoveWindow expects parent coordinates for a child window, but the frame was read in
        // screen coordinates.
        if (CWnd* parent = window->GetParent(); parent && (window->GetStyle() & WS_CHILD))
            parent->ScreenToClient(&placed);
        window->MoveWindow(&placed, TRUE);
    }
    window->SetFont(font, TRUE);
    for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetNextWindow(GW_HWNDNEXT))
    {
        child->SetFont(font, TRUE);
        CRect r;
        char className[32] = {};
        ::GetClassName(child->GetSafeHwnd(), className, sizeof className);
        // A combo box's height in MoveWindow includes its drop-down list, while GetWindowRect
        // covers only the closed box. Scaling that would leave the list no room.
        if (std::strcmp(className, "COMBOBOX") == 0 || std::strcmp(className, "ComboBox") == 0)
            child->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        else
            child->GetWindowRect(&r);
        window->ScreenToClient(&r);
        r.left = Scale(r.left, newSize.width, oldSize.width);
        r.right = Scale(r.right, newSize.width, oldSize.width);
        r.top = Scale(r.top, newSize.height, oldSize.height);
        r.bottom = Scale(r.bottom, newSize.height, oldSize.height);
        child->MoveWindow(&r, TRUE);
    }
}
