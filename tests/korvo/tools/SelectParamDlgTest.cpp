// The variable selection dialog, run offscreen from the English language library: searching,
// OK only with a choice, the information button, what it keeps for the next opening, its size
// limits, and the large-list mode with its paging.
#include "korvo/tools/SelectParamDlg.h"

#include "korvo/model/PSortObArray.h"

#include "lang/Resource.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// The project's variables, sorted by name.
class FakeSource : public SortedVariableSource
{
public:
    // The pairs may come in any order; sorting once at the end lets a test expect rows by name, so
    // GAMMA, ALPHA, BETX, BETA is listed as ALPHA, BETA, BETX, GAMMA.
    explicit FakeSource(std::initializer_list<std::pair<const char*, const char*>> variables)
    {
        for (const auto& [name, comment] : variables)
            Add(name, comment);
        index.Sort();
    }
    // Leaves the index empty for the large-list tests, which fill it by hand and must put the
    // entries in the order they need.
    FakeSource() = default;

    // Appends without sorting, so a caller that needs name order must add in that order. The
    // returned pointer stays good when the vector grows, since only the owning pointers move.
    CPMaker* Add(const char* name, const char* comment)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->SetText(kTextComment, comment);
        // The raw pointer has to be taken before the move below empties the unique_ptr. Ownership
        // stays with the vector, so the index may hold the same variable many times.
        index.Add(variable.get());
        owned.push_back(std::move(variable));
        return owned.back().get();
    }
    // Hands out the index as it stands and only counts the call, in spite of the name; hand-made
    // orders and duplicates thus reach the dialog unchanged.
    CPSortObArray& RebuildSortedByName() override
    {
        ++rebuilds;
        return index;
    }

    std::vector<std::unique_ptr<CPMaker>> owned;
    CPSortObArray index;
    int rebuilds = 0;
};

// Steps run one at a time while the dialog waits for input; when they run out the dialog is
// cancelled, so a failing test never hangs.
class Steps
{
public:
    // The hook captures this, so the object must stay where it is while the hook is set. One step
    // runs each time the message loop would wait, which gives the dialog a chance to work off its
    // messages between steps.
    Steps()
    {
        SetMessageLoopBlockHook([this] {
            // A step can make messages be pumped and so bring the hook in again; without this
            // guard the next step would start inside the current one.
            if (m_running)
                return;
            m_running = true;
            if (!m_steps.empty())
            {
                // Taken out of the queue before it runs, so a step that closes the dialog already
                // counts as used when DoModal returns.
                auto step = std::move(m_steps.front());
                m_steps.pop_front();
                step();
            }
            else if (++m_overruns > 3)
            {
                ::PostQuitMessage(99);
            }
            else if (dialog && ::IsWindow(dialog->m_hWnd))
            {
                ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
            m_running = false;
        });
    }
    // Without this the hook would call into a destroyed object. It clears whichever hook is set,
    // so the lifetimes of two Steps objects must not overlap.
    ~Steps() { SetMessageLoopBlockHook({}); }
    void Add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    // True as soon as the last step has been started; it says nothing about whether that step's
    // checks passed.
    bool Done() const { return m_steps.empty(); }

    // To be set before DoModal. While it is null, running out of steps cancels nothing and only
    // the quit message is left to end the loop.
    CSelectParamDlg* dialog = nullptr;

private:
    std::deque<std::function<void()>> m_steps;
    // Counts the waits after the steps have run out: the first three send Cancel, the fourth posts
    // a quit message in case the dialog did not close.
    int m_overruns = 0;
    bool m_running = false;
};

class SelectParamDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_module = LoadLibrary("KorvoENG.DLL");
        ASSERT_NE(m_module, nullptr);
        m_previous = AfxGetResourceHandle();
        // Resources are looked up in the language library from here on; the handle saved above
        // lets TearDown undo this.
        AfxSetResourceHandle(m_module);
        // The kept placement is static and outlives a dialog, so one left behind by another test
        // would spoil the size checks.
        CSelectParamDlg::ForgetKeptPlacement();
    }
    void TearDown() override
    {
        // The handler is static too, and the lambda a test installs refers to a vector on that
        // test's stack, which is gone by now.
        CSelectParamDlg::SetInfoHandler(nullptr);
        CSelectParamDlg::ForgetKeptPlacement();
        // Put back before the library is freed, so that the resource handle does not name an
        // unloaded module.
        AfxSetResourceHandle(m_previous);
        // TearDown also runs when loading failed in SetUp, and then there is nothing to free.
        if (m_module)
            FreeLibrary(m_module);
    }

    static HWND Item(CSelectParamDlg& dialog, int id) { return ::GetDlgItem(dialog.m_hWnd, id); }
    static CListCtrl* List(CSelectParamDlg& dialog)
    {
        return static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_VARIABLE_LIST));
    }
    // SendMessage returns only after the dialog has handled the command, so a test can check the
    // outcome in its next statement.
    static void Command(CSelectParamDlg& dialog, int id, UINT code)
    {
        ::SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, code),
                      reinterpret_cast<LPARAM>(Item(dialog, id)));
    }
    // What typing the text into the search field does.
    static void Type(CSelectParamDlg& dialog, const char* text)
    {
        ::SetWindowText(Item(dialog, IDC_VARIABLE_SEARCH), text);
        // Sent explicitly so that the search has run by the time Type returns; the tests read the
        // selection straight afterwards.
        Command(dialog, IDC_VARIABLE_SEARCH, EN_CHANGE);
    }
    static CString SelectedName(CSelectParamDlg& dialog)
    {
        CListCtrl* list = List(dialog);
        // Searching from -1 starts before the first row. A result of -1 means no selection, which
        // the tests see as an empty name.
        const int item = list->GetNextItem(-1, LVNI_SELECTED);
        return item < 0 ? CString() : list->GetItemText(item, 0);
    }
    static bool OkEnabled(CSelectParamDlg& dialog) { return ::IsWindowEnabled(Item(dialog, IDOK)) != FALSE; }
    static CRect WindowRect(CSelectParamDlg& dialog)
    {
        CRect rect;
        dialog.GetWindowRect(&rect);
        return rect;
    }
    // Measures in screen coordinates but returns only the difference, so widths can be compared
    // although the dialog has moved.
    static int ControlWidth(CSelectParamDlg& dialog, int id)
    {
        RECT rect;
        ::GetWindowRect(Item(dialog, id), &rect);
        return rect.right - rect.left;
    }

    HMODULE m_module = nullptr;
    HINSTANCE m_previous = nullptr;
};
} // namespace

