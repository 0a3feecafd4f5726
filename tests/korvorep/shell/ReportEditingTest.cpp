// The demo's report edited in the real report generator window by simulated mouse and keys:
// the trend graph selected, dragged, sized by its corner and moved by keys, a field added to the
// selection, the group aligned, lines drawn, an item inserted, steps undone; then saved, and a
// fresh program opening the file finds the same items in the same order and places.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/items/Value.h"
#include "korvorep/shell/ItemChooserWnd.h"
#include "korvorep/shell/RepCofFile.h"
#include "korvorep/view/KorvolibView.h"

#include "lang/KorvoRepResource.h"

#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::vector<std::string> Layout(const CKorvolibDoc& document)
{
    std::vector<std::string> items;
    for (const CKisRect* item : document.GetReport(0)->m_items)
        items.push_back(std::string(item->GetTypeName().Str()) + " " + Describe(*item->GetRect()));
    return items;
}

class ReportEditingTest : public ShellTest
{
protected:
    CKorvolibView* View()
    {
        const std::vector<CMDIChildWnd*> windows = Frame()->ReportWindowsTopmostFirst();
        return windows.empty() ? nullptr : dynamic_cast<CKorvolibView*>(windows[0]->GetActiveView());
    }

    // A page point as the view's client point.
    static POINT Client(CKorvolibView& view, LONG x, LONG y)
    {
        const POINT scroll = view.GetScrollPosition();
        const LONG zoom = view.GetZoom();
        return POINT{x / zoom - scroll.x, y / zoom - scroll.y};
    }

    void Shot(const char* name)
    {
        Run(3);
        const std::string shown = SaveScreenshot(Frame()->m_hWnd, name);
        KeepForLooking(shown, name);
    }
};
} // namespace

