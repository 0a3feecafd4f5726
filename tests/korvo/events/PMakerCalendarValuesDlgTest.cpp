// The values dialog over a real periodic item: its rows at period steps, the count applied
// both ways (the question before rows go: No keeps them, Yes removes them), a count that is no
// number, and OK handing the edited values to the item.
#include "korvo/events/detail/PMakerCalendarValuesDlg.h"

#include "korvo/model/MainFrameState.h"

#include "tests/korvo/tools/MultiTabFixture.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"

#include "lang/Resource.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Sound.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowStyles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using korvo::test::MakeItem;

namespace
{
class PMakerCalendarValuesDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        m_variables.Add("TANK");
        // Five values ten minutes apart. The pointer is kept because the dialog edits this item
        // and the tests read the result from it.
        m_item = m_root.AddItem(
            MakeItem(m_root.Names(), {.variable = "TANK", .period = "0:10:00", .values = "1/2/3/4/5"}));
        m_root.BindVariables(FALSE, FALSE, nullptr);
        ASSERT_TRUE(
            m_owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 40, 40, 700, 500, nullptr, nullptr));
        m_dialog = std::make_unique<CPMakerCalendarValuesDlg>(m_item, &m_owner);
        ASSERT_TRUE(m_dialog->Create(IDD_SCHEDULE_VALUES, &m_owner));
        // The lambda reads m_answer when a box appears, not when the hook is set, so a test can
        // change the answer between two questions.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_questions.push_back(request.text);
            return m_answer;
        });
        // The earlier sound hook is kept for TearDown to put back. Only requests for a beep are
        // counted.
        m_previousSound = korvo::ui::SetSoundHook(
            [this](const korvo::ui::SoundRequest& request) { m_beeps += request.beep ? 1 : 0; });
    }
    // Both hooks capture the fixture, so they are removed before anything is destroyed; the
    // dialog's window goes before its owner's.
    void TearDown() override
    {
        SetMessageBoxHook({});
        korvo::ui::SetSoundHook(m_previousSound);
        m_dialog->DestroyWindow();
        m_owner.DestroyWindow();
    }

    CString Item(int id)
    {
        CString text;
        m_dialog->GetDlgItemText(id, text);
        return text;
    }
    // Typing alone applies nothing. The click on the apply button, sent here as a command, makes
    // the dialog read the count.
    void TypeCount(const char* text)
    {
        m_dialog->SetDlgItemText(IDC_SCHEDULE_VALUES_COUNT, text);
        m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_VALUES_APPLY_COUNT, BN_CLICKED), 0);
    }
    std::vector<CString> Column(int column)
    {
        std::vector<CString> texts;
        // The qualified name asks the base list control for its number of rows, whatever a derived
        // list declares.
        for (int row = 0; row < m_dialog->m_list.CListCtrl::GetItemCount(); ++row)
            texts.push_back(m_dialog->m_list.GetItemText(row, column));
        return texts;
    }

    korvo::test::ScheduleVariables m_variables;
    CPMCalendarItemSetArray m_root;
    CPMCalendarItem* m_item = nullptr;
    CWnd m_owner;
    std::unique_ptr<CPMakerCalendarValuesDlg> m_dialog;
    std::vector<CString> m_questions;
    // No by default, so a test that sets no answer loses no rows.
    int m_answer = IDNO;
    int m_beeps = 0;
    korvo::ui::SoundHook m_previousSound;
};

TEST_F(PMakerCalendarValuesDlgTest, RowsAtPeriodStepsAndTheItemsTexts)
{
    EXPECT_EQ(Item(IDC_SCHEDULE_VALUES_VARIABLE), "TANK");
    EXPECT_EQ(Item(IDC_SCHEDULE_VALUES_COMMENT), "comment of TANK");
    CString period;
    m_item->Format(period);
    EXPECT_EQ(Item(IDC_SCHEDULE_VALUES_PERIOD), period);
    EXPECT_EQ(Item(IDC_SCHEDULE_VALUES_COUNT), "5");
    EXPECT_EQ(Column(0), (std::vector<CString>{"1", "2", "3", "4", "5"}));
    // Row n stands at (n - 1) periods, so the fifth is at 4 x 10 = 40 minutes. Time zero is shown
    // as "00".
    EXPECT_EQ(Column(1), (std::vector<CString>{"00", "10:00", "20:00", "30:00", "40:00"}));
    EXPECT_EQ(Column(2), (std::vector<CString>{"1", "2", "3", "4", "5"}));
    korvo::test::SavePicture(m_dialog->m_hWnd, "schedule-values.png");
}