TEST_F(SelectParamDlgTest, TypingSelectsAndOkTakesTheVariable)
{
    FakeSource source{{"GAMMA", "third"}, {"ALPHA", "first"}, {"BETX", "other"}, {"BETA", "second"}};
    CSelectParamDlg dialog(nullptr, source);
    // The constructor alone asks for the index, once; DoModal has not run yet.
    EXPECT_EQ(source.rebuilds, 1);
    EXPECT_FALSE(dialog.IsLargeList());
    Steps steps;
    steps.dialog = &dialog;
    steps.Add([&] {
        CListCtrl* list = List(dialog);
        // A failed ASSERT leaves only this lambda, not the test. The dialog is then still open,
        // and Steps cancels it at the next wait.
        ASSERT_EQ(list->GetItemCount(), 4);
        EXPECT_EQ(list->GetItemText(0, 0), "ALPHA");
        EXPECT_EQ(list->GetItemText(1, 1), "second");
        LVCOLUMN column{};
        char caption[32] = {};
        // The mask asks for the caption only, and the list needs both the buffer and its size to
        // copy it.
        column.mask = LVCF_TEXT;
        column.pszText = caption;
        column.cchTextMax = sizeof caption;
        list->GetColumn(1, &column);
        EXPECT_STREQ(caption, "Comment");
        EXPECT_FALSE(OkEnabled(dialog));

        // Lower case finds upper-case names by their beginning. BETA and BETX both fit, and the
        // first in name order is selected.
        Type(dialog, "bet");
        EXPECT_EQ(SelectedName(dialog), "BETA");
        EXPECT_TRUE(OkEnabled(dialog));
        Type(dialog, "betx");
        EXPECT_EQ(SelectedName(dialog), "BETX");
        // A text without a match also drops the earlier selection, so OK cannot take a stale
        // choice.
        Type(dialog, "zzz");
        EXPECT_EQ(SelectedName(dialog), "");
        EXPECT_FALSE(OkEnabled(dialog));
        // Leaves GAMMA selected for the OK below.
        Type(dialog, "gam");

        const std::string png = korvo::test::NewTestFolder() + "/select_variable.png";
        EXPECT_TRUE(SaveWindowToPng(dialog.m_hWnd, SystemPath(png)));
        // An optional extra copy for looking at; its result is not checked, so a bad folder does
        // not fail the test.
        if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveWindowToPng(dialog.m_hWnd, SystemPath(std::string(keep) + "/select_variable.png"));
        EXPECT_TRUE(std::filesystem::exists(png));
        Command(dialog, IDOK, BN_CLICKED);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    ASSERT_NE(dialog.GetChosen(), nullptr);
    EXPECT_STREQ(dialog.GetChosen()->GetNameText(), "GAMMA");
}

TEST_F(SelectParamDlgTest, OkWithoutAChoiceKeepsTheDialogOpen)
{
    FakeSource source{{"ALPHA", ""}, {"BETA", ""}};
    CSelectParamDlg dialog(nullptr, source);
    Steps steps;
    steps.dialog = &dialog;
    bool openAfterOk = false;
    steps.Add([&] {
        // The command goes straight to the dialog and not through the button, so it arrives even
        // while OK is disabled and the handler itself has to refuse.
        Command(dialog, IDOK, BN_CLICKED);
        openAfterOk = ::IsWindow(dialog.m_hWnd) && ::IsWindowVisible(dialog.m_hWnd);
        Command(dialog, IDCANCEL, BN_CLICKED);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(dialog.GetChosen(), nullptr);
}

TEST_F(SelectParamDlgTest, InitialTextSelectsAndADoubleClickChooses)
{
    FakeSource source{{"ALPHA", ""}, {"BETA", ""}, {"GAMMA", ""}};
    CSelectParamDlg dialog(nullptr, source);
    // Must be set before DoModal, because the step already finds the search done when the dialog
    // first waits.
    dialog.m_strInitialText = "BETA";
    Steps steps;
    steps.dialog = &dialog;
    steps.Add([&] {
        CString text;
        dialog.GetDlgItemText(IDC_VARIABLE_SEARCH, text);
        EXPECT_EQ(text, "BETA");
        EXPECT_EQ(SelectedName(dialog), "BETA");
        EXPECT_TRUE(OkEnabled(dialog));
        // Choosing another row names it in the search field.
        List(dialog)->SetItemState(1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        // The state change makes the list notify the dialog, which writes the name into the search
        // field. Row 1 was deselected first, so that GAMMA is the only choice.
        List(dialog)->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        dialog.GetDlgItemText(IDC_VARIABLE_SEARCH, text);
        EXPECT_EQ(text, "GAMMA");
        // A hand-made copy of what the list sends for a double click on row 2. The step sends no
        // OK, so the IDOK below can only come from this notification.
        NMITEMACTIVATE activate{};
        activate.hdr.hwndFrom = Item(dialog, IDC_VARIABLE_LIST);
        activate.hdr.idFrom = IDC_VARIABLE_LIST;
        activate.hdr.code = NM_DBLCLK;
        activate.iItem = 2;
        ::SendMessage(dialog.m_hWnd, WM_NOTIFY, IDC_VARIABLE_LIST, reinterpret_cast<LPARAM>(&activate));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_NE(dialog.GetChosen(), nullptr);
    EXPECT_STREQ(dialog.GetChosen()->GetNameText(), "GAMMA");
}

TEST_F(SelectParamDlgTest, InformationNeedsASelection)
{
    FakeSource source{{"ALPHA", ""}, {"BETA", ""}};
    std::vector<CPMaker*> shown;
    CSelectParamDlg::SetInfoHandler([&](CWnd*, CPMaker* variable) { shown.push_back(variable); });
    CSelectParamDlg dialog(nullptr, source);
    Steps steps;
    steps.dialog = &dialog;
    steps.Add([&] {
        Command(dialog, IDC_VARIABLE_INFO, BN_CLICKED); // nothing selected: a beep only
        Type(dialog, "al");
        Command(dialog, IDC_VARIABLE_INFO, BN_CLICKED);
        Command(dialog, IDCANCEL, BN_CLICKED);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Two clicks but one call: the click without a selection must not reach the handler.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_STREQ(shown[0]->GetNameText(), "ALPHA");
    // Selecting a row and viewing its information is not yet a choice; Cancel leaves none.
    EXPECT_EQ(dialog.GetChosen(), nullptr);
}

TEST_F(SelectParamDlgTest, SecondOpeningKeepsPlaceSizeAndColumnWidths)
{
    FakeSource source{{"ALPHA", ""}};
    CRect firstRect;
    CRect templateRect;
    int templateListWidth = 0;
    int templateEditWidth = 0;
    {
        // The inner block ends this dialog and its Steps before the second pair is made; otherwise
        // the first Steps would clear the second one's hook.
        CSelectParamDlg dialog(nullptr, source);
        Steps steps;
        steps.dialog = &dialog;
        steps.Add([&] {
            templateRect = WindowRect(dialog);
            templateListWidth = ControlWidth(dialog, IDC_VARIABLE_LIST);
            templateEditWidth = ControlWidth(dialog, IDC_VARIABLE_SEARCH);
            // Only the width grows. The list and the search field each have to take up the full
            // 120 pixels.
            dialog.MoveWindow(40, 30, templateRect.Width() + 120, templateRect.Height());
            EXPECT_EQ(ControlWidth(dialog, IDC_VARIABLE_LIST), templateListWidth + 120);
            EXPECT_EQ(ControlWidth(dialog, IDC_VARIABLE_SEARCH), templateEditWidth + 120);
            // Two different widths, so that columns restored in the wrong order would show.
            List(dialog)->SetColumnWidth(0, 170);
            List(dialog)->SetColumnWidth(1, 60);
            firstRect = WindowRect(dialog);
            Command(dialog, IDCANCEL, BN_CLICKED);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    {
        CSelectParamDlg dialog(nullptr, source);
        Steps steps;
        steps.dialog = &dialog;
        steps.Add([&] {
            const CRect rect = WindowRect(dialog);
            EXPECT_EQ(rect.left, firstRect.left);
            EXPECT_EQ(rect.top, firstRect.top);
            EXPECT_EQ(rect.right, firstRect.right);
            EXPECT_EQ(rect.bottom, firstRect.bottom);
            EXPECT_EQ(ControlWidth(dialog, IDC_VARIABLE_LIST), templateListWidth + 120);
            EXPECT_EQ(List(dialog)->GetColumnWidth(0), 170);
            EXPECT_EQ(List(dialog)->GetColumnWidth(1), 60);

            // Never narrower than the template; the height stays.
            MINMAXINFO info{};
            // Preset as the system would do it: the dialog must lower the height limit to the
            // template's and leave the 5000 for the width alone.
            info.ptMaxTrackSize = POINT{5000, 5000};
            ::SendMessage(dialog.m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            // Compared with the size measured before widening, so the kept width must not become
            // the new minimum.
            EXPECT_EQ(info.ptMinTrackSize.x, templateRect.Width());
            EXPECT_EQ(info.ptMinTrackSize.y, templateRect.Height());
            EXPECT_EQ(info.ptMaxTrackSize.y, templateRect.Height());
            EXPECT_EQ(info.ptMaxTrackSize.x, 5000);
            Command(dialog, IDCANCEL, BN_CLICKED);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

TEST_F(SelectParamDlgTest, LargeListModeStartsAfterOneHundredThousand)
{
    FakeSource source;
    CPMaker* variable = source.Add("V", "");
    // The boundary from both sides: 100000 entries still use the plain list, 100001 the large-list
    // mode. The second round adds just one entry.
    for (int count : {CSelectParamDlg::kLargeListThreshold, CSelectParamDlg::kLargeListThreshold + 1})
    {
        SCOPED_TRACE(count);
        while (source.index.GetSize() < count)
            source.index.Add(variable);
        // DoModal is not needed, since the mode is settled in the constructor.
        CSelectParamDlg dialog(nullptr, source);
        EXPECT_EQ(dialog.IsLargeList(), count > CSelectParamDlg::kLargeListThreshold);
    }
    source.index.RemoveAll();
}

TEST_F(SelectParamDlgTest, LargeListPagesThroughTheIndex)
{
    // 100001 entries that cycle through 1009 variables, so that a row's name tells its place.
    FakeSource source;
    std::vector<CPMaker*> cycle;
    for (int i = 0; i < 1009; ++i)
        cycle.push_back(source.Add(FormatString("V%04d", i), ""));
    // Add has already entered each variable once; the index is emptied so that the cycle starts at
    // entry 0, while the source goes on owning the variables.
    source.index.RemoveAll();
    for (int i = 0; i <= CSelectParamDlg::kLargeListThreshold; ++i)
        source.index.Add(cycle[i % 1009]);

    CSelectParamDlg dialog(nullptr, source);
    ASSERT_TRUE(dialog.IsLargeList());
    // The scroll range is 9900 steps of 10; a page is 495 steps.
    struct Case
    {
        UINT code;
        UINT position;
        int firstShown;
    };
    // Each case starts where the one before ended: 10 plus a page of 4950 gives 4960, 99000 less a
    // page gives 94050. Moves beyond either end stop there, as the first LINEUP and the last
    // PAGEUP show.
    const Case cases[] = {
        {SB_LINEUP, 0, 0},       {SB_LINEDOWN, 0, 10},
        {SB_PAGEDOWN, 0, 4960},  {SB_THUMBPOSITION, 9900, 99000},
        {SB_LINEDOWN, 0, 99000}, {SB_PAGEUP, 0, 94050},
        {SB_THUMBTRACK, 3, 30},  {SB_PAGEUP, 0, 0},
    };
    Steps steps;
    steps.dialog = &dialog;
    steps.Add([&] {
        CListCtrl* list = List(dialog);
        EXPECT_EQ(list->GetItemCount(), CSelectParamDlg::kWindowCount);
        EXPECT_EQ(dialog.GetScrollPos(SB_VERT), 0);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.code << " " << c.position);
            ::SendMessage(dialog.m_hWnd, WM_VSCROLL, MAKEWPARAM(c.code, c.position), 0);
            EXPECT_EQ(dialog.GetFirstShown(), c.firstShown);
            EXPECT_EQ(dialog.GetScrollPos(SB_VERT), c.firstShown / 10);
            EXPECT_EQ(list->GetItemCount(), CSelectParamDlg::kWindowCount);
            // Row 0 proves that the rows were really reloaded: at 4960 it must read V0924, as 4960
            // % 1009 is 924.
            EXPECT_EQ(list->GetItemText(0, 0), FormatString("V%04d", c.firstShown % 1009));
        }
        // A row of the window is chosen with its place in the whole index.
        ::SendMessage(dialog.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), 0);
        // Position 500 makes entry 5000 the first row, so row 7 is entry 5007, which is V0971.
        list->SetItemState(7, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_TRUE(OkEnabled(dialog));
        Command(dialog, IDOK, BN_CLICKED);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetChosen(), cycle[5007 % 1009]);
}

TEST_F(SelectParamDlgTest, LargeListSearchMovesTheWindowToTheFoundVariable)
{
    // 100001 entries in name order: each of 1001 variables a hundred times over.
    FakeSource source;
    std::vector<CPMaker*> names;
    for (int i = 0; i <= 1000; ++i)
        names.push_back(source.Add(FormatString("V%04d", i), ""));
    source.index.RemoveAll();
    // The division keeps the entries in name order: 0 to 99 are V0000, 100 to 199 are V0001. Entry
    // 100000 alone is V1000, so finding it needs the very last window.
    for (int i = 0; i <= CSelectParamDlg::kLargeListThreshold; ++i)
        source.index.Add(names[static_cast<size_t>(i / 100)]);

    CSelectParamDlg dialog(nullptr, source);
    ASSERT_TRUE(dialog.IsLargeList());
    Steps steps;
    steps.dialog = &dialog;
    steps.Add([&] {
        // The searches go forward, back and then to the end, so the window has to move both ways.
        for (const char* text : {"v0500", "V0003", "V1000"})
        {
            SCOPED_TRACE(text);
            Type(dialog, text);
            CString wanted(text);
            // The names are stored in upper case, whereas the first search text is lower case.
            wanted.MakeUpper();
            EXPECT_EQ(SelectedName(dialog), wanted);
            // The bar counts steps of ten rows, so the division drops the remainder when the
            // window does not start on a multiple of ten.
            EXPECT_EQ(dialog.GetScrollPos(SB_VERT), dialog.GetFirstShown() / 10);
            EXPECT_EQ(List(dialog)->GetItemCount(), CSelectParamDlg::kWindowCount);
        }
        // The last window ends with the last variable.
        EXPECT_EQ(dialog.GetFirstShown(),
                  CSelectParamDlg::kLargeListThreshold + 1 - CSelectParamDlg::kWindowCount);
        Command(dialog, IDOK, BN_CLICKED);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetChosen(), names[1000]);
}
