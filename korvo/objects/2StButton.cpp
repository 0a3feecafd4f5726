// The two-state button: look selection, drawing, operator input, the font that follows the
// zoom, copies and the stored form with its older layouts.
#include "korvo/objects/2StButton.h"
#include "korvo/objects/detail/2StButtonPropDlg.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/AlignBitmapInRect.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/PickDialogs.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>
#include <memory>

// Draws a button whose look follows a shown value, and toggles the bound main variable on a click.
// Refresh copies the variable into m_nValue, OnClick changes it ahead of the write, and
// GetStatePair turns it into the pair from which GetCurrentLook finds the index that Draw uses.
// Captions, text colours, backgrounds and bitmaps are parallel arrays with one entry per look, so
// a change of size must reach all four. Loading fills and checks a separate button before its
// fields are taken over by CopyFieldsFrom, which also serves the copy constructor and CopyFrom.
IMPLEMENT_SERIAL_EXPLICIT(C2StButton, CKisRect, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstArrayFieldsVersion = 235; // arrays in their own forms, not archived objects
constexpr int kFirstBitmapIdsVersion = 248;   // bitmaps by number only, no file name list
constexpr int kFirstNamesVersion = 251;       // the variable names of the object itself

constexpr WORD kInlineNumber = 0xFFFF;
constexpr int kHitMargin = 5;

// One look serves both states, two give each state its own, and four add a pressed form to each.
// GetCurrentLook has no selection rule for other counts.
bool IsLookCount(int count)
{
    return count == 1 || count == 2 || count == 4;
}

// Rebuilds an array from the listed old indexes, which may repeat. The values are collected first,
// because writing in place would overwrite entries still to be read: {0, 0, 1, 1} turns [a, b]
// into [a, a, b, b].
template <class Array> void KeepLooks(Array& array, std::initializer_list<int> looks)
{
    std::vector<typename std::remove_cvref_t<decltype(array.GetAt(0))>> kept;
    for (int look : looks)
        kept.push_back(array.GetAt(look));
    array.SetSize(static_cast<int>(kept.size()));
    for (int i = 0; i < static_cast<int>(kept.size()); ++i)
        array.SetAt(i, kept[static_cast<std::size_t>(i)]);
}

template <class Array> void CopyArray(Array& target, const Array& source)
{
    target.Copy(source);
}
} // namespace

// Starts with one look, so that index 0 exists in all four look arrays, and with two slot names,
// the number Serialize insists on when reading.
C2StButton::C2StButton()
{
    m_captions.Add(CString());
    m_textColors.Add(0);
    m_backgrounds.Add(kDefaultBackground);
    m_bitmaps.Add(0);
    m_slots.names.SetSize(2);
}

C2StButton::C2StButton(const C2StButton& other) : CKisRect(other)
{
    CopyFieldsFrom(other);
}

// Takes over the button's own part as a whole, including the shown value and the pressed bits. The
// base part is left to the caller.
void C2StButton::CopyFieldsFrom(const C2StButton& other)
{
    CopyArray(m_valueTexts, other.m_valueTexts);
    CopyArray(m_captions, other.m_captions);
    CopyArray(m_textColors, other.m_textColors);
    CopyArray(m_backgrounds, other.m_backgrounds);
    CopyArray(m_bitmaps, other.m_bitmaps);
    m_nFontHeight = other.m_nFontHeight;
    m_nFontWidth = other.m_nFontWidth;
    m_nFont = other.m_nFont;
    m_nValue = other.m_nValue;
    m_nFlags = other.m_nFlags;
    // Copies the names alone; the bound variables in m_slots.vars remain those of the target.
    CopyArray(m_slots.names, other.m_slots.names);
}

// ---- Stored form ----

