// The page list dialog of the main window's command 57648, as the frame opens it: by default
// the page list (CPageList) over the open project; tests install recording fakes. What its
// end does to the project is the frame's own: the working copies of both page lists take the
// project's place, the template value changes reach the objects that refer to the values, and
// the chosen pages open.
#pragma once

#include "korvo/events/PageList.h"
#include "platform/base/Seam.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CKorvolibDoc;
class CMainFrame;

// What the dialog is given and what it gives back.
struct PageListRequest
{
    // Pages may be added, removed and changed (full rights and not run mode).
    BOOL editable = FALSE;
    DWORD maxPageWindows = 0;
    BOOL runMode = FALSE;
    // The page of the active page window, chosen first; empty when none.
    CString preselection;
    // The dialog's working copies of the page list and of the removed-page list (COnePage,
    // owned by the request until the frame takes them), set with edited when the dialog made
    // them. A copied page keeps the view that showed the page it was copied from.
    CObArray pages;
    CObArray removedPages;
    BOOL edited = FALSE;
    // The template value changes of each page, by its name in the copies.
    PageChangeMap changeLists;
    // After OK: the indexes of the pages to open, in list order.
    std::vector<int> chosen;
    BOOL propertiesChanged = FALSE;
    BOOL deleted = FALSE;
    BOOL added = FALSE;
    BOOL pasted = FALSE;
    BOOL pageSetChanged = FALSE;

    PageListRequest() = default;
    ~PageListRequest();
    PageListRequest(const PageListRequest&) = delete;
    PageListRequest& operator=(const PageListRequest&) = delete;
};

class PageListDialogs
{
public:
    // The dialog's end with its close button: the lists are taken, no page opens.
    static constexpr int kClosed = 8;

    virtual ~PageListDialogs() = default;
    // Runs the dialog over the frame and the project: IDOK, kClosed or IDCANCEL.
    virtual int Run(CMainFrame& frame, CKorvolibDoc& document, PageListRequest& request);
};

// The installed dialogs, else the defaults (never null).
template <> CSeam<PageListDialogs>::Slot CSeam<PageListDialogs>::s_slot;

// The template value changes of the pages reach the objects: for a template page of the name,
// a deleted value i takes slot i + 1 out of every template switch that opens the page, an added
// value appends an empty slot, and a rename rewrites the variable names "@old" of the template
// page's own objects to "@new".
void ApplyTemplateValueChanges(CObArray& pages, const PageChangeMap& changeLists);
