// The graphic object base: its stored form, the layout rule, the base answers of the object
// interface, the copies, the type names and the overlay of objects whose value is not valid.
#include "korvo/objects/KisRect.h"

#ifdef KORVO_LIBRARY_BUILD
#include "korvo/objects/LayoutFlagsDlg.h"
#endif
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/TemplateSwitchLists.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PickDialogs.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "platform/base/Archive.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <climits>
#include <memory>

// Supplies the default behaviour of graphic objects and the code they share for storage, layout,
// copying and variable linking. Each object has a 16-bit design rectangle and a screen rectangle;
// LayoutRect computes the second from the first, the layout flags and the container's size.
// Loading depends on the project file version, while storing has a single layout. Most virtual
// methods here do nothing or return a neutral answer, so a derived class overrides just what it
// supports. LinkVariables ties the interface together: it edits a clone or runs the variable join,
// then takes over the result through CopyFrom.
IMPLEMENT_SERIAL_EXPLICIT(CKisRect, CObject, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstWideRectVersion = 250;     // 32-bit rectangles
constexpr int kFirstNoVarNameVersion = 251;    // no main variable name in the base fields
constexpr int kFirstDesignRect16Version = 306; // the design rectangle in its own order again

constexpr int kTypeId = 2000;

// The local fixes the stored size at 16 bits whatever the target's type. The value is
// sign-extended when it goes into a LONG, so a stored 0xFFFF becomes -1.
SHORT Read16(CArchive& ar)
{
    SHORT value;
    ar >> value;
    return value;
}

LONG Read32(CArchive& ar)
{
    LONG value;
    ar >> value;
    return value;
}
} // namespace

// Adds one half and truncates, so 7.4 gives 7 and 7.5 gives 8. Results beyond the long range are
// held at its ends.
LONG NearestLong(double value)
{
    const double shifted = value + 0.5;
    // The negated comparison also catches a value that is no number, which gives INT_MIN.
    // Converting such a value, or one out of range, to LONG would be undefined.
    if (!(shifted > INT_MIN))
        return INT_MIN;
    if (!(shifted < INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(shifted);
}

// DESIGNRECT is ordered top, left, bottom, right, unlike RECT. The casts keep 16 bits, so
// coordinates have to lie within -32768 to 32767 to survive.
DESIGNRECT MakeDesignRect(const RECT& rect)
{
    return DESIGNRECT{static_cast<SHORT>(rect.top), static_cast<SHORT>(rect.left),
                      static_cast<SHORT>(rect.bottom), static_cast<SHORT>(rect.right)};
}

// Three layouts exist. Before version 250 there are four 16-bit values starting with left; from
// 250 to 305 the same order in 32 bits, narrowed after reading; from 306 on 16-bit values starting
// with top. Each read is a statement of its own because the order of the reads is the file format.
void ReadDesignRect(CArchive& ar, int version, DESIGNRECT& design)
{
    if (version < kFirstWideRectVersion)
    {
        design.left = Read16(ar);
        design.top = Read16(ar);
        design.right = Read16(ar);
        design.bottom = Read16(ar);
    }
    else if (version < kFirstDesignRect16Version)
    {
        RECT wide;
        wide.left = Read32(ar);
        wide.top = Read32(ar);
        wide.right = Read32(ar);
        wide.bottom = Read32(ar);
        design = MakeDesignRect(wide);
    }
    else
    {
        design.top = Read16(ar);
        design.left = Read16(ar);
        design.bottom = Read16(ar);
        design.right = Read16(ar);
    }
}

// Unlike the design rectangle, this one keeps the order left, top, right, bottom in every version;
// only the width changes, from 16 to 32 bits at version 250.
void ReadScreenRect(CArchive& ar, int version, RECT& rect)
{
    if (version < kFirstWideRectVersion)
    {
        rect.left = Read16(ar);
        rect.top = Read16(ar);
        rect.right = Read16(ar);
        rect.bottom = Read16(ar);
        return;
    }
    rect.left = Read32(ar);
    rect.top = Read32(ar);
    rect.right = Read32(ar);
    rect.bottom = Read32(ar);
}

// Must match the last branch of ReadDesignRect: top first, 16 bits each.
void WriteDesignRect(CArchive& ar, const DESIGNRECT& design)
{
    ar << design.top << design.left << design.bottom << design.right;
}

void WriteScreenRect(CArchive& ar, const RECT& rect)
{
    ar << rect.left << rect.top << rect.right << rect.bottom;
}

#ifdef KORVO_LIBRARY_BUILD
// Only the meaningful layout bits are copied. This build carries over the fixed flag in place of
// the blink, hidden and validity states.
CKisRect::CKisRect(const CKisRect& other)
    : CObject(other), m_rcDesign(other.m_rcDesign), m_rect(other.m_rect),
      m_nLayout(static_cast<BYTE>(other.m_nLayout & LAYOUT_MEANINGFUL)), m_bFixed(other.m_bFixed)
{}
#else
// A copy made here keeps the source's validity, whereas CopyBaseFrom sets it to VALID_SETTLED.
CKisRect::CKisRect(const CKisRect& other)
    : CObject(other), m_rcDesign(other.m_rcDesign), m_rect(other.m_rect), m_bBlink(other.m_bBlink),
      m_bHidden(other.m_bHidden), m_nValidity(other.m_nValidity),
      m_nLayout(static_cast<BYTE>(other.m_nLayout & LAYOUT_MEANINGFUL))
{}
#endif

void CKisRect::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        WriteDesignRect(ar, m_rcDesign);
        WriteScreenRect(ar, m_rect);
        ar << m_nLayout;
        return;
    }
    const int version = GetProjectFileVersion();
    ReadDesignRect(ar, version, m_rcDesign);
    // Old files hold the main variable's name between the two rectangles. It has to be read even
    // when the class ignores it, or the screen rectangle would be read from the wrong place.
    // SetMainVarName is virtual, so a derived object can receive the name while its base part
    // loads.
    if (version < kFirstNoVarNameVersion)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        SetMainVarName(name);
    }
    ReadScreenRect(ar, version, m_rect);
    ar >> m_nLayout;
    // These three are not stored, so loading gives them fixed starting values, also when the
    // object held others before.
    m_bBlink = 0;
    m_bHidden = 0;
    m_nValidity = 0x81;
}

