// The layout view: its creation in design and run mode, the sheets with their bands and items at
// the zoom (as pictures), the zoom commands and their limits, the status bar panes in every unit,
// the help hit test, and the commands of the editing still to come.
#include "tests/korvorep/view/ViewFixture.h"

#include "korvorep/core/ReportOutput.h"
#include "korvorep/items/Cara.h"

#include "lang/KorvoRepResource.h"

#include "tests/support/PngPicture.h"

#include "platform/ui/StandardIds.h"

using namespace korvo::test;

namespace
{
BOOL Updated(CKorvolibView& view, UINT id)
{
    RecordedCmdUI state;
    state.m_nID = id;
    view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    return state.enabled;
}

int CountColour(const PngPicture& canvas, int left, int top, int right, int bottom, std::uint32_t colour)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
            count += canvas.Pixel(x, y) == colour ? 1 : 0;
    }
    return count;
}
} // namespace

TEST_F(LayoutViewTest, ADesignViewShowsItsReportsSheetsAtTheZoom)
{
    ASSERT_NE(OpenView(), nullptr);
    EXPECT_EQ(view->m_nMode, 1);
    EXPECT_EQ(view->m_nSheets, 3);
    EXPECT_EQ(view->m_nSheetHeight, kSheetHeight);
    EXPECT_EQ(view->m_nPageWidth, kSheetWidth);
    EXPECT_EQ(view->m_strReportName, "REPORT");
    EXPECT_EQ(link.registered, view) << "the report window keeps its view";
    EXPECT_EQ(document->m_openReports, std::vector<WORD>{0});
    EXPECT_EQ(view->GetTotalSize(), CSize(kSheetWidth, 3 * kSheetHeight));

    // Zoom 1: the first sheet, its item, its bands.
    const PngPicture one(Picture(view->m_hWnd, "LayoutView-zoom1.png"));
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_EQ(one.Pixel(0, 500), 0x0000FFu) << "the sheet's blue outline";
    EXPECT_EQ(one.Pixel(400, 0), 0x0000FFu);
    EXPECT_EQ(one.Pixel(400, 500), 0xFFFFFFu) << "white paper";
    EXPECT_EQ(one.Pixel(400, 60), 0xFF00FFu) << "the magenta header line";
    EXPECT_EQ(one.Pixel(120, 120), 0xFF0000u) << "the first sheet's item";

    // Zoom 3 (by the zoom command, which makes the fonts for it) shows the sheets a third as
    // high, each with its bands and item.
    frame->SendMessage(WM_COMMAND, ID_REP_ZOOM_OUT, 0);
    frame->SendMessage(WM_COMMAND, ID_REP_ZOOM_OUT, 0);
    EXPECT_EQ(document->GetReport(0)->m_nZoom, 3);
    EXPECT_EQ(view->GetTotalSize(), CSize(kSheetWidth / 3, (3 * kSheetHeight) / 3));
    const PngPicture three(Picture(view->m_hWnd, "LayoutView-zoom3.png"));
    const int height = static_cast<int>((3 * kSheetHeight / 3) / 3);
    for (int sheet = 0; sheet < 3; ++sheet)
    {
        SCOPED_TRACE(sheet);
        const int top = sheet * height;
        EXPECT_EQ(three.Pixel(100, top), 0x0000FFu) << "the sheet's top edge";
        EXPECT_EQ(three.Pixel(100, top + 60 / 3), 0xFF00FFu) << "the header line";
        if (top + height < three.Height() - 20)
        {
            EXPECT_EQ(three.Pixel(0, top + height / 2), 0x0000FFu);
            const COLORREF colour = kSheetColours[sheet];
            EXPECT_EQ(three.Pixel(40, top + 40),
                      static_cast<std::uint32_t>(GetRValue(colour) << 16 | GetGValue(colour) << 8 |
                                                 GetBValue(colour)));
            EXPECT_EQ(three.Pixel(100, top + height - 50 / 3), 0xFF00FFu) << "the footer line";
        }
    }
}

