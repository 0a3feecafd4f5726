// The library document: the library file in the newest layout and in every older one, the new
// library, the save question, the load-time font and bitmap lists and the upkeep of the
// application's tables.
#include "korvolib/core/KorvolibDoc.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ItemRecord.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/GraphicLibraryFormat.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/StoredObjects.h"
#include "korvolib/core/LibraryFrameLink.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/MemFile.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// Holds a graphic library as groups of items of objects, and moves it between memory and its file
// together with the window layout. A file's objects name fonts and bitmaps by their number in that
// file. Loading enters the file's lists into the application's tables, reads the groups, replaces
// each number by its table slot, and only then purges table entries that are no longer used.
// Storing marks the used entries first and writes the tables ahead of the groups. The tables
// belong to the application and are reached through a seam, so the code also copes with their
// absence.
IMPLEMENT_DYNCREATE(CKorvolibDoc, CDocument)

namespace Format = GraphicLibraryFormat;

namespace
{
// Stands for a font or bitmap number that has no slot in the application's tables.
constexpr WORD kNoSlot = 0xFFFF;
constexpr int kReadBufferBytes = 1 << 16;
// The LOGFONT fields before the face name that make two fonts equal.
constexpr std::size_t kLogFontNumericBytes = offsetof(LOGFONT, lfFaceName);
constexpr UINT kMessageChars = 256;
// The framework's texts: an untitled document, the save question.
constexpr UINT kUntitledText = 61443;
constexpr UINT kSaveQuestionText = 61699;

// The position in this list is the index GetPrototype takes, so reordering it changes which
// prototype a caller gets. Each name is looked up among the runtime classes as text and must match
// exactly.
const char* const kPrototypeClasses[CKorvolibDoc::kPrototypeCount] = {
    "CCara",           "CSipka",       "CObdel",        "CRamec",          "CPropoj",
    "CText",           "CStaBit",      "CMeas",         "CMeas4",          "CDynText",
    "CMarkScaleH",     "CMarkScaleV",  "CTermoMetr",    "CVerticalBar",    "CHorizontalBar",
    "CSpin",           "CDynBit",      "CDynKecy",      "C2StButton",      "CXMoveBitmap",
    "CYMoveBitmap",    "CMoveBitmap",  "CStateBitmap",  "CStateColor",     "CStepButton",
    "CSwitchPage",     "CReceiptText", "CFullGraph",    "CVerticalBarNew", "CHorizontalBarNew",
    "CSwitchTemplate", "CSetValue",    "CXYMoveBitmap", "CGraphXY"};

// The size a new object of a kind takes where its class keeps the base's 20 x 20: a button's
// caption or a graph's plot does not fit into that.
struct KindSize
{
    const char* className;
    LONG width;
    LONG height;
};
constexpr KindSize kKindSizes[] = {
    {"CDynText", 80, 20},     {"CDynKecy", 80, 20},    {"CReceiptText", 80, 20},    {"C2StButton", 80, 30},
    {"CStepButton", 80, 30},  {"CSwitchPage", 80, 30}, {"CSwitchTemplate", 80, 30}, {"CSetValue", 80, 30},
    {"CFullGraph", 320, 200}, {"CGraphXY", 240, 200},
};

// Only an object at exactly (0, 0, 20, 20) is changed, so a class whose constructor chose another
// size keeps it. A CGraphXY at the base size becomes 240 x 200; a class missing from the table
// stays at 20 x 20.
void GiveKindSize(CKisRect& object, const char* className)
{
    const RECT base{0, 0, 20, 20};
    if (!::EqualRect(object.GetRect(), &base))
        return;
    for (const KindSize& kind : kKindSizes)
    {
        if (std::strcmp(kind.className, className) == 0)
        {
            // The insertion lays the copy out at this size.
            object.SetRect(RECT{0, 0, kind.width, kind.height});
            return;
        }
    }
}

// Null when no application link is installed; callers have to test for it.
CFontBitmapTables* Tables()
{
    CObjectApplicationLink* application = CSeam<CObjectApplicationLink>::Get();
    return application ? application->GetFontBitmapTables() : nullptr;
}

// Takes the pointer by reference, so that the member itself becomes null and does not point to a
// deleted array.
void DeleteObjectArray(CObArray*& array)
{
    DeleteOwnedArray(array);
    array = nullptr;
}

// ReadPlacement takes the fields back in this order, so a change here must be made there as well.
void WritePlacement(CArchive& ar, const WINDOWPLACEMENT& placement)
{
    ar << static_cast<DWORD>(placement.length) << static_cast<DWORD>(placement.flags)
       << static_cast<DWORD>(placement.showCmd);
    ar << placement.ptMinPosition.x << placement.ptMinPosition.y << placement.ptMaxPosition.x
       << placement.ptMaxPosition.y;
    WriteScreenRect(ar, placement.rcNormalPosition);
}

// The layout block's fields: as numbers without sign, or with the sign of their width.
LONG ReadLong(CArchive& ar, int version)
{
    return static_cast<LONG>(Format::ReadField(ar, version));
}

LONG ReadSigned(CArchive& ar, int version)
{
    return Format::ReadSignedField(ar, version);
}

WINDOWPLACEMENT ReadPlacement(CArchive& ar, int version)
{
    WINDOWPLACEMENT placement{};
    placement.length = static_cast<UINT>(ReadLong(ar, version));
    placement.flags = static_cast<UINT>(ReadLong(ar, version));
    placement.showCmd = static_cast<UINT>(ReadLong(ar, version));
    // Positions and edges keep their sign, because a window on a monitor left of or above the
    // primary one has negative coordinates.
    placement.ptMinPosition.x = ReadSigned(ar, version);
    placement.ptMinPosition.y = ReadSigned(ar, version);
    placement.ptMaxPosition.x = ReadSigned(ar, version);
    placement.ptMaxPosition.y = ReadSigned(ar, version);
    placement.rcNormalPosition.left = ReadSigned(ar, version);
    placement.rcNormalPosition.top = ReadSigned(ar, version);
    placement.rcNormalPosition.right = ReadSigned(ar, version);
    placement.rcNormalPosition.bottom = ReadSigned(ar, version);
    return placement;
}

// With slots {5, 0xFFFF, 2}, number 2 gives 2, number 1 gives kNoSlot, and number 3, past the end,
// gives kNoSlot too.
WORD MapNumber(const CWordArray& slots, WORD number)
{
    return number < slots.GetSize() ? slots[number] : kNoSlot;
}

// The numbers are replaced in place, so this may run only once for each object read: a second run
// would take a table slot for a number of the file.
void RemapObject(CKisRect& object, const CWordArray& fonts, const CWordArray& bitmaps)
{
    for (int f = 0; f < object.GetFontCount(); ++f)
        object.SetFont(f, MapNumber(fonts, object.GetFont(f)));
    for (int b = 0; b < object.GetBitmapCount(); ++b)
        object.SetBitmap(b, MapNumber(bitmaps, object.GetBitmap(b)));
}
} // namespace

