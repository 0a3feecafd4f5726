// The input overview over real variables: the refresh period and when a refresh runs, typed
// values queued, applied in typed order or written at once, the right checked again on apply,
// the question before long sorts, the list's text by scope and the hidden controls.
#include "korvo/tools/InputOverviewDlg.h"

#include "korvo/model/LongOrFloat.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/tools/detail/InpOverChange.h"
#include "korvo/tools/detail/InputOverviewColumnsDlg.h"
#include "korvo/tools/detail/PrintDialogEx.h"
#include "korvo/util/InPlaceEdit.h"
#include "korvo/util/ProgramLog.h"

#include "lang/ids/Tools.h"

#include "platform/base/Clock.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace input_overview_test
{
// Each test opens a real overview window over variables made here, with clock, log and message
// boxes replaced by ones the fixture controls. The dialog works on m_array, which is filled with
// plain pointers to objects owned by m_owned, so the dialog has to go first, then the array, then
// the variables.
class InputOverviewDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare English texts such as the column captions and the title of the save
        // dialog, so the library is loaded before a dialog is created.
        korvo::test::LoadEnglishLanguageLibrary();
        CMainFrameState& state = GetMainFrameState();
        // Level 0 together with run flag 1 is the state in which typed values are accepted. The
        // tests about a lost right change one of the two and put it back.
        state.m_accessLevel = 0;
        state.m_runFlag = 1;
        SetClock(&m_clock);
        SetProgramLog(&m_log);
        // No box appears on screen: the hook stores the text and answers at once with m_answer. It
        // captures this, so TearDown has to remove it before the fixture dies.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text.GetString());
            return m_answer;
        });
    }
    void TearDown() override
    {
        // The dialog is destroyed while the hook, the log and the clock are still installed, so
        // code that runs on its destruction still finds them. The log and the clock are members,
        // so their global pointers are cleared before the fixture goes.
        m_dialog.reset();
        SetMessageBoxHook({});
        SetProgramLog(nullptr);
        SetClock(nullptr);
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = 1;
    }

    // The value of a variable equals its index and its name carries the same number, so variable 2
    // is V0002 with the cell text "2". The leading zeros make the order by name equal to the order
    // by number.
    void MakeVariables(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto variable = std::make_unique<CPMaker>();
            variable->PMakerType = 0x81;
            char name[16];
            std::snprintf(name, sizeof name, "V%04d", i);
            variable->SetText(kPMakerName, name);
            variable->SetLong(i);
            variable->SetStoredQuality(CPMaker::kQualityGood);
            // The plain pointer is taken before the move, which leaves the local unique_ptr empty.
            // Growth of m_owned moves the smart pointers and not the variables, so the addresses
            // in m_array stay valid.
            m_array.Add(variable.get());
            m_owned.push_back(std::move(variable));
        }
    }
    // The constructor already creates the window, but hidden and disabled, and ShowOverview brings
    // it up. A failed ASSERT leaves this helper and not the calling test, which then goes on.
    void Open(int count = 5, CWnd* parent = nullptr)
    {
        MakeVariables(count);
        m_dialog = std::make_unique<CInputOverviewDlg>(&m_array, parent);
        ASSERT_TRUE(m_dialog->m_bCreated);
        EXPECT_FALSE(m_dialog->IsWindowVisible());
        EXPECT_FALSE(m_dialog->IsWindowEnabled());
        m_dialog->ShowOverview();
        // Gives the window an outer size of 900 by 500 whatever size it was created with; the
        // flags leave its position and z-order alone.
        m_dialog->SetWindowPos(nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOMOVE);
    }
    CPMaker& Variable(int index) { return *m_owned[static_cast<std::size_t>(index)]; }
    // The list may show items in another order than they are numbered, so the item is turned into
    // its row first. The column position is read on each call because choosing columns changes it.
    CString ValueCell(int item)
    {
        return m_dialog->GetList().GetItemText(m_dialog->GetList().ItemToRow(item),
                                               m_dialog->GetValueColumn().m_nPosition);
    }
    // Hands the text straight to the list's cell setter, so no editor has to be open and no focus
    // is needed. The result is TRUE for a value that was queued or written and FALSE for one that
    // was refused.
    BOOL Type(int item, const char* text)
    {
        return m_dialog->GetList().SetCellText(item, m_dialog->GetValueColumn().m_nPosition, text, 0);
    }
    BOOL Enabled(UINT id) { return m_dialog->GetDlgItem(id)->IsWindowEnabled(); }

    // Tests move this clock with Advance, so a period can be checked to a single unit without
    // waiting.
    ManualClock m_clock{1700000000000LL, 5000};
    CLogErrorArray m_log;
    std::vector<std::string> m_boxes;
    // Questions are answered with yes unless a test sets something else before the box appears.
    int m_answer = IDYES;
    // Members are destroyed in reverse order of declaration. Keeping m_owned, m_array and m_dialog
    // in this order means a pointer's target outlives its holder.
    std::vector<std::unique_ptr<CPMaker>> m_owned;
    CPSortObArray m_array;
    std::unique_ptr<CInputOverviewDlg> m_dialog;
};

