// The recipe text: its stored form, drawing and the name it fetches.
#include "korvo/objects/ReceiptText.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Text.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/ReceiptTextPropDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <cstring>

// Stores, draws and refreshes a text whose string comes from the recipe state of the main frame.
// Draw calls UpdateText just before the output, and UpdateText fetches a name only when the recipe
// change counter differs from m_nCounterSeen, so a repeated draw costs one comparison.
// ResetRuntimeState forces the next fetch. The flags and the name choice travel in the top bytes
// of the two stored colour words, which Serialize packs and takes apart again.
IMPLEMENT_SERIAL_EXPLICIT(CReceiptText, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kByteShift = 24;
constexpr WORD kInlineNumber = 0xFFFF;
} // namespace

CReceiptText::CReceiptText() = default;

// m_nCounterSeen is left out of the list on purpose of the rule above it: it keeps its initial
// kNotSeen, so the copy does not rely on the copied string for longer than its first draw.
CReceiptText::CReceiptText(const CReceiptText& other)
    : CKisRect(other), m_crText(other.m_crText), m_crBackground(other.m_crBackground),
      m_nNameChoice(other.m_nNameChoice), m_nFontHeight(other.m_nFontHeight),
      m_nFontWidth(other.m_nFontWidth), m_nFont(other.m_nFont), m_strShown(other.m_strShown),
      m_nFlags(other.m_nFlags)
{}

CReceiptText::~CReceiptText() = default;

void CReceiptText::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The colour uses the low 24 bits, which leaves the top byte free. Default flags 0xEA with
        // text colour 0 give 0xEA000000.
        ar << static_cast<DWORD>((m_crText & kColorBits) | (static_cast<DWORD>(m_nFlags) << kByteShift));
        ar << m_nFontHeight << m_nFontWidth << StoredSlotNumber(m_nFont);
        // White with kRecipeName is stored as 0x01FFFFFF.
        ar << static_cast<DWORD>((m_crBackground & kColorBits) |
                                 (static_cast<DWORD>(m_nNameChoice) << kByteShift));
        return;
    }
    // Into locals first: a damaged record leaves the object as it was.
    DWORD textWord = 0;
    SHORT height = 0;
    SHORT width = 0;
    WORD font = 0;
    DWORD backgroundWord = 0;
    ar >> textWord >> height >> width >> font >> backgroundWord;
    // The inline font record follows the background word, so it is read only after all five
    // values. The font table then supplies the number that replaces the marker.
    if (font == kInlineNumber)
        font = static_cast<WORD>(AddDocFont(ReadInlineFontRecord(ar, GetProjectFileVersion())));
    m_crText = textWord & kColorBits;
    m_nFlags = static_cast<BYTE>(textWord >> kByteShift);
    m_nFontHeight = height;
    m_nFontWidth = width;
    m_nFont = font;
    m_crBackground = backgroundWord & kColorBits;
    // Only the lowest bit counts, which keeps the choice at 0 or 1: a stored byte of 3 loads as
    // kRecipeName.
    m_nNameChoice = static_cast<BYTE>((backgroundWord >> kByteShift) & 1);
}

void CReceiptText::CopyFrom(const CKisRect* other)
{
    // An object of another type skips the text fields and still passes on its base fields below; a
    // null pointer changes nothing.
    if (const auto* text = dynamic_cast<const CReceiptText*>(other); text && text != this)
    {
        m_crText = text->m_crText;
        m_crBackground = text->m_crBackground;
        m_nNameChoice = text->m_nNameChoice;
        m_nFontHeight = text->m_nFontHeight;
        m_nFontWidth = text->m_nFontWidth;
        m_nFont = text->m_nFont;
        m_strShown = text->m_strShown;
        m_nFlags = text->m_nFlags;
    }
    if (other)
        CopyBaseFrom(*other);
}

