// COnePage: a page (screen) of the project, with its array of library items, template
// parameters, background colour and page number; COneLib: a named group of library items, the
// unit of a graphic library file. Also the program-wide page-number counter, the page's time
// base and the run-stop reset of the objects' run-time bytes.
#pragma once

#include "korvo/objects/GraphTimeSource.h"
#include "korvo/screens/OneItem.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <memory>

class CView;

// The page-number counter: reset by every construction of a recipe project entry, raised by
// every page read, and the source of the number of a new page.
LONG GetPageNumberCounter();
void SetPageNumberCounter(LONG value);

class COnePage : public CObject, public GraphTimeSource
{
    DECLARE_SERIAL(COnePage)
public:
    // Page flags.
    static constexpr BYTE kTemplate = 0x01;
    static constexpr BYTE kModalInstance = 0x02;
    static constexpr BYTE kFixedSizeInstance = 0x04;
    static constexpr BYTE kCloseAfterUse = 0x08;
    static constexpr BYTE kSingleInstance = 0x10;
    static constexpr BYTE kSwitchCloses = 0x20;
    // Mode bits.
    static constexpr BYTE kOwnTimeBase = 0x10;
    // The page property sheet offers no parameter beyond this count.
    static constexpr LONG kMaxParams = 1000;

    // 620 by 360, grey background, an empty item array, flags 0, mode 3.
    COnePage();
    // Deletes every item, then the array.
    ~COnePage() override;
    COnePage(const COnePage&) = delete;
    COnePage& operator=(const COnePage&) = delete;

    // Name, page rectangle (16 bytes), the item array as an archived object, flags (1 byte),
    // parameter count, further template number, page number, background colour, database id
    // (4 bytes each), parameter names (count, then strings). Loading first deletes the items
    // and reads by the project file version (older pages are numbered from the counter, get a
    // grey background and, on template pages, the parameter names "000", "001", ...). A
    // parameter count below 0 or above 1000 is damage (the archive's generic error): run
    // start sizes the template switches' lists by it.
    void Serialize(CArchive& ar) override;

    // A copy with a clone of every item in order, or null when an item cannot be cloned. The
    // view, the run-time list and the hit lists are not copied.
    COnePage* Clone() const;
    // The same copy made for a caller that works on each item as it is copied: the page's own
    // fields first, then `prepare(copy)`, then per item its clone added and `each(copy, original,
    // clone)`, while both are still in the processor's caches (a second pass over hundreds of
    // objects finds them evicted). An answer of false from `each` ends it: null, nothing kept.
    template <class Prepare, class Each> COnePage* Clone(Prepare&& prepare, Each&& each) const;

    // The time the page shows: its own time with its own time base, else the run cycle's.
    LONG GetPageTime() const;
    // With its own time base the page's run-state flag, else whether a run start is
    // preparing the variables and restoring archived values.
    LONG GetRunStateFlag() const;
    // The page as its trend graphs follow it: its time, its run-state flag, its own time
    // (which a replay writes) and its view.
    LONG GetGraphTime() const override { return GetPageTime(); }
    LONG GetGraphRunState() const override { return GetRunStateFlag(); }
    LONG* GetGraphTimeVariable() override { return &m_tOwnTime; }
    CWnd* GetGraphWindow() override;

    BOOL IsTemplate() const { return (m_nFlags & kTemplate) != 0; }
    BOOL HasOwnTimeBase() const { return (m_nMode & kOwnTimeBase) != 0; }
    int GetItemCount() const { return m_pItems->GetSize(); }
    COneItem* GetItem(int index) const { return static_cast<COneItem*>(m_pItems->GetAt(index)); }
    // Takes ownership.
    void AddItem(COneItem* item) { m_pItems->Add(item); }

    CString m_strName;
    LONG m_nNumber = 0;
    RECT m_rcPage = {0, 0, 620, 360};
    CObArray* m_pItems;    // owned, with its COneItem elements; never null
    CObArray m_runObjects; // run time: items that hold a trend graph; not owned
    LONG m_nParamCount = 0;
    LONG m_nTemplateValue = 0;
    CView* m_pView = nullptr; // the view showing the page while it is open
    BYTE m_bOpen = 0;
    CDWordArray m_hitItems;   // the object search's hits: item index
    CDWordArray m_hitObjects; //   and object index within the item (-1: the whole item)
    LONG m_nDbId = 0;
    CStringArray m_params;
    COLORREF m_crBack = 0xC0C0C0;
    BYTE m_nFlags = 0;
    BYTE m_nMode = 3; // run time
    LONG m_bOwnRun = 0;
    DWORD m_ownTime1 = 0;
    DWORD m_ownTime2 = 0;
    DWORD m_ownTime3 = 0;
    LONG m_tOwnTime = 0; // calendar seconds

private:
    void DeleteItems();
    // What Clone copies besides the items.
    void CopyFieldsFrom(const COnePage& page);
};

template <class Prepare, class Each> COnePage* COnePage::Clone(Prepare&& prepare, Each&& each) const
{
    auto copy = std::make_unique<COnePage>();
    copy->CopyFieldsFrom(*this);
    prepare(*copy);
    for (int i = 0; i < GetItemCount(); ++i)
    {
        COneItem* original = GetItem(i);
        COneItem* item = original->Clone();
        if (!item)
            return nullptr;
        copy->AddItem(item);
        if (!each(*copy, *original, *item))
            return nullptr;
    }
    return copy.release();
}

// The first template page of that name (compared byte by byte) among the pages, or null.
COnePage* FindTemplatePage(const CObArray& pages, const char* name);

// Run stop: on every page that is not a template page, every item loses its mark and every
// object its blink and hidden bytes; its value counts as valid and painted, and its cached
// drawing state is stale. Template pages are left as they are. Without pages given, the open
// document's pages.
void ResetPageObjectStates(const CObArray& pages);
void ResetPageObjectStates();

class COneLib : public CObject
{
    DECLARE_SERIAL(COneLib)
public:
    // A group made by the archive has no array until it is read.
    COneLib() = default;
    ~COneLib() override;
    COneLib(const COneLib&) = delete;
    COneLib& operator=(const COneLib&) = delete;

    // The name, then the item array as an archived object (null while the group has none).
    void Serialize(CArchive& ar) override;

    int GetItemCount() const { return m_pItems ? m_pItems->GetSize() : 0; }
    COneItem* GetItem(int index) const { return static_cast<COneItem*>(m_pItems->GetAt(index)); }
    // Takes ownership; creates the array when the group has none.
    void AddItem(COneItem* item);

    CString m_strName;
    CObArray* m_pItems = nullptr; // owned, with its COneItem elements
};