TEST_F(InputOverviewDlgTest, PeriodTexts)
{
    struct Case
    {
        const char* text;
        LONG before;
        LONG after;
    };
    // A blank text gives -1 and spaces around a number are ignored. 86400000 is the largest
    // accepted period, and one more is refused. A typed "-1" is refused too, although -1 is what a
    // blank text yields. A refused text leaves the period as it was, as with 750 here.
    const Case cases[] = {
        {"0", 1000, 0},
        {"", 1000, -1},
        {"   ", 500, -1},
        {" 250 ", 1000, 250},
        {"86400000", 0, 86400000},
        {"86400001", 750, 750},
        {"-1", 750, 750},
        {"abc", 750, 750},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The old period goes in by reference, so a refusal shows as an unchanged value.
        LONG period = c.before;
        CInputOverviewDlg::ParsePeriodText(c.text, period);
        EXPECT_EQ(period, c.after);
    }

    // The edit shows the period again when a typed text is refused.
    Open();
    EXPECT_EQ(m_dialog->GetRefreshPeriod(), 1000);
    CWnd* edit = m_dialog->GetDlgItem(IDC_INPOVER_PERIOD);
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_STREQ(shown, "1000");
    // Setting the text alone does not change the period; TakePeriodText parses it and then writes
    // the period in force back into the edit.
    edit->SetWindowText("86400001");
    m_dialog->TakePeriodText();
    edit->GetWindowText(shown);
    EXPECT_STREQ(shown, "1000");
    // The period -1 is shown as an empty edit, not as "-1".
    edit->SetWindowText("");
    m_dialog->TakePeriodText();
    EXPECT_EQ(m_dialog->GetRefreshPeriod(), -1);
    edit->GetWindowText(shown);
    EXPECT_STREQ(shown, "");
}

TEST_F(InputOverviewDlgTest, RefreshRunsByThePeriod)
{
    Open();
    ASSERT_STREQ(ValueCell(1), "1");
    struct Step
    {
        LONG period;
        ULONGLONG advance;
        bool refreshed;
    };
    // The steps share one clock and one time of the last refresh. Period 0 refreshes even when the
    // clock stands still. With 1000, the advances 0, 999 and 1 add up to 1000 at the fifth step,
    // which refreshes, so setting the same period again does not restart the wait. Period -1 does
    // not refresh even after 5000.
    const Step steps[] = {
        {0, 0, true},    {0, 0, true},      {1000, 0, false},  {1000, 999, false},
        {1000, 1, true}, {1000, 10, false}, {-1, 5000, false},
    };
    LONG value = 100;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "period " << step.period << " +" << step.advance);
        m_dialog->SetRefreshPeriod(step.period);
        m_clock.Advance(step.advance);
        // Read before the variable changes, because a step without a refresh must leave this text.
        // After the second step the cell shows 102; the next two steps set 103 and 104 while it
        // stays at 102, and the fifth shows 105.
        CString before = ValueCell(1);
        Variable(1).SetLong(++value);
        m_dialog->RefreshIfDue();
        CString expected;
        expected.Format("%d", static_cast<int>(value));
        EXPECT_EQ(ValueCell(1), step.refreshed ? expected : before);
    }
}

// A refresh writes every value cell whose text changed, however little: a text that begins
// another, and long texts that differ only past the first 250 bytes the refresh compares in place.
TEST_F(InputOverviewDlgTest, RefreshWritesEveryChangedText)
{
    Open();
    // Switches this one variable to a text value, so that strings of any length can be put in its
    // cell.
    Variable(2).Flags.ConstType = kValueText;
    const std::string longText(300, 'a');
    // Neighbours in the list matter, since each text replaces the one before. "12" and "123" share
    // a beginning, the 300-byte texts differ in the last byte, and 250 and 251 bytes lie on both
    // sides of the limit. "\xc3\xa9" is one character of two bytes in UTF-8, placed near that
    // limit. The literals before f and g are split because a hex escape would otherwise swallow
    // the f as a further digit.
    const std::string texts[] = {"12",
                                 "123",
                                 "12",
                                 "",
                                 longText,
                                 longText.substr(0, 299) + "b",
                                 longText.substr(0, 250),
                                 longText.substr(0, 251),
                                 std::string(247, 'c'),
                                 std::string(248, 'c'),
                                 "\xc3\xa9" + std::string(252, 'd'),
                                 "\xc3\xa9" + std::string(251, 'd') + "\xc3\xa9",
                                 std::string(254, 'e') + "\xc3\xa9"
                                                         "f",
                                 std::string(254, 'e') + "\xc3\xa9"
                                                         "g",
                                 "12"};
    // The clock is not advanced in this test, so period 0 is what makes each RefreshIfDue call
    // run.
    m_dialog->SetRefreshPeriod(0);
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(testing::Message() << text.size() << " bytes: " << text.substr(0, 8));
        Variable(2).SetValueText(text.c_str());
        m_dialog->RefreshIfDue();
        EXPECT_EQ(std::string(ValueCell(2).GetString()), text);
        // The neighbouring row must keep its text while the other cell is rewritten.
        EXPECT_EQ(std::string(ValueCell(1).GetString()), "1");
    }
}

