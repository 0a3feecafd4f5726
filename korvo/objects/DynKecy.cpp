// The text chosen by value: state selection, drawing, the font that follows the zoom, copies
// and the stored form with its older layouts.
#include "korvo/objects/DynKecy.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/DynKecyPropDlg.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <algorithm>

// Draws one of several texts picked by a long value, with each state spread over three parallel
// arrays: the text, its colour, and a packed word of background colour, alignments and flags.
// Loading, copying and resizing keep the arrays at one length, because drawing reads all three
// with the same index. Loading fills a separate object, checks it, and only then takes its fields
// over through the field copy that the copy constructor and CopyFrom also use. The value may lie
// outside the states; it is held to them when the state is asked for.
IMPLEMENT_SERIAL_EXPLICIT(CDynKecy, CSingleVarObject, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstArrayFieldsVersion = 235; // arrays in their own forms, not archived objects

// Stored in place of a font number when the font's own description follows in the record; loading
// replaces it with the number AddDocFont returns.
constexpr WORD kInlineNumber = 0xFFFF;
} // namespace

CDynKecy::CDynKecy()
{
    // One entry in each array, so that state 0 exists before anything is loaded or edited.
    m_texts.Add(CString());
    m_textColors.Add(kDefaultTextColor);
    m_backgrounds.Add(kDefaultBackground);
}

CDynKecy::CDynKecy(const CDynKecy& other) : CSingleVarObject(other)
{
    CopyFieldsFrom(other);
}

CDynKecy::~CDynKecy() = default;

void CDynKecy::CopyFieldsFrom(const CDynKecy& other)
{
    m_texts.Copy(other.m_texts);
    m_textColors.Copy(other.m_textColors);
    m_backgrounds.Copy(other.m_backgrounds);
    m_nFontHeight = other.m_nFontHeight;
    m_nFontWidth = other.m_nFontWidth;
    m_nFont = other.m_nFont;
    m_nFlags = other.m_nFlags;
    CopyValueFrom(other);
}

// ---- Stored form ----

void CDynKecy::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The order of these writes is the file layout, and the reading branch for current
        // versions must take the fields in the same sequence.
        ar << m_varName;
        ar << m_nFlags << m_nFontHeight << m_nFontWidth << StoredSlotNumber(m_nFont);
        m_texts.Serialize(ar);
        m_textColors.Serialize(ar);
        m_backgrounds.Serialize(ar);
        return;
    }
    // Everything is read into a new object first, so that a damaged record leaves this one
    // as the base part made it.
    const int version = GetProjectFileVersion();
    CDynKecy read;
    LoadVarName(ar, version, read.m_varName);
    ar >> read.m_nFlags >> read.m_nFontHeight >> read.m_nFontWidth;
    if (version >= kFirstArrayFieldsVersion)
    {
        ar >> read.m_nFont;
        read.m_texts.Serialize(ar);
        read.m_textColors.Serialize(ar);
        read.m_backgrounds.Serialize(ar);
    }
    else
    {
        // The old layout has one more word before the font number. It has to be read, though
        // nothing uses it, or every later field would be taken from the wrong place.
        WORD unused = 0;
        ar >> unused >> read.m_nFont;
        // The static_casts below rely on the runtime class asked for here: it must match the array
        // type each temporary is cast to.
        const ArchivedTemporary texts = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        const ArchivedTemporary colours = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
        const ArchivedTemporary backgrounds = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
        read.m_texts.Copy(*static_cast<const CStringArray*>(texts.get()));
        read.m_textColors.Copy(*static_cast<const CDWordArray*>(colours.get()));
        read.m_backgrounds.Copy(*static_cast<const CDWordArray*>(backgrounds.get()));
    }
    // Unlike the dynamic text's, the inline font comes after the arrays.
    LOGFONT inlineFont{};
    // The font record has to be read while the stream stands on it, even though the arrays are not
    // yet checked.
    if (read.m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);
    // The backgrounds give the number of states, as in GetStateCount. Three backgrounds with only
    // two texts are refused, because state 2 would read past the end of the texts.
    const int states = read.m_backgrounds.GetSize();
    if (states < 1 || read.m_texts.GetSize() != states || read.m_textColors.GetSize() != states)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, read.m_texts);
    // Registered only after the checks, so that a refused record adds no font to the document.
    if (read.m_nFont == kInlineNumber)
        read.m_nFont = static_cast<WORD>(AddDocFont(inlineFont));
    CopyFieldsFrom(read);
}

