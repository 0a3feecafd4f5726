// The page properties sheet run offscreen from the English library: sizes clamped as typed,
// fitting the page to its items, the template page coming and going with the template bit,
// the record of added, deleted and renamed values, and the options that exclude each other.
#include "korvo/events/PagePro.h"

#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using korvo::test::Click;
using korvo::test::DialogSteps;
using korvo::test::TypeAndLeave;

// Runs the real property sheet modally, with each test's clicks and typing played in as steps
// while DoModal blocks. A sheet is built from starting values, its controls are driven through its
// general and template pages, and the results are read from the sheet's own members once DoModal
// has returned. Most tests go through RunAndConfirm, which adds the OK press; the cancel test sets
// up its own steps. Checks inside the steps see the live controls, checks after it see what a
// caller would get.
class PageProTest : public testing::Test
{
protected:
    // The sheet's texts come from this library, so it is loaded before any sheet is built; the
    // check for "Cancel" depends on the English one.
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }

    // Runs the sheet with the steps, then presses OK; the sheet's answer.
    static INT_PTR RunAndConfirm(CPagePro& sheet, std::function<void(CPagePro&)> steps)
    {
        // The steps must be registered before DoModal, which doesn't return until the sheet has
        // closed. They hold references to sheet and steps, and both outlive the call.
        DialogSteps run(&sheet);
        run.Add([&] { steps(sheet); });
        // OK is a step of its own, so it is pressed only after the test's steps have run.
        run.Add([&] { ::SendMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
        return sheet.DoModal();
    }

    static CString Text(CWnd& page, int id)
    {
        CString text;
        page.GetDlgItemText(id, text);
        return text;
    }
    static bool Enabled(CWnd& page, int id)
    {
        // Compared with FALSE because IsWindowEnabled promises only a nonzero BOOL, not 1.
        return ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)) != FALSE;
    }
    static CListCtrl* Values(CPagePro& sheet)
    {
        return static_cast<CListCtrl*>(sheet.m_templatePage.GetDlgItem(IDC_PAGE_VALUES));
    }
    static void SelectValue(CPagePro& sheet, int index)
    {
        // The second argument gives the new state and the third the bits to change. Both name the
        // same two bits, so the row gets selection and focus together, as a click would give it.
        Values(sheet)->SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
};

// Numbers are pulled into 1 to 16000, while text that is no whole number leaves the old size.
TEST_F(PageProTest, TypedSizesAreClampedAndOtherTextKeepsTheValue)
{
    struct Case
    {
        const char* typed;
        int width;
    };
    // Blanks around a number are accepted (" 77 " gives 77), but trailing letters are not ("12x"
    // keeps 620). The twenty-digit number is too large for a 64-bit integer and counts as
    // unreadable: it keeps 620 instead of becoming 16000.
    const Case cases[] = {
        {"0", 1},     {"-5", 1},    {"20000", 16000}, {"16000", 16000}, {"800", 800},
        {"abc", 620}, {"12x", 620}, {"", 620},        {" 77 ", 77},     {"99999999999999999999", 620}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CPagePro sheet(nullptr, nullptr, "PAGE", 1, 620, 360, 0, 0, 0, 0xC0C0C0);
        EXPECT_EQ(RunAndConfirm(sheet,
                                [&](CPagePro& s) {
                                    TypeAndLeave(s.m_general, IDC_PAGE_WIDTH, c.typed);
                                    TypeAndLeave(s.m_general, IDC_PAGE_HEIGHT, c.typed);
                                }),
                  IDOK);
        EXPECT_EQ(sheet.m_nWidth, c.width);
        // A width of 620 marks the rejected texts, for which the height keeps its own start of
        // 360. For "20000" both sizes become 16000. A new accepted case must therefore not use
        // 620.
        EXPECT_EQ(sheet.m_nHeight, c.width == 620 ? 360 : c.width);
    }
}