CKorvolibDoc::CKorvolibDoc()
{
    CSeam<CObjectDocumentLink>::Install(this);
    InitNewLibrary();
}

CKorvolibDoc::~CKorvolibDoc()
{
    DeleteLibrary(TRUE);
    CSeam<CObjectDocumentLink>::Remove(this);
}

COneLib* CKorvolibDoc::GetGroup(int index) const
{
    return static_cast<COneLib*>(m_pGroups->GetAt(index));
}

// Null for an index out of range, and also for an entry whose class could not be created.
CKisRect* CKorvolibDoc::GetPrototype(int index) const
{
    if (!m_pPrototypes || index < 0 || index >= m_pPrototypes->GetSize())
        return nullptr;
    return static_cast<CKisRect*>(m_pPrototypes->GetAt(index));
}

// Visits the objects of the library's groups only. Prototypes and the working copy are not
// included, so callers that need the prototypes go through them separately. Without a group array
// nothing is visited.
template <class Action> void CKorvolibDoc::ForEachObject(Action&& action) const
{
    for (int g = 0; m_pGroups && g < m_pGroups->GetSize(); ++g)
    {
        const COneLib& group = *GetGroup(g);
        for (int i = 0; i < group.GetItemCount(); ++i)
        {
            const COneItem& item = *group.GetItem(i);
            for (int o = 0; o < item.GetObjectCount(); ++o)
                action(*item.GetObject(o));
        }
    }
}