TEST_F(PMakerCalendarValuesDlgTest, FewerValuesOnlyAfterYes)
{
    m_answer = IDNO;
    TypeCount("3");
    ASSERT_EQ(m_questions.size(), 1u);
    // Going from 5 to 3 removes the rows with index 3 and 4. The question names the time of the
    // first one to go, 3 x 10 = 30 minutes.
    EXPECT_EQ(m_questions[0], "Do you really want to delete the values from 30:00 on?");
    EXPECT_EQ(m_dialog->m_rows.values.size(), 5u);
    // A refused change also puts the old count back into the field, so field and rows agree again.
    EXPECT_EQ(Item(IDC_SCHEDULE_VALUES_COUNT), "5");
    // Cancel counts as No: only Yes removes rows.
    m_answer = IDCANCEL;
    TypeCount("3");
    EXPECT_EQ(m_dialog->m_list.CListCtrl::GetItemCount(), 5);
    m_answer = IDYES;
    TypeCount("3");
    EXPECT_EQ(m_dialog->m_rows.values.size(), 3u);
    EXPECT_EQ(Column(1), (std::vector<CString>{"00", "10:00", "20:00"}));
    EXPECT_EQ(Item(IDC_SCHEDULE_VALUES_COUNT), "3");
    // The same count again changes nothing and asks nothing.
    TypeCount("3");
    // Three questions for No, Cancel and Yes; the fourth count equals the number of rows and adds
    // none.
    EXPECT_EQ(m_questions.size(), 3u);
}

TEST_F(PMakerCalendarValuesDlgTest, MoreValuesComeInvalidAPeriodApart)
{
    // Yes is needed for the way down from 5 to 2; growing afterwards follows on from the last
    // remaining row, 10:00 + 10:00 = 20:00.
    m_answer = IDYES;
    TypeCount("2");
    TypeCount("4");
    EXPECT_EQ(Column(1), (std::vector<CString>{"00", "10:00", "20:00", "30:00"}));
    EXPECT_EQ(Column(2), (std::vector<CString>{"1", "2", "", ""}));
    // The flags run parallel to the values. A new row has flag 0 and shows an empty cell, not a
    // number.
    EXPECT_EQ(m_dialog->m_rows.valid, (std::vector<BYTE>{1, 1, 0, 0}));

    // From no rows at all the first new row is at 0.
    TypeCount("0");
    EXPECT_EQ(m_dialog->m_list.CListCtrl::GetItemCount(), 0);
    TypeCount("2");
    EXPECT_EQ(Column(1), (std::vector<CString>{"00", "10:00"}));
}