TEST_F(LayoutViewTest, ZoomCommandsStopAtTheirLimits)
{
    ASSERT_NE(OpenView(), nullptr);
    EXPECT_FALSE(Updated(*view, ID_REP_ZOOM_IN));
    EXPECT_TRUE(Updated(*view, ID_REP_ZOOM_OUT));
    for (int i = 0; i < 4; ++i)
        frame->SendMessage(WM_COMMAND, ID_REP_ZOOM_OUT, 0);
    EXPECT_EQ(view->GetZoom(), 5);
    EXPECT_EQ(document->GetReport(0)->m_nZoom, 5);
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_ZOOM], "1:5");
    EXPECT_FALSE(Updated(*view, ID_REP_ZOOM_OUT));
    EXPECT_TRUE(Updated(*view, ID_REP_ZOOM_IN));
    EXPECT_EQ(view->GetTotalSize(), CSize(kSheetWidth / 5, 3 * kSheetHeight / 5));
    frame->SendMessage(WM_COMMAND, ID_REP_ZOOM_IN, 0);
    EXPECT_EQ(view->GetZoom(), 4);
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_ZOOM], "1:4");
    // The fonts of the document follow the zoom.
    const LOGFONT* font = document->GetLogFont(document->GetReport(0)->m_items[3]->GetFont(0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lfHeight, -17 / 4);
    // Command 1101 does nothing and is always there, as are the tools; select all needs only
    // items; the editing that needs a selection (or an undo step, or a clipboard block) is not
    // there.
    for (UINT id :
         {ID_REP_TOOL_NONE, ID_REP_SELECT_ALL, ID_REP_TOOL_ORDER, ID_REP_TOOL_LINE, ID_REP_TOOL_ELBOW})
        EXPECT_TRUE(Updated(*view, id)) << id;
    frame->SendMessage(WM_COMMAND, ID_REP_TOOL_NONE, 0);
    for (UINT id : {ID_REP_FIX, ID_REP_ALIGN_LEFT, ID_REP_SAME_WIDTH, ID_EDIT_UNDO, ID_EDIT_COPY, ID_EDIT_CUT,
                    ID_EDIT_PASTE})
        EXPECT_FALSE(Updated(*view, id)) << id;
}

TEST_F(LayoutViewTest, TheFocusShowsTheZoomInItsPane)
{
    ASSERT_NE(OpenView(), nullptr);
    ::SetFocus(nullptr);
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_ZOOM], "");
    view->SetZoom(2);
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_ZOOM], "1:2");
    link.panes[ID_REP_INDICATOR_ZOOM] = "none";
    view->SetFocus();
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_ZOOM], "1:2");
    ::SetFocus(nullptr);
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_ZOOM], "");
}

TEST_F(LayoutViewTest, PanesShowThePositionInTheUnitOfTheDocument)
{
    ASSERT_NE(OpenView(), nullptr);
    const struct
    {
        LONG unit;
        POINT point;
        const char* position;
        const char* sheet;
        const char* item;
    } cases[] = {
        {0, {96, 96}, "  25.4,   25.4", "  1", ""},
        {1, {96, 48}, "  1.00,   0.50", "  1", ""},
        {2, {48, 96}, "  36.0,   72.0", "  1", ""},
        // The second sheet counts from its own top; an item under the point is named.
        {0, {200, kSheetHeight + 150}, "  52.9,   39.7", "  2", "Value"},
        {0, {kSheetWidth, 3 * kSheetHeight}, " 210.1,    0.0", "  4", ""},
        {0, {-1, 10}, "Out", "Out", ""},
        {0, {10, 3 * kSheetHeight + 1}, "Out", "Out", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        view->SetUnit(c.unit);
        view->ShowCursorPosition(c.point);
        EXPECT_EQ(link.panes[ID_REP_INDICATOR_POSITION], c.position);
        EXPECT_EQ(link.panes[ID_REP_INDICATOR_SHEET], c.sheet);
        EXPECT_EQ(link.panes[ID_REP_INDICATOR_SIZE], c.item);
    }
    // The selection's rectangle: its corner and size.
    view->SetUnit(0);
    view->m_rectSelection = RECT{96, kSheetHeight + 96, 191, kSheetHeight + 143};
    view->ShowSelectionRect();
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_POSITION], "  25.4,   25.4");
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_SIZE], "  25.4,   12.7");
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_SHEET], "  2");
    view->m_rectSelection = RECT{-5, 0, 10, 10};
    view->ShowSelectionRect();
    EXPECT_EQ(link.panes[ID_REP_INDICATOR_SIZE], "Out");
}