// Enter pressed as a user presses it: the period edit takes its text with it and a value
// cell's in-place editor ends with it; wherever else the focus is, nothing sees it: the
// overview stays shown (no OK), a focused button is not pressed, a check box keeps its state.
TEST_F(InputOverviewDlgTest, EnterReachesOnlyThePeriodEditAndTheCellEditors)
{
    enum Focus
    {
        kPeriod,
        kCellEditor,
        kCheckBox,
        kButton,
    };
    struct Case
    {
        const char* name;
        Focus focus;
        LONG period;      // afterwards
        const char* cell; // value cell of item 1 afterwards
        bool queued;      // a typed value waits for Apply
    };
    const Case cases[] = {
        {"period edit", kPeriod, 250, "1", false},
        {"in-place editor of a value cell", kCellEditor, 1000, "42", true},
        {"write-at-once check box", kCheckBox, 1000, "1", false},
        {"columns button", kButton, 1000, "1", false},
    };
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases use the same window, so the period that the first case sets to 250 is put back
        // before each one.
        m_dialog->SetRefreshPeriod(1000);
        CWnd* period = m_dialog->GetDlgItem(IDC_INPOVER_PERIOD);
        auto* atOnce = static_cast<CButton*>(m_dialog->GetDlgItem(IDC_INPOVER_AT_ONCE));
        // Kept to show later that Enter did not toggle the box.
        const int checked = atOnce->GetCheck();
        HWND target = nullptr;
        switch (c.focus)
        {
        case kPeriod:
            period->SetFocus();
            // The edit holds "1000"; without clearing it the digits would not result in 250.
            period->SetWindowText("");
            // The code of a digit key equals the digit's character code, so the characters can
            // serve as key codes.
            for (const UINT digit : {'2', '5', '0'})
                ASSERT_TRUE(SimulateKey(period->m_hWnd, digit));
            target = period->m_hWnd;
            break;
        case kCellEditor: {
            // The editor is created as a child window of the list while the cell is edited, so its
            // handle has to be looked up afterwards.
            ASSERT_TRUE(m_dialog->GetList().EditCell(1, &m_dialog->GetValueColumn()));
            AfxPumpWaitingMessages();
            // FromHandlePermanent gives null for a child without a C++ object, and dynamic_cast
            // passes null through, so only a real in-place editor becomes the target.
            for (HWND child = ::GetWindow(m_dialog->GetList().m_hWnd, GW_CHILD); child;
                 child = ::GetWindow(child, GW_HWNDNEXT))
                if (dynamic_cast<CInPlaceEdit*>(CWnd::FromHandlePermanent(child)))
                    target = child;
            ASSERT_NE(target, nullptr);
            ::SetWindowText(target, "");
            for (const UINT digit : {'4', '2'})
                ASSERT_TRUE(SimulateKey(target, digit));
            break;
        }
        case kCheckBox:
            atOnce->SetFocus();
            target = atOnce->m_hWnd;
            break;
        case kButton:
            m_dialog->GetDlgItem(IDC_INPOVER_COLUMNS)->SetFocus();
            target = m_dialog->GetDlgItem(IDC_INPOVER_COLUMNS)->m_hWnd;
            break;
        }
        AfxPumpWaitingMessages();
        // A dialog that opens is noted and cancelled.
        bool modal = false;
        {
            // The flag lives outside this block because the step writes to it by reference. The
            // steps object is gone again before the checks begin.
            korvo::test::DialogSteps steps;
            steps.Add([&] { modal = true; });
            ASSERT_TRUE(SimulateKey(target, VK_RETURN));
            AfxPumpWaitingMessages();
        }
        EXPECT_FALSE(modal);
        EXPECT_TRUE(m_dialog->IsWindowVisible());
        EXPECT_EQ(m_dialog->GetRefreshPeriod(), c.period);
        EXPECT_EQ(ValueCell(1), c.cell);
        // The Apply button is enabled exactly when a typed value is waiting, so its state stands
        // for the queue here.
        EXPECT_EQ(Enabled(IDC_INPOVER_APPLY) != FALSE, c.queued);
        EXPECT_EQ(atOnce->GetCheck(), checked);
        // A change left in the queue would keep the period edit disabled and "42" in the cell for
        // the following cases.
        if (c.queued)
            m_dialog->SendMessage(WM_COMMAND, IDC_INPOVER_DISCARD, 0);
    }
}

