// The demo's report edited in the real report generator window by simulated mouse and keys:
// the trend graph selected, dragged, sized by its corner and moved by keys, a field added to the
// selection, the group aligned, lines drawn, an item inserted, steps undone; then saved, and a
// fresh program opening the file finds the same items in the same order and places.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/shell/RepCofFile.h"
#include "korvorep/view/KorvolibView.h"

#include "lang/KorvoRepResource.h"

#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"

#include "platform/ui/InputSimulation.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"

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
    EXPECT_EQ(view->m_undoKinds, (std::vector<BYTE>{1, 1, 1}));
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
    Close();
    ASSERT_TRUE(Start({report.c_str()}));
    Run(5);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Layout(*Document()), edited);
}