void C2StButton::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The order written here is the one LoadLayout235 reads for current files, so the two must
        // change together, with a new version constant for the older form.
        m_slots.names.Serialize(ar);
        ar << StoredSlotNumber(m_nFont) << m_nFontHeight << m_nFontWidth;
        m_backgrounds.Serialize(ar);
        m_textColors.Serialize(ar);
        m_bitmaps.Serialize(ar);
        m_captions.Serialize(ar);
        m_valueTexts.Serialize(ar);
        ar << static_cast<BYTE>(m_nFlags & ~kPressedMask);
        return;
    }
    // Everything is read into a new button first, so that a damaged record leaves this one
    // as the base part made it.
    const int version = GetProjectFileVersion();
    C2StButton read;
    // Layouts before version 251 bring no names of their own. Without this copy, the final
    // CopyFieldsFrom would replace the names this object already has with the blank ones of the
    // new button.
    read.m_slots.names.Copy(m_slots.names);
    CStringArray bitmapNames;
    if (version >= kFirstArrayFieldsVersion)
        read.LoadLayout235(ar, version, bitmapNames);
    else
        read.LoadLayout234(ar, bitmapNames);
    // The inline font record follows the layout's fields directly, so it is read now to keep the
    // archive position right. The font joins the document only after the checks, so a record they
    // refuse adds none.
    LOGFONT inlineFont{};
    if (read.m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);

    // All four arrays are later indexed by the same look number, so their sizes must agree. A
    // count of 3, or three colours for four captions, ends in an archive exception while this
    // button's own fields are still untouched.
    const int looks = read.m_captions.GetSize();
    if (!IsLookCount(looks) || read.m_textColors.GetSize() != looks ||
        read.m_backgrounds.GetSize() != looks || read.m_bitmaps.GetSize() != looks ||
        read.m_slots.names.GetSize() != 2)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, read.m_slots.names);
    RequireStoredTexts(ar, read.m_captions);
    RequireStoredTexts(ar, read.m_valueTexts);
    RequireStoredTexts(ar, bitmapNames);
    read.m_nFlags &= static_cast<BYTE>(~kPressedMask);
    // Value texts are indexed by state pair, so they are usable only as a pair. A list of another
    // length is dropped rather than refused, and GetValueText then falls back to the captions.
    if (read.m_valueTexts.GetSize() != 0 && read.m_valueTexts.GetSize() != 2)
        read.m_valueTexts.RemoveAll();
    if (version < kFirstBitmapIdsVersion)
    {
        // Each bitmap kept by its file name takes the next name of the list.
        const int named = static_cast<int>(
            std::count(read.m_bitmaps.GetData(), read.m_bitmaps.GetData() + looks, kInlineNumber));
        // Compared before the first AddDocBitmap, so a list that is too short adds no bitmap. The
        // ids [0xFFFF, 5, 0xFFFF, 0] need two names: look 0 takes the first and look 2 the second.
        if (named > bitmapNames.GetSize())
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        int next = 0;
        for (int i = 0; i < looks; ++i)
        {
            if (read.m_bitmaps.GetAt(i) == kInlineNumber)
                read.m_bitmaps.SetAt(i, static_cast<WORD>(AddDocBitmap(bitmapNames.GetAt(next++))));
        }
    }
    if (read.m_nFont == kInlineNumber)
        read.m_nFont = static_cast<WORD>(AddDocFont(inlineFont));
    CopyFieldsFrom(read);
}

// Reads the layouts from version 235 on into the new button that Serialize prepared. The version
// tests bound two separate ranges: files from 251 on begin with variable names, those before 248
// carry a bitmap name list, and version 249 has neither, so bitmapNames then stays empty.
void C2StButton::LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames)
{
    if (version >= kFirstNamesVersion)
        m_slots.names.Serialize(ar);
    ar >> m_nFont >> m_nFontHeight >> m_nFontWidth;
    m_backgrounds.Serialize(ar);
    m_textColors.Serialize(ar);
    m_bitmaps.Serialize(ar);
    m_captions.Serialize(ar);
    m_valueTexts.Serialize(ar);
    if (version < kFirstBitmapIdsVersion)
    {
        const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    }
    ar >> m_nFlags;
}

// Reads the layout before version 235, where each array is an archived object that is taken
// through a temporary. The order differs from LoadLayout235: captions come before the font, and
// bitmap names before the backgrounds. Value texts and variable names do not occur.
void C2StButton::LoadLayout234(CArchive& ar, CStringArray& bitmapNames)
{
    WORD unused = 0;
    // The value is not used, but its two bytes must be consumed, or the captions would be read
    // from the wrong position.
    ar >> unused;
    {
        const ArchivedTemporary captions = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        m_captions.Copy(*static_cast<const CStringArray*>(captions.get()));
    }
    ar >> m_nFont >> m_nFontHeight >> m_nFontWidth;
    const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
    const ArchivedTemporary backgrounds = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary colours = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary bitmaps = ReadArchivedTemporary(ar, RUNTIME_CLASS(CWordArray));
    bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    m_backgrounds.Copy(*static_cast<const CDWordArray*>(backgrounds.get()));
    m_textColors.Copy(*static_cast<const CDWordArray*>(colours.get()));
    m_bitmaps.Copy(*static_cast<const CWordArray*>(bitmaps.get()));
    ar >> m_nFlags;
}