// ---- New library, prototypes, deletion ----

void CKorvolibDoc::InitNewLibrary()
{
    // The constructor comes through here, so the frame link has to be installed before the first
    // document is made.
    CSeam<CLibraryFrameLink>::Get()->SetCurrentDocument(this);
    m_bAutoDelete = FALSE;
    DeleteLibrary(TRUE);
    m_pGroups = new CObArray;
    auto* group = new COneLib;
    group->m_strName = "GROUP";
    m_pGroups->Add(group);
    auto* item = new COneItem;
    item->m_strName = "ITEM";
    // Design rectangle and current rectangle start out equal, 40 x 40 at (20, 20).
    item->m_rcDesign = {20, 20, 60, 60};
    item->m_rect = {20, 20, 60, 60};
    item->m_nFlags = COneItem::kResizable;
    group->AddItem(item);
    m_pWorkingCopy = new CObArray;
    CreatePrototypes();
    m_bContentChanged = 0;
    m_nCurrentGroup = 0;
    m_nCurrentItem = 0;
    m_bToolBarShown = 1;
    m_bObjectBarShown = 1;
    m_bStatusBarShown = 1;
    m_nNoStoredLayout = 1;
    m_nStoredViews = 0;
    m_nReadVersion = kFileVersion;
    // Runs after the new item and the prototypes exist, so that what they use is marked and what
    // only the previous library used can be freed.
    PurgeFontsAndBitmaps(TRUE, TRUE, TRUE, TRUE);
    m_bStructureChanged = 0;
}

void CKorvolibDoc::CreatePrototypes()
{
    DeleteObjectArray(m_pPrototypes);
    m_pPrototypes = new CObArray;
    // Sets up every entry as null before any is filled. A class that is not registered, or not
    // derived from CKisRect, leaves its entry null, and the other prototypes keep their indexes.
    m_pPrototypes->SetSize(kPrototypeCount);
    for (int i = 0; i < kPrototypeCount; ++i)
    {
        const CRuntimeClass* objectClass = CRuntimeClass::FromName(kPrototypeClasses[i]);
        if (!objectClass || !objectClass->IsDerivedFrom(RUNTIME_CLASS(CKisRect)))
            continue;
        auto* prototype = static_cast<CKisRect*>(objectClass->CreateObject());
        if (prototype)
            GiveKindSize(*prototype, kPrototypeClasses[i]);
        m_pPrototypes->SetAt(i, prototype);
    }
}

// Afterwards m_pGroups and m_pPrototypes are null, so the caller has to build or load a library
// next. With FALSE the working copy survives, which is how OnOpenDocument carries it over to the
// library it opens.
void CKorvolibDoc::DeleteLibrary(BOOL withWorkingCopy)
{
    if (m_pGroups)
        DeleteLibraryGroups(*m_pGroups);
    delete m_pGroups;
    m_pGroups = nullptr;
    DeleteObjectArray(m_pPrototypes);
    if (withWorkingCopy)
    {
        if (m_pWorkingCopy)
            DeleteLibraryGroups(*m_pWorkingCopy);
        delete m_pWorkingCopy;
        m_pWorkingCopy = nullptr;
    }
    ClearLoadedFontsAndBitmaps();
}

// ---- The file ----

void CKorvolibDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

// Writes every view entry, used or not; m_nStoredViews tells how many count. The block therefore
// has the same length each time, which lets RewriteLayoutBlock overwrite it inside an existing
// file. ReadLayoutFields must follow the same order.
void CKorvolibDoc::WriteLayoutFields(CArchive& ar) const
{
    ar << m_nNoStoredLayout;
    WritePlacement(ar, m_framePlacement);
    ar << m_nStoredViews;
    for (const WINDOWPLACEMENT& placement : m_viewPlacements)
        WritePlacement(ar, placement);
    for (const LONG group : m_viewGroups)
        ar << group;
    for (const LONG item : m_viewItems)
        ar << item;
    for (const POINT& scroll : m_viewScroll)
        ar << scroll.x << scroll.y;
    ar << m_bToolBarShown << m_bObjectBarShown << m_bStatusBarShown;
}