// ---- Variable slots: the base has none ----

const char* CKisRect::GetVarName(int)
{
    return nullptr;
}

CArgLFBase* CKisRect::GetVar(int)
{
    return nullptr;
}

void CKisRect::SetVar(int, CArgLFBase*) {}

void CKisRect::SetVarName(int, const char*) {}

int CKisRect::GetVarCount()
{
    return 0;
}

int CKisRect::GetValueFormat(int)
{
    return 0;
}

void CKisRect::SetValueFormat(int, int) {}

BOOL CKisRect::HasValueFormat()
{
    return FALSE;
}

void CKisRect::SetMainVarName(const char*) {}

int CKisRect::GetMainVarIndex(POINT)
{
    return 0;
}

CArgLFBase* CKisRect::GetMainVar(POINT)
{
    return nullptr;
}

BOOL CKisRect::BlinksOnChange()
{
    return FALSE;
}

int CKisRect::GetValueState()
{
    return 0;
}

int CKisRect::HasEnableVar()
{
    return 0;
}

// Adds one entry for each slot, in slot order. A name from GetSlotName comes first, then the
// enable text for slot 0, then a numbered text.
void CKisRect::FillVarNames(CComboBox* combo)
{
#ifndef KORVO_LIBRARY_BUILD // (the library manager binds no variables: no list to fill)
    CString enableText;
    CString variableText;
    enableText.LoadString(IDS_ENABLE_VARIABLE);
    variableText.LoadString(IDS_VARIABLE_NUMBERED);
    const int enable = HasEnableVar();
    const int count = GetVarCount();
    for (int i = 0; i < count; ++i)
    {
        const CString named = GetSlotName(i);
        if (!named.IsEmpty())
        {
            combo->AddString(named);
            continue;
        }
        if (i == 0 && enable)
        {
            combo->AddString(enableText);
            continue;
        }
        CString line;
        // The enable slot is left out of the numbering. With an enable variable, slots 1 and 2 are
        // numbered 0 and 1; without one, slot 0 is already number 0.
        line.Format("%s %d", variableText.GetString(), i - enable);
        combo->AddString(line);
    }
#endif
}

// An empty name makes FillVarNames fall back to its general texts.
CString CKisRect::GetSlotName(int)
{
    return {};
}

