// CResizingDialog: anchors and their chains, the layout recorded when the dialog opens, the
// placement of the controls on every size change, size limits, the size grip, the hit test
// that keeps sizing to the allowed directions, the deferred first show and the placement kept
// in the profile.
#include "korvo/util/ResizingDialog.h"

#include "korvo/util/ProgramLog.h"

#include "platform/ui/DC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WinApp.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

// Moves and stretches a dialog's controls as its window is resized. SetAnchorList turns anchor
// tokens into records keyed by a control's place among the dialog's children, counted from 1, and
// OnInitDialog stores the opening rectangles under the same numbers. OnSize joins the two, so the
// order of the children must stay the same once anchors are set. A saved placement is loaded only
// after the layout is recorded, because applying it can already resize the window. Until the first
// showing, m_bShown holds back redrawing and leaves the saved show command to OnShowWindow;
// OnDestroy saves the placement and clears the layout.
IMPLEMENT_DYNAMIC(CResizingDialog, CDialog)

BEGIN_MESSAGE_MAP(CResizingDialog, CDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_DESTROY()
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

namespace
{
// Either flag makes the control part of a horizontal chain, which means its anchor entry carries a
// horizontal partner.
bool IsHorizontalLink(BYTE flags)
{
    return (flags & (CResizingDialog::kRightOf | CResizingDialog::kRightOfToo)) != 0;
}

// Both flags chain the control vertically and bring a partner; they differ only in SetAnchorList,
// where kBelowOnly adds no sharer to the control above.
bool IsVerticalLink(BYTE flags)
{
    return (flags & (CResizingDialog::kBelow | CResizingDialog::kBelowOnly)) != 0;
}

// The offset and growth along one direction: delta shared by the count + 1 sharers of a
// chain, the remainder one pixel each to the last |remainder| of them.
void PlaceAlong(int delta, int count, int index, bool chained, bool move, bool grow, int& offset, int& growth)
{
    offset = 0;
    growth = 0;
    if (delta == 0)
        return;
    // count holds the other sharers, so a lone growing control (count 0) takes the whole delta.
    // With delta 11 and count 2 the share is 3, the remainder 2 and firstWithExtra 1: the growths
    // are 3, 4 and 4. Division truncates toward zero, so delta -11 gives -3, -4 and -4.
    const int sharers = count + 1;
    const int share = delta / sharers;
    const int remainder = delta % sharers;
    const int sign = delta > 0 ? 1 : -1;
    const int firstWithExtra = sharers - std::abs(remainder);
    if (chained)
    {
        // The offset is the sum of the growths before this control: index 2 in the example above
        // gets 2 * 3 + 1 = 7, which is 3 + 4. A chained control gets its offset from its index
        // alone; its move flag is not looked at.
        if (index > 0)
            offset = index * share + std::max(index - firstWithExtra, 0) * sign;
    }
    else if (move)
    {
        offset = delta;
    }
    if (grow)
        growth = share + (index >= firstWithExtra ? sign : 0);
}

// Without a program log the text is dropped.
void LogLine(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// "x,y" (count 2) or "l,t,r,b" (count 4) from the profile.
bool ParseNumbers(const CString& text, int count, int* values)
{
    // A text that stops short can leave some values written although the result is false, so
    // callers use them only after true.
    if (count == 2)
        return std::sscanf(text.GetString(), "%d,%d", &values[0], &values[1]) == 2;
    // Any count but 2 is read as four numbers; values must have room for them.
    return std::sscanf(text.GetString(), "%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3]) == 4;
}
} // namespace

CResizingDialog::CResizingDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_nTemplateId(templateId)
{}

// Sizing in either direction also turns on the grip. A non-zero shown means the first showing is
// not deferred: OnShowWindow goes straight to the base class and a loaded placement takes effect
// at once.
CResizingDialog::CResizingDialog(UINT templateId, DWORD shown, BYTE redrawMode, BYTE resizeFlags,
                                 CWnd* parent)
    : CDialog(templateId, parent), m_bSizeGrip((resizeFlags & (kWidthMayChange | kHeightMayChange)) != 0),
      m_nTemplateId(templateId), m_nResizeFlags(resizeFlags), m_bShown(shown), m_nRedrawMode(redrawMode)
{}

// ---- Anchors ----

bool CResizingDialog::ChainLoops(int self, int start, bool horizontal) const
{
    std::set<int> seen;
    for (int walked = start;;)
    {
        if (walked == self || !seen.insert(walked).second)
            return true;
        const auto it = m_mapAnchors.find(walked);
        if (it == m_mapAnchors.end())
            return false;
        const BYTE flags = it->second.flags;
        if (!(horizontal ? IsHorizontalLink(flags) : IsVerticalLink(flags)))
            return false;
        walked = horizontal ? it->second.horizontalPartner : it->second.verticalPartner;
    }
}

// Each entry is a position, its flags, then a horizontal partner if the flags link horizontally
// and a vertical partner if they link vertically. A partner missing from the list would shift the
// meaning of every token after it. An entry cut off by the end of the list is dropped, while those
// before it stay set.
void CResizingDialog::SetAnchorList(std::initializer_list<int> list)
{
    const std::vector<int> args(list);
    std::size_t next = 0;
    bool first = true;
    while (next < args.size())
    {
        // The very first token is taken as a position even if it equals the end mark.
        const int position = args[next];
        if (!first && position == kEndOfList)
            break;
        first = false;
        if (next + 1 >= args.size())
            break;
        const BYTE flags = static_cast<BYTE>(args[next + 1] & 0xFF);
        next += 2;
        int horizontalPartner = 0;
        int verticalPartner = 0;
        if (IsHorizontalLink(flags))
        {
            if (next >= args.size())
                break;
            horizontalPartner = args[next++];
        }
        if (IsVerticalLink(flags))
        {
            if (next >= args.size())
                break;
            verticalPartner = args[next++];
        }
        // A chain that leads back to this control would be walked for ever.
        if ((IsHorizontalLink(flags) && ChainLoops(position, horizontalPartner, true)) ||
            (IsVerticalLink(flags) && ChainLoops(position, verticalPartner, false)))
        {
            LogLine(FormatString("Dialog %u: the anchor chain of control %d leads back to it; its anchor is "
                                 "not set.",
                                 m_nTemplateId, position));
            // The entry's tokens are already consumed and the map is still untouched, so reading
            // goes on with the next control.
            continue;
        }

        // Starting from an existing record keeps the sharers that controls linked to this one have
        // already added to its counts.
        AnchorRecord record;
        if (const auto it = m_mapAnchors.find(position); it != m_mapAnchors.end())
            record = it->second;
        record.flags = flags;
        if (IsHorizontalLink(flags))
        {
            record.horizontalPartner = horizontalPartner;
            // The partner needs an entry to hold its count. From then on OnSize uses the flags of
            // that entry for it instead of the default anchor.
            if (!m_mapAnchors.count(horizontalPartner))
                m_mapAnchors[horizontalPartner] = AnchorRecord{};
            // Walks the whole chain, since one more growing control changes the share of all
            // before it. If A grows and B, right of A, grows too, B gets index 1 and A's count
            // becomes 1, which B copies: both divide the change by 2. The walk ends because
            // ChainLoops has ruled out a ring.
            for (int walked = horizontalPartner;;)
            {
                AnchorRecord& other = m_mapAnchors[walked];
                if (other.flags & kGrowWidth)
                    ++record.horizontalIndex;
                if (flags & kGrowWidth)
                    ++other.horizontalCount;
                // Copied after the increment above, so the new control works with the same number
                // of sharers as its partner.
                if (record.horizontalCount == 0)
                    record.horizontalCount = other.horizontalCount;
                if (!IsHorizontalLink(other.flags) || !m_mapAnchors.count(other.horizontalPartner))
                    break;
                walked = other.horizontalPartner;
            }
        }
        if (IsVerticalLink(flags))
        {
            record.verticalPartner = verticalPartner;
            if (!m_mapAnchors.count(verticalPartner))
                m_mapAnchors[verticalPartner] = AnchorRecord{};
            // The link that leads to the walked control: a control that links with kBelowOnly
            // does not count as a sharer of what lies above it.
            BYTE link = flags;
            // Same walk as for the width, except that growth is counted upwards only across kBelow
            // links. The index still rises past each growing control, so a kBelowOnly control is
            // moved by the growth above it.
            for (int walked = verticalPartner;;)
            {
                AnchorRecord& other = m_mapAnchors[walked];
                if (other.flags & kGrowHeight)
                    ++record.verticalIndex;
                if ((flags & kGrowHeight) && (link & kBelow))
                    ++other.verticalCount;
                if (record.verticalCount == 0)
                    record.verticalCount = other.verticalCount;
                if (!IsVerticalLink(other.flags) || !m_mapAnchors.count(other.verticalPartner))
                    break;
                // Taken before stepping on, because the next control is judged by the link that
                // leads to it and not by the new control's flags.
                link = other.flags;
                walked = other.verticalPartner;
            }
        }
        // A control without an entry gets the default anchor in OnSize, so an anchor equal to it
        // is not stored.
        if (flags != m_nDefaultAnchor)
            m_mapAnchors[position] = record;
    }
}

// Passes no partner, so it suits only flags without a chain link.
void CResizingDialog::SetCtrlAnchor(int position, BYTE flags)
{
    SetAnchors(position, flags, kEndOfList);
}

// Both ends are included. With the default flags it returns at once, and anchors set earlier stay
// as they are.
void CResizingDialog::SetCtrlAnchorRange(int first, int last, BYTE flags)
{
    if (flags == m_nDefaultAnchor)
        return;
    for (int position = first; position <= last; ++position)
        SetCtrlAnchor(position, flags);
}

// ---- Placing ----

CRect CResizingDialog::PlaceControl(const AnchorRecord& anchor, const CRect& layout, int dx, int dy)
{
    CRect rect = layout;
    int offset = 0;
    int growth = 0;
    PlaceAlong(dx, anchor.horizontalCount, anchor.horizontalIndex, IsHorizontalLink(anchor.flags),
               (anchor.flags & kMoveRight) != 0, (anchor.flags & kGrowWidth) != 0, offset, growth);
    rect.OffsetRect(offset, 0);
    rect.right += growth;
    PlaceAlong(dy, anchor.verticalCount, anchor.verticalIndex, IsVerticalLink(anchor.flags),
               (anchor.flags & kMoveDown) != 0, (anchor.flags & kGrowHeight) != 0, offset, growth);
    rect.OffsetRect(0, offset);
    rect.bottom += growth;
    return rect;
}

// Turns a hit on a border or corner into one that sizes only in the free directions, and a client
// hit inside the grip into a sizing hit.
LRESULT CResizingDialog::MapHitTest(LRESULT hit, BOOL widthFree, BOOL heightFree, BOOL inGrip)
{
    switch (hit)
    {
    case HTCLIENT:
        if (inGrip)
        {
            // With both directions free the hit goes from HTCLIENT to HTRIGHT to HTBOTTOMRIGHT;
            // with only the height free it becomes HTBOTTOM, and with neither it stays HTCLIENT.
            if (widthFree)
                hit = HTRIGHT;
            if (heightFree)
                hit = hit == HTRIGHT ? HTBOTTOMRIGHT : HTBOTTOM;
        }
        return hit;
    case HTSIZE:
    case HTBOTTOMRIGHT:
        if (!widthFree)
            hit = HTBOTTOM;
        if (!heightFree)
            hit = hit == HTBOTTOMRIGHT ? HTRIGHT : HTCLIENT;
        return hit;
    case HTLEFT:
    case HTRIGHT:
        return widthFree ? hit : HTCLIENT;
    case HTTOP:
    case HTBOTTOM:
        return heightFree ? hit : HTCLIENT;
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: {
        // The original corner shows whether the width test has already replaced the hit.
        // HTTOPRIGHT with a fixed height becomes HTRIGHT, with a fixed width HTTOP, and with both
        // fixed HTCLIENT.
        const LRESULT corner = hit;
        if (!widthFree)
            hit = corner == HTBOTTOMLEFT ? HTBOTTOM : HTTOP;
        if (!heightFree)
            hit = hit == corner ? (corner == HTTOPRIGHT ? HTRIGHT : HTLEFT) : HTCLIENT;
        return hit;
    }
    default:
        return hit;
    }
}

// Works in whatever coordinates rect has: OnEraseBkgnd passes the client area, OnNcHitTest the
// window in screen coordinates.
CRect CResizingDialog::GripOf(const CRect& rect)
{
    return CRect(rect.right - ::GetSystemMetrics(SM_CXHSCROLL) - 1,
                 rect.bottom - ::GetSystemMetrics(SM_CYVSCROLL) - 1, rect.right, rect.bottom);
}

// ---- Opening ----

void CResizingDialog::PreSubclassWindow()
{
    // The sizing border has to replace the fixed dialog frame, otherwise the user has no edge to
    // drag.
    if (m_nResizeFlags & (kWidthMayChange | kHeightMayChange))
        ModifyStyle(DS_MODALFRAME, WS_THICKFRAME);
    CDialog::PreSubclassWindow();
}

int CResizingDialog::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CDialog::OnCreate(createStruct) == -1)
        return -1;
    // A provisional lower limit until OnInitDialog measures the framed window.
    m_sizeMinTrack = CSize(createStruct->cx, createStruct->cy);
    return 0;
}

// Called by OnInitDialog before the layout is recorded, so controls created or moved here are
// recorded at their final place.
void CResizingDialog::PrepareControls() {}

BOOL CResizingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    PrepareControls();
    // The sizes the layout belongs to. The window layer makes a dialog at its client size
    // and then gives it its frame, so the first WM_SIZE and the creation size can fall short
    // of the size the dialog opens at.
    CRect client;
    GetClientRect(&client);
    m_sizeInitialClient = client.Size();
    CRect window;
    GetWindowRect(&window);
    m_sizeMinTrack = window.Size();
    // Each control's rectangle as it opens; a control made later has none and stays put.
    m_mapLayout.clear();
    // Counts the children in z-order from 1. OnSize counts the same way, and anchors refer to
    // these numbers, not to control IDs.
    int position = 1;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT), ++position)
    {
        CRect rect;
        child->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_mapLayout[position] = rect;
    }
    if (!(m_nResizeFlags & (kWidthMayChange | kHeightMayChange)))
    {
        // With both directions fixed, the system menu must not offer sizing or maximizing either.
        if (CMenu* menu = GetSystemMenu(FALSE))
        {
            menu->DeleteMenu(SC_SIZE, MF_BYCOMMAND);
            menu->DeleteMenu(SC_MAXIMIZE, MF_BYCOMMAND);
        }
    }
    else if (m_bRememberPlacement)
    {
        LoadPlacement();
    }
    // FALSE tells the system not to set the focus to the default control.
    return FALSE;
}