TEST_F(PMakerCalendarValuesDlgTest, ACountThatIsNoNumberBeepsAndShowsTheOldCount)
{
    // Letters, digits with a trailing letter, a negative number, an empty field and a number too
    // large for 32 bits: each must be refused whole, so "3x" is not taken as 3.
    for (const char* typed : {"abc", "3x", "-1", "", "99999999999"})
    {
        SCOPED_TRACE(typed);
        // Beeps add up over the loop, so each text is checked against the count just before it.
        const int beeps = m_beeps;
        TypeCount(typed);
        EXPECT_EQ(m_beeps, beeps + 1);
        EXPECT_EQ(Item(IDC_SCHEDULE_VALUES_COUNT), "5");
        EXPECT_EQ(m_dialog->m_rows.values.size(), 5u);
    }
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(PMakerCalendarValuesDlgTest, OkHandsTheTableToTheItemAndCancelDoesNot)
{
    // The last of the five values, index 4. With four values left the valid indexes are 0 to 3, so
    // OK must reset it to -1, while the current value stays as it was.
    m_item->m_nIndex = 4;
    const double current = m_item->m_dValue;
    EXPECT_TRUE(m_dialog->m_list.SetCellText(1, 2, "2.75", 0));
    // An emptied cell is kept as a value without a number and appears as nothing between two
    // slashes: "1/2.75//4". The fifth value goes with the count of 4.
    EXPECT_TRUE(m_dialog->m_list.SetCellText(2, 2, "", 0));
    m_answer = IDYES;
    TypeCount("4");
    m_dialog->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(m_item->GetValuesText(), "1/2.75//4");
    EXPECT_EQ(m_item->m_nValueCount, 4);
    EXPECT_EQ(m_item->m_nIndex, -1); // no longer inside the list
    EXPECT_EQ(m_item->m_dValue, current);

    // A second dialog on the same item: its edit stays in its own table, and Cancel leaves the
    // item's text unchanged.
    CPMakerCalendarValuesDlg other(m_item, &m_owner);
    ASSERT_TRUE(other.Create(IDD_SCHEDULE_VALUES, &m_owner));
    EXPECT_TRUE(other.m_list.SetCellText(0, 2, "9", 0));
    other.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_item->GetValuesText(), "1/2.75//4");
    other.DestroyWindow();
}
// A larger window: the list grows by as much, the texts widen, the count keeps to the bottom
// left and the buttons to the bottom right.
TEST_F(PMakerCalendarValuesDlgTest, ResizingKeepsTheControlsDistancesToTheEdges)
{
    // Client coordinates of the dialog, so the results do not depend on where the window stands on
    // the screen.
    const auto place = [this](UINT id) {
        CRect rect;
        m_dialog->GetDlgItem(id)->GetWindowRect(&rect);
        m_dialog->ScreenToClient(&rect);
        return rect;
    };
    // The order matters: each id is matched by index with a row of the moves table below.
    const UINT ids[] = {IDC_SCHEDULE_VALUES_LIST,
                        IDC_SCHEDULE_VALUES_VARIABLE,
                        IDC_SCHEDULE_VALUES_COUNT,
                        IDC_SCHEDULE_VALUES_COUNT_LABEL,
                        IDC_SCHEDULE_VALUES_APPLY_COUNT,
                        IDOK,
                        IDCANCEL,
                        IDC_SCHEDULE_VALUES_BEGIN};
    std::vector<CRect> before;
    for (UINT id : ids)
        before.push_back(place(id));
    CRect window;
    m_dialog->GetWindowRect(&window);
    // SWP_NOMOVE makes the two zeros ignored. The frame keeps its thickness, so the client area
    // grows by the same 120 and 90.
    m_dialog->SetWindowPos(nullptr, 0, 0, window.Width() + 120, window.Height() + 90,
                           SWP_NOMOVE | SWP_NOZORDER);
    // How far each edge moves. Left and right moving alike is a shift, as for OK with 120 and 120;
    // only the right edge moving is a widening, as for the variable's text with 0 and 120. The
    // list stretches both ways, and the last control stays put.
    const struct
    {
        int dxLeft, dyTop, dxRight, dyBottom;
    } moves[] = {{0, 0, 120, 90}, {0, 0, 120, 0},     {0, 90, 0, 90},     {0, 90, 0, 90},
                 {0, 90, 0, 90},  {120, 90, 120, 90}, {120, 90, 120, 90}, {0, 0, 0, 0}};
    for (std::size_t i = 0; i < std::size(ids); ++i)
    {
        SCOPED_TRACE(ids[i]);
        const CRect after = place(ids[i]);
        EXPECT_EQ(after.left - before[i].left, moves[i].dxLeft);
        EXPECT_EQ(after.top - before[i].top, moves[i].dyTop);
        EXPECT_EQ(after.right - before[i].right, moves[i].dxRight);
        EXPECT_EQ(after.bottom - before[i].bottom, moves[i].dyBottom);
    }
}
} // namespace
