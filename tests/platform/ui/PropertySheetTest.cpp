// Property sheets: pages made when first shown, their data checked when they are left and
// applied by OK and Apply, Apply enabled by a modified page, Cancel resetting them, the layout
// around the largest page, modeless sheets without buttons, pages added and removed while
// the sheet is open, and switching pages with the keyboard.
#include "platform/ui/PropertySheet.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/Paint.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTabBar>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvo::test;

namespace property_sheet_test
{
// Both pages give their edit field this id. Each page is a window of its own, so a lookup has to
// start from the page, not from the sheet.
constexpr int kEdit = 100;

// A page with one number; the log is shared by the pages of a sheet.
class CNumberPage : public CPropertyPage
{
public:
    // Builds the page's template in memory, with cx and cy in dialog units. The label stands just
    // before the edit because its mnemonic moves the focus to the next tab stop.
    CNumberPage(const char* caption, SHORT cx, SHORT cy, std::vector<std::string>* log)
        : m_name(caption), m_log(log)
    {
        DialogTemplate t = MakeDialogTemplate(cx, cy, caption, WS_CHILD | WS_CAPTION);
        AddItem(t, WC_STATIC, "&Value:", 0xFFFF, SS_LEFT, 7, 9, 30, 8);
        AddItem(t, WC_EDIT, "", kEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 7, 60, 12);
        InitModalIndirect(t);
    }

    // Lives in the page object rather than its window, so the tests can set it before the sheet
    // opens and read it after the sheet has closed.
    int m_value = 1;

protected:
    // Runs in both directions: it fills the edit when the page appears and reads it back when the
    // page is left. The range check has to follow its DDX call directly, because a failure is
    // reported for the control exchanged last.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kEdit, m_value);
        DDV_MinMaxInt(dx, m_value, 0, 99);
    }
    BOOL OnSetActive() override
    {
        Log("set active");
        return CPropertyPage::OnSetActive();
    }
    // The base class runs the data exchange and its check, so the entry is written afterwards,
    // when the result is known.
    BOOL OnKillActive() override
    {
        const BOOL ok = CPropertyPage::OnKillActive();
        Log(ok ? "kill active" : "kill active refused");
        return ok;
    }
    BOOL OnApply() override
    {
        Log("apply");
        return CPropertyPage::OnApply();
    }
    void OnReset() override { Log("reset"); }
    // Runs on each EN_CHANGE of the edit, and is what enables Apply.
    void OnChange() { SetModified(TRUE); }
    DECLARE_MESSAGE_MAP()

private:
    void Log(const char* what)
    {
        if (m_log)
            m_log->push_back(m_name + ": " + what);
    }
    std::string m_name;
    // Not owned. The vector has to outlive the page.
    std::vector<std::string>* m_log;
};

BEGIN_MESSAGE_MAP(CNumberPage, CPropertyPage)
ON_EN_CHANGE(kEdit, OnChange)
END_MESSAGE_MAP()

struct Sheet
{
    // Declared before the pages, which keep its address, and so destroyed after them. The sheet
    // comes last and goes first, while its pages still exist.
    std::vector<std::string> log;
    // The widest page (200) and the tallest (80) are different ones, so the layout has to take
    // each maximum by itself.
    CNumberPage general{"General", 180, 80, &log};
    CNumberPage archive{"Archive", 200, 60, &log};
    CPropertySheet sheet{"Station"};

    Sheet()
    {
        sheet.AddPage(&general);
        sheet.AddPage(&archive);
    }

    HWND Item(int id) const { return ::GetDlgItem(sheet.m_hWnd, id); }
    // Clicks the real tab bar instead of calling SetActivePage, so the change of page takes the
    // user's path, including the check of the page being left.
    void ClickTab(int index)
    {
        QTabBar* bar = InnerOf(Item(AFX_IDC_TAB_CONTROL))->findChild<QTabBar*>();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
};

// With a nonzero lParam, WM_NEXTDLGCTL takes a window handle and moves the focus as the Tab key
// would, selecting the edit's text. Typing then replaces it: "5" becomes "7", not "57".
void Retype(CPropertyPage& page, const char* text)
{
    page.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(page.m_hWnd, kEdit)), 1);
    TypeText(text);
}