// The library manager has no recipes: its build has its own name fetch (korvolib/objects).
#ifndef KORVO_LIBRARY_BUILD
void CReceiptText::UpdateText()
{
    const CMainFrameState& frame = GetMainFrameState();
    const LONG counter = static_cast<LONG>(frame.m_recipeChangeCounter);
    if (counter == m_nCounterSeen)
        return;
    // Noted before the early returns, so a locked recipe or a missing variant is not looked up
    // again on each draw. Whatever changes the lock, the variant or the names must therefore move
    // the counter, or the old string stays on screen.
    m_nCounterSeen = counter;
    const RecipeNames* recipes = frame.m_pRecipes;
    // Missing recipes and a missing variant both end up as -1, so one branch below handles them.
    const int index = recipes ? recipes->GetVariantIndex() : -1;
    // A locked recipe and no variant show nothing, whichever name is chosen.
    if (frame.m_recipeLocked || index == -1 || !recipes)
    {
        m_strShown.Empty();
        return;
    }
    if (m_nNameChoice == kVariantName)
    {
        m_strShown = recipes->GetVariantName(index);
        return;
    }
    if (recipes->GetRecipeCount() == 0)
        return;
    int recipe = -1;
    int variant = -1;
    // The recipe number is checked against the count before it is used as an index: with 3
    // recipes, 0 to 2 give a name and anything else empties the text.
    if (recipes->FindVariant(index, recipe, variant) && recipe >= 0 && recipe < recipes->GetRecipeCount())
        m_strShown = recipes->GetRecipeName(recipe);
    else
        m_strShown.Empty();
}
#endif

void CReceiptText::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    const bool transparent = (m_nFlags & CText::kTransparent) != 0;
    const bool singleLine = (m_nFlags & CText::kSingleLine) != 0;
    // CLR_INVALID marks that the background colour of the DC was not changed; the end of the
    // method restores it only if this value was replaced.
    COLORREF previousBackground = CLR_INVALID;
    if (!transparent)
    {
        // A single line hands its background colour to the text output through the DC, while
        // several lines get the whole rectangle filled first and the text drawn over it.
        if (singleLine)
        {
            previousBackground = dc->SetBkColor(m_crBackground & kColorBits);
        }
        else
        {
            CShareBrush brush(m_crBackground & kColorBits);
            dc->FillRect(&r, &brush);
        }
    }
    const COLORREF previousText = dc->SetTextColor(m_crText & kColorBits);
    // Without a font for the number neither the name fetch nor the text output runs, but the
    // colours are still put back below.
    if (CFont* font = GetAppFont(m_nFont))
    {
        UpdateText();
        CFont* previousFont = dc->SelectObject(font);
        // The vertical alignment bits are shifted down to a value that starts at 0; the horizontal
        // ones are passed as they stand in the flags.
        DrawTextInRect(dc, &r, singleLine ? TRUE : FALSE, m_nFlags & CText::kHAlignMask,
                       (m_nFlags & CText::kVAlignMask) >> CText::kVAlignShift,
                       transparent || !singleLine ? TRUE : FALSE, 0, m_strShown,
                       static_cast<int>(std::strlen(m_strShown)));
        // The DC belongs to the caller, so it gets back its own font, as it does its colours.
        dc->SelectObject(previousFont);
    }
    dc->SetTextColor(previousText);
    if (previousBackground != CLR_INVALID)
        dc->SetBkColor(previousBackground);
}

CKisRect* CReceiptText::Clone() const
{
    return new CReceiptText(*this);
}

BOOL CReceiptText::IsDynamic()
{
    return FALSE;
}

int CReceiptText::GetFontCount() const
{
    return 1;
}

void CReceiptText::SetFont(int, WORD number)
{
    m_nFont = number;
}

WORD CReceiptText::GetFont(int) const
{
    return m_nFont;
}

int CReceiptText::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CReceiptTextPropDlg>(*this, parent, mode);
}

int CReceiptText::GetTypeId() const
{
    return kTypeId;
}

void CReceiptText::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutWithFont(containerDesign, containerRect, m_nFont, m_nFontHeight, m_nFontWidth,
                   (m_nFlags & CText::kFontFollowsLayout) ? TRUE : FALSE,
                   (m_nFlags & CText::kByHeight) ? TRUE : FALSE);
}

void CReceiptText::ResetRuntimeState(COnePage*)
{
    // With 7 seen and the counter still at 7, UpdateText would return at once; -1 differs from 7
    // and makes it fetch again.
    m_nCounterSeen = kNotSeen;
}