void CKorvolibDoc::Store(CArchive& ar)
{
    // The frame comes first, because WriteLayoutFields writes the layout as the members hold it.
    CSeam<CLibraryFrameLink>::Get()->StoreLayout(*this);
    Format::WriteHeader(ar);
    const LONG noStoredLayout = m_nNoStoredLayout;
    // The file gets 0, meaning that it carries a layout. The member goes back to its old value
    // meanwhile and becomes 0 only at the end, when everything has been written.
    m_nNoStoredLayout = 0;
    WriteLayoutFields(ar);
    m_nNoStoredLayout = noStoredLayout;
    CWordArray discarded;
    ar.WriteObject(&discarded);
    // The reserved word is written last: a file cut short before its end keeps 0 there.
    ar.Flush();
    CFile* file = ar.GetFile();
    // The file position agrees with what the archive has written only because of the flush, so
    // this is the offset of the four bytes that come next.
    const ULONGLONG reservedAt = file->GetPosition();
    ar << LONG{0};

    // The used bits tested below are out of date until the library's objects have been marked
    // again.
    MarkUsedFontsAndBitmaps(TRUE, TRUE);
    CFontBitmapTables* tables = Tables();
    const int fonts = tables ? tables->GetFontCount() : 0;
    ar << static_cast<LONG>(fonts);
    // An unused entry is written as a single 0 byte and not left out, because the objects store
    // table slots. With slots 0 and 2 in use the file holds a record, an empty entry and a record,
    // and an object's font 2 still means the third entry.
    for (int i = 0; i < fonts; ++i)
    {
        // Entries that only prototypes use count as unused here, since prototypes are created anew
        // on loading and are not in the file.
        const LOGFONT* font = (tables->GetFontUsedBits(i) & CFontBitmapTables::kUsedByObjects)
                                  ? tables->GetFontLog(i)
                                  : nullptr;
        ar << BYTE{font ? BYTE{1} : BYTE{0}};
        if (font)
            Format::WriteFontRecord(ar, *font);
    }
    const int bitmaps = tables ? tables->GetBitmapCount() : 0;
    ar << static_cast<LONG>(bitmaps);
    for (int i = 0; i < bitmaps; ++i)
    {
        const bool used = (tables->GetBitmapUsedBits(i) & CFontBitmapTables::kUsedByObjects) != 0;
        ar << BYTE{used ? BYTE{1} : BYTE{0}};
        if (used)
            ar << tables->GetBitmapName(i);
    }
    ar.WriteObject(m_pGroups);
    ar.Flush();
    const ULONGLONG end = file->GetPosition();
    file->Seek(static_cast<LONGLONG>(reservedAt), CFile::begin);
    // Low byte first, as the archive lays out a LONG. The bytes go directly to the file, which is
    // possible because the flush above has emptied the archive's buffer.
    const BYTE reserved[4] = {static_cast<BYTE>(kReservedWord & 0xFF), static_cast<BYTE>(kReservedWord >> 8),
                              0, 0};
    file->Write(reserved, sizeof reserved);
    // Back to the end, so that whatever is written next does not land on top of the tables.
    file->Seek(static_cast<LONGLONG>(end), CFile::begin);

    m_nNoStoredLayout = 0;
    ForEachObject([](CKisRect& object) { object.AfterLoad(); });
    m_bContentChanged = 0;
    m_bStructureChanged = 0;
}

// Each field is read even when fewer views are stored, since the reader must stop exactly where
// the block ends. The clamp changes only the count: a negative one becomes 0.
void CKorvolibDoc::ReadLayoutFields(CArchive& ar, int version)
{
    m_nNoStoredLayout = ReadLong(ar, version);
    m_framePlacement = ReadPlacement(ar, version);
    // More views than the layout holds are not restored.
    m_nStoredViews = std::clamp<LONG>(ReadLong(ar, version), 0, kMaxStoredViews);
    for (WINDOWPLACEMENT& placement : m_viewPlacements)
        placement = ReadPlacement(ar, version);
    for (LONG& group : m_viewGroups)
        group = ReadLong(ar, version);
    for (LONG& item : m_viewItems)
        item = ReadLong(ar, version);
    for (POINT& scroll : m_viewScroll)
    {
        scroll.x = ReadSigned(ar, version);
        scroll.y = ReadSigned(ar, version);
    }
    m_bToolBarShown = ReadLong(ar, version);
    m_bObjectBarShown = ReadLong(ar, version);
    m_bStatusBarShown = ReadLong(ar, version);
}

