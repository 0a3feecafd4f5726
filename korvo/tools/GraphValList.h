// CGraphValList: the value list pane of a trend graph window: one row per curve and one for the
// sum curve with name, comment, the value at the cursor and the unit; column 0 is the legend,
// a line in each curve's colour over the plot background (CGraphValListCtrl draws its rows
// itself, the legend cell with them).
#pragma once

#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "platform/ui/ListCtrl.h"
#include "platform/ui/Wnd.h"

class CGraphSplitter;
class CGraphValList;
class CPMaker;

class CGraphValListCtrl : public CListCtrl
{
public:
    explicit CGraphValListCtrl(CGraphValList* owner) : m_pOwner(owner) {}

    // One row: the legend cell, then the texts (the value right-aligned).
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

private:
    CGraphValList* m_pOwner;
};

class CGraphValList : public CWnd
{
public:
    static constexpr UINT kColumnName = 1300;
    static constexpr UINT kColumnValue = 1301;
    static constexpr UINT kColumnComment = 1306;
    static constexpr UINT kColumnUnit = 1308;

    CGraphValList() = default;

    // Columns and rows for the curves of the blocks (the pane's blocks: the list keeps them
    // only while the pane lives).
    void Init(CGraphSplitter* frame, const TrendGraphSettings* settings, const TrendLimitSettings* limits,
              CPMaker* const curves[4], int curveCount, BOOL sumCurve);

    CListCtrl& GetListCtrl() { return m_list; }
    const TrendGraphSettings* GetSettings() const { return m_pSettings; }
    int GetRowCount() const { return m_nRows; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    CGraphSplitter* m_pFrame = nullptr;
    const TrendGraphSettings* m_pSettings = nullptr;
    const TrendLimitSettings* m_pLimits = nullptr;
    int m_nRows = 0;
    CGraphValListCtrl m_list{this};
};