// ---- Sizing ----

void CResizingDialog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A minimized window has no useful client size; placing by it would squeeze the controls for
    // nothing.
    if (type == SIZE_MINIMIZED)
        return;
    // This size arrives before OnInitDialog, which overwrites it. No layout exists yet, so there
    // is nothing to place.
    if (m_sizeInitialClient.cx == 0)
    {
        m_sizeInitialClient = CSize(cx, cy);
        return;
    }
    const int dx = cx - m_sizeInitialClient.cx;
    const int dy = cy - m_sizeInitialClient.cy;
    // Mode 2 repaints the whole dialog once after the loop. Mode 0 repaints each control at once,
    // and other modes leave the painting to later paint messages.
    const bool redrawEach = m_bShown && m_nRedrawMode != 2;
    const UINT redraw = m_nRedrawMode == 0
                            ? RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASENOW
                            : RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
    int position = 1;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT), ++position)
    {
        AnchorRecord anchor;
        anchor.flags = m_nDefaultAnchor;
        if (const auto it = m_mapAnchors.find(position); it != m_mapAnchors.end())
            anchor = it->second;
        const auto layout = m_mapLayout.find(position);
        // The position is advanced by the loop header, so a skipped control still counts and the
        // later numbers stay right.
        if (anchor.flags == 0 || layout == m_mapLayout.end())
            continue;
        const CRect rect = PlaceControl(anchor, layout->second, dx, dy);
        child->MoveWindow(&rect, TRUE);
        if (redrawEach)
            child->RedrawWindow(nullptr, nullptr, redraw);
    }
    if (m_nRedrawMode == 2)
        Invalidate(TRUE);
    else if (m_bSizeGrip && m_bShown)
        InvalidateRect(&m_rectGrip, TRUE);
}

