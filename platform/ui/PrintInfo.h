// CPrintInfo: what a view's printing and print preview pass between the steps of a job: the
// print dialog with its page range and printer, the page being printed, whether the job is a
// preview, whether printing goes on, the drawing rectangle of the page, and the preview's
// number of pages and page description.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>

class CPrintDialog;

struct CPrintInfo
{
    // A print dialog for all pages with the devmode's copies, pages 1 to 65535.
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT page);
    void SetMaxPage(UINT page);
    UINT GetMinPage() const;
    UINT GetMaxPage() const;
    UINT GetFromPage() const;
    UINT GetToPage() const;

    // Owned: deleted with the print information (and the printer context it made with it).
    CPrintDialog* m_pPD = nullptr;
    BOOL m_bDocObject = FALSE;
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 0;
    CString m_strPageDesc;
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw;
    int m_nJobNumber = 0;
};