// A negative number returns the text as loaded. Otherwise the text serves as the format string, so
// that resource must contain exactly one integer placeholder.
CString CKisRect::SlotNameText(UINT id, int number)
{
    CString text;
    text.LoadString(id);
    if (number < 0)
        return text;
    CString numbered;
    numbered.Format(text.GetString(), number);
    return numbered;
}

// Serves objects whose slot 0 is the enable variable and slot 1 the value. Other slots get an
// empty name, which FillVarNames replaces with a numbered one.
CString CKisRect::EnableOrValueSlotName(int slot, UINT valueId)
{
    if (slot == 0)
        return SlotNameText(IDS_SLOT_ENABLE);
    return slot == 1 ? SlotNameText(valueId) : CString();
}

// Copies nothing, not even the rectangles; an override gets the base fields through CopyBaseFrom.
void CKisRect::CopyFrom(const CKisRect*) {}

// ---- Rectangles ----

void CKisRect::SetRect(const RECT& rect)
{
    // Both rectangles are set together, so the given position becomes the starting point for later
    // layouts.
    m_rect = rect;
    m_rcDesign = MakeDesignRect(rect);
}

// Leaves the screen rectangle as it is until the next layout.
void CKisRect::SetDesignRect(const RECT& rect)
{
    m_rcDesign = MakeDesignRect(rect);
}

// Hands out the member itself. A change made through the pointer does not reach the design
// rectangle, and the next LayoutRect overwrites it.
RECT* CKisRect::GetRect()
{
    return &m_rect;
}

DESIGNRECT* CKisRect::GetDesignRect()
{
    return &m_rcDesign;
}

RECT* CKisRect::GetRepaintRect()
{
    return &m_rect;
}

RECT* CKisRect::GetRepaintClipRect()
{
    return &m_rect;
}

RECT* CKisRect::GetRepaintExtraRect()
{
    return nullptr;
}

// All four edges count as inside, so a rectangle from 10 to 20 covers 11 positions and one of zero
// width can still be hit.
BOOL CKisRect::HitTest(int x, int y)
{
    return x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom ? TRUE : FALSE;
}

void CKisRect::Draw(CDC*, const POINT*, const POINT*, float) {}

// With no clone, LinkVariables has nothing to edit and answers 2 for flag 0.
CKisRect* CKisRect::Clone() const
{
    return nullptr;
}

BOOL CKisRect::IsDynamic()
{
    return TRUE;
}

BOOL CKisRect::IsOperable()
{
    return FALSE;
}

int CKisRect::GetCursorId(POINT)
{
    return 0;
}

BOOL CKisRect::MouseHit(int, int)
{
    return FALSE;
}

void CKisRect::OnClick(int, int) {}

void CKisRect::OnRelease(int, int) {}

void CKisRect::OnClick2(int, int) {}

void CKisRect::OnRelease2(int, int) {}

BOOL CKisRect::HasAutoRepeat()
{
    return FALSE;
}

void CKisRect::OnAutoRepeat() {}

// ---- Fonts and bitmaps: the base uses none ----

int CKisRect::GetBitmapCount() const
{
    return 0;
}

int CKisRect::GetFontCount() const
{
    return 0;
}

void CKisRect::SetFont(int, WORD) {}

void CKisRect::SetBitmap(int, WORD) {}

WORD CKisRect::GetFont(int) const
{
    return 0;
}

WORD CKisRect::GetBitmap(int) const
{
    return 0;
}

BOOL CKisRect::IsLine()
{
    return FALSE;
}

BOOL CKisRect::IsResizable()
{
    return TRUE;
}

int CKisRect::EditProperties(CWnd*, int)
{
    return 0;
}

