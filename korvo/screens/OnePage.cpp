// Pages and library groups: stored forms with their older layouts, copies, the page-number
// counter, the page's time base and the run-stop reset of object states.
#include "korvo/screens/OnePage.h"

#include "korvo/model/RunCycleState.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/ui/View.h"

#include <cstring>
#include <memory>

// Reads and writes pages and item groups, copies pages, answers which time and run state a page
// shows, and clears the objects' run-time state. Saving writes one fixed layout, while loading
// compares the project file version with the constants below, so fields must be read in the order
// they were written. One program-wide counter numbers old pages as they load and follows the
// highest number read. A page with its own time base answers from its own fields, any other from
// the run cycle, and graphs reach it through a resolver registered at program start.
IMPLEMENT_SERIAL_EXPLICIT(COnePage, CObject, 0)
IMPLEMENT_SERIAL_EXPLICIT(COneLib, CObject, 0)

namespace
{
// Versions whose page layouts changed.
constexpr int kFirstFlagsVersion = 307;
constexpr int kFirstTemplateValueVersion = 308;
constexpr int kFirstBackgroundVersion = 312;
constexpr int kFirstDbIdVersion = 321;
constexpr int kFirstNumberVersion = 337;

constexpr COLORREF kDefaultBackground = 0xC0C0C0;

LONG g_pageNumberCounter = 0;
} // namespace

LONG GetPageNumberCounter()
{
    return g_pageNumberCounter;
}

void SetPageNumberCounter(LONG value)
{
    g_pageNumberCounter = value;
}

COnePage::COnePage() : m_pItems(new CObArray) {}

COnePage::~COnePage()
{
    DeleteItems();
    delete m_pItems;
}

void COnePage::DeleteItems()
{
    for (int i = 0; i < m_pItems->GetSize(); ++i)
        delete m_pItems->GetAt(i);
    // The array itself is kept, only emptied: the destructor calls this again, so pointers left in
    // it would be deleted twice if a later read throws.
    m_pItems->RemoveAll();
}

void COnePage::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        WriteScreenRect(ar, m_rcPage);
        ar.WriteObject(m_pItems);
        ar << m_nFlags << m_nParamCount << m_nTemplateValue << m_nNumber << static_cast<DWORD>(m_crBack)
           << m_nDbId;
        m_params.Serialize(ar);
        return;
    }

    const int version = GetProjectFileVersion();
    DeleteItems();
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    ReadScreenRect(ar, version, m_rcPage);
    // Read into a local first: if this throws, m_pItems still points to the old, emptied array,
    // which the destructor can delete.
    CObArray* items = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COneItem), FALSE);
    delete m_pItems;
    m_pItems = items;
    if (version >= kFirstFlagsVersion)
    {
        ar >> m_nFlags >> m_nParamCount;
        // More than the sheet ever offers, or fewer than none, is damage: run start would size
        // the template switches' lists by it.
        if (m_nParamCount < 0 || m_nParamCount > kMaxParams)
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    // For an older file the member keeps the value it had, which is 0 in a new page.
    if (version >= kFirstTemplateValueVersion)
        ar >> m_nTemplateValue;
    if (version < kFirstNumberVersion)
    {
        // The sum is made unsigned, so the largest value wraps instead of overflowing. With the
        // counter at 7 this page becomes number 8.
        g_pageNumberCounter = static_cast<LONG>(static_cast<DWORD>(g_pageNumberCounter) + 1);
        m_nNumber = g_pageNumberCounter;
    }
    else
    {
        ar >> m_nNumber;
        // The counter only rises here: at 7, reading page 12 makes it 12, and reading page 5
        // afterwards leaves it there.
        if (g_pageNumberCounter < m_nNumber)
            g_pageNumberCounter = m_nNumber;
    }
    if (version < kFirstBackgroundVersion)
    {
        m_crBack = kDefaultBackground;
        m_params.RemoveAll();
        // Such a file holds no parameter names, so they are made from the count: 3 gives "000",
        // "001" and "002".
        if (IsTemplate() && m_nParamCount > 0)
        {
            for (LONG i = 0; i < m_nParamCount; ++i)
            {
                CString name;
                name.Format("%03d", static_cast<int>(i));
                m_params.Add(name);
            }
        }
        // The stored form of these versions ends here; reading on would take bytes that belong to
        // whatever follows the page.
        return;
    }
    DWORD background;
    ar >> background;
    m_crBack = background;
    if (version >= kFirstDbIdVersion)
        ar >> m_nDbId;
    m_params.Serialize(ar);
    RequireStoredTexts(ar, m_params);
}