TEST_F(LayoutViewTest, TheSmallestItemUnderThePointIsHit)
{
    ASSERT_NE(OpenView(), nullptr);
    auto& items = document->GetReport(0)->m_items;
    // A smaller item inside the first sheet's value field, and one of equal area later.
    auto* inner = new CValue;
    const RECT innerRect{150, 120, 200, 170};
    inner->SetRect(&innerRect);
    items.push_back(inner);
    auto* twin = new CValue;
    twin->SetRect(&innerRect);
    items.push_back(twin);
    EXPECT_TRUE(view->HitTestItem(160, 130, -1, TRUE));
    ASSERT_EQ(view->m_selection.size(), 1u);
    EXPECT_EQ(view->m_selection[0], items.size() - 2) << "the earlier of equal areas";
    EXPECT_TRUE(view->HitTestItem(160, 130, static_cast<int>(items.size() - 2), FALSE));
    EXPECT_EQ(view->m_nHitItem, static_cast<int>(items.size() - 1));
    EXPECT_TRUE(view->HitTestItem(110, 110, -1, FALSE));
    EXPECT_EQ(view->m_nHitItem, 0);
    EXPECT_FALSE(view->HitTestItem(5, 5, -1, TRUE));
    EXPECT_TRUE(view->m_selection.empty());
    // A line counts its length by its width: a short wide line under a long thin one loses.
    auto* wide = new CCara;
    wide->m_width = 20;
    wide->SetEndPointsAndDesign(POINT{340, 400}, POINT{360, 400});
    items.push_back(wide);
    auto* thin = new CCara;
    thin->SetEndPointsAndDesign(POINT{300, 300}, POINT{400, 500});
    items.push_back(thin);
    EXPECT_TRUE(view->HitTestItem(350, 400, -1, FALSE));
    EXPECT_EQ(view->m_nHitItem, static_cast<int>(items.size() - 1));
    EXPECT_TRUE(view->HitTestItem(350, 408, -1, FALSE)) << "within the wide line's inset only";
    EXPECT_EQ(view->m_nHitItem, static_cast<int>(items.size() - 2));
    // The help hit test asks in client coordinates at the zoom.
    view->SetZoom(2);
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(60, 60)), CKorvolibView::kHelpItem);
    EXPECT_EQ(view->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(5, 5)), CKorvolibView::kHelpNoItem);
}

TEST_F(LayoutViewTest, TheSelectionsFeedbackIsInverted)
{
    ASSERT_NE(OpenView(), nullptr);
    view->m_nMode = 2;
    view->m_bHandlesResizable = TRUE;
    view->m_rectSelection = RECT{100, 100, 300, 200};
    const PngPicture selected(Picture(view->m_hWnd, "LayoutView-selected.png"));
    // The frame over the red item is its inverse; the handles sit outside its corners.
    EXPECT_EQ(selected.Pixel(150, 100), 0x00FFFFu);
    EXPECT_EQ(selected.Pixel(97, 97), 0x000000u);
    EXPECT_EQ(selected.Pixel(150, 150), 0xFF0000u);
}

TEST_F(LayoutViewTest, ARunViewShowsOnlyTheReportsName)
{
    link.runMode = TRUE;
    link.runReport = 0;
    ASSERT_NE(OpenView(), nullptr);
    ASSERT_NE(view->m_pRunOutput, nullptr);
    EXPECT_EQ(view->m_pRunOutput->m_pages.size(), 3u);
    EXPECT_EQ(view->m_pRunOutput->m_rectPage.bottom, kSheetHeight);
    EXPECT_EQ(view->m_pRunOutput->m_nHeaderHeight, 60);
    EXPECT_EQ(view->GetTotalSize(), CSize(300, 200));
    EXPECT_TRUE(document->m_openReports.empty());
    const PngPicture canvas(Picture(view->m_hWnd, "LayoutView-run.png"));
    EXPECT_EQ(CountColour(canvas, 0, 0, 400, 400, 0x0000FFu), 0) << "no sheets";
    EXPECT_GT(CountColour(canvas, 10, 10, 80, 30, 0x000000u), 0) << "the name at (10, 10)";
    // A repeated evaluation starts from empty pages.
    view->m_pRunOutput->m_pages[0]->m_items.push_back(new CValue);
    view->ReplaceOutputPages();
    EXPECT_EQ(view->m_pRunOutput->m_pages.size(), 3u);
    EXPECT_TRUE(view->m_pRunOutput->m_pages[0]->m_items.empty());
}