// ---- Variables ----

const char* C2StButton::GetVarName(int index)
{
    return m_slots.Name(index);
}

CArgLFBase* C2StButton::GetVar(int index)
{
    return m_slots.Var(index);
}

void C2StButton::SetVar(int index, CArgLFBase* variable)
{
    m_slots.SetVar(index, variable);
}

void C2StButton::SetVarName(int index, const char* name)
{
    m_slots.SetName(index, name);
}

int C2StButton::GetVarCount()
{
    return 2;
}

void C2StButton::SetMainVarName(const char* name)
{
    SetVarName(kMainSlot, name);
}

// The button has a single main variable, so the point makes no difference.
int C2StButton::GetMainVarIndex(POINT)
{
    return kMainSlot;
}

CArgLFBase* C2StButton::GetMainVar(POINT)
{
    return m_slots.vars[kMainSlot];
}

BOOL C2StButton::BlinksOnChange()
{
    return BlinksOnChangeOf(m_slots.vars[kMainSlot]);
}

int C2StButton::GetValueState()
{
    return ValueStateOf(m_slots.vars[kMainSlot]);
}

CString C2StButton::GetSlotName(int slot)
{
    return EnableOrValueSlotName(slot, IDS_SLOT_VALUE);
}

int C2StButton::HasEnableVar()
{
    return 1;
}

BOOL C2StButton::IsEnabled()
{
    return IsEnabledBy(m_slots.vars[kEnableSlot]);
}

// ---- Copies ----