TEST_F(InputOverviewDlgTest, QueuedValuesWaitInRedAndApplyInTypedOrder)
{
    Open();
    // With period 0 a refresh would be due at any time, so a cell that keeps its text later proves
    // that the pending changes hold the refresh back, not the clock.
    m_dialog->SetRefreshPeriod(0);
    EXPECT_FALSE(Enabled(IDC_INPOVER_APPLY));
    EXPECT_FALSE(Enabled(IDC_INPOVER_DISCARD));

    // Both entries for variable 2 stay in the queue, and the blank text counts as an invalidation.
    // "12abc" is not a number and is refused, which makes three entries from four texts.
    EXPECT_TRUE(Type(2, "50"));
    EXPECT_TRUE(Type(2, "70"));
    EXPECT_TRUE(Type(3, "  "));
    EXPECT_FALSE(Type(4, "12abc"));
    EXPECT_EQ(m_dialog->GetQueueLength(), 3);
    EXPECT_TRUE(m_dialog->HasPendingChanges());
    EXPECT_TRUE(Enabled(IDC_INPOVER_APPLY));
    EXPECT_TRUE(Enabled(IDC_INPOVER_DISCARD));
    // The period and the write-at-once box are locked until the queue is applied or discarded.
    EXPECT_FALSE(Enabled(IDC_INPOVER_PERIOD));
    EXPECT_FALSE(Enabled(IDC_INPOVER_AT_ONCE));
    // A cell shows the latest text typed for it, an asterisk stands for a queued invalidation, and
    // a refused text leaves the old value.
    EXPECT_STREQ(ValueCell(2), "70");
    EXPECT_STREQ(ValueCell(3), "*");
    EXPECT_STREQ(ValueCell(4), "4");

    // Red: heavy for a value, normal for an invalidation.
    CPMColumn_Value& column = m_dialog->GetValueColumn();
    CellStyle style;
    // The column finds the style by the address of the variable, passed as the item's data.
    ASSERT_TRUE(column.GetCellStyle(reinterpret_cast<DWORD_PTR>(&Variable(2)), &style));
    EXPECT_EQ(style.textColour, RGB(255, 0, 0));
    EXPECT_EQ(style.font, &column.m_fontHeavy);
    CellStyle invalid;
    ASSERT_TRUE(column.GetCellStyle(reinterpret_cast<DWORD_PTR>(&Variable(3)), &invalid));
    EXPECT_EQ(invalid.font, &column.m_fontNormal);

    // The refresh waits while changes are pending.
    m_dialog->RefreshIfDue();
    EXPECT_STREQ(ValueCell(2), "70");
    EXPECT_EQ(Variable(2).GetLong(), 2);

    // Typed order: 50, then 70 for the same variable.
    Variable(2).DeadBand.SetLong(30);
    m_dialog->ApplyChanges();
    // 50 passes the band of 2 (48 away); 70 lies within 30 of 50 and is not taken.
    EXPECT_EQ(Variable(2).GetLong(), 50);
    EXPECT_EQ(Variable(3).GetValueState(), CPMaker::kStateBad);
    // The queue is emptied even though one value was refused; that value is not kept for another
    // try, and its cell returns to what the variable really holds.
    EXPECT_EQ(m_dialog->GetQueueLength(), 0);
    EXPECT_TRUE(column.m_changes.empty());
    EXPECT_FALSE(m_dialog->HasPendingChanges());
    EXPECT_TRUE(Enabled(IDC_INPOVER_PERIOD));
    EXPECT_FALSE(Enabled(IDC_INPOVER_APPLY));
    EXPECT_STREQ(ValueCell(2), "50");
    // The refused value is reported in one box, with the name of the variable and the value that
    // was typed.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("V0002 = 70"), std::string::npos);

    // Discard writes nothing.
    EXPECT_TRUE(Type(1, "9"));
    m_dialog->DiscardChanges();
    EXPECT_EQ(Variable(1).GetLong(), 1);
    EXPECT_STREQ(ValueCell(1), "1");
}