TEST_F(ReportEditingTest, TheDemoReportIsEditedSavedAndReopened)
{
    UseKorvoCof("level0");
    const std::string folder = NewTestFolder();
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    const std::string report = folder + "/Demo.KRP";
    ASSERT_TRUE(WriteRepCof(GetDefaultProgramFolder(), RepCofSettings()));
    ASSERT_TRUE(Start({report.c_str()}));
    Run(5);
    ASSERT_NE(Document(), nullptr);
    Frame()->SetWindowPos(nullptr, 0, 0, 1000, 900, SWP_NOZORDER);
    Frame()->MDIMaximize(Frame()->ReportWindowsTopmostFirst().at(0));
    Run(3);
    CKorvolibView* view = View();
    ASSERT_NE(view, nullptr);
    auto& items = Document()->GetReport(0)->m_items;
    int graph = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        graph = graph < 0 && items[i]->IsTrendGraph() ? static_cast<int>(i) : graph;
    ASSERT_GE(graph, 0) << "the demo report has a trend graph";
    const RECT start = *items[static_cast<std::size_t>(graph)]->GetRect();
    view->EnsureRectVisible(start);
    Run(3);
    const HWND hwnd = view->m_hWnd;

    // Select the trend graph (a point inside it that no smaller item covers: its middle).
    const POINT inside = Client(*view, (start.left + start.right) / 2, (start.top + start.bottom) / 2);
    SimulateMouse(hwnd, WM_LBUTTONDOWN, inside);
    SimulateMouse(hwnd, WM_LBUTTONUP, inside);
    Run(2);
    ASSERT_EQ(view->m_selection, std::vector<int>{graph});
    Shot("ReportEditing-selected.png");

    // Drag it 20 pixels right and 10 down.
    const LONG zoom = view->GetZoom();
    SimulateMouse(hwnd, WM_LBUTTONDOWN, inside);
    SimulateMouse(hwnd, WM_MOUSEMOVE, POINT{inside.x + 10, inside.y + 5}, MK_LBUTTON);
    SimulateMouse(hwnd, WM_MOUSEMOVE, POINT{inside.x + 20, inside.y + 10}, MK_LBUTTON);
    SimulateMouse(hwnd, WM_LBUTTONUP, POINT{inside.x + 20, inside.y + 10});
    Run(2);
    RECT moved = start;
    ::OffsetRect(&moved, 20 * zoom, 10 * zoom);
    EXPECT_EQ(Describe(*items[static_cast<std::size_t>(graph)]->GetRect()), Describe(moved));
    Shot("ReportEditing-dragged.png");

    // Its bottom-right handle 30 pixels further; Right five times and let go.
    const POINT corner = Client(*view, moved.right + 2 * zoom, moved.bottom + 2 * zoom);
    SimulateMouse(hwnd, WM_LBUTTONDOWN, corner);
    SimulateMouse(hwnd, WM_MOUSEMOVE, POINT{corner.x + 30, corner.y + 30}, MK_LBUTTON);
    SimulateMouse(hwnd, WM_LBUTTONUP, POINT{corner.x + 30, corner.y + 30});
    for (int i = 0; i < 5; ++i)
        SimulateKeyDown(hwnd, VK_RIGHT, 0, i > 0);
    SimulateKeyUp(hwnd, VK_RIGHT);
    Run(2);
    EXPECT_EQ(
        Describe(*items[static_cast<std::size_t>(graph)]->GetRect()),
        Describe(RECT{moved.left + 5, moved.top, moved.right + 30 * zoom + 5, moved.bottom + 30 * zoom}));
    EXPECT_EQ(view->m_undo.Kinds(), (std::vector<BYTE>{1, 1, 1}));
    Shot("ReportEditing-sized-and-keyed.png");

    // A line with the free tool, then an item from the prototypes, then undo both.
    const std::size_t count = items.size();
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
    SimulateMouse(hwnd, WM_LBUTTONDOWN, POINT{40, 40});
    SimulateMouse(hwnd, WM_MOUSEMOVE, POINT{140, 60}, MK_LBUTTON);
    SimulateMouse(hwnd, WM_LBUTTONUP, POINT{140, 60});
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
    view->InsertNewItem(6);
    Run(2);
    EXPECT_EQ(items.size(), count + 2);
    Shot("ReportEditing-line-and-new-item.png");
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(items.size(), count);

    // Saved, closed, and opened by a fresh program: the same items in the same order and places.
    const std::vector<std::string> edited = Layout(*Document());
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    Run(3);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front());
    // Nothing changed since the save: closing asks nothing.
    Close();
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front());
    ASSERT_TRUE(Start({report.c_str()}));
    Run(5);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Layout(*Document()), edited);
}

namespace
{
class UndoState : public CCmdUI
{
public:
    void Enable(BOOL on = TRUE) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    BOOL enabled = -1;
};

std::string Rect(const CKisRect* item)
{
    return Describe(*item->GetRect());
}

class ReportArrangingTest : public ReportEditingTest
{
protected:
    // The page rectangle made visible, then its point as the view's client point.
    POINT Shown(LONG x, LONG y, LONG toX, LONG toY)
    {
        view->EnsureRectVisible(
            RECT{std::min(x, toX) - 4, std::min(y, toY) - 4, std::max(x, toX) + 4, std::max(y, toY) + 4});
        Run(1);
        return Client(*view, x, y);
    }
    void Click(LONG x, LONG y, UINT keys = 0)
    {
        const POINT at = Shown(x, y, x, y);
        SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, at, keys);
        SimulateMouse(view->m_hWnd, WM_LBUTTONUP, at, keys);
        Run(1);
    }
    void Drag(LONG x0, LONG y0, LONG x1, LONG y1)
    {
        Shown(x0, y0, x1, y1);
        const POINT from = Client(*view, x0, y0);
        const POINT to = Client(*view, x1, y1);
        SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, from);
        SimulateMouse(view->m_hWnd, WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2},
                      MK_LBUTTON);
        SimulateMouse(view->m_hWnd, WM_MOUSEMOVE, to, MK_LBUTTON);
        SimulateMouse(view->m_hWnd, WM_LBUTTONUP, to);
        Run(1);
    }
    void Escape()
    {
        SimulateKeyDown(view->m_hWnd, VK_ESCAPE);
        SimulateKeyUp(view->m_hWnd, VK_ESCAPE);
        Run(1);
    }
    BOOL UndoEnabled()
    {
        UndoState state;
        state.m_nID = ID_EDIT_UNDO;
        view->OnCmdMsg(ID_EDIT_UNDO, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state.enabled;
    }
    // The demo's report copied to a test folder and opened by the program, its window maximised
    // in a main window of 1000 x 900; the copy's path.
    std::string OpenDemoReport()
    {
        UseKorvoCof("level0");
        const std::string folder = NewTestFolder();
        for (const char* name : {"Demo.KRP", "Demo.KSF"})
            std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
        const std::string report = folder + "/Demo.KRP";
        EXPECT_TRUE(WriteRepCof(GetDefaultProgramFolder(), RepCofSettings()));
        EXPECT_TRUE(Start({report.c_str()}));
        Run(5);
        if (!Document())
            return report;
        Frame()->SetWindowPos(nullptr, 0, 0, 1000, 900, SWP_NOZORDER);
        Frame()->MDIMaximize(Frame()->ReportWindowsTopmostFirst().at(0));
        Run(3);
        view = View();
        return report;
    }
    // The index of the first item of the report at exactly this rectangle.
    int At(const RECT& r)
    {
        auto& items = Document()->GetReport(0)->m_items;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (Rect(items[i]) == Describe(r))
                return static_cast<int>(i);
        }
        return -1;
    }

    CKorvolibView* view = nullptr;
};
} // namespace