// Returns 1 when something changed, 2 when nothing did, and 0 when the variables could not be
// joined. Flag 0 opens the property dialog; another value joins the variables.
int CKisRect::LinkVariables(CWnd* parent, COnePage* page, int flag)
{
#ifdef KORVO_LIBRARY_BUILD
    // No variable binding in the library manager.
    return 0;
#else
    if (flag == 0)
    {
        // The property dialog works on a copy, which only a confirmed dialog hands back. An
        // object without a copy has nothing to edit.
        std::unique_ptr<CKisRect> copy(Clone());
        if (!copy || !copy->EditProperties(parent, 1))
            return 2;
        CopyFrom(copy.get());
        return 1;
    }
    if (IsTemplateSwitch())
    {
        // The switch's parameter lists follow its template page before its variables are
        // joined.
        const char* target = GetTargetName();
        CObjectDocumentLink* document = CSeam<CObjectDocumentLink>::Get();
        auto* lists = dynamic_cast<CTemplateSwitchLists*>(this);
        if (target && document && lists)
        {
            // A negative count leaves the lists alone. Otherwise they get one entry more than the
            // template has parameters, so 0 parameters still give 1 entry.
            const int params = document->FindTemplateParamCount(target);
            if (params >= 0)
                lists->ResizeParameterLists(params + 1);
        }
    }
    CObjectJoinLink* join = CSeam<CObjectJoinLink>::Get();
    std::unique_ptr<CKisRect> workingCopy;
    BOOL changed = FALSE;
    if (!join || !join->JoinVariables(*this, parent, page, workingCopy, changed))
        return 0;
    // The join may hand back an edited copy. It is taken over whether or not `changed` is set, and
    // the unique_ptr frees it afterwards.
    if (workingCopy)
        CopyFrom(workingCopy.get());
    return changed ? 1 : 2;
#endif
}

int CKisRect::GetTypeId() const
{
    return kTypeId;
}

void CKisRect::RecalcMetrics() {}

BOOL CKisRect::NeedsRecalcMetrics() const
{
    return FALSE;
}

BOOL CKisRect::AllowsTextValue()
{
    return FALSE;
}

BOOL CKisRect::AllowsNumericValue()
{
    return TRUE;
}

void CKisRect::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutRect(containerDesign, containerRect);
}

void CKisRect::ReservedOperation() {}

BOOL CKisRect::CanEditInPlace()
{
    return FALSE;
}

CFont* CKisRect::GetEditFont()
{
    return nullptr;
}

void CKisRect::InitInPlaceEdit(CEdit*) {}

void CKisRect::ApplyInPlaceEdit(CEdit*) {}

BOOL CKisRect::Refresh()
{
    return FALSE;
}

void CKisRect::AfterLoad() {}

BOOL CKisRect::IsPageSwitch()
{
    return FALSE;
}

BOOL CKisRect::IsTrendGraph()
{
    return FALSE;
}

BOOL CKisRect::IsTemplateSwitch()
{
    return FALSE;
}

void CKisRect::ResetRuntimeState(COnePage*) {}

void CKisRect::UpdateAxisRange() {}

void CKisRect::InvalidateCache() {}

BOOL CKisRect::AllowsVarSwitch()
{
    return TRUE;
}

RECT* CKisRect::GetHotRect()
{
    return nullptr;
}

BOOL CKisRect::IsEnabled()
{
    return TRUE;
}

#ifdef KORVO_LIBRARY_BUILD
BOOL CKisRect::IsFixed()
{
    return m_bFixed;
}

void CKisRect::SetFixed(BYTE fixed)
{
    m_bFixed = fixed;
}
#endif