TEST_F(InputOverviewDlgTest, AChangeTypedBeforeALogOutIsNotWritten)
{
    Open();
    // Typed again inside the loop, so the first round applies two entries for the same variable
    // and must still show one box.
    EXPECT_TRUE(Type(1, "42"));
    struct Case
    {
        const char* name;
        WORD level;
        LONG running;
    };
    // The record of level 7 lies at index 5, as the subtraction shows. Taking the right from it
    // makes level 7 one that may not set values in lists.
    GetMainFrameState().m_levelRecords[7 - 2].rights[CMainFrameState::kRightSetValuesInLists] = 0;
    const Case cases[] = {{"level without the right", 7, 1}, {"run stopped", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        // The log keeps the lines of earlier rounds, so only its growth tells that this refusal
        // was logged.
        const int logLines = static_cast<int>(m_log.GetSize());
        // The previous round ended without the right, and the value has to be typed while it is
        // still held.
        GetMainFrameState().m_accessLevel = 0;
        GetMainFrameState().m_runFlag = 1;
        EXPECT_TRUE(Type(1, "42"));
        GetMainFrameState().m_accessLevel = c.level;
        GetMainFrameState().m_runFlag = c.running;
        m_dialog->ApplyChanges();
        EXPECT_EQ(Variable(1).GetLong(), 1);
        EXPECT_GT(static_cast<int>(m_log.GetSize()), logLines);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find("V0001 = 42"), std::string::npos);
    }
}

// An editor opened with the right and committed after a log-out or the end of the run: nothing
// is written at once, nothing is queued, the cell keeps its text and the refusal is logged.
TEST_F(InputOverviewDlgTest, AValueCommittedWithoutTheRightIsNotTaken)
{
    Open();
    GetMainFrameState().m_levelRecords[7 - 2].rights[CMainFrameState::kRightSetValuesInLists] = 0;
    struct Case
    {
        const char* name;
        bool atOnce;
        WORD level;
        LONG running;
    };
    const Case cases[] = {
        {"at once, level without the right", true, 7, 1},
        {"at once, run stopped", true, 0, 0},
        {"queued, level without the right", false, 7, 1},
        {"queued, run stopped", false, 0, 0},
    };
    auto* atOnce = static_cast<CButton*>(m_dialog->GetDlgItem(IDC_INPOVER_AT_ONCE));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The command flips the box, so it is sent only when the state differs from the one the
        // case needs. The ASSERT below makes sure that it took effect.
        if ((atOnce->GetCheck() == BST_CHECKED) != c.atOnce)
            m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INPOVER_AT_ONCE, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(atOnce->m_hWnd));
        ASSERT_EQ(atOnce->GetCheck() == BST_CHECKED, c.atOnce);
        const int logLines = static_cast<int>(m_log.GetSize());
        GetMainFrameState().m_accessLevel = c.level;
        GetMainFrameState().m_runFlag = c.running;
        EXPECT_FALSE(Type(1, "42"));
        // The right is given back right after the attempt, so the next round starts from the
        // normal state.
        GetMainFrameState().m_accessLevel = 0;
        GetMainFrameState().m_runFlag = 1;
        EXPECT_EQ(Variable(1).GetLong(), 1);
        EXPECT_STREQ(ValueCell(1), "1");
        EXPECT_EQ(m_dialog->GetQueueLength(), 0);
        EXPECT_FALSE(m_dialog->HasPendingChanges());
        EXPECT_GT(static_cast<int>(m_log.GetSize()), logLines);
    }
}

TEST_F(InputOverviewDlgTest, WriteAtOnceKeepsTheCellWhenTheVariableRefuses)
{
    Open();
    // From here a typed value goes to the variable directly, without waiting for Apply.
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INPOVER_AT_ONCE, BN_CLICKED),
                          reinterpret_cast<LPARAM>(m_dialog->GetDlgItem(IDC_INPOVER_AT_ONCE)->m_hWnd));
    Variable(3).DeadBand.SetLong(5);
    Variable(0).Flags.Readonly = 1;
    struct Case
    {
        int item;
        const char* typed;
        BOOL result;
        const char* cell;
        LONG value;
    };
    // With a band of 5 on variable 3, going from 3 to 5 is a change of 2 and is refused. In the
    // refused cases the call returns FALSE, and both cell and variable keep the old value.
    const Case cases[] = {
        {1, "8", TRUE, "8", 8},
        {3, "5", FALSE, "3", 3}, // inside the dead band
        {4, "x", FALSE, "4", 4},
        {0, "9", FALSE, "0", 0}, // read-only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Type(c.item, c.typed), c.result);
        EXPECT_STREQ(ValueCell(c.item), c.cell);
        EXPECT_EQ(Variable(c.item).GetLong(), c.value);
    }
    EXPECT_EQ(m_dialog->GetQueueLength(), 0);
    EXPECT_FALSE(m_dialog->HasPendingChanges());
}