void C2StButton::CopyFrom(const CKisRect* other)
{
    // Another kind of object fails the cast and passes on its base part alone. The test against
    // this keeps the arrays from being copied onto themselves.
    if (const auto* button = dynamic_cast<const C2StButton*>(other); button && button != this)
        CopyFieldsFrom(*button);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* C2StButton::Clone() const
{
    return new C2StButton(*this);
}

// ---- Looks ----

LONG C2StButton::LimitedState(LONG value, BYTE flags)
{
    // Widened to 64 bits because the lowest LONG has no positive counterpart in 32 bits:
    // -2147483648 becomes 2147483648 here and gives state 1.
    LONGLONG v = value;
    if (flags & kOnIsMinusOne)
        v = -v;
    // The whole range is reduced to two states: 5 gives 1 and -3 gives 0, while under the -1
    // convention -1 gives 1 and 1 gives 0.
    return v <= 0 ? 0 : 1;
}

// With kPolarity set the state is the pair number; without it the pairs are swapped, so the value
// 0 selects pair 1.
int C2StButton::GetStatePair() const
{
    const LONG v = LimitedState(m_nValue, m_nFlags);
    return (m_nFlags & kPolarity) ? v : 1 - v;
}

// Four looks lie in the order pair 0 unpressed, pair 0 pressed, pair 1 unpressed, pair 1 pressed,
// so pair 1 while pressed gives 2 * 1 + 1 = 3. With one or two looks a press does not change the
// index.
int C2StButton::GetCurrentLook() const
{
    const int pair = GetStatePair();
    int look = 0;
    switch (GetLookCount())
    {
    case 2:
        look = pair;
        break;
    case 4:
        look = 2 * pair + (IsPressed() ? 1 : 0);
        break;
    default:
        break;
    }
    return look < GetLookCount() ? look : 0;
}

void C2StButton::SetLookCount(int count)
{
    if (count < 1)
        count = 1;
    else if (count > 4 || count == 3)
        count = 4;
    const int current = GetLookCount();
    if (count == current)
        return;
    // One index list drives all four arrays, which keeps them the same length.
    auto apply = [this](std::initializer_list<int> looks) {
        KeepLooks(m_captions, looks);
        KeepLooks(m_textColors, looks);
        KeepLooks(m_backgrounds, looks);
        KeepLooks(m_bitmaps, looks);
    };
    // The order of the tests matters. Once a target of 1 and an unchanged count are out of the
    // way, four looks can only become two and two can only become four, so the last two branches
    // start from a single look.
    if (count == 1)
        apply({0});
    else if (current == 4)
        apply({0, 2});
    else if (current == 2)
        apply({0, 0, 1, 1});
    else if (count == 2)
        apply({0, 0});
    else
        apply({0, 0, 0, 0});
}

// ---- Drawing ----

void C2StButton::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc || GetLookCount() == 0)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    const BOOL pressed = IsPressed();
    const BOOL framed = (m_nFlags & kButtonFrame) != 0;
    const int look = GetCurrentLook();
    const DWORD word = m_backgrounds.GetAt(look);
    const int hAlign = static_cast<int>((word >> kHAlignShift) & 3);
    const int vAlign = static_cast<int>((word >> kVAlignShift) & 3);
    const BOOL singleLine = (word & kSingleLine) != 0;

    if (!(word & kNoFill))
    {
        CShareBrush brush(word & kColorMask);
        dc->FillRect(&r, &brush);
    }

    if (HBITMAP handle = GetAppBitmap(m_bitmaps.GetAt(look)))
    {
        CBitmap* bitmap = CBitmap::FromHandle(handle);
        // Declared outside the test because memory may point to it until the bitmap is drawn. It
        // serves when there is no shared memory DC; if creating it fails as well, the bitmap is
        // left out and the rest is still drawn.
        CDC ownMemory;
        CDC* memory = GetMemoryDC();
        if (!memory && ownMemory.CreateCompatibleDC(dc))
            memory = &ownMemory;
        if (memory)
        {
            CBitmap* previous = memory->SelectObject(bitmap);
            const SIZE size = bitmap->GetBitmapDimension();
            RECT target = r;
            if (pressed && framed)
                ::InflateRect(&target, -1, -1);
            int sourceX = 0;
            int sourceY = 0;
            if (word & kAlignBitmap)
                AlignBitmapInRect(singleLine, hAlign, vAlign, target, size, sourceX, sourceY);
            // The copied area is the smaller of bitmap and target: a bitmap 100 wide in a target
            // 80 wide copies 80 columns. A target that the inset has reduced to nothing skips the
            // copy.
            const int width = std::min<LONG>(size.cx, target.right - target.left);
            const int height = std::min<LONG>(size.cy, target.bottom - target.top);
            if (width > 0 && height > 0)
            {
                // The colour bits that serve as the fill colour above are the transparent colour
                // here.
                if (word & kTransparentBitmap)
                    DrawTransparentBitmap(dc, target.left, target.top, width, height, memory, sourceX,
                                          sourceY, word & kColorMask);
                else
                    dc->BitBlt(target.left, target.top, width, height, memory, sourceX, sourceY, SRCCOPY);
            }
            // GDI lets a bitmap be selected into one memory DC at a time, so it has to be released
            // before the DC is used again.
            memory->SelectObject(previous);
        }
    }

    dc->SetTextColor(m_textColors.GetAt(look) & kColorMask);
    if (CFont* font = GetAppFont(m_nFont))
    {
        RECT text = r;
        ::InflateRect(&text, -3, -3);
        // A pressed, framed button shifts its caption one pixel right and down, so that it seems
        // to move with the button.
        if (pressed && framed)
            ::OffsetRect(&text, 1, 1);
        CFont* previous = dc->SelectObject(font);
        DrawTextInRect(dc, &text, singleLine, hAlign, vAlign, TRUE, 0, m_captions.GetAt(look), -1);
        dc->SelectObject(previous);
    }

    // Drawn after fill, bitmap and text so that it stays on top. Unpressed, pair 1 gets a thin
    // black outline and pair 0 a raised frame, so a framed button shows its state even with a
    // single look.
    if (framed)
    {
        if (pressed)
        {
            DrawPressedButtonFrame(dc, &r);
        }
        else if (GetStatePair() == 1)
        {
            CSharePen black(PS_SOLID, 1, RGB(0, 0, 0));
            CPen* previous = dc->SelectObject(&black);
            DrawRectFrame(dc, &r);
            dc->SelectObject(previous);
        }
        else
        {
            DrawRaisedButtonFrame(dc, &r);
        }
    }

    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Operator input ----

BOOL C2StButton::IsOperable()
{
    return TRUE;
}