// Computes the screen rectangle from the design rectangle each time, never from the previous
// screen rectangle, so rounding does not build up over repeated resizing. LAYOUT_UNIFORM treats
// both edges of an axis alike; without it the keep flags decide edge by edge. LAYOUT_SCALE chooses
// between stretching the object and keeping its size.
void CKisRect::LayoutRect(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    // 64-bit throughout: a stored screen rectangle may span more than 32 bits allow.
    const LONGLONG width = static_cast<LONGLONG>(containerRect.right) - containerRect.left;
    const LONGLONG height = static_cast<LONGLONG>(containerRect.bottom) - containerRect.top;
    const LONGLONG designWidth = containerDesign.right - containerDesign.left;
    const LONGLONG designHeight = containerDesign.bottom - containerDesign.top;
    // A container without design width scales by 1 instead of dividing by zero; the height is
    // handled the same way.
    const double sx = designWidth != 0 ? static_cast<double>(width) / static_cast<double>(designWidth) : 1.0;
    double sy = designHeight != 0 ? static_cast<double>(height) / static_cast<double>(designHeight) : 1.0;
#ifdef KORVO_LIBRARY_BUILD
    // The library manager's per-edge stretch takes the vertical factor in single precision.
    if (!(m_nLayout & LAYOUT_UNIFORM) && (m_nLayout & LAYOUT_SCALE))
        sy = static_cast<float>(sy);
#endif
    const DESIGNRECT& d = m_rcDesign;
    const LONGLONG designRight = d.right;
    const LONGLONG designBottom = d.bottom;
    LONGLONG left;
    LONGLONG top;
    LONGLONG right;
    LONGLONG bottom;
    const bool scale = (m_nLayout & LAYOUT_SCALE) != 0;
    if (m_nLayout & LAYOUT_UNIFORM)
    {
        if (scale)
        {
            left = NearestLong(d.left * sx);
            right = NearestLong(d.right * sx);
            top = NearestLong(d.top * sy);
            bottom = NearestLong(d.bottom * sy);
        }
        else
        {
            // The object keeps its size and its centre is scaled. With edges 20 and 40 and a
            // factor of 2, half the width is 10, the centre 30 moves to 60, and the edges become
            // 50 and 70. The left edge is taken from the right one, so an odd width is not lost in
            // the halving.
            const LONGLONG halfWidth = (designRight - d.left) / 2;
            const LONGLONG halfHeight = (designBottom - d.top) / 2;
            right = NearestLong(static_cast<double>(designRight - halfWidth) * sx) + halfWidth;
            left = right - (designRight - d.left);
            bottom = NearestLong(static_cast<double>(designBottom - halfHeight) * sy) + halfHeight;
            top = bottom - (designBottom - d.top);
        }
    }
    else if (scale)
    {
        left = (m_nLayout & LAYOUT_KEEP_LEFT) ? d.left : NearestLong(d.left * sx);
        top = (m_nLayout & LAYOUT_KEEP_TOP) ? d.top : NearestLong(d.top * sy);
        // A kept right edge holds its distance from the container's right side. If the container
        // grows from 100 to 250, an edge at 90 goes to 240, still 10 away; a scaled edge would go
        // to 225.
        right =
            (m_nLayout & LAYOUT_KEEP_RIGHT) ? designRight + (width - designWidth) : NearestLong(d.right * sx);
        bottom = (m_nLayout & LAYOUT_KEEP_BOTTOM) ? designBottom + (height - designHeight)
                                                  : NearestLong(d.bottom * sy);
    }
    else
    {
        // Without scaling the object only moves. With the right edge kept and the container
        // growing from 100 to 250, an object from 70 to 90 goes to 220 to 240. Otherwise it stays
        // at its design position.
        if (m_nLayout & LAYOUT_KEEP_RIGHT)
        {
            right = designRight + (width - designWidth);
            left = right - (designRight - d.left);
        }
        else
        {
            left = d.left;
            right = designRight;
        }
        if (m_nLayout & LAYOUT_KEEP_BOTTOM)
        {
            bottom = designBottom + (height - designHeight);
            top = bottom - (designBottom - d.top);
        }
        else
        {
            top = d.top;
            bottom = designBottom;
        }
    }
    // The limits are held at 0 or above because std::clamp needs a lower bound no greater than the
    // upper, and at INT_MAX or below so that the casts fit. An object wholly outside collapses
    // onto the edge: in a container 100 wide, 120 to 150 becomes 100 to 100.
    const LONGLONG maxX = std::clamp<LONGLONG>(width, 0, INT_MAX);
    const LONGLONG maxY = std::clamp<LONGLONG>(height, 0, INT_MAX);
    m_rect.left = static_cast<LONG>(std::clamp<LONGLONG>(left, 0, maxX));
    m_rect.right = static_cast<LONG>(std::clamp<LONGLONG>(right, 0, maxX));
    m_rect.top = static_cast<LONG>(std::clamp<LONGLONG>(top, 0, maxY));
    m_rect.bottom = static_cast<LONG>(std::clamp<LONGLONG>(bottom, 0, maxY));
}

void CKisRect::GetValueText(CArgLFBase*, CString& text)
{
    text.Empty();
}

COnePage* CKisRect::GetTargetPage()
{
    return nullptr;
}

void CKisRect::SetTargetPage(COnePage*) {}

const char* CKisRect::GetTargetName()
{
    return nullptr;
}

int CKisRect::GetTextIndex()
{
    return -1;
}

void CKisRect::SetText(const char*) {}

// ---- Shared members ----