TEST_F(InputOverviewDlgTest, LongSortsAskFirst)
{
    struct Case
    {
        int count;
        int answer;
        bool asked;
        bool sorted;
    };
    // Up to 500 variables are sorted without a question; the 501st brings it up. The answer no in
    // the first row would prevent the sort if the question were asked, so it also shows that none
    // was.
    const Case cases[] = {
        {500, IDNO, false, true},
        {501, IDNO, true, false},
        {501, IDYES, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " answer " << c.answer);
        // Taken down from the user to the owner: the dialog works on the array, and the array
        // points to the variables.
        m_dialog.reset();
        m_array.RemoveAll();
        m_owned.clear();
        m_boxes.clear();
        m_answer = c.answer;
        Open(c.count);
        m_dialog->SortBy(1); // by name, descending
        EXPECT_EQ(m_boxes.size(), c.asked ? 1u : 0u);
        // Sorted by name in descending order, the last variable made comes first, V0500 out of
        // 501. Comparing addresses shows that the same object moved.
        EXPECT_EQ(m_dialog->GetVariables().GetVariable(0) == &Variable(c.count - 1), c.sorted);
        // The project's array keeps its order.
        EXPECT_EQ(m_array.GetVariable(0), &Variable(0));
    }
}

TEST_F(InputOverviewDlgTest, ListTextByScopeGoesToTheClipboard)
{
    Open(3);
    const CString all = m_dialog->GetListText();
    int rows = 0;
    // Each row ends with a line break, the last one too, and there is no heading line, so three
    // breaks mean three rows. The search goes on two characters later to pass the break just
    // found.
    for (int at = all.Find("\r\n"); at >= 0; at = all.Find("\r\n", at + 2))
        ++rows;
    EXPECT_EQ(rows, 3);
    // The tabs on both sides pin down whole cells, so a longer name or value cannot match by
    // accident.
    EXPECT_NE(all.Find("\tV0001\t1\t"), -1);

    // Selected rows only.
    m_dialog->SendDlgItemMessage(IDC_INPOVER_SCOPE, CB_SETCURSEL, 1, 0);
    m_dialog->GetList().SetItemSelected(2, TRUE);
    const CString selected = m_dialog->GetListText();
    EXPECT_EQ(selected.Find("V0001"), -1);
    EXPECT_NE(selected.Find("\tV0002\t2\t"), -1);

    m_dialog->Output(CInputOverviewDlg::kOutputClipboard);
    ASSERT_TRUE(::OpenClipboard(m_dialog->m_hWnd));
    // The clipboard owns this block, so it is locked and copied but not freed. The text ends with
    // a zero byte, which is where the copy into the string stops.
    HANDLE block = ::GetClipboardData(CF_TEXT);
    ASSERT_NE(block, nullptr);
    const std::string bytes = static_cast<const char*>(::GlobalLock(block));
    ::GlobalUnlock(block);
    ::CloseClipboard();
    EXPECT_EQ(bytes, std::string(selected.GetString()));
}

TEST_F(InputOverviewDlgTest, HidingTheControlsGivesTheListTheWindow)
{
    Open();
    CRect before;
    m_dialog->GetList().GetWindowRect(&before);
    // GetWindowRect gives screen coordinates; in client coordinates the margins of the list can be
    // compared directly.
    m_dialog->ScreenToClient(&before);
    m_dialog->ToggleControls();
    EXPECT_FALSE(m_dialog->GetDlgItem(IDC_INPOVER_APPLY)->IsWindowVisible());
    CRect client;
    m_dialog->GetClientRect(&client);
    CRect hidden;
    m_dialog->GetList().GetWindowRect(&hidden);
    m_dialog->ScreenToClient(&hidden);
    // With the controls hidden the list leaves the same margin at the bottom as at the top.
    EXPECT_EQ(client.bottom - hidden.bottom, hidden.top);
    EXPECT_GT(hidden.Height(), before.Height());
    m_dialog->ToggleControls();
    EXPECT_TRUE(m_dialog->GetDlgItem(IDC_INPOVER_APPLY)->IsWindowVisible());
    CRect again;
    m_dialog->GetList().GetWindowRect(&again);
    m_dialog->ScreenToClient(&again);
    // Showing the controls again must restore the exact rectangle, so repeated toggling does not
    // let the list drift.
    EXPECT_EQ(again, before);

    // A double click on the caption does the same.
    m_dialog->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_FALSE(m_dialog->GetDlgItem(IDC_INPOVER_APPLY)->IsWindowVisible());
    m_dialog->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_TRUE(m_dialog->GetDlgItem(IDC_INPOVER_APPLY)->IsWindowVisible());
}
} // namespace input_overview_test

