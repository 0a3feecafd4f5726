// CResizingDialog: the base of every dialog the user may size. A derived dialog says once, by
// each child control's position in the dialog's child order, how the control follows a change
// of size (move right or down, grow in width or height, or share the extra space with the
// controls of a chain); the dialog records the controls' rectangles when it opens and places
// them again, always against the opening size, whenever it is sized. It has a sizing frame and
// a size grip, never shrinks below its size at creation, sizes only in the directions it
// allows, and can keep its placement in the application's profile.
#pragma once

#include "platform/base/Rect.h"
#include "platform/ui/Dialog.h"

#include <initializer_list>
#include <map>

class CResizingDialog : public CDialog
{
    DECLARE_DYNAMIC(CResizingDialog)
public:
    // Anchor flags.
    static constexpr BYTE kMoveRight = 0x01;  // by the whole width change (not in a chain)
    static constexpr BYTE kMoveDown = 0x02;   // by the whole height change (not in a chain)
    static constexpr BYTE kRightOf = 0x04;    // right of the horizontal partner, in its chain
    static constexpr BYTE kRightOfToo = 0x08; // the same
    static constexpr BYTE kBelow = 0x10;      // below the vertical partner; shares if it grows
    static constexpr BYTE kBelowOnly = 0x20;  // below the vertical partner; never shares
    static constexpr BYTE kGrowWidth = 0x40;
    static constexpr BYTE kGrowHeight = 0x80;
    // Resize flags: the directions the dialog may be sized in.
    static constexpr BYTE kWidthMayChange = 0x40;
    static constexpr BYTE kHeightMayChange = 0x80;
    // Ends an anchor list.
    static constexpr int kEndOfList = 0xFF;

    // How one control follows: its flags, the partners it follows in a chain, how many width
    // (height) sharers come before it in its chain and how many the chain has, less one.
    struct AnchorRecord
    {
        BYTE flags = 0;
        int horizontalPartner = 0;
        int verticalPartner = 0;
        int horizontalIndex = 0;
        int verticalIndex = 0;
        int horizontalCount = 0;
        int verticalCount = 0;
    };

    // Sizable in both directions, with a grip, redrawn whole after each size change.
    explicit CResizingDialog(UINT templateId, CWnd* parent = nullptr);
    // The caller's shown flag, redraw mode (0 and 1: each moved control is redrawn, at once or
    // later; 2: the whole dialog after every change) and resize flags; a grip when the dialog
    // may be sized at all.
    CResizingDialog(UINT templateId, DWORD shown, BYTE redrawMode, BYTE resizeFlags, CWnd* parent = nullptr);

    // Anchors by position (1 is the first child): position, flags, then the horizontal
    // partner's position when the flags hold kRightOf or kRightOfToo, then the vertical
    // partner's when they hold kBelow or kBelowOnly; then the next position and so on, or
    // kEndOfList. Set before the dialog opens (constructor or PrepareControls). A chain that
    // would lead back to the control itself is refused with a line in the program log.
    template <class... More> void SetAnchors(int position, int flags, More... more)
    {
        SetAnchorList({position, flags, static_cast<int>(more)...});
    }
    void SetCtrlAnchor(int position, BYTE flags);
    // Every position from first to last; nothing when the flags are the default ones.
    void SetCtrlAnchorRange(int first, int last, BYTE flags);

    // "ResizingDialogsPositions\<template id in lower-case hex>".
    virtual void GetProfileSection(CString& section) const;
    // Called when the dialog opens, before the layout is recorded: a derived dialog makes the
    // child windows here that should follow the dialog's size.
    virtual void PrepareControls();
    // The placement in the profile; FALSE when it cannot be read or written or the saved one
    // is not usable (then nothing is applied).
    BOOL SavePlacement();
    BOOL LoadPlacement();

    // Where a control goes: its opening rectangle moved and grown for a size change of dx, dy
    // against the opening size. The extra space of a chain is shared evenly; the pixels left
    // over go to its last sharers.
    static CRect PlaceControl(const AnchorRecord& anchor, const CRect& layout, int dx, int dy);
    // The hit-test code a point gets in a dialog that may be sized only in the free directions:
    // hit is what the default gave, inGrip whether the point lies on the size grip.
    static LRESULT MapHitTest(LRESULT hit, BOOL widthFree, BOOL heightFree, BOOL inGrip);

    BOOL OnInitDialog() override;

protected:
    void PreSubclassWindow() override;
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnDestroy();
    UINT OnNcHitTest(CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

    void SetAnchorList(std::initializer_list<int> list);
    BOOL WidthMayChange() const { return (m_nResizeFlags & kWidthMayChange) != 0; }
    BOOL HeightMayChange() const { return (m_nResizeFlags & kHeightMayChange) != 0; }
    // The grip's rectangle at the lower right corner of a rectangle.
    static CRect GripOf(const CRect& rect);

    BOOL m_bRememberPlacement = FALSE;
    BOOL m_bSizeGrip = TRUE;
    CSize m_sizeMinTrack{0, 0};      // the window size at creation
    CSize m_sizeMaxTrack{0, 0};      // 0: the system's maximum
    CSize m_sizeInitialClient{0, 0}; // the client size at the first WM_SIZE
    UINT m_nTemplateId;
    CRect m_rectGrip{0, 0, 0, 0}; // where the grip was last drawn (client coordinates)
    BYTE m_nDefaultAnchor = kMoveRight;
    BYTE m_nResizeFlags = kWidthMayChange | kHeightMayChange;
    WINDOWPLACEMENT m_placement{};
    DWORD m_bShown = 0;
    BYTE m_nRedrawMode = 2;
    int m_nDeferredShowCmd = SW_SHOWNORMAL;
    // By position; a position is a child's place in the child order from 1, never wrapped.
    std::map<int, AnchorRecord> m_mapAnchors;
    std::map<int, CRect> m_mapLayout;

private:
    // Whether following partners from `start` through chain links reaches `self`.
    bool ChainLoops(int self, int start, bool horizontal) const;
};