COnePage* COnePage::Clone() const
{
    // The first callback does nothing and the second always agrees, so null can only come from an
    // item that cannot be cloned.
    return Clone([](COnePage&) {}, [](COnePage&, const COneItem&, COneItem&) { return true; });
}

void COnePage::CopyFieldsFrom(const COnePage& page)
{
    m_strName = page.m_strName;
    m_nNumber = page.m_nNumber;
    m_rcPage = page.m_rcPage;
    m_nFlags = page.m_nFlags;
    // The copy takes over the own-time-base bit with the mode, but not the time itself: m_tOwnTime
    // starts at 0 in the copy.
    m_nMode = page.m_nMode;
    m_nParamCount = page.m_nParamCount;
    m_nTemplateValue = page.m_nTemplateValue;
    m_params.Copy(page.m_params);
    m_crBack = page.m_crBack;
    m_nDbId = page.m_nDbId;
}

LONG COnePage::GetPageTime() const
{
    return HasOwnTimeBase() ? m_tOwnTime : GetCurrentCycleTime();
}

CWnd* COnePage::GetGraphWindow()
{
    return m_pView;
}

namespace
{
// The graphs of the objects' layer reach a page through this resolver.
const bool g_pageTimeSource =
    (SetPageTimeSourceResolver([](COnePage* page) -> GraphTimeSource* { return page; }), true);
} // namespace

LONG COnePage::GetRunStateFlag() const
{
    if (HasOwnTimeBase())
        return m_bOwnRun;
    return IsRestorePhase() ? 1 : 0;
}

COnePage* FindTemplatePage(const CObArray& pages, const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(i));
        // Null entries are passed over, and upper and lower case differ: "Main" does not find
        // "main".
        if (page && page->IsTemplate() && std::strcmp(page->m_strName.GetString(), name) == 0)
            return page;
    }
    return nullptr;
}

void ResetPageObjectStates(const CObArray& pages)
{
    for (int p = 0; p < pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(p));
        if (!page || page->IsTemplate())
            continue;
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            // Only the mark goes; kRunStartCleared and kDynamic stay set.
            item->m_nRunFlags &= static_cast<BYTE>(~COneItem::kMarked);
            for (int o = 0; o < item->GetObjectCount(); ++o)
            {
                CKisRect* object = item->GetObject(o);
                object->m_bHidden = 0;
                object->m_bBlink = 0;
                object->m_nValidity = CKisRect::VALID_SETTLED;
                object->InvalidateCache();
            }
        }
    }
}

void ResetPageObjectStates()
{
    // A null page list means there is nothing to reset.
    if (const CObArray* pages = GetDocPages())
        ResetPageObjectStates(*pages);
}

COneLib::~COneLib()
{
    DeleteOwnedArray(m_pItems);
}

void COneLib::AddItem(COneItem* item)
{
    if (!m_pItems)
        m_pItems = new CObArray;
    m_pItems->Add(item);
}

void COneLib::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        ar.WriteObject(m_pItems);
        return;
    }
    DeleteOwnedArray(m_pItems);
    // Cleared before the reads, so that if one throws the destructor does not delete the old array
    // a second time.
    m_pItems = nullptr;
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    m_pItems = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COneItem), TRUE);
}