void CKorvolibDoc::ReadFontEntries(CArchive& ar, int version)
{
    // Counts with their sign: this reader takes no wide font records.
    Format::ReadFontTable(
        ar, version, Format::Counts::withSign,
        [version](CArchive& in, bool /*wide: refused with the count*/) {
            return ReadInlineFontRecord(in, version);
        },
        [&](const LOGFONT* font) {
            // An absent font also takes up an entry, with kNoSlot, so that an entry's position
            // remains the font number used by the file's objects.
            AddLoadedFontSlot(font, font ? static_cast<WORD>(AddAppFont(*font)) : kNoSlot);
        });
}

void CKorvolibDoc::ReadBitmapEntries(CArchive& ar, int version)
{
    Format::ReadBitmapTable(ar, version, Format::Counts::withSign, [&](const CString* name) {
        // The tables read a bitmap only from a regular file.
        AddLoadedBitmapSlot(name ? *name : CString(),
                            name ? static_cast<WORD>(AddAppBitmap(*name)) : kNoSlot);
    });
}

void CKorvolibDoc::Load(CArchive& ar)
{
    const int version = Format::ReadHeader(ar, Format::NewerFileName::file);
    const CProjectFileVersionScope fileVersion(version);
    // The groups are read into a local array; the member is replaced only once reading has
    // succeeded.
    CObArray* groups = nullptr;
    try
    {
        ReadLayoutFields(ar, version);
        Format::SkipBeforeTables(ar, version);
        ClearLoadedFontsAndBitmaps();
        ReadFontEntries(ar, version);
        ReadBitmapEntries(ar, version);
        groups = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COneLib), TRUE);
    }
    catch (...)
    {
        ClearLoadedFontsAndBitmaps();
        throw;
    }
    if (m_pGroups)
        DeleteLibraryGroups(*m_pGroups);
    delete m_pGroups;
    // A file without a group array gives an empty library, so m_pGroups is not null after a load.
    m_pGroups = groups ? groups : new CObArray;
    if (!m_pWorkingCopy)
        m_pWorkingCopy = new CObArray;
    // The order matters. The purge marks entries by the slots the objects name, so numbers still
    // counted as in the file would mark the wrong ones; the prototypes must exist by then for
    // their entries to be marked too.
    RemapFontsAndBitmaps(*m_pGroups);
    CreatePrototypes();
    PurgeFontsAndBitmaps(TRUE, TRUE, TRUE, TRUE);
    m_nCurrentGroup = 0;
    m_nCurrentItem = 0;
    m_nReadVersion = version;
    // The item windows are made again from the stored layout; meanwhile the first shows the
    // first item and no window keeps an item of the library that was replaced.
    bool first = true;
    // The loop runs over a copy of the list, so it does not depend on the document's own list
    // staying unchanged during OnUpdate.
    for (CView* view : std::vector<CView*>(Views()))
    {
        view->OnUpdate(nullptr, first ? kHintShowFirstItem : kHintRebindItem, nullptr);
        first = false;
    }
    CSeam<CLibraryFrameLink>::Get()->PostCommand(CLibraryFrameLink::kRestoreLayoutCommand);
    m_bAutoDelete = FALSE;
    m_bContentChanged = 0;
    if (version != kFileVersion)
        CSeam<CLibraryFrameLink>::Get()->PostCommand(CLibraryFrameLink::kOfferResaveCommand);
}