TEST(PropertySheetTest, PagesAreCheckedWhenLeftAndAppliedByApplyAndOk)
{
    Sheet s;
    s.general.m_value = 5;
    IdleSteps steps;
    // Each flag starts as the opposite of what is expected below, so the test fails if the step
    // never runs.
    bool applyEnabledAtFirst = true;
    bool applyEnabledAfterChange = false;
    bool applyEnabledAfterApply = true;
    bool archiveMadeAtFirst = true;
    RECT tab{};
    RECT ok{};
    RECT page{};
    std::string png = korvo::test::NewTestFolder() + "/sheet.png";
    // DoModal does not return until the sheet closes, so all the work on the open sheet is queued
    // here first. Whatever needs a live window is copied into locals.
    steps.Add([&] {
        applyEnabledAtFirst = ::IsWindowEnabled(s.Item(ID_APPLY_NOW)) != FALSE;
        archiveMadeAtFirst = s.archive.m_hWnd != nullptr;
        tab = WindowRectIn(s.Item(AFX_IDC_TAB_CONTROL), s.sheet.m_hWnd);
        ok = WindowRectIn(s.Item(IDOK), s.sheet.m_hWnd);
        page = WindowRectIn(s.general.m_hWnd, s.sheet.m_hWnd);
        SaveWindowToPng(s.sheet.m_hWnd, png.c_str());
        if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveWindowToPng(s.sheet.m_hWnd, (std::string(keep) + "/property_sheet.png").c_str());
        EXPECT_EQ(WindowText(::GetDlgItem(s.general.m_hWnd, kEdit)), "5");
        Retype(s.general, "7");
        applyEnabledAfterChange = ::IsWindowEnabled(s.Item(ID_APPLY_NOW)) != FALSE;
        // Leaving General stores its 7 and makes Archive's window, which Retype needs.
        s.ClickTab(1);
        EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
        Retype(s.archive, "42");
        // Apply first checks the active page and then calls OnApply on both pages in tab order,
        // not just on the one in front.
        ClickControl(s.Item(ID_APPLY_NOW));
        applyEnabledAfterApply = ::IsWindowEnabled(s.Item(ID_APPLY_NOW)) != FALSE;
        ClickControl(s.Item(IDOK));
    });
    EXPECT_EQ(s.sheet.DoModal(), IDOK);
    EXPECT_FALSE(applyEnabledAtFirst);
    EXPECT_TRUE(applyEnabledAfterChange);
    EXPECT_FALSE(applyEnabledAfterApply);
    EXPECT_FALSE(archiveMadeAtFirst);
    EXPECT_EQ(s.general.m_value, 7);
    EXPECT_EQ(s.archive.m_value, 42);
    // One entry comes from opening, two from the tab click, three from Apply and three from OK. OK
    // checks and applies again although nothing changed since Apply.
    EXPECT_EQ(s.log,
              (std::vector<std::string>{"General: set active", "General: kill active", "Archive: set active",
                                        "Archive: kill active", "General: apply", "Archive: apply",
                                        "Archive: kill active", "General: apply", "Archive: apply"}));
    // The pages fill the tab's display area, large enough for the largest page (200 x 80
    // dialog units); the buttons sit below, right-aligned.
    EXPECT_EQ(page.right - page.left, 350);
    // Dialog units scale by a quarter of the base width and an eighth of the base height. With a
    // base of 7 by 13 pixels, 200 * 7 / 4 = 350 and 80 * 13 / 8 = 130.
    EXPECT_EQ(page.bottom - page.top, 130);
    EXPECT_GT(ok.top, tab.bottom);
    EXPECT_EQ(s.general.m_hWnd, nullptr);
}

TEST(PropertySheetTest, APageWithBadDataKeepsItsTabAndCancelResetsThePages)
{
    EnglishResources english;
    MessageBoxRecorder boxes;
    Sheet s;
    IdleSteps steps;
    // No page has index -1, so the value shows whether the step ran.
    int activeAfterRefusal = -1;
    steps.Add([&] {
        Retype(s.general, "500");
        // 500 is above the limit of 99, so General refuses to be left and index 0 stays active.
        s.ClickTab(1);
        activeAfterRefusal = s.sheet.GetActiveIndex();
        Retype(s.general, "50");
        // Ctrl+Tab goes to the next page when the data passes.
        PressKey(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
        PressKey(Qt::Key_Escape);
    });
    EXPECT_EQ(s.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(activeAfterRefusal, 0);
    // Only the refused click shows a box. Ctrl+Tab passes with 50, and Escape does not check the
    // data.
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Enter a whole number from 0 to 99.");
    // Pages are reset in tab order, so Archive comes last.
    EXPECT_EQ(s.log.back(), "Archive: reset");
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "General: reset"), 1);
}

TEST(PropertySheetTest, ModelessSheetHasNoButtonsAndTakesPagesWhileOpen)
{
    Sheet s;
    // Has to be set before Create, which lays out the sheet from these flags.
    s.sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    ASSERT_TRUE(s.sheet.Create());
    EXPECT_TRUE(s.sheet.IsWindowVisible());
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
        EXPECT_FALSE(::GetWindowLong(s.Item(id), GWL_STYLE) & WS_VISIBLE) << id;
    CTabCtrl* tabs = s.sheet.GetTabControl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetItemCount(), 2);
    EXPECT_TRUE(s.sheet.SetActivePage(1));
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(s.sheet.GetActivePage(), &s.archive);
    CNumberPage third("Alarms", 100, 50, &s.log);
    s.sheet.AddPage(&third);
    EXPECT_EQ(tabs->GetItemCount(), 3);
    // Adding a page to an open sheet gives it a tab but no window until it is shown.
    EXPECT_EQ(third.m_hWnd, nullptr);
    // Archive is the active page here. Its window goes with its tab, and the page that moves up to
    // index 1 is shown, which makes its window.
    s.sheet.RemovePage(&s.archive);
    EXPECT_EQ(tabs->GetItemCount(), 2);
    EXPECT_EQ(s.archive.m_hWnd, nullptr);
    EXPECT_EQ(s.sheet.GetActivePage(), &third);
    EXPECT_NE(third.m_hWnd, nullptr);
    // The page is a child of the sheet itself, not of the tab control.
    EXPECT_EQ(third.GetParent(), &s.sheet);
    EXPECT_TRUE(s.sheet.DestroyWindow());
}
} // namespace property_sheet_test