namespace input_overview_test
{
// The columns dialog over the overview's columns, made modeless to be driven by its commands.
class InputOverviewColumnsTest : public InputOverviewDlgTest
{
protected:
    // Reads each caption through the column pointer stored as item data, in the order of the list
    // box, so the result also proves that the data moved along with the entries.
    std::vector<std::string> Entries(UINT list)
    {
        std::vector<std::string> entries;
        const int count = static_cast<int>(m_columns->SendDlgItemMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            entries.push_back(
                reinterpret_cast<CListCtrlColumn*>(
                    m_columns->SendDlgItemMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0))
                    ->m_strCaption.GetString());
        return entries;
    }
    // An index of -1 clears the whole selection first. LB_SETSEL sends no notification to the
    // parent, so LBN_SELCHANGE is sent by hand; without it the buttons would keep the state of the
    // old selection.
    void Select(UINT list, std::initializer_list<int> entries)
    {
        m_columns->SendDlgItemMessage(list, LB_SETSEL, FALSE, -1);
        for (int entry : entries)
            m_columns->SendDlgItemMessage(list, LB_SETSEL, TRUE, entry);
        m_columns->SendMessage(WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(m_columns->GetDlgItem(list)->m_hWnd));
    }
    // Sends what the control itself would send to its parent, so a test can press a button or,
    // with another code, double-click a list.
    void Command(UINT id, WORD code = BN_CLICKED)
    {
        m_columns->SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                               reinterpret_cast<LPARAM>(m_columns->GetDlgItem(id)->m_hWnd));
    }
    BOOL On(UINT id) { return m_columns->GetDlgItem(id)->IsWindowEnabled(); }

    std::unique_ptr<CInputOverviewColumnsDlg> m_columns;
};

TEST_F(InputOverviewColumnsTest, ColumnsMoveBetweenTheListsAndTheOverviewRebuildsOnlyOnChange)
{
    Open();
    const CListCtrlColumnArray& all = m_dialog->GetAllColumns();
    CListCtrlColumnArray shown;
    shown.Add(all[2]); // Name
    shown.Add(all[3]); // Value
    shown.Add(all[6]); // Comment
    m_columns = std::make_unique<CInputOverviewColumnsDlg>(all, shown);
    ASSERT_TRUE(m_columns->Create(IDD_INPUT_OVERVIEW_COLUMNS, m_dialog.get()));
    EXPECT_EQ(Entries(IDC_INPCOL_SHOWN), (std::vector<std::string>{"Name", "Value", "Comment"}));
    // Ten hidden and three shown make the thirteen columns of the overview.
    EXPECT_EQ(Entries(IDC_INPCOL_HIDDEN).size(), 10u);
    EXPECT_EQ(Entries(IDC_INPCOL_HIDDEN)[0], "Date");

    // Three moved at once arrive in reverse order.
    Select(IDC_INPCOL_HIDDEN, {0, 1, 2});
    EXPECT_TRUE(On(IDC_INPCOL_ADD));
    Command(IDC_INPCOL_ADD);
    EXPECT_EQ(Entries(IDC_INPCOL_SHOWN),
              (std::vector<std::string>{"Name", "Value", "Comment", "Unit", "Time", "Date"}));
    EXPECT_EQ(Entries(IDC_INPCOL_HIDDEN).size(), 7u);

    struct Case
    {
        std::initializer_list<int> selected;
        BOOL remove, up, down;
    };
    // Six entries are shown at this point. The first cannot go up and the last, index 5, cannot go
    // down. Two selected entries can be removed together but not moved.
    const Case cases[] = {
        {{}, FALSE, FALSE, FALSE}, {{0}, TRUE, FALSE, TRUE},     {{5}, TRUE, TRUE, FALSE},
        {{2}, TRUE, TRUE, TRUE},   {{1, 2}, TRUE, FALSE, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.selected.size() << " selected");
        Select(IDC_INPCOL_SHOWN, c.selected);
        EXPECT_EQ(On(IDC_INPCOL_REMOVE), c.remove);
        EXPECT_EQ(On(IDC_INPCOL_UP), c.up);
        EXPECT_EQ(On(IDC_INPCOL_DOWN), c.down);
    }

    // Up keeps the moved entry selected; a double click hides the selected entry.
    Select(IDC_INPCOL_SHOWN, {2});
    Command(IDC_INPCOL_UP);
    EXPECT_EQ(Entries(IDC_INPCOL_SHOWN)[1], "Comment");
    EXPECT_EQ(m_columns->SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_GETSEL, 1, 0), TRUE);
    Command(IDC_INPCOL_SHOWN, LBN_DBLCLK);
    EXPECT_EQ(Entries(IDC_INPCOL_SHOWN), (std::vector<std::string>{"Name", "Value", "Unit", "Time", "Date"}));
    EXPECT_EQ(Entries(IDC_INPCOL_HIDDEN).back(), "Comment");
    korvo::test::SaveScreenshot(m_columns->m_hWnd, "input-overview-columns.png");

    // Copies the order in the list box into m_shown, which the overview then takes, so it has to
    // run before m_shown is used.
    m_columns->CollectShown();
    ASSERT_EQ(m_columns->m_shown.GetSize(), 5);
    EXPECT_TRUE(m_dialog->SetShownColumns(m_columns->m_shown));
    EXPECT_EQ(m_dialog->GetList().GetColumnCount(), 5);
    // Value stands second, so its position is 1, while a column that is not shown has position -1.
    EXPECT_EQ(m_dialog->GetValueColumn().m_nPosition, 1);
    EXPECT_EQ(all[6]->m_nPosition, -1);
    // The same columns in the same order are no change, and FALSE says that nothing was rebuilt.
    EXPECT_FALSE(m_dialog->SetShownColumns(m_columns->m_shown));

    // Without the live columns a refresh has nothing to do; with Value back it works again.
    CListCtrlColumnArray names;
    names.Add(all[2]);
    EXPECT_TRUE(m_dialog->SetShownColumns(names));
    m_dialog->Refresh(TRUE);
    EXPECT_EQ(m_dialog->GetValueColumn().m_nPosition, -1);
    // The overview is the parent of this window, and TearDown destroys it while m_columns still
    // exists, so the child window is closed first.
    m_columns->DestroyWindow();
}
} // namespace input_overview_test

