// CColorListBox: the alarm window's list of events, which draws its own lines. Each line's item
// data is the event's record (CErrorMessOut). A line is white (cyan while selected) and shows,
// in the colour of the event's class (red, blue, black), "!!!" while the event waits for
// acknowledgement, a mark of its state (a step for a momentary event, a raised pulse while it
// is active, a low bump once it has ended) and the record's text; the focus rectangle marks
// the line that has the focus. A right double-click goes on to the owner window.
#pragma once

#include "platform/ui/ListBox.h"

class CErrorMessOut;

class CColorListBox : public CListBox
{
public:
    // Lines are at least this high; a larger font makes them as high as the font.
    static constexpr int kMinLineHeight = 10;
    // Where things start, from the line's left edge.
    static constexpr int kWaitMarkX = 5;
    static constexpr int kTextX = 40;
    static constexpr int kStateMarkLeft = 24;
    static constexpr int kStateMarkRight = 36;

    // The text colour of an event class: 1 red, 2 blue, 3 (and any other) black.
    static COLORREF ClassColour(int eventClass);

    // Gives the lines their height (after the list has its font).
    void SetLineHeight();
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

protected:
    void OnRButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
