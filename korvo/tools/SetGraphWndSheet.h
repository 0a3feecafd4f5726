// CSetGraphWndSheet: the modeless sheet in which an operator composes a trend graph window:
// the curves' variables and colours (CSetGraphVariablePage), the period, sampling, history
// source, colours and fonts (CSetGraphTimeColorPage), the common value axis with its limit
// lines and the sum curve (CSetGraphAxisLimitsPage). OK opens the window, replays its history
// when asked, registers it with the main window and keeps the settings for the next time.
// While it is open, a variable dragged from a page object can be dropped on it.
#pragma once

#include "korvo/screens/TrendSheetDropLink.h"
#include "korvo/tools/PMListAndEdit.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "platform/base/Array.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"

#include <memory>

class CGraphSplitter;
class CPMaker;
class CPSortObArray;
class CSetGraphWndSheet;

class CSetGraphVariablePage : public CPropertyPage
{
public:
    static constexpr UINT kTemplate = 519;
    static constexpr UINT kList = 513;
    static constexpr UINT kSearch = 518;
    static constexpr UINT kFirstRadio = 514; // to 517: curves 1 to 4
    static constexpr UINT kColour = 2349;

    explicit CSetGraphVariablePage(CSetGraphWndSheet& sheet);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // Sets the list up on first need (under the wait cursor).
    void EnsureList();
    // The current curve, the radio buttons and whether list and search box may be used.
    void RefreshEnabling();
    void SelectCurve(int curve);

    CPMListAndEdit m_variables;
    BOOL m_bListReady = FALSE;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void TakeSelection();
    CSetGraphWndSheet& m_sheet;
};

class CSetGraphTimeColorPage : public CPropertyPage
{
public:
    static constexpr UINT kTemplate = 520;

    explicit CSetGraphTimeColorPage(CSetGraphWndSheet& sheet);

    BOOL OnInitDialog() override;
    // Every control from the blocks.
    void Refresh();
    void FillFolders();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void PickFontOf(LOGFONT& font);
    void Browse();
    CSetGraphWndSheet& m_sheet;
};

class CSetGraphAxisLimitsPage : public CPropertyPage
{
public:
    static constexpr UINT kTemplate = 521;

    explicit CSetGraphAxisLimitsPage(CSetGraphWndSheet& sheet);

    BOOL OnInitDialog() override;
    void Refresh();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CSetGraphWndSheet& m_sheet;
};

class CSetGraphWndSheet : public CPropertySheet, public TrendSheetDropLink
{
public:
    static constexpr UINT kCaption = 30390;
    static constexpr UINT kCancelText = 10141;
    static constexpr UINT kFolderTitle = 10298;
    static constexpr DWORD kStyle = 0x90C00080; // pop-up, visible, caption, sheet style
    static constexpr UINT kTabControl = 0x3020;
    static constexpr unsigned kMaxSamples = 16382;

    // Builds the pages and blocks, tells the main window a sheet is open and creates the
    // sheet at once, modeless, over the main window.
    explicit CSetGraphWndSheet(CWnd* mainWindow);
    ~CSetGraphWndSheet() override;

    // The drop of a page object's variable at a screen point.
    void DropVariable(POINT screenPoint, CPMaker* variable);
    void DropVariable(POINT screenPoint, const char* name) override;

    // ---- The rules of the fields (the pages apply them to the blocks)
    // The start text: TRUE when it changed the start; `absolute` tells which mode it set.
    static BOOL ParseStartText(const char* text, DWORD& start, BOOL& absolute);
    // Span, interval and step typed as text; each then adapts the others.
    static void ApplySpanText(TrendGraphSettings& s, const char* text);
    static void ApplyIntervalText(TrendGraphSettings& s, const char* text);
    static void ApplyStepText(TrendGraphSettings& s, const char* text);
    // The delay as typed: above 5 or below 0 becomes 5; FALSE when it does not read.
    static BOOL ApplyDelayText(TrendGraphSettings& s, const char* text);
    // A font height chosen in the dialog held to ±24, the width scaled with a cut height.
    static void LimitFontSize(LOGFONT& chosen, const LOGFONT& before);
    // A folder picked with the browse button goes to position 1 of the recent folders.
    static void AddRecentFolder(CSetGraphWndSheetSettings& record, const CString& folder);
    // A folder selected in the box becomes current and, from position 2 on, moves to 1.
    static void SelectRecentFolder(CSetGraphWndSheetSettings& record, int index);
    // OK's compaction: chosen curves to positions 1 to count with their colours; the sum
    // curve only with the common axis, and then at most three curves. The count.
    static int CompactCurves(TrendGraphSettings& s, CPMaker* curves[4], const int choices[4],
                             CPSortObArray* variables);

    TrendGraphSettings& Graph() { return *m_pGraph; }
    TrendLimitSettings& Limits() { return *m_pLimits; }
    CPSortObArray* Variables() const;
    CWnd* GetMainWindow() const { return m_pMainWnd; }

    CSetGraphVariablePage m_variablePage;
    CSetGraphTimeColorPage m_timePage;
    CSetGraphAxisLimitsPage m_limitsPage;
    BOOL m_bAbsoluteStart = TRUE;
    int m_choices[4] = {-1, -1, -1, -1};
    int m_nCurrentCurve = -1;
    // The window OK opened last (for the tests that follow it), else null.
    static CGraphSplitter* s_pLastWindow;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnEnterIdle(UINT why, CWnd* who);
    DECLARE_MESSAGE_MAP()

private:
    void OnOK();
    // The history of the period replayed into the new window.
    void ReplayHistory(CGraphSplitter* window, LONG from, LONG to, CPMaker* curves[4], BOOL live);

    CWnd* m_pMainWnd = nullptr;
    std::unique_ptr<TrendGraphSettings> m_pGraph;
    std::unique_ptr<TrendLimitSettings> m_pLimits;
};
