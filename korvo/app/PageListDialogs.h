// The page list dialog of the main window's command 57648, as the frame opens it. Until the
// dialog's own subsystem installs it, the default shows nothing and answers IDCANCEL; tests
// install recording fakes. What its end does to the project is the frame's own.
#pragma once

#include "korvo/util/Seam.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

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
    // The dialog's copy of the page list (COnePage, owned by the request until the frame takes
    // it), set with edited when the user changed the lists. A copied page keeps the view that
    // showed the page it was copied from.
    CObArray pages;
    BOOL edited = FALSE;

    PageListRequest() = default;
    ~PageListRequest();
    PageListRequest(const PageListRequest&) = delete;
    PageListRequest& operator=(const PageListRequest&) = delete;
};

class PageListDialogs
{
public:
    // The dialog's end with OK after opening a page.
    static constexpr int kOpened = 8;

    virtual ~PageListDialogs() = default;
    // Runs the dialog over the frame and the project: IDOK, kOpened or IDCANCEL.
    virtual int Run(CMainFrame& frame, CKorvolibDoc& document, PageListRequest& request);
};

// The installed dialogs, else the defaults (never null).
template <> CSeam<PageListDialogs>::Slot CSeam<PageListDialogs>::s_slot;
