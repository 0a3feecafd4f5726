// The demo's page "Trends": one trend graph of the tank's level with its limit zones, the
// inflow, the outflow and the pump's set point, filled from the archive at the run start, with
// the legend of all curves and the tool strip for paging through history.
#include "demo/DemoPlant.h"

#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/DrawPrimitives.h"

#include <cstring>

namespace demo
{
namespace
{
WORD TrendFont(CFontBitmapTables& tables, LONG height, LONG weight)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = -height;
    font.lfWeight = weight;
    return static_cast<WORD>(tables.AddFont(font));
}

void PlaceTrend(COnePage& page, CKisRect* object, RECT where)
{
    object->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
    auto* item = new COneItem;
    item->m_rcDesign = MakeDesignRect(where);
    item->m_rect = where;
    item->AddObject(object);
    page.AddItem(item);
}
} // namespace

void AddTrendsPage(CProjectContent& content, CFontBitmapTables& tables)
{
    const WORD legend = TrendFont(tables, 13, 400);
    const WORD axis = TrendFont(tables, 12, 400);
    const WORD button = TrendFont(tables, 15, 700);

    auto* page = new COnePage;
    page->m_strName = "Trends";
    page->m_nNumber = kTrendsPage;
    page->m_rcPage = RECT{0, 0, 780, 500};
    page->m_crBack = RGB(192, 192, 192);

    auto* graph = new CFullGraph;
    graph->SetCurveCount(4);
    const char* names[] = {kLevel, kInflow, kFlow, kSetPoint};
    const COLORREF colours[] = {RGB(0, 0, 255), RGB(0, 160, 0), RGB(200, 0, 0), RGB(255, 255, 0)};
    for (int i = 0; i < 4; ++i)
    {
        graph->SetVarName(i + 1, names[i]);
        graph->m_curves.SetAt(i, colours[i]);
    }
    // Ten minutes at a sample every two seconds, moving on by a minute.
    graph->m_span = 600;
    graph->m_interval = 2;
    graph->m_shift = 60;
    // The level's low limits as zones (below 1 m and below 0.5 m): its high ones would cover
    // the flows, which share the value axis.
    graph->m_currentCurve = 1;
    graph->m_limitSwitches[0] = CFullGraph::kLimitShown;
    graph->m_limitSwitches[1] = CFullGraph::kLimitShown;
    graph->m_limitZones = 1;
    graph->m_innerLimitColour = RGB(255, 230, 140);
    graph->m_outerLimitColour = RGB(255, 170, 170);
    graph->m_limitLayer = 0;
    graph->m_gridLayer = 0;
    graph->m_gridFirst = 0;
    graph->m_plotColour = RGB(255, 255, 255);
    graph->m_gridColour = RGB(176, 176, 176);
    graph->m_options = CFullGraph::kHistoryAtStart | CFullGraph::kLegendName;
    graph->m_viewOptions = CFullGraph::kAllCurves | CFullGraph::kLegendRows | CFullGraph::kToolStrip;
    graph->m_boxFrameStyle = 2;
    graph->m_nFont = legend;
    graph->m_pYAxis->m_nFont = axis;
    graph->m_pYAxis->m_color = RGB(0, 0, 128);
    graph->m_pYAxis->m_fStoredMin = 0.0f;
    graph->m_pYAxis->m_fStoredMax = 50.0f;
    graph->m_pXAxis->m_nFont = axis;
    graph->m_pXAxis->m_color = RGB(0, 0, 128);
    PlaceTrend(*page, graph, RECT{20, 20, 760, 420});

    auto* back = new CSetValue;
    back->SetValueType(CSetValue::kTypeLong);
    back->m_caption = "< Overview";
    back->m_preset = LongOrFloat::FromLong(kOverviewPage);
    back->m_faceWord =
        (kDefaultFaceWord & ~(0x0Fu << kFaceHAlignShift)) | 2u << kFaceHAlignShift | 2u << kFaceVAlignShift;
    back->m_nFont = button;
    back->m_nFontHeight = 15;
    back->SetVarName(CSetValue::kTargetSlot, kPageSelect);
    PlaceTrend(*page, back, RECT{600, 440, 740, 478});
    content.m_pages.Add(page);

    // The overview's way here.
    for (int i = 0; i < content.m_pages.GetSize(); ++i)
    {
        auto* overview = static_cast<COnePage*>(content.m_pages.GetAt(i));
        if (overview->m_nNumber == kOverviewPage)
            AddPageSwitch(*overview, {540, 206, 740, 240}, "Trends >", "Trends", button);
    }
}
} // namespace demo