TEST_F(PageProTest, NameNumberAndCancel)
{
    CPagePro sheet(nullptr, nullptr, "PAGE", 7, 620, 360, 0, 0, 0, 0xC0C0C0);
    DialogSteps run(&sheet);
    run.Add([&] {
        EXPECT_EQ(Text(sheet.m_general, IDC_PAGE_NAME), "PAGE");
        EXPECT_EQ(Text(sheet.m_general, IDC_PAGE_NUMBER), "7");
        EXPECT_EQ(Text(sheet, IDCANCEL), "Cancel");
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW)));
        // Names are at most 63 characters, never cut inside one.
        CString longName;
        // Each é is two bytes in UTF-8, so 70 of them make 140 bytes. The limit counts characters:
        // 63 remain, which is the 126 bytes expected below.
        for (int i = 0; i < 70; ++i)
            longName += "\xC3\xA9";
        ::SetWindowText(::GetDlgItem(sheet.m_general.m_hWnd, IDC_PAGE_NAME), longName);
        // The name is set without leaving the field, so the test sends the change notification
        // itself.
        korvo::test::SendControlCommand(sheet.m_general, IDC_PAGE_NAME, EN_CHANGE);
        TypeAndLeave(sheet.m_general, IDC_PAGE_NUMBER, "-42");
        // A fit needs an existing page with items.
        EXPECT_FALSE(Enabled(sheet.m_general, IDC_PAGE_FIT_SIZE));
        korvo::test::SaveScreenshot(sheet.m_hWnd, "page-properties-general.png");
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The members hold the typed values although the answer is IDCANCEL, so only the answer tells
    // a caller whether to use them.
    EXPECT_EQ(sheet.m_strName.GetLength(), 63 * 2);
    // Unlike the sizes, the page number may be negative and isn't raised to 1.
    EXPECT_EQ(sheet.m_nNumber, -42);
}

TEST_F(PageProTest, FitSizeTakesTheItemsFarthestEdges)
{
    COnePage page;
    // The farthest right edge, 100, belongs to the first item and the farthest bottom edge, 50, to
    // the second, so a fit that measured a single item would fail.
    for (RECT r : {RECT{10, 10, 100, 20}, RECT{0, 30, 40, 50}, RECT{5, 5, 6, 6}})
    {
        auto* item = new COneItem;
        item->SetRectPlain(r);
        page.AddItem(item);
    }
    CPagePro sheet(&page, nullptr, "P", 1, 620, 360, 0, 0, 0, 0);
    RunAndConfirm(sheet, [](CPagePro& s) {
        EXPECT_TRUE(Enabled(s.m_general, IDC_PAGE_FIT_SIZE));
        Click(s.m_general, IDC_PAGE_FIT_SIZE);
        // The field shows the fitted width at once, before OK is pressed.
        EXPECT_EQ(Text(s.m_general, IDC_PAGE_WIDTH), "100");
    });
    EXPECT_EQ(sheet.m_nWidth, 100);
    EXPECT_EQ(sheet.m_nHeight, 50);

    // Items beyond the largest size give the largest size.
    page.GetItem(0)->SetRectPlain(RECT{0, 0, 30000, 17000});
    // A second sheet on the same page starts again from 620 by 360; the moved item's edges, 30000
    // and 17000, both exceed 16000.
    CPagePro far(&page, nullptr, "P", 1, 620, 360, 0, 0, 0, 0);
    RunAndConfirm(far, [](CPagePro& s) { Click(s.m_general, IDC_PAGE_FIT_SIZE); });
    EXPECT_EQ(far.m_nWidth, 16000);
    EXPECT_EQ(far.m_nHeight, 16000);
}

