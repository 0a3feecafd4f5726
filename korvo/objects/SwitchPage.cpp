// The page switch: its looks, the press, the font that follows the zoom, copies and the stored
// form with its older layouts. Run start resolves the target; the page view opens it.
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchPagePropDlg.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"

// Stores, loads and copies the settings of a button that leads to another page: its looks, flags,
// font and the target's name. Loading reads either layout into a separate switch, checks the array
// lengths and the texts, settles bitmaps and font, and only then passes the result to
// CopySettings, which the copy constructor and CopyFrom use as well. The target page itself is not
// among these settings; only its name is stored.
IMPLEMENT_SERIAL_EXPLICIT(CSwitchPage, CKisRect, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstArrayFieldsVersion = 235; // arrays in their own forms, not archived objects
constexpr int kFirstBitmapIdsVersion = 248;   // bitmaps by number only, no file name list

constexpr WORD kInlineNumber = 0xFFFF;
} // namespace

CSwitchPage::CSwitchPage() : CSwitchButton(kStoredFlags) {}

CSwitchPage::CSwitchPage(const CSwitchPage& other) : CSwitchButton(other)
{
    CopySettings(other);
}

void CSwitchPage::CopySettings(const CSwitchPage& other)
{
    if (&other == this)
        return;
    CopyFaceSettings(other);
    m_targetName = other.m_targetName;
}

// ---- Stored form ----

void CSwitchPage::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The order of writing must stay that of LoadLayout235, field by field. Text colours come
        // before face words here, the reverse of the step button's record.
        m_captions.Serialize(ar);
        ar << StoredSlotNumber(m_nFont) << m_targetName << m_nFontHeight << m_nFontWidth;
        m_textColors.Serialize(ar);
        m_faceWords.Serialize(ar);
        m_bitmaps.Serialize(ar);
        ar << static_cast<BYTE>(m_nFlags & ~kPressed);
        return;
    }
    // Read into a new switch first, so that a damaged record leaves this one as the base part
    // made it.
    const int version = GetProjectFileVersion();
    CSwitchPage read;
    CStringArray bitmapNames;
    LOGFONT inlineFont{};
    if (version >= kFirstArrayFieldsVersion)
        read.LoadLayout235(ar, version, bitmapNames, inlineFont);
    else
        read.LoadLayout234(ar, version, bitmapNames, inlineFont);

    // The four look arrays share one length, 1 or 2.
    const int looks = read.m_textColors.GetSize();
    // Two text colours with a single caption, for example, are refused, because look 1 would then
    // have a colour but no caption.
    if ((looks != 1 && looks != 2) || read.m_captions.GetSize() != looks ||
        read.m_faceWords.GetSize() != looks || read.m_bitmaps.GetSize() != looks)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredText(ar, read.m_targetName);
    RequireStoredTexts(ar, read.m_captions);
    RequireStoredTexts(ar, bitmapNames);
    read.m_nFlags &= kStoredFlags;
    // The flag tells whether the bitmaps come with a list of file names. It is true for every
    // record of the oldest layout and for 235 to 247, the same cases in which the loaders fill
    // bitmapNames.
    read.TakeStoredBitmapsAndFont(ar, version < kFirstBitmapIdsVersion, bitmapNames, inlineFont);
    CopySettings(read);
}

void CSwitchPage::LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont)
{
    m_captions.Serialize(ar);
    ar >> m_nFont;
    // The marker means that a whole font record comes next. Skipping it would make the target name
    // start inside the font data.
    if (m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);
    ar >> m_targetName >> m_nFontHeight >> m_nFontWidth;
    // The name list sits between the font width and the text colours, so it must be read at this
    // point even though later records have nothing here.
    if (version < kFirstBitmapIdsVersion)
    {
        const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    }
    m_textColors.Serialize(ar);
    m_faceWords.Serialize(ar);
    m_bitmaps.Serialize(ar);
    ar >> m_nFlags;
}

void CSwitchPage::LoadLayout234(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont)
{
    WORD unused = 0;
    // The value has no use in the switch, but it must be read so that the captions are found at
    // their place.
    ar >> unused;
    {
        const ArchivedTemporary captions = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
        m_captions.Copy(*static_cast<const CStringArray*>(captions.get()));
    }
    ar >> m_nFont;
    if (m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);
    ar >> m_targetName >> m_nFontHeight >> m_nFontWidth;
    // The four arrays follow in the order of these lines, with face words before text colours,
    // unlike in the newer layout. Both are arrays of the same class, so a mix-up would load
    // colours as face words without a type mismatch.
    const ArchivedTemporary names = ReadArchivedTemporary(ar, RUNTIME_CLASS(CStringArray));
    const ArchivedTemporary faces = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary colours = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
    const ArchivedTemporary bitmaps = ReadArchivedTemporary(ar, RUNTIME_CLASS(CWordArray));
    bitmapNames.Copy(*static_cast<const CStringArray*>(names.get()));
    m_faceWords.Copy(*static_cast<const CDWordArray*>(faces.get()));
    m_textColors.Copy(*static_cast<const CDWordArray*>(colours.get()));
    m_bitmaps.Copy(*static_cast<const CWordArray*>(bitmaps.get()));
    ar >> m_nFlags;
}

// ---- Copies ----

void CSwitchPage::CopyFrom(const CKisRect* other)
{
    // Only another page switch gives its looks, font and target name; any other object gives just
    // the base part, and null leaves everything as it is.
    if (const auto* button = dynamic_cast<const CSwitchPage*>(other))
        CopySettings(*button);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CSwitchPage::Clone() const
{
    return new CSwitchPage(*this);
}

// ---- Operator input ----

BOOL CSwitchPage::IsDynamic()
{
    return FALSE;
}

// ---- Properties ----

int CSwitchPage::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CSwitchPagePropDlg>(*this, parent, mode);
}

int CSwitchPage::GetTypeId() const
{
    return kTypeId;
}