void CResizingDialog::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The message can arrive before OnCreate has set a limit, and again after OnDestroy has
    // cleared it; a zero minimum would then be meaningless.
    if (m_sizeMinTrack.cx == 0)
    {
        CDialog::OnGetMinMaxInfo(info);
        return;
    }
    info->ptMinTrackSize = POINT{m_sizeMinTrack.cx, m_sizeMinTrack.cy};
    // In a fixed direction the maximum equals the minimum, so the size cannot change there. In a
    // free one a maximum of 0 means no limit of its own.
    if (!WidthMayChange())
        info->ptMaxTrackSize.x = m_sizeMinTrack.cx;
    else if (m_sizeMaxTrack.cx != 0)
        info->ptMaxTrackSize.x = m_sizeMaxTrack.cx;
    if (!HeightMayChange())
        info->ptMaxTrackSize.y = m_sizeMinTrack.cy;
    else if (m_sizeMaxTrack.cy != 0)
        info->ptMaxTrackSize.y = m_sizeMaxTrack.cy;
}

BOOL CResizingDialog::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const CRect grip = GripOf(client);
    // The grip has moved with the corner, so its old place is invalidated to remove the old
    // drawing.
    if (grip != m_rectGrip)
        InvalidateRect(&m_rectGrip, TRUE);
    const BOOL erased = CDialog::OnEraseBkgnd(dc);
    if ((m_nResizeFlags & (kWidthMayChange | kHeightMayChange)) && m_bSizeGrip)
    {
        m_rectGrip = grip;
        // DrawFrameControl takes a rectangle it may write to, hence the copy. Drawing comes after
        // the base call, which would otherwise erase the grip.
        CRect drawn = grip;
        dc->DrawFrameControl(&drawn, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
    return erased;
}

UINT CResizingDialog::OnNcHitTest(CPoint point)
{
    // Going through int keeps negative codes such as HTTRANSPARENT (-1) negative where LRESULT is
    // wider than the UINT returned.
    const LRESULT hit = static_cast<int>(CDialog::OnNcHitTest(point));
    CRect window;
    GetWindowRect(&window);
    const BOOL inGrip = m_bSizeGrip && GripOf(window).PtInRect(point);
    return static_cast<UINT>(MapHitTest(hit, WidthMayChange(), HeightMayChange(), inGrip));
}

void CResizingDialog::OnShowWindow(BOOL show, UINT status)
{
    if (m_bShown)
    {
        CDialog::OnShowWindow(show, status);
        return;
    }
    // Set before ShowWindow, which can send this message again; the nested call must take the
    // branch above, or it would recurse.
    m_bShown = 1;
    ShowWindow(m_nDeferredShowCmd);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CResizingDialog::OnDestroy()
{
    // The placement has to be read while the window still exists.
    if (m_bRememberPlacement)
        SavePlacement();
    // Zero sends OnGetMinMaxInfo back to the base class until the next window is created. A
    // maximum size has to be set again for that window.
    m_sizeMinTrack = CSize(0, 0);
    m_sizeMaxTrack = CSize(0, 0);
    // The next window of this object records its own layout; until then nothing is placed.
    m_mapLayout.clear();
    CDialog::OnDestroy();
}

// ---- The placement in the profile ----

void CResizingDialog::GetProfileSection(CString& section) const
{
    // The template ID is written in hexadecimal: 300 gives the key "12c". Dialogs with the same
    // template ID share one saved placement.
    section.Format("ResizingDialogsPositions\\%x", m_nTemplateId);
}

// Returns FALSE and writes nothing when there is no application object or the placement cannot be
// read.
BOOL CResizingDialog::SavePlacement()
{
    CWinApp* app = AfxGetApp();
    if (!app || !GetWindowPlacement(&m_placement))
        return FALSE;
    CString section;
    GetProfileSection(section);
    app->WriteProfileInt(section, "RestoreFlags", static_cast<int>(m_placement.flags));
    app->WriteProfileInt(section, "ShowFlags", static_cast<int>(m_placement.showCmd));
    app->WriteProfileString(section, "MinPosition",
                            FormatString("%d,%d", static_cast<int>(m_placement.ptMinPosition.x),
                                         static_cast<int>(m_placement.ptMinPosition.y)));
    app->WriteProfileString(section, "MaxPosition",
                            FormatString("%d,%d", static_cast<int>(m_placement.ptMaxPosition.x),
                                         static_cast<int>(m_placement.ptMaxPosition.y)));
    const RECT& normal = m_placement.rcNormalPosition;
    app->WriteProfileString(section, "NormalPosition",
                            FormatString("%d,%d,%d,%d", static_cast<int>(normal.left),
                                         static_cast<int>(normal.top), static_cast<int>(normal.right),
                                         static_cast<int>(normal.bottom)));
    return TRUE;
}

// All saved values are checked before the window is touched, so on a missing or unusable entry it
// returns FALSE and the dialog opens where it is.
BOOL CResizingDialog::LoadPlacement()
{
    CWinApp* app = AfxGetApp();
    if (!app || !GetWindowPlacement(&m_placement))
        return FALSE;
    CString section;
    GetProfileSection(section);
    WINDOWPLACEMENT placement = m_placement;
    // Keeps only WPF_SETMINPOSITION (1) and WPF_RESTORETOMAXIMIZED (2).
    placement.flags = app->GetProfileInt(section, "RestoreFlags", static_cast<int>(placement.flags)) & 3;
    const int show =
        static_cast<int>(app->GetProfileInt(section, "ShowFlags", static_cast<int>(placement.showCmd)));
    // Only commands 1 to 11 are accepted; a saved 0 (SW_HIDE) or a 12 becomes SW_SHOWNORMAL, so
    // the dialog cannot stay hidden because of the profile.
    placement.showCmd = show >= 1 && show <= 11 ? static_cast<UINT>(show) : SW_SHOWNORMAL;
    int minimum[2] = {};
    int maximum[2] = {};
    int normal[4] = {};
    // "0,0" stands for no saved value. A window that was never minimized reports -1,-1, which
    // passes.
    if (!ParseNumbers(app->GetProfileString(section, "MinPosition", "0,0"), 2, minimum) ||
        (minimum[0] == 0 && minimum[1] == 0))
        return FALSE;
    if (!ParseNumbers(app->GetProfileString(section, "MaxPosition", "0,0"), 2, maximum) ||
        (maximum[0] == 0 && maximum[1] == 0))
        return FALSE;
    // The normal rectangle must have a positive width and height; the default of four zeros fails
    // here.
    if (!ParseNumbers(app->GetProfileString(section, "NormalPosition", "0,0,0,0"), 4, normal) ||
        normal[2] <= normal[0] || normal[3] <= normal[1])
        return FALSE;
    placement.ptMinPosition = POINT{minimum[0], minimum[1]};
    placement.ptMaxPosition = POINT{maximum[0], maximum[1]};
    placement.rcNormalPosition = RECT{normal[0], normal[1], normal[2], normal[3]};
    // Not shown yet: placed hidden, and the first showing uses the saved command.
    if (!m_bShown)
    {
        m_nDeferredShowCmd = static_cast<int>(placement.showCmd);
        placement.showCmd = SW_HIDE;
    }
    m_placement = placement;
    return SetWindowPlacement(&m_placement);
}
