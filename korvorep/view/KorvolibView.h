// CKorvolibView: the layout view of one report of the report document: the report's page as a
// column of sheets with their header and footer lines, every item drawn in its place at the
// zoom (1:1 to 1:5), the status bar panes (position in the unit of the document, item under the
// pointer, sheet, zoom), and printing: the layout, each sheet one printed page scaled to the
// printer, or, when the program runs from the command line, the output pages of the evaluation
// (KorvolibViewPrint.cpp), with the class library's print preview.
#pragma once

#include "korvorep/core/ReportViewLink.h"

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/ScrollView.h"

#include <vector>

class CKisRect;
class CKorvolibDoc;
class COneReport;
class CPen;
class CReportOutput;

class CKorvolibView : public CScrollView, public ReportViewLink
{
    DECLARE_DYNCREATE(CKorvolibView)
public:
    CKorvolibView();
    ~CKorvolibView() override;

    CKorvolibDoc* GetReportDocument() const;

    // ---- the class library's virtuals
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    // ---- the document's link
    int GetReportNumber() const override { return m_nReport; }
    void SetReportNumber(int report) override;
    LONG GetZoom() const override { return m_nZoom; }
    void SetZoom(LONG divisor) override;
    POINT GetScrollPosition() const override;
    void SetScrollPosition(POINT position) override;
    void SetUnit(LONG unit) override { m_nUnit = unit; }
    int GetMouseOperation() const override { return m_nMode; }
    void SyncWithReport() override;
    void InsertNewItem(int prototype) override;
    void ReplaceOutputPages() override;

    // ---- status bar
    // The position in its sheet (in the unit) and the sheet, or "Out"; the item under it.
    void ShowCursorPosition(POINT point);
    void ShowSelectionRect();
    void ShowLineEnds();
    // A coordinate pair in the document's unit: "%6.1f, %6.1f" (inches "%6.2f, %6.2f").
    CString FormatPosition(LONG x, LONG y) const;

    // ---- hit testing
    // Of the items under the point (page units) but the excluded one, the one of the smallest
    // area (lines: their length by their width); with select it becomes the selection, else
    // the hit item. FALSE when none is there.
    BOOL HitTestItem(int x, int y, int excluded, BOOL select);
    // A point of the client area in page units.
    POINT ClientToPage(POINT client) const;

    // ---- commands
    void OnZoomIn();
    void OnZoomOut();
    void OnUpdateZoomIn(CCmdUI* cmdUI);
    void OnUpdateZoomOut(CCmdUI* cmdUI);
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnNoEffect();
    void OnUpdateAlways(CCmdUI* cmdUI);
    // The commands of the editing still to come: disabled.
    void OnUpdateNotYet(CCmdUI* cmdUI);

    // ---- fields
    int m_nReport = 0;
    int m_nHitCode = 0;
    POINT m_lastDrag{0, 0};
    POINT m_downPoint{0, 0};
    LONG m_lineEnds[4] = {0, 0, 0, 0};
    RECT m_rectPage{0, 0, 0, 0};
    RECT m_rectSelection{0, 0, 0, 0};
    RECT m_rectDragLimit{0, 0, 0, 0};
    RECT m_rectGroupStart{0, 0, 0, 0};
    CString m_strReportName;
    int m_nMode = 0;
    BOOL m_bHandlesResizable = FALSE;
    BOOL m_bContainsFixed = FALSE;
    BOOL m_bLineSelected = FALSE;
    BOOL m_bAllResizable = FALSE;
    CPen* m_pFeedbackPen = nullptr;
    BOOL m_bToolHorz = FALSE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bKeyMoving = FALSE;
    LONG m_nZoom = 1;
    POINT m_toolStart{0, 0};
    POINT m_toolEnd{0, 0};
    POINT m_toolPreviousDelta{0, 0};
    std::vector<WORD> m_selection;
    COneReport* m_pReport = nullptr;
    COneReport* m_pPrintCopy = nullptr;
    std::vector<CKisRect*>* m_pItems = nullptr;
    LONG m_nSheets = 1;
    LONG m_nSheetHeight = 0;
    LONG m_nPageWidth = 0;
    LONG m_nUnit = 0;
    SIZE m_screenPpi{96, 96};
    LONG m_nHeaderHeight = 0;
    LONG m_nFooterHeight = 0;
    CReportOutput* m_pRunOutput = nullptr;
    LONG m_nFrame = 0;
    BOOL m_bAskPageRange = TRUE;
    BOOL m_bMoved = FALSE;
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;
    int m_nHitItem = -1;
    std::vector<BYTE> m_undoKinds;
    std::vector<CObject*> m_undoRecords;

    static constexpr UINT_PTR kEndTimer = 1;
    static constexpr LRESULT kHelpNoItem = 0x20384;
    static constexpr LRESULT kHelpItem = 0x20385;

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnMouseMove(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);

    // The report's settings taken again; the scroll sizes for the zoom.
    void TakeReport();
    void UpdateScrollSizes();
    void ShowZoom();
    void ApplyZoom(LONG divisor, BOOL rebuildFonts);
    // Draws the selection's feedback of the mode with the inverting pen.
    void DrawFeedback(CDC* dc);
    // The run ends (or goes on with the next interval for a report of type 4).
    void EndRun();
    BOOL IsRunMode() const;

    DECLARE_MESSAGE_MAP()
};