TEST_F(PageProTest, TurningTheTemplateOffResetsItsValues)
{
    // Starts as a template with two values, template number 12 and further flag bits (0x06), so
    // that each has something to lose.
    CPagePro sheet(nullptr, nullptr, "T", 1, 620, 360, 2, 12, CPagePro::kTemplateBit | 0x06, 0);
    RunAndConfirm(sheet, [](CPagePro& s) {
        EXPECT_EQ(s.GetPageCount(), 2);
        Click(s.m_general, IDC_PAGE_IS_TEMPLATE);
        EXPECT_EQ(s.GetPageCount(), 1);
        s.SetActivePage(&s.m_general);
    });
    // Not only the template bit goes: the 0x06 bits are cleared with it.
    EXPECT_EQ(sheet.m_nFlags, 0);
    EXPECT_EQ(sheet.m_nValueCount, 0);
    EXPECT_EQ(sheet.m_nTemplateNumber, 0);

    // Turned on, the template page joins and is shown.
    CPagePro plain(nullptr, nullptr, "T", 1, 620, 360, 0, 0, 0, 0);
    RunAndConfirm(plain, [](CPagePro& s) {
        Click(s.m_general, IDC_PAGE_IS_TEMPLATE);
        EXPECT_EQ(s.GetActivePage(), &s.m_templatePage);
        korvo::test::SaveScreenshot(s.m_hWnd, "page-properties-template.png");
    });
    // Turning the template on sets its bit and no other option.
    EXPECT_EQ(plain.m_nFlags, CPagePro::kTemplateBit);
}

TEST_F(PageProTest, ValueChangesAreRecordedInOrder)
{
    COnePage page;
    page.m_nFlags = COnePage::kTemplate;
    CPagePro sheet(&page, nullptr, "T", 1, 620, 360, 0, 0, CPagePro::kTemplateBit, 0);
    RunAndConfirm(sheet, [](CPagePro& s) {
        // Property sheets create a page's controls when it is first shown, so the template page is
        // made active before its buttons and list are used.
        s.SetActivePage(&s.m_templatePage);
        for (int i = 0; i < 3; ++i)
            Click(s.m_templatePage, IDC_PAGE_VALUE_ADD);
        EXPECT_EQ(Values(s)->GetItemCount(), 3);
        SelectValue(s, 1);
        Click(s.m_templatePage, IDC_PAGE_VALUE_DELETE);
        EXPECT_EQ(Values(s)->GetItemCount(), 2);
    });
    // An added value is recorded as -1 and a deleted one as its index at that moment. Three
    // additions and the deletion of row 1 give -1, -1, -1, 1. The order matters, because a later
    // index refers to the list as the earlier changes left it.
    EXPECT_EQ(sheet.m_valueChanges, (std::vector<LONG>{-1, -1, -1, 1}));
    EXPECT_EQ(sheet.m_nValueCount, 2);
    EXPECT_EQ(sheet.m_values.GetSize(), 2);
}

TEST_F(PageProTest, DeletingTheLastValueSelectsTheOneBeforeAndRenamesAreRecorded)
{
    COnePage page;
    page.m_params.Add("A");
    page.m_params.Add("B");
    page.m_params.Add("C");
    // The count of 3 matches the three values put into the page above.
    CPagePro sheet(&page, nullptr, "T", 1, 620, 360, 3, 0, CPagePro::kTemplateBit, 0);
    RunAndConfirm(sheet, [](CPagePro& s) {
        s.SetActivePage(&s.m_templatePage);
        EXPECT_EQ(Values(s)->GetItemText(2, 0), "C");
        SelectValue(s, 2);
        Click(s.m_templatePage, IDC_PAGE_VALUE_DELETE);
        // Row 2 was the last, so the selection moves up to row 1 instead of being lost.
        EXPECT_EQ(Values(s)->GetNextItem(-1, LVNI_SELECTED), 1);
        // Called directly with a row and its new text, in place of typing into the list's label
        // editor.
        s.m_templatePage.EndLabelEdit(0, "X");
        s.m_templatePage.EndLabelEdit(1, nullptr); // cancelled
        s.m_templatePage.EndLabelEdit(1, "B");     // unchanged
        EXPECT_EQ(Values(s)->GetItemText(0, 0), "X");
        korvo::test::SaveScreenshot(s.m_hWnd, "page-properties-values.png");
    });
    EXPECT_EQ(sheet.m_valueChanges, (std::vector<LONG>{2}));
    // Renames are kept apart from additions and deletions, as a flat list of old name and new
    // name. One rename makes two entries, and the cancelled and unchanged edits add none. ASSERT
    // stops the test before the entries are read if they are missing.
    ASSERT_EQ(sheet.m_valueRenames.GetSize(), 2);
    EXPECT_EQ(sheet.m_valueRenames[0], "A");
    EXPECT_EQ(sheet.m_valueRenames[1], "X");
    EXPECT_EQ(sheet.m_values[0], "X");
}

