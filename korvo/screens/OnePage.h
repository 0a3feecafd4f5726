// COnePage: a page (screen) of the project, with its array of library items, template
// parameters, background colour and page number; COneLib: a named group of library items, the
// unit of a graphic library file. Also the program-wide page-number counter. Here are their
// fields, stored forms and copies; the run-time handling of pages comes with the screens.
#pragma once

#include "korvo/screens/OneItem.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

class CView;

// The page-number counter: reset by every construction of a recipe project entry, raised by
// every page read, and the source of the number of a new page.
LONG GetPageNumberCounter();
void SetPageNumberCounter(LONG value);

class COnePage : public CObject
{
    DECLARE_SERIAL(COnePage)
public:
    // Page flags.
    static constexpr BYTE kTemplate = 0x01;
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
    // grey background and, on template pages, the parameter names "000", "001", ...).
    void Serialize(CArchive& ar) override;

    // A copy with a clone of every item in order, or null when an item cannot be cloned. The
    // view, the run-time list and the hit lists are not copied.
    COnePage* Clone() const;

    BOOL IsTemplate() const { return (m_nFlags & kTemplate) != 0; }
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
};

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