BOOL CKorvolibDoc::OnOpenDocument(LPCSTR path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
    {
        char text[kMessageChars] = {};
        error.GetErrorMessage(text, kMessageChars);
        AfxMessageBox(text);
        return FALSE;
    }
    // Reached only once the file is open, so a path that cannot be opened leaves the current
    // library as it was.
    DeleteLibrary(FALSE);
    // The document counts as changed while it is half read; the flag is cleared after a complete
    // load.
    SetModifiedFlag(TRUE);
    try
    {
        AfxBeginWaitCursor();
        // A large buffer: a library of thousands of objects is read in a few calls to the kernel,
        // not one per 4 KB.
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, kReadBufferBytes);
        ar.m_strFileName = path;
        Serialize(ar);
        ar.Close();
        file.Close();
        AfxEndWaitCursor();
    }
    catch (const CException& failure)
    {
        AfxEndWaitCursor();
        file.Abort();
        // Whatever was read before the failure is dropped, the working copy included, and the
        // document goes on as a new library.
        DeleteLibrary(TRUE);
        InitNewLibrary();
        // A CUserException is by convention thrown after the user has been told, so it gets no
        // second message.
        if (!failure.IsKindOf(RUNTIME_CLASS(CUserException)))
        {
            char text[kMessageChars] = {};
            failure.GetErrorMessage(text, kMessageChars);
            AfxMessageBox(text);
        }
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

// FALSE stops the caller from closing the document: on Cancel, and also when the user chose Yes
// but the save failed. No returns TRUE and gives up the changes.
BOOL CKorvolibDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = GetPathName();
    if (name.IsEmpty() && !name.LoadString(kUntitledText))
        name = "Untitled";
    CString prompt;
    AfxFormatString1(prompt, kSaveQuestionText, name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION, kSaveQuestionText))
    {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

// ---- Load-time lists and the application's tables ----

int CKorvolibDoc::AddLoadedFont(const LOGFONT& font)
{
    // The result is a position in the load-time list and not a table slot; the remap turns one
    // into the other later. Equal fonts share one entry, and the null entries of absent fonts are
    // passed over.
    for (std::size_t i = 0; i < m_loadedFonts.size(); ++i)
    {
        const LOGFONT* known = m_loadedFonts[i].get();
        // The face name is compared only up to its terminator, because the bytes behind it may
        // differ between equal fonts.
        if (known && std::memcmp(known, &font, kLogFontNumericBytes) == 0 &&
            std::strncmp(known->lfFaceName, font.lfFaceName, LF_FACESIZE) == 0)
            return static_cast<int>(i);
    }
    AddLoadedFontSlot(&font, static_cast<WORD>(AddAppFont(font)));
    return static_cast<int>(m_loadedFonts.size() - 1);
}

int CKorvolibDoc::AddLoadedBitmap(const char* name)
{
    // A null name is treated as an empty one, and it gets an entry like any other.
    const CString text = name ? name : "";
    for (int i = 0; i < m_loadedBitmaps.GetSize(); ++i)
    {
        if (m_loadedBitmaps[i] == text)
            return i;
    }
    AddLoadedBitmapSlot(text, static_cast<WORD>(AddAppBitmap(text)));
    return m_loadedBitmaps.GetSize() - 1;
}

// Fonts and their slots are parallel lists, as are bitmaps and theirs: index i must mean the same
// entry in both lists of a pair, so they grow and are emptied together.
void CKorvolibDoc::ClearLoadedFontsAndBitmaps()
{
    m_loadedFonts.clear();
    m_loadedFontSlots.RemoveAll();
    m_loadedBitmaps.RemoveAll();
    m_loadedBitmapSlots.RemoveAll();
}

void CKorvolibDoc::AddLoadedFontSlot(const LOGFONT* font, WORD tableSlot)
{
    m_loadedFonts.push_back(font ? std::make_unique<LOGFONT>(*font) : nullptr);
    m_loadedFontSlots.Add(tableSlot);
}

void CKorvolibDoc::AddLoadedBitmapSlot(const char* name, WORD tableSlot)
{
    m_loadedBitmaps.Add(CString(name ? name : ""));
    m_loadedBitmapSlots.Add(tableSlot);
}

void CKorvolibDoc::RemapFontsAndBitmaps(const CObArray& groups)
{
    for (int g = 0; g < groups.GetSize(); ++g)
    {
        const auto& group = *static_cast<const COneLib*>(groups[g]);
        for (int i = 0; i < group.GetItemCount(); ++i)
        {
            const COneItem& item = *group.GetItem(i);
            for (int o = 0; o < item.GetObjectCount(); ++o)
                RemapObject(*item.GetObject(o), m_loadedFontSlots, m_loadedBitmapSlots);
        }
    }
    // The lists serve one remap only. Calling this again for the same groups would find them empty
    // and turn every number into kNoSlot.
    ClearLoadedFontsAndBitmaps();
}

// The same translation for items that are not in a group; it uses up the load-time lists as well.
void CKorvolibDoc::RemapItemFontsAndBitmaps(const CObArray& items)
{
    for (int i = 0; i < items.GetSize(); ++i)
    {
        const auto& item = *static_cast<const COneItem*>(items[i]);
        for (int o = 0; o < item.GetObjectCount(); ++o)
            RemapObject(*item.GetObject(o), m_loadedFontSlots, m_loadedBitmapSlots);
    }
    ClearLoadedFontsAndBitmaps();
}

// For bare objects outside any item. All of them have to be in the array at once, since the lists
// are gone afterwards.
void CKorvolibDoc::RemapObjectFontsAndBitmaps(const CObArray& objects)
{
    for (int o = 0; o < objects.GetSize(); ++o)
        RemapObject(*static_cast<CKisRect*>(objects[o]), m_loadedFontSlots, m_loadedBitmapSlots);
    ClearLoadedFontsAndBitmaps();
}

void CKorvolibDoc::MarkUsedFontsAndBitmaps(BOOL bitmaps, BOOL fonts)
{
    CFontBitmapTables* tables = Tables();
    if (!tables)
        return;
    if (fonts)
    {
        for (int i = 0; i < tables->GetFontCount(); ++i)
            tables->SetFontUsed(i, FALSE);
        // Entry 0 carries the objects' mark even when no object names it, so Store writes it
        // whatever the library contains.
        tables->AddFontUsedBits(0, CFontBitmapTables::kUsedByObjects);
    }
    if (bitmaps)
    {
        for (int i = 0; i < tables->GetBitmapCount(); ++i)
            tables->SetBitmapUsed(i, FALSE);
        tables->AddBitmapUsedBits(0, CFontBitmapTables::kUsedByObjects);
    }
    // Library objects and prototypes set different bits. Store writes only what objects use, while
    // the prototypes' bit still shows that an entry is needed in memory.
    auto mark = [&](CKisRect& object, BYTE bit) {
        if (fonts)
        {
            for (int f = 0; f < object.GetFontCount(); ++f)
                tables->AddFontUsedBits(object.GetFont(f), bit);
        }
        if (bitmaps)
        {
            for (int b = 0; b < object.GetBitmapCount(); ++b)
                tables->AddBitmapUsedBits(object.GetBitmap(b), bit);
        }
    };
    ForEachObject([&](CKisRect& object) { mark(object, CFontBitmapTables::kUsedByObjects); });
    for (int p = 0; p < kPrototypeCount; ++p)
    {
        if (CKisRect* prototype = GetPrototype(p))
            mark(*prototype, CFontBitmapTables::kUsedByPrototypes);
    }
}

void CKorvolibDoc::PurgeFontsAndBitmaps(BOOL bitmaps, BOOL fonts, BOOL recalc, BOOL deleteAll)
{
    if (!bitmaps && !fonts && !recalc)
        return;
    CFontBitmapTables* tables = Tables();
    if (tables && (bitmaps || fonts))
    {
        MarkUsedFontsAndBitmaps(bitmaps, fonts);
        // The upkeep frees what nothing uses and makes again what is used; with deleteAll
        // every font in use is made afresh from its LOGFONT and every bitmap from its file,
        // which may have changed since it was read (a library opened again shows it so).
        if (fonts && deleteAll)
            tables->RecreateFonts();
        if (bitmaps && deleteAll)
            tables->DropBitmaps();
        // Both tables are gone through even when only one was asked for; entries of the other keep
        // the marks of an earlier pass.
        for (int i = 0; i < tables->GetFontCount(); ++i)
            tables->RefreshFont(i);
        for (int i = 0; i < tables->GetBitmapCount(); ++i)
            tables->RefreshBitmap(i);
    }
    // Comes after the refresh, so that objects measure themselves with the fonts and bitmaps now
    // in the tables. It also runs when there are no tables.
    if (recalc)
    {
        ForEachObject([](CKisRect& object) { object.RecalcMetrics(); });
        for (int p = 0; p < kPrototypeCount; ++p)
        {
            if (CKisRect* prototype = GetPrototype(p))
                prototype->RecalcMetrics();
        }
    }
}

// ---- Layout block ----

void CKorvolibDoc::SetViewPlacement(int entry, const WINDOWPLACEMENT& placement, int group, int item)
{
    // Entries from 0 to kMaxStoredViews - 1 exist; a window beyond them is ignored and its place
    // is not stored.
    if (entry < 0 || entry >= kMaxStoredViews)
        return;
    m_viewPlacements[entry] = placement;
    m_viewGroups[entry] = group;
    m_viewItems[entry] = item;
}

void CKorvolibDoc::SetViewScroll(int entry, POINT scroll)
{
    if (entry >= 0 && entry < kMaxStoredViews)
        m_viewScroll[entry] = scroll;
}

// Saves a changed window layout without saving the library: reads the whole file, exchanges the
// bytes behind the header and puts the result in the file's place. Each early return leaves the
// file untouched and shows no message.
void CKorvolibDoc::RewriteLayoutBlock()
{
    // The layout names groups and items by number. Once the structure in memory differs from the
    // file, those numbers could point to other items there.
    if (!CSeam<CLibraryFrameLink>::Get()->IsLayoutStored() || m_bStructureChanged || GetPathName().IsEmpty())
        return;
    const CString path = GetPathName();
    std::vector<BYTE> bytes;
    try
    {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return;
        const ULONGLONG length = file.GetLength();
        // One Read call takes its length as a UINT, so a larger file is left alone, as is one too
        // short for a header.
        if (length < Format::kHeaderBytes || length > UINT_MAX)
            return;
        bytes.resize(static_cast<std::size_t>(length));
        if (file.Read(bytes.data(), static_cast<UINT>(length)) != length)
            return;
        file.Close();
    }
    catch (const CException&)
    {
        return;
    }
    // The extra byte holds the terminator snprintf adds and is not compared. The version is part
    // of the comparison, padded to three digits (7 would be 007), because the block written below
    // fits only the layout of the written version.
    char magic[Format::kHeaderBytes + 1] = {};
    std::snprintf(magic, sizeof magic, "%s%03d", Format::kMark, Format::kWrittenVersion);
    if (std::memcmp(bytes.data(), magic, Format::kHeaderBytes) != 0)
        return;
    CMemFile block;
    {
        CArchive ar(&block, CArchive::store);
        const LONG noStoredLayout = m_nNoStoredLayout;
        m_nNoStoredLayout = 0;
        WriteLayoutFields(ar);
        m_nNoStoredLayout = noStoredLayout;
        // Close empties the archive into the memory file, so GetLength gives the full size of the
        // block from here on.
        ar.Close();
    }
    // A file cut off inside the block must stop here, or the copy would run past the end of the
    // buffer.
    if (bytes.size() < Format::kHeaderBytes + block.GetLength())
        return;
    std::memcpy(bytes.data() + Format::kHeaderBytes, block.GetData(),
                static_cast<std::size_t>(block.GetLength()));
    // The copy replaces the file only once it is written whole.
    const CString copy = path + ".layout";
    try
    {
        CFile file(copy, CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    catch (const CException&)
    {
        ::DeleteFile(copy);
        return;
    }
    // The copy lies beside the original, so this is a rename within one volume, which MoveFileEx
    // can do without the flag for copying. If it fails, the original is still whole and only the
    // copy is removed.
    if (!::MoveFileEx(copy, path, MOVEFILE_REPLACE_EXISTING))
        ::DeleteFile(copy);
    else
        m_nNoStoredLayout = 0;
}

// ---- Group arrays ----

void DeleteLibraryGroups(CObArray& groups)
{
    // Deletes through the base class, so arrays of other owned objects can be passed too. The
    // array itself stays, empty, and belongs to the caller.
    for (int i = 0; i < groups.GetSize(); ++i)
        delete groups[i];
    groups.RemoveAll();
}

// All or nothing: 1 with a full copy, or 0 with an empty target when a group cannot be cloned. The
// target is emptied first, so it must not be the source array.
int CloneLibraryGroups(CObArray& target, const CObArray& groups)
{
    DeleteLibraryGroups(target);
    for (int i = 0; i < groups.GetSize(); ++i)
    {
        COneLib* copy = static_cast<const COneLib*>(groups[i])->Clone();
        if (!copy)
        {
            DeleteLibraryGroups(target);
            return 0;
        }
        target.Add(copy);
    }
    return 1;
}
