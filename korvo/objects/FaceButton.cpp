// The face buttons' shared looks, font and bitmaps.
#include "korvo/objects/detail/FaceButton.h"

#include "korvo/objects/ObjectLinks.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"

#include <algorithm>

namespace
{
// Pixels added on each side of the rectangle for a hit; MouseHit counts the widened edges
// themselves as inside.
constexpr int kHitMargin = 5;
constexpr WORD kInlineNumber = 0xFFFF; // the record names the bitmap or holds the font
} // namespace

// Captions, text colours, face words and bitmap numbers are four parallel arrays indexed by look.
// They start with one entry apiece and must keep equal lengths, because LookFace reads them all at
// the same index.
CFaceButton::CFaceButton(BYTE flags) : m_nFlags(flags)
{
    m_captions.Add(CString());
    m_textColors.Add(0);
    m_faceWords.Add(kDefaultFaceWord);
    m_bitmaps.Add(0);
}

// Copies the base part alone: the four look arrays start empty here, and CopyFaceSettings is what
// fills them. Until then Draw finds no look and returns.
CFaceButton::CFaceButton(const CFaceButton& other) : CKisRect(other) {}

// Replaces the arrays whole, so the number of looks comes along with them. The base part is left
// to the caller.
void CFaceButton::CopyFaceSettings(const CFaceButton& other)
{
    m_captions.Copy(other.m_captions);
    m_textColors.Copy(other.m_textColors);
    m_faceWords.Copy(other.m_faceWords);
    m_bitmaps.Copy(other.m_bitmaps);
    m_nFlags = other.m_nFlags;
    m_nFontHeight = other.m_nFontHeight;
    m_nFontWidth = other.m_nFontWidth;
    m_nFont = other.m_nFont;
}

// ---- Looks ----

ButtonFace CFaceButton::LookFace(int look, BYTE frameFlag) const
{
    // The look must be a valid index, since nothing here checks it. The font is shared by the
    // looks, while pressed comes from the button's state and not from the look asked for.
    ButtonFace face;
    face.word = m_faceWords.GetAt(look);
    face.textColor = m_textColors.GetAt(look);
    face.bitmap = m_bitmaps.GetAt(look);
    face.font = m_nFont;
    face.caption = m_captions.GetAt(look);
    face.pressed = IsPressed();
    face.framed = (m_nFlags & frameFlag) != 0;
    return face;
}

void CFaceButton::SetReleasedAndPressedLooks(BOOL two)
{
    if (two)
    {
        // The second look starts as a copy of look 0. The explicit CString is a value of its own,
        // apart from the array that Add may have to move.
        m_captions.Add(CString(m_captions.GetAt(0)));
        m_textColors.Add(m_textColors.GetAt(0));
        m_faceWords.Add(m_faceWords.GetAt(0));
        m_bitmaps.Add(m_bitmaps.GetAt(0));
        return;
    }
    m_captions.SetSize(1);
    m_textColors.SetSize(1);
    m_faceWords.SetSize(1);
    m_bitmaps.SetSize(1);
    // With one look left, a press still marked from before must not outlive the second look.
    m_nFlags &= static_cast<BYTE>(~kPressed);
}

// ---- Stored form ----

void CFaceButton::TakeStoredBitmapsAndFont(CArchive& ar, BOOL bitmapsByName, const CStringArray& bitmapNames,
                                           const LOGFONT& inlineFont)
{
    if (bitmapsByName)
    {
        const int looks = m_bitmaps.GetSize();
        // Counted before any bitmap is entered, so a record with too few names fails with nothing
        // changed, and next cannot run past the names below. Example: numbers 65535, 7, 65535 need
        // two names; the first goes to look 0, the second to look 2, and look 1 keeps 7.
        const int named =
            static_cast<int>(std::count(m_bitmaps.GetData(), m_bitmaps.GetData() + looks, kInlineNumber));
        if (named > bitmapNames.GetSize())
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        int next = 0;
        for (int i = 0; i < looks; ++i)
        {
            if (m_bitmaps.GetAt(i) == kInlineNumber)
                m_bitmaps.SetAt(i, static_cast<WORD>(AddDocBitmap(bitmapNames.GetAt(next++))));
        }
    }
    if (m_nFont == kInlineNumber)
        m_nFont = static_cast<WORD>(AddDocFont(inlineFont));
}

// ---- Drawing ----

void CFaceButton::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc || GetLookCount() == 0)
        return;
    // The offset goes to a copy, so drawing at another origin leaves m_rect alone.
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    DrawButtonFace(dc, r, GetFace(GetCurrentLook()));
}

// ---- Fonts and bitmaps ----

int CFaceButton::GetBitmapCount() const
{
    return m_bitmaps.GetSize();
}

int CFaceButton::GetFontCount() const
{
    return 1;
}

void CFaceButton::SetFont(int, WORD number)
{
    m_nFont = number;
}

void CFaceButton::SetBitmap(int index, WORD number)
{
    if (index >= 0 && index < m_bitmaps.GetSize())
        m_bitmaps.SetAt(index, number);
}

WORD CFaceButton::GetFont(int) const
{
    return m_nFont;
}

WORD CFaceButton::GetBitmap(int index) const
{
    return index >= 0 && index < m_bitmaps.GetSize() ? m_bitmaps.GetAt(index) : 0;
}

void CFaceButton::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutWithFont(containerDesign, containerRect, m_nFont, m_nFontHeight, m_nFontWidth,
                   (m_nFlags & kFontFollowsZoom) != 0, (m_nFlags & kZoomByHeight) != 0);
}

// ---- Operator input ----

BOOL CFaceButton::IsOperable()
{
    return TRUE;
}

BOOL CFaceButton::MouseHit(int x, int y)
{
    // Widened to 64 bits because a coordinate near the end of the int range would overflow when
    // the margin is added. With left 100 and right 200, x from 95 to 205 is a hit.
    const LONGLONG px = x;
    const LONGLONG py = y;
    const bool inside = px >= static_cast<LONGLONG>(m_rect.left) - kHitMargin &&
                        px <= static_cast<LONGLONG>(m_rect.right) + kHitMargin &&
                        py >= static_cast<LONGLONG>(m_rect.top) - kHitMargin &&
                        py <= static_cast<LONGLONG>(m_rect.bottom) + kHitMargin;
    // The test also sets the state: a hit presses the button and a miss releases it, so calling
    // this merely to ask has an effect.
    if (inside)
        m_nFlags |= kPressed;
    else
        m_nFlags &= static_cast<BYTE>(~kPressed);
    return inside ? TRUE : FALSE;
}

void CFaceButton::OnRelease(int, int)
{
    m_nFlags &= static_cast<BYTE>(~kPressed);
}