// The arranging steps on the demo's report in the real window, each pictured: a band over three
// column headings and a Ctrl+click on a text, their lefts aligned and widths made equal; three
// texts spaced down; fixed and unfixed; an elbow and a free line; the trend graph and its frame
// swapped in the drawing order; a field copied into another report's window; a field cut; a value
// field inserted from the item chooser; five undos (the sixth greyed); saved and opened again.
TEST_F(ReportArrangingTest, TheDemoReportIsArrangedInTheRealWindow)
{
    const std::string report = OpenDemoReport();
    ASSERT_NE(Document(), nullptr);
    ASSERT_NE(view, nullptr);
    CMDIChildWnd* firstWindow = Frame()->ReportWindowsTopmostFirst().at(0);
    auto& items = Document()->GetReport(0)->m_items;
    // The report's hour line: headings at 506..526 and fields at 530..550 in the columns 60,
    // 140, 220, 370, 550, 734; above them a text and a time value at 482..500; the title at the
    // top; the trend graph inside its frame.
    const int heading0 = At(RECT{60, 506, 140, 526});
    const int heading1 = At(RECT{140, 506, 220, 526});
    const int heading2 = At(RECT{220, 506, 370, 526});
    const int moment = At(RECT{60, 482, 400, 500});
    const int title = At(RECT{60, 8, 420, 34});
    const int plant = At(RECT{60, 530, 140, 550});
    const int graph = At(RECT{60, 100, 734, 480});
    const int frameItem = At(RECT{56, 96, 738, 484});
    const int level = At(RECT{404, 482, 560, 500});
    for (int found : {heading0, heading1, heading2, moment, title, plant, graph, frameItem, level})
        ASSERT_GE(found, 0) << "the demo report's layout changed";

    // A band from empty paper around the first three headings, then Ctrl+click on the text.
    Drag(58, 503, 372, 528);
    EXPECT_EQ(view->m_selection, (std::vector<int>{heading0, heading1, heading2}));
    Click(200, 491, MK_CONTROL);
    EXPECT_EQ(view->m_selection, (std::vector<int>{heading0, heading1, heading2, moment}));
    EXPECT_EQ(view->m_nMode, 23);
    Shot("ReportArranging-band-and-ctrl.png");

    Frame()->SendMessage(WM_COMMAND, ID_REP_ALIGN_LEFT, 0);
    for (int index : view->m_selection)
        EXPECT_EQ(items[static_cast<std::size_t>(index)]->GetRect()->left, 60) << index;
    Shot("ReportArranging-aligned-left.png");
    Frame()->SendMessage(WM_COMMAND, ID_REP_SAME_WIDTH, 0);
    const RECT* first = items[static_cast<std::size_t>(heading0)]->GetRect();
    for (int index : view->m_selection)
    {
        const RECT* r = items[static_cast<std::size_t>(index)]->GetRect();
        EXPECT_EQ(r->right - r->left, first->right - first->left) << index;
    }
    Shot("ReportArranging-same-width.png");
    EXPECT_EQ(view->m_undo.Kinds(), (std::vector<BYTE>{1, 1}));

    // The title, the text and the plant's field spaced down: the text moves to the middle.
    Escape();
    Click(300, 20);
    Click(100, 540, MK_CONTROL);
    Click(100, 491, MK_CONTROL);
    ASSERT_EQ(view->m_selection, (std::vector<int>{title, plant, moment}));
    Frame()->SendMessage(WM_COMMAND, ID_REP_SPACE_DOWN, 0);
    // From 34 to 530 there are 496 units, 18 of them the text's: two gaps of 239.
    EXPECT_EQ(Rect(items[static_cast<std::size_t>(moment)]),
              "60,273," + std::to_string(items[static_cast<std::size_t>(moment)]->GetRect()->right) + ",291");
    Shot("ReportArranging-spaced-down.png");

    // Fixed (crosses instead of handles; no key moves them), then free again.
    Frame()->SendMessage(WM_COMMAND, ID_REP_FIX, 0);
    EXPECT_TRUE(items[static_cast<std::size_t>(title)]->IsFixed());
    Shot("ReportArranging-fixed.png");
    const std::string fixedTitle = Rect(items[static_cast<std::size_t>(title)]);
    SimulateKeyDown(view->m_hWnd, VK_DOWN);
    SimulateKeyUp(view->m_hWnd, VK_DOWN);
    EXPECT_EQ(Rect(items[static_cast<std::size_t>(title)]), fixedTitle);
    Frame()->SendMessage(WM_COMMAND, ID_REP_UNFIX, 0);
    EXPECT_FALSE(items[static_cast<std::size_t>(title)]->IsFixed());
    Shot("ReportArranging-unfixed.png");
    Escape();

    // An elbow of two legs and a free line, over the fields below the hour line.
    std::size_t count = items.size();
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_ELBOW, 0);
    Drag(100, 620, 300, 700);
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_ELBOW, 0);
    EXPECT_EQ(items.size(), count + 2) << "an elbow is two lines";
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
    Drag(400, 620, 600, 720);
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
    EXPECT_EQ(items.size(), count + 3);
    Shot("ReportArranging-elbow-and-line.png");

    // The frame (hit inside it, beside the graph) and the graph change places in the drawing order.
    CKisRect* const graphItem = items[static_cast<std::size_t>(graph)];
    CKisRect* const frameObject = items[static_cast<std::size_t>(frameItem)];
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_ORDER, 0);
    Click(58, 300);
    Click(400, 300);
    Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_ORDER, 0);
    EXPECT_EQ(items[static_cast<std::size_t>(graph)], frameObject);
    EXPECT_EQ(items[static_cast<std::size_t>(frameItem)], graphItem);
    Shot("ReportArranging-swapped.png");

    // The plant's field copied into the second report's window at the pointer.
    Click(100, 540);
    ASSERT_EQ(view->m_selection, std::vector<int>{plant});
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    const std::size_t secondCount = Document()->GetReport(1)->m_items.size();
    CMDIChildWnd* second = Frame()->CreateReportWindow(1);
    ASSERT_NE(second, nullptr);
    Run(3);
    auto* secondView = dynamic_cast<CKorvolibView*>(second->GetActiveView());
    ASSERT_NE(secondView, nullptr);
    POINT pointer = Client(*secondView, 300, 700);
    ::ClientToScreen(secondView->m_hWnd, &pointer);
    ::SetCursorPos(pointer.x, pointer.y);
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    Run(2);
    ASSERT_EQ(Document()->GetReport(1)->m_items.size(), secondCount + 1);
    EXPECT_EQ(Document()->GetReport(1)->m_items.back()->GetTypeId(),
              items[static_cast<std::size_t>(plant)]->GetTypeId());
    Shot("ReportArranging-pasted-in-another-report.png");
    Frame()->MDIActivate(firstWindow);
    Frame()->MDIMaximize(firstWindow);
    Run(3);

    // The time value cut.
    count = items.size();
    Click(480, 491);
    ASSERT_EQ(view->m_selection, std::vector<int>{level});
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
    EXPECT_EQ(items.size(), count - 1);
    Shot("ReportArranging-cut.png");

    // A value field from the chooser of dynamic items.
    Frame()->SendMessage(WM_COMMAND, ID_REP_CHOOSE_DYNAMIC, 0);
    CItemChooserWnd* chooser = Frame()->GetItemChooser();
    ASSERT_NE(chooser, nullptr);
    CListBox& list = chooser->GetList();
    int valueEntry = -1;
    for (int i = 0; i < list.GetCount(); ++i)
        valueEntry = valueEntry < 0 && list.GetItemData(i) == 6 ? i : valueEntry;
    ASSERT_GE(valueEntry, 0);
    list.SetCurSel(valueEntry);
    chooser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_CHOOSER_LIST, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list.m_hWnd));
    Run(2);
    ASSERT_EQ(items.size(), count);
    EXPECT_NE(dynamic_cast<CValue*>(items.back()), nullptr);
    Shot("ReportArranging-inserted-value.png");

    EXPECT_EQ(view->m_undo.Kinds(), (std::vector<BYTE>{3, 3, 4, 2, 3}));
    // Five steps back: the insertion, the cut, the swap, the free line and the elbow's second leg;
    // then undo is greyed.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(UndoEnabled()) << i;
        Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    }
    EXPECT_FALSE(UndoEnabled());
    Run(2);
    EXPECT_EQ(items.size(), count - 2) << "the cut field back, the inserted one and two lines gone";
    EXPECT_EQ(items[static_cast<std::size_t>(graph)], graphItem) << "the drawing order back";
    Shot("ReportArranging-undone.png");

    // Saved, and a fresh program finds the same items in the same order and places. Saving
    // puts the items in the order of their bands (body, header, footer), the order the file
    // keeps: the lines drawn last in the body come before the header's items then.
    std::vector<std::string> before = Layout(*Document());
    const std::size_t secondEdited = Document()->GetReport(1)->m_items.size();
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    Run(3);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front());
    const std::vector<std::string> edited = Layout(*Document());
    std::vector<std::string> saved = edited;
    std::sort(before.begin(), before.end());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, before) << "saving changes no item";
    Close();
    ASSERT_TRUE(Start({report.c_str()}));
    Run(5);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Layout(*Document()), edited);
    EXPECT_EQ(Document()->GetReport(1)->m_items.size(), secondEdited);
}

// The keys the Edit menu shows reach their commands: Ctrl+Z undoes an alignment, as the menu's
// Undo does, in the real window of the demo's report.
TEST_F(ReportArrangingTest, TheKeysTheMenusShowReachTheirCommands)
{
    OpenDemoReport();
    ASSERT_NE(Document(), nullptr);
    ASSERT_NE(view, nullptr);
    auto& items = Document()->GetReport(0)->m_items;
    const int heading1 = At(RECT{140, 506, 220, 526});
    ASSERT_GE(heading1, 0) << "the demo report's layout changed";

    Drag(58, 503, 372, 528);
    ASSERT_EQ(view->m_selection.size(), 3u);
    Frame()->SendMessage(WM_COMMAND, ID_REP_ALIGN_LEFT, 0);
    EXPECT_EQ(items[static_cast<std::size_t>(heading1)]->GetRect()->left, 60);
    ASSERT_TRUE(SimulateKey(view->m_hWnd, 'Z', MK_CONTROL));
    Run(1);
    EXPECT_EQ(Rect(items[static_cast<std::size_t>(heading1)]), "140,506,220,526")
        << "Ctrl+Z undid the alignment";
    EXPECT_FALSE(UndoEnabled());
}