void CKisRect::CopyBaseFrom(const CKisRect& other)
{
    m_rcDesign = other.m_rcDesign;
    m_rect = other.m_rect;
    // Bits outside LAYOUT_MEANINGFUL keep this object's own values; the others come from the
    // source.
    m_nLayout = static_cast<BYTE>((m_nLayout & ~LAYOUT_MEANINGFUL) | (other.m_nLayout & LAYOUT_MEANINGFUL));
#ifdef KORVO_LIBRARY_BUILD
    m_bFixed = other.m_bFixed;
#else
    m_bBlink = other.m_bBlink;
    m_bHidden = other.m_bHidden;
    // The source's validity is not taken over, although its blink and hidden states are.
    m_nValidity = VALID_SETTLED;
#endif
}

// The type id doubles as the string resource id, so a new type needs a string under its own
// number.
CString CKisRect::GetTypeName() const
{
    CString name;
    name.LoadString(static_cast<UINT>(GetTypeId()));
    return name;
}

// Draws nothing when the application link, the pattern brush, the device context or the rectangle
// is missing.
void CKisRect::DrawInvalidOverlay(CDC* dc, const RECT* rect)
{
    CObjectApplicationLink* application = CSeam<CObjectApplicationLink>::Get();
    CBrush* pattern = application ? application->GetPatternBrush() : nullptr;
    if (!dc || !rect || !pattern || !pattern->GetSafeHandle())
        return;
    // Rectangle also draws an outline with the current pen; the null pen leaves just the pattern
    // fill.
    CPen nullPen(PS_NULL, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&nullPen);
    CBrush* oldBrush = dc->SelectObject(pattern);
    // Combines the pattern with the picture by AND: white parts of the pattern leave the object
    // visible, and black parts turn black.
    dc->SetROP2(R2_MASKPEN);
    dc->Rectangle(rect);
    // The mode is set to R2_COPYPEN whatever it was before. The old pen must be selected again
    // before nullPen is destroyed at the end of the method, since GDI does not delete a pen that
    // is still selected.
    dc->SetROP2(R2_COPYPEN);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

#ifdef KORVO_LIBRARY_BUILD
void CKisRect::EditLayoutFlags(CWnd* parent, int sizeFixed)
{
    CLayoutFlagsDlg dialog(m_nLayout, sizeFixed != 0, parent);
    if (dialog.DoModal() == IDOK)
        m_nLayout = dialog.GetFlags();
}
#else
void CKisRect::EditLayoutFlags(CWnd*, int) {}
#endif

void CKisRect::LayoutWithFont(const DESIGNRECT& containerDesign, const RECT& containerRect, WORD& font,
                              LONG designHeight, LONG designWidth, BOOL followsZoom, BOOL byHeight)
{
    // The qualified call avoids virtual dispatch, so an override of Layout can use this method
    // without calling itself again.
    CKisRect::Layout(containerDesign, containerRect);
    if (followsZoom)
        font = ZoomedFontSlot(font, designHeight, designWidth, containerDesign, containerRect, byHeight);
}

// Returns the slot of a font fitted to the container's zoom, or the slot passed in when there is
// nothing to change. The size is computed from the design height and width, not from the current
// font, so repeated zooming does not add up rounding.
WORD ZoomedFontSlot(WORD font, LONG designHeight, LONG designWidth, const DESIGNRECT& containerDesign,
                    const RECT& containerRect, BOOL byHeight)
{
    // The fields are named one by one because DESIGNRECT and RECT order them differently.
    const RECT design{containerDesign.left, containerDesign.top, containerDesign.right,
                      containerDesign.bottom};
    // A container without design extent gives no scale.
    if (design.right == design.left || design.bottom == design.top)
        return font;
    const double zoom = FontZoom(design, containerRect, byHeight);
    const LONG height = ZoomFontSize(designHeight, zoom);
    const LONG width = ZoomFontSize(designWidth, zoom);
    const LOGFONT* current = GetAppLogFont(font);
    // An empty slot or a font already of this size keeps its slot, so no further font is added.
    if (!current || (current->lfHeight == height && current->lfWidth == width))
        return font;
    // Face, weight and the other attributes carry over from the current font; only height and
    // width are replaced.
    LOGFONT zoomed = *current;
    zoomed.lfHeight = height;
    zoomed.lfWidth = width;
    return static_cast<WORD>(PurgeAndAddAppFont(zoomed));
}