// ---- Variable ----

int CDynKecy::GetValueType() const
{
    return kValueLong;
}

void CDynKecy::AfterLoad() {}

// ---- Copies ----

void CDynKecy::CopyFrom(const CKisRect* other)
{
    // An object of another class gives only its base part, and copying from itself leaves the
    // arrays alone.
    if (const auto* text = dynamic_cast<const CDynKecy*>(other); text && text != this)
        CopyFieldsFrom(*text);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CDynKecy::Clone() const
{
    return new CDynKecy(*this);
}

// ---- States ----

int CDynKecy::GetCurrentState() const
{
    // With three states a value of -4 gives 0 and 7 gives 2, while m_value keeps its number. The
    // inner max holds the upper bound at 0 when there are no states, since std::clamp needs bounds
    // in order.
    return static_cast<int>(std::clamp<LONG>(m_value.Long(), 0, std::max(GetStateCount() - 1, 0)));
}

void CDynKecy::SetStateCount(int count)
{
    count = std::max(count, 1);
    // Taken before the resizing, because GetStateCount reads the size of m_backgrounds. Going from
    // 2 to 4 states, the loop then fills entries 2 and 3; when the count shrinks, it does not run.
    const int current = GetStateCount();
    m_texts.SetSize(count);
    m_textColors.SetSize(count);
    m_backgrounds.SetSize(count);
    for (int i = current; i < count; ++i)
    {
        m_texts.SetAt(i, CString());
        m_textColors.SetAt(i, kDefaultTextColor);
        m_backgrounds.SetAt(i, kDefaultBackground);
    }
}

// ---- Drawing ----

void CDynKecy::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    // Without states GetCurrentState would still give 0, an index that the empty arrays do not
    // have.
    if (!dc || GetStateCount() == 0)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    const int state = GetCurrentState();
    // The default word 0x1A000000 unpacks to colour 0 (black), horizontal alignment 2, vertical
    // alignment 2 and the single-line bit.
    const DWORD word = m_backgrounds.GetAt(state);
    const BOOL singleLine = (word & kSingleLine) != 0;
    const BOOL background = (word & kNoBackground) == 0;
    // CLR_INVALID means that the context's background colour was not changed, so only the
    // single-line case puts one back at the end.
    COLORREF previousBackground = CLR_INVALID;
    if (background)
    {
        // A single line gets its colour from the opaque text itself. Several lines get a filled
        // rectangle first and are then drawn transparent over it.
        if (singleLine)
        {
            previousBackground = dc->SetBkColor(word & kColorMask);
        }
        else
        {
            CShareBrush brush(word & kColorMask);
            dc->FillRect(&r, &brush);
        }
    }
    dc->SetTextColor(m_textColors.GetAt(state) & kColorMask);
    if (CFont* font = GetAppFont(m_nFont))
    {
        CFont* previous = dc->SelectObject(font);
        DrawTextInRect(dc, &r, singleLine, static_cast<int>((word >> kHAlignShift) & 3),
                       static_cast<int>((word >> kVAlignShift) & 3), !(singleLine && background), 0,
                       m_texts.GetAt(state), -1);
        dc->SelectObject(previous);
    }
    if (previousBackground != CLR_INVALID)
        dc->SetBkColor(previousBackground);
    // Drawn last so that it lies over the text, and drawn also when no font was found.
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Font ----

int CDynKecy::GetFontCount() const
{
    return 1;
}

// There is one font only, so SetFont and GetFont ignore the index.
void CDynKecy::SetFont(int, WORD number)
{
    m_nFont = number;
}

WORD CDynKecy::GetFont(int) const
{
    return m_nFont;
}

void CDynKecy::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutWithFont(containerDesign, containerRect, m_nFont, m_nFontHeight, m_nFontWidth,
                   (m_nFlags & kFontFollowsZoom) != 0, (m_nFlags & kZoomByHeight) != 0);
}

// ---- Properties ----

int CDynKecy::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CDynKecyPropDlg>(*this, parent, mode);
}

int CDynKecy::GetTypeId() const
{
    return kTypeId;
}
