// The alarm window's list: its lines and its marks.
#include "korvo/events/detail/ColorListBox.h"

#include "korvo/events/ErrorMessModel.h"
#include "korvo/events/ErrorMessOut.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/ui/DC.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CColorListBox, CListBox)
ON_WM_RBUTTONDBLCLK()
END_MESSAGE_MAP()

COLORREF CColorListBox::ClassColour(int eventClass)
{
    switch (eventClass)
    {
    case 1:
        return RGB(255, 0, 0);
    case 2:
        return RGB(0, 0, 255);
    default:
        return RGB(0, 0, 0);
    }
}

void CColorListBox::SetLineHeight()
{
    // The list starts with the height of its font; the marks need 10 pixels at least.
    const int fontHeight = GetItemHeight(0);
    SetItemHeight(0, static_cast<UINT>(std::max(kMinLineHeight, fontHeight)));
}

void CColorListBox::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    const auto* record = reinterpret_cast<const CErrorMessOut*>(drawItem->itemData);
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const CRect line(drawItem->rcItem);
    const bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&line, selected ? RGB(0, 255, 255) : RGB(255, 255, 255));
    if (record)
    {
        const COLORREF colour = ClassColour(CErrorMessModel::ClassOf(record->m_pDefinition));
        dc->SetTextColor(colour);
        dc->SetBkMode(TRANSPARENT);
        if (!record->m_acknowledged)
            dc->TextOut(line.left + kWaitMarkX, line.top, "!!!");
        dc->TextOut(line.left + kTextX, line.top, record->m_text);

        // The state mark stands on a base line 4 pixels above the line's bottom and rises to
        // 3 pixels below its top.
        CSharePen pen(PS_SOLID, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        const int x = line.left;
        const int base = line.bottom - 4;
        const int high = line.top + 3;
        const CErrorMessage* definition = record->m_pDefinition;
        const bool momentary = definition && definition->m_kind >= CErrorMessage::kKindChange &&
                               definition->m_kind <= CErrorMessage::kKindDecrease;
        if (momentary)
        {
            dc->MoveTo(x + 25, base);
            dc->LineTo(x + 30, base);
            dc->LineTo(x + 30, high);
            dc->LineTo(x + kStateMarkRight, high);
        }
        else
        {
            // Active: a pulse up to the high line; ended: a bump two pixels high.
            const int top = record->m_active ? high : base - 2;
            dc->MoveTo(x + kStateMarkLeft, base);
            dc->LineTo(x + 27, base);
            dc->LineTo(x + 27, top);
            dc->LineTo(x + 32, top);
            dc->LineTo(x + 32, base);
            dc->LineTo(x + kStateMarkRight, base);
        }
        dc->SelectObject(old);
    }
    if (drawItem->itemState & ODS_FOCUS)
        dc->DrawFocusRect(&line);
}

void CColorListBox::OnRButtonDblClk(UINT flags, CPoint point)
{
    if (CWnd* owner = GetParent())
    {
        MapWindowPoints(owner, &point, 1);
        owner->SendMessage(WM_RBUTTONDBLCLK, flags,
                           MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    }
}
