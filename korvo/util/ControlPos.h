// CControlPos: a control of a resizable dialog that keeps its place relative to the dialog's
// edges: its distances to the client edges are measured once, and after each resize it moves
// (anchor mode) and stretches (stretch mode) so that the chosen distances stay.
// CControlPosArray holds the dialog's controls.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Rect.h"
#include "platform/base/Types.h"

class CWnd;

class CControlPos
{
public:
    // Anchor modes: which distances a move keeps (other values: no move).
    static constexpr int kAnchorLeft = 1;
    static constexpr int kAnchorRight = 2;
    static constexpr int kAnchorTop = 3;
    static constexpr int kAnchorBottom = 4;
    static constexpr int kAnchorTopLeft = 5;
    static constexpr int kAnchorBottomLeft = 6;
    static constexpr int kAnchorTopRight = 7;
    static constexpr int kAnchorBottomRight = 8;
    // Stretch modes (other values: no stretch).
    static constexpr int kStretchHorizontal = 1;
    static constexpr int kStretchVertical = 2;
    static constexpr int kStretchBoth = 3;

    CControlPos(CWnd* dialog = nullptr, UINT controlId = 0, int anchorMode = 0, int stretchMode = 0);
    virtual ~CControlPos() = default;

    // Measures the control against the dialog's client rectangle; nothing happens when the
    // dialog has no such control.
    void StoreOffsets();
    // The four distances from a rectangle (left, top, right, bottom).
    void SetOffsets(const RECT& distances);
    // Moves and stretches the control for the client rectangle now, and repaints it.
    void Reposition();

    CWnd* m_pDialog;
    UINT m_nControlId;
    LONG m_nLeft = 0;
    LONG m_nTop = 0;
    LONG m_nRight = 0;
    LONG m_nBottom = 0;
    int m_nAnchor;
    int m_nStretch;
};

// The controls of one dialog (the dialog owns the objects).
class CControlPosArray : public CTypedPtrArray<CPtrArray, CControlPos*>
{};