TEST_F(PageProTest, OptionOneClearsAndDisablesOptionFiveAndTheNumberIsClamped)
{
    // Option 5 starts set, so that choosing option 1 has something to clear.
    CPagePro sheet(nullptr, nullptr, "T", 1, 620, 360, 0, 0, CPagePro::kTemplateBit | CPagePro::kOptionBit5,
                   0);
    RunAndConfirm(sheet, [](CPagePro& s) {
        s.SetActivePage(&s.m_templatePage);
        EXPECT_TRUE(Enabled(s.m_templatePage, IDC_PAGE_OPTION_5));
        // There are no values, hence nothing to delete.
        EXPECT_FALSE(Enabled(s.m_templatePage, IDC_PAGE_VALUE_DELETE));
        Click(s.m_templatePage, IDC_PAGE_OPTION_1);
        EXPECT_FALSE(Enabled(s.m_templatePage, IDC_PAGE_OPTION_5));
        EXPECT_EQ(s.m_templatePage.IsDlgButtonChecked(IDC_PAGE_OPTION_5), static_cast<UINT>(BST_UNCHECKED));
        Click(s.m_templatePage, IDC_PAGE_OPTION_3);
        TypeAndLeave(s.m_templatePage, IDC_PAGE_TEMPLATE_NUMBER, "5000");
        // The number is stored when the field is left, without waiting for OK, and is held between
        // 0 and 1000.
        EXPECT_EQ(s.m_nTemplateNumber, 1000);
        TypeAndLeave(s.m_templatePage, IDC_PAGE_TEMPLATE_NUMBER, "-3");
        EXPECT_EQ(s.m_nTemplateNumber, 0);
        TypeAndLeave(s.m_templatePage, IDC_PAGE_TEMPLATE_NUMBER, "x");
    });
    // 0x08 comes from the click on option 3, which leaves option 1 set. Option 5's bit is gone
    // from the flags as well as from its check box.
    EXPECT_EQ(sheet.m_nFlags, CPagePro::kTemplateBit | CPagePro::kOptionBit1 | 0x08);
    EXPECT_EQ(sheet.m_nTemplateNumber, 0);
}

TEST_F(PageProTest, BackgroundColourTakesTheChosenColourOnlyOnOk)
{
    for (const int answer : {IDOK, IDCANCEL})
    {
        // The hook answers in place of the colour dialog. It fills in a colour even when it
        // reports a cancel, so the sheet must go by the answer and not by the colour.
        SetColorDialogHook([answer](ColorDialogRequest& request) {
            request.chosen = RGB(1, 2, 3);
            return answer == IDOK;
        });
        CPagePro sheet(nullptr, nullptr, "P", 1, 620, 360, 0, 0, 0, RGB(192, 192, 192));
        RunAndConfirm(sheet, [](CPagePro& s) { Click(s.m_general, IDC_PAGE_COLOUR); });
        // Removed after each run, so that the hook doesn't answer for later tests.
        SetColorDialogHook({});
        EXPECT_EQ(sheet.m_crBack, answer == IDOK ? RGB(1, 2, 3) : RGB(192, 192, 192));
    }
}
} // namespace