namespace input_overview_test
{
TEST_F(InputOverviewDlgTest, TheListTextGoesToAFileInTheProjectFolder)
{
    Open(3);
    const std::string folder = korvo::test::NewTestFolder();
    m_dialog->SetProjectFolder(SystemPath(folder));
    std::vector<FileDialogRequest> asked;
    // The hook reads this variable by reference, so a new path here steers the next save dialog;
    // an empty one would cancel it.
    std::string chosen = folder + "/overview.txt";
    SetFileDialogHook([&](FileDialogRequest& request) {
        asked.push_back(request);
        if (chosen.empty())
            return FALSE;
        request.chosen = {chosen};
        return TRUE;
    });
    m_dialog->SendDlgItemMessage(IDC_INPOVER_SCOPE, CB_SETCURSEL, 2, 0); // visible rows
    m_dialog->Output(CInputOverviewDlg::kOutputFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].open);
    EXPECT_EQ(asked[0].initialName, "inputoverview.txt");
    EXPECT_EQ(asked[0].defaultExtension, "txt");
    EXPECT_EQ(asked[0].initialFolder, folder);
    EXPECT_STREQ(asked[0].title, "Save the Input Overview");
    // Opened in binary mode, so the line breaks are compared as the two bytes written and are not
    // translated on reading.
    std::FILE* file = std::fopen(chosen.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    char buffer[4096];
    // Reads in blocks until fread returns 0, so the file may be longer than the buffer.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    EXPECT_EQ(bytes, std::string(m_dialog->GetListText().GetString()));
    EXPECT_NE(bytes.find("\tV0002\t2\t"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    // A file that cannot be made: the message names it, nothing is written.
    asked.clear();
    // The folder "missing" is not created, so the file cannot be made there.
    chosen = folder + "/missing/overview.txt";
    m_dialog->Output(CInputOverviewDlg::kOutputFile);
    // The hook holds references to locals of this test, so it is removed while they still exist.
    SetFileDialogHook({});
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_NE(m_boxes.back().find("overview.txt"), std::string::npos);
}
} // namespace input_overview_test

namespace input_overview_test
{
TEST_F(InputOverviewDlgTest, ThePrinterGetsTheListInPages)
{
    // The print job runs under the program's object and its main window.
    CWinApp app{"Korvo"};
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 50, 50, 600, 400, nullptr, nullptr));
    app.m_pMainWnd = &main;
    // Outside run mode: a waiting print dialog would otherwise keep posting the run cycle.
    GetMainFrameState().m_runFlag = 0;
    // 300 rows are enough to need more than one page, which is checked below.
    Open(300, &main);
    const std::string pdf = korvo::test::NewTestFolder() + "/overview.pdf";
    // The printed output goes to a file, and the hook supplies its path without showing a dialog.
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {pdf};
        return TRUE;
    });
    korvo::test::DialogSteps steps;
    // Added before Output is called, because that call does not return until the print dialog has
    // been closed, and this step is what closes it.
    steps.Add([] {
        auto* print = dynamic_cast<CPrintDialogEx*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(print, nullptr);
        ::SendMessage(print->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    m_dialog->Output(CInputOverviewDlg::kOutputPrinter);
    // Shows that the step really ran, so the print dialog did appear and was confirmed.
    EXPECT_TRUE(steps.Done());
    SetFileDialogHook({});
    const korvo::test::PdfInfo info = korvo::test::ReadPdfInfo(pdf);
    EXPECT_GT(info.pages, 1);
    const std::string png = korvo::test::NewTestFolder() + "/overview-page1.png";
    EXPECT_TRUE(korvo::test::RenderPdfPage(pdf, 1, 60, png));
    korvo::test::KeepForLooking(png, "input-overview-page1.png");
    // The dialog is a child of the local main window, so it has to go before that window and not
    // in TearDown, when both locals are already gone. The program's pointer is cleared before its
    // target is destroyed.
    m_dialog.reset();
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}
} // namespace input_overview_test
