// CLayoutViewSeam: the window that shows one report of the document until the layout view
// and its editor are built: it keeps the report number, zoom, scroll position and unit the
// shell and the document work with, draws the report's pages with their bands and the item
// rectangles, and puts a new item of a prototype at its scroll position.
#pragma once

#include "korvorep/core/ReportViewLink.h"

#include "platform/ui/ScrollView.h"

class CKorvolibDoc;

class CLayoutViewSeam : public CScrollView, public ReportViewLink
{
    DECLARE_DYNCREATE(CLayoutViewSeam)
public:
    CLayoutViewSeam() = default;

    CKorvolibDoc* GetReportDocument() const;

    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;

    int GetReportNumber() const override { return m_nReport; }
    void SetReportNumber(int report) override;
    LONG GetZoom() const override { return m_nZoom; }
    void SetZoom(LONG divisor) override;
    POINT GetScrollPosition() const override;
    void SetScrollPosition(POINT position) override;
    void SetUnit(LONG unit) override { m_nUnit = unit; }
    int GetMouseOperation() const override { return m_nMouseOperation; }
    void SyncWithReport() override;
    void InsertNewItem(int prototype) override;

    int m_nReport = 0;
    LONG m_nZoom = 1;
    LONG m_nUnit = 0;
    int m_nMouseOperation = 1;

protected:
    // Takes the report number the main window chose for it (the document's current one
    // without a main window) and joins the open-report list.
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    bool m_joined = false;
};