// Also sets or clears the pressed bits, so a mere test changes what Draw shows next. The 64-bit
// arithmetic keeps the margin from overflowing at extreme coordinates. The borders count as
// inside: with left = 100, x = 95 hits and x = 94 does not.
BOOL C2StButton::MouseHit(int x, int y)
{
    const LONGLONG px = x;
    const LONGLONG py = y;
    const bool inside = px >= static_cast<LONGLONG>(m_rect.left) - kHitMargin &&
                        px <= static_cast<LONGLONG>(m_rect.right) + kHitMargin &&
                        py >= static_cast<LONGLONG>(m_rect.top) - kHitMargin &&
                        py <= static_cast<LONGLONG>(m_rect.bottom) + kHitMargin;
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kPressedMask) | (inside ? kPressed : 0));
    return inside ? TRUE : FALSE;
}

// The pressed bit is set before the variable is looked up, so an unbound button still shows the
// press.
void C2StButton::OnClick(int, int)
{
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kPressedMask) | kPressed);
    CArgLFBase* main = m_slots.vars[kMainSlot];
    if (!main)
        return;
    LONG value;
    // Anything but 0 counts as on for the toggle, whatever its sign: 7 goes to 0 in both
    // conventions, and 0 goes to -1 or 1.
    if (m_nFlags & kOnIsMinusOne)
        value = m_nValue != 0 ? 0 : -1;
    else
        value = m_nValue == 0 ? 1 : 0;
    // Set before the write, so the button shows the new state without waiting for Refresh, which
    // later takes over whatever the variable reports.
    m_nValue = value;
    main->SetLong(value);
}

void C2StButton::OnRelease(int, int)
{
    m_nFlags &= static_cast<BYTE>(~kPressedMask);
}

// Compares the raw values, not the states, so a change from 5 to 6 returns TRUE although the look
// stays the same.
BOOL C2StButton::Refresh()
{
    CArgLFBase* main = m_slots.vars[kMainSlot];
    if (!main)
        return FALSE;
    const LONG value = main->GetLong();
    if (value == m_nValue)
        return FALSE;
    m_nValue = value;
    return TRUE;
}

void C2StButton::GetValueText(CArgLFBase* variable, CString& text)
{
    text.Empty();
    if (ValueStateOf(variable) != 0)
        return;
    // The pair is worked out from the variable passed in, not from m_nValue, so the text can
    // differ from the look shown until the next Refresh.
    const LONG v = LimitedState(variable->GetLong(), m_nFlags);
    const int pair = (m_nFlags & kPolarity) ? v : 1 - v;
    if (m_valueTexts.GetSize() == 2)
    {
        text = m_valueTexts.GetAt(pair);
    }
    else
    {
        const int looks = GetLookCount();
        // Uses the unpressed look of the pair, so with four looks pair 1 reads caption 2 and a
        // press does not alter the text.
        const int look = looks == 2 ? pair : looks == 4 ? 2 * pair : 0;
        if (look < looks)
            text = m_captions.GetAt(look);
    }
    // An empty value text or caption gives way to the state before polarity, not the raw value:
    // without the -1 convention, 7 appears as "1".
    if (text.IsEmpty())
        text.Format("%d", v);
}

// ---- Fonts and bitmaps ----

int C2StButton::GetBitmapCount() const
{
    return m_bitmaps.GetSize();
}

int C2StButton::GetFontCount() const
{
    return 1;
}

// All looks share one font, so the index is ignored.
void C2StButton::SetFont(int, WORD number)
{
    m_nFont = number;
}

WORD C2StButton::GetFont(int) const
{
    return m_nFont;
}

// An index without a look is ignored, and GetBitmap answers 0 for it.
void C2StButton::SetBitmap(int index, WORD number)
{
    if (index >= 0 && index < m_bitmaps.GetSize())
        m_bitmaps.SetAt(index, number);
}

WORD C2StButton::GetBitmap(int index) const
{
    return index >= 0 && index < m_bitmaps.GetSize() ? m_bitmaps.GetAt(index) : 0;
}

// ---- Layout ----

void C2StButton::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutWithFont(containerDesign, containerRect, m_nFont, m_nFontHeight, m_nFontWidth,
                   (m_nFlags & kFontFollowsZoom) != 0, (m_nFlags & kZoomByHeight) != 0);
}

void C2StButton::AfterLoad() {}

// ---- Properties ----

int C2StButton::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<C2StButtonPropDlg>(*this, parent, mode);
}

int C2StButton::GetTypeId() const
{
    return kTypeId;
}
