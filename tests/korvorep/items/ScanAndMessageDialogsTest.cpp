// The property dialogs of the scan value, value-for-scan, multiple catch, error value and error
// counter fields: each works on a working copy (OK copies it back, Cancel leaves the field), the
// settings held to their ranges, limits converted on a switch of the value type, the lists of
// variables and message groups, the enabling rules, and a picture of each.
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/ValueForScan.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/VariableChooser.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Runs a modal dialog; `act` works it once it waits for the user (the dialog holding `probe`).
void WithDialog(int probe, std::function<void(CWnd&)> act)
{
    // Only installs the hook and returns; the dialog opens later, in the EditProperties call that
    // follows. The flag is shared through a pointer because the hook outlives this call and may be
    // copied, and every copy has to see that the work is done.
    auto done = std::make_shared<bool>(false);
    SetMessageLoopBlockHook([act = std::move(act), done, probe] {
        // The hook can fire before the dialog is up or while another window is active. It then
        // does nothing and tries again the next time the loop is about to wait.
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        if (*done || !dialog || !dialog->GetDlgItem(probe))
            return;
        *done = true;
        // The flag is already set at this point. If the messages sent by `act` make the loop wait
        // again, the hook returns at once and does not start the same steps a second time.
        act(*dialog);
    });
}

// Types a text and leaves the box. Setting the text alone is not enough, since the dialog reads,
// limits and rewrites the entry when it is told that the box has lost the focus.
void Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// Sends the dialog the notification of a click and does not touch the button itself. Whatever the
// tests see afterwards comes from the dialog's handler.
void Click(CWnd& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// The user toggles the list's entry: the caret moves there and the list tells the dialog.
void ToggleEntry(CWnd& dialog, int id, int entry)
{
    // LB_GETSEL gives a negative number for an index outside the list, so only a result above 0
    // counts as selected.
    const BOOL selected = dialog.SendDlgItemMessage(id, LB_GETSEL, entry) > 0;
    dialog.SendDlgItemMessage(id, LB_SETSEL, selected ? FALSE : TRUE, entry);
    // The notification below carries no index, so the caret has to be on the entry before it is
    // sent.
    dialog.SendDlgItemMessage(id, LB_SETCARETINDEX, entry);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// One digit per entry in list order, so 10001 means that the first and the last of five entries
// are selected.
std::string Selected(CWnd& dialog, int id)
{
    std::string marks;
    const int count = static_cast<int>(dialog.SendDlgItemMessage(id, LB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        marks += dialog.SendDlgItemMessage(id, LB_GETSEL, i) > 0 ? '1' : '0';
    return marks;
}

std::string Text(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.Str();
}

std::string On(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() ? "on" : "off";
}

void Picture(CWnd& dialog, const char* name)
{
    // Paints what is still pending first; otherwise the picture could show the state before the
    // last clicks.
    dialog.UpdateWindow();
    SaveScreenshot(dialog.m_hWnd, name);
}

// A chooser that offers the configured variables and chooses one name.
class ListChooser : public ReportVariableChooser
{
public:
    BOOL Choose(const CKisRect& item, CWnd*, CString& name, LONG& archiveId) override
    {
        // Notes the selection target that the item carries at the moment of the call, so a test
        // can tell which of a field's two variables was asked for.
        selectors.push_back(item.m_nVarSelector);
        name = chosen;
        // A fixed number that the tests can look for in the field, to see that the archive id
        // travels with the chosen name.
        archiveId = 77;
        return TRUE;
    }
    std::vector<CString> GetConfiguredNames() const override
    {
        // The order is the order of the list box: entry 0 is FLOW and entry 4 is VALVE, and the
        // catch dialog's test toggles entries by these positions.
        return {"FLOW", "LEVEL", "PUMP", "SP_INFLOW", "VALVE"};
    }
    CString chosen = "LEVEL";
    std::vector<int> selectors;
};

class ScanAndMessageDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
    // The hook holds references to local variables of the test that installed it, so it must not
    // stay in place once the test is over.
    void TearDown() override { SetMessageLoopBlockHook({}); }
    CKorvolibDoc m_document;
    ListChooser m_chooser;
    // Declared after the chooser and therefore destroyed before it, so the installed pointer is
    // withdrawn while the chooser still exists.
    CSeam<ReportVariableChooser>::CScoped m_installed{&m_chooser};
};
} // namespace

// Notes what the dialog shows after each step in `seen` and compares the whole list after the
// dialog has closed, then checks what OK copied into the field.
TEST_F(ScanAndMessageDialogsTest, TheScanDialogConvertsLimitsAndChoosesBothVariables)
{
    CScanValue field;
    field.m_strVarName = "FLOW";
    field.m_strVarName2 = "X";
    field.m_valueType = 2;
    field.m_lowLimit = std::bit_cast<DWORD>(-2.7f);
    field.m_highLimit = std::bit_cast<DWORD>(7.9f);
    std::vector<std::string> seen;
    CString caption;
    WithDialog(IDC_REP_UPPER_LIMIT, [&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        seen.push_back(Text(dialog, IDC_REP_LOWER_LIMIT) + " " + Text(dialog, IDC_REP_UPPER_LIMIT));
        // With floats the decimals count and the digits do not. The switch to whole numbers below
        // turns this round.
        seen.push_back(On(dialog, IDC_REP_DIGITS) + " " + On(dialog, IDC_REP_DECIMALS));
        // The limits on show are converted with the type and cut toward zero: -2.7 becomes -2 and
        // 7.9 becomes 7.
        Click(dialog, IDC_REP_TYPE_LONG);
        seen.push_back(Text(dialog, IDC_REP_LOWER_LIMIT) + " " + Text(dialog, IDC_REP_UPPER_LIMIT));
        seen.push_back(On(dialog, IDC_REP_DIGITS) + " " + On(dialog, IDC_REP_DECIMALS));
        // A text that is no number is replaced by the last accepted value, here the converted 7.
        Edit(dialog, IDC_REP_UPPER_LIMIT, "nonsense");
        seen.push_back(Text(dialog, IDC_REP_UPPER_LIMIT));
        Edit(dialog, IDC_REP_UPPER_LIMIT, "120");
        // Both entries come back at the edge of their range, 45 as 32 and -4 as 0. The decimals
        // are held to their range although the box is disabled for whole numbers.
        Edit(dialog, IDC_REP_DIGITS, "45");
        Edit(dialog, IDC_REP_DECIMALS, "-4");
        seen.push_back(Text(dialog, IDC_REP_DIGITS) + " " + Text(dialog, IDC_REP_DECIMALS));
        // A condition that compares with a reference has no use for limits, so both boxes go off.
        // The band condition is chosen again afterwards, which the field must show after OK.
        Click(dialog, IDC_REP_COND_CHANGE);
        seen.push_back(On(dialog, IDC_REP_LOWER_LIMIT) + " " + On(dialog, IDC_REP_UPPER_LIMIT));
        Click(dialog, IDC_REP_COND_BAND);
        Click(dialog, IDC_REP_CONDITION_VARIABLE);
        // The chooser still offers LEVEL for the condition variable just before; from here on it
        // offers FLOW. This lets the checks tell the two names apart.
        m_chooser.chosen = "FLOW";
        Click(dialog, IDC_REP_VALUE_VARIABLE);
        Click(dialog, IDC_REP_ROW_VALUE);
        Edit(dialog, IDC_REP_GROUP, "-3");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        // A mask takes over the number format, so digits and alternative format go off while it is
        // in use. The second click switches it off again before the picture is taken.
        Click(dialog, IDC_REP_USE_MASK);
        seen.push_back(On(dialog, IDC_REP_MASK) + " " + On(dialog, IDC_REP_DIGITS) + " " +
                       On(dialog, IDC_REP_ALT_FORMAT));
        Click(dialog, IDC_REP_USE_MASK);
        // The sample is for show only. The field's own value must still be 0 after OK.
        Edit(dialog, IDC_REP_SAMPLE, "99");
        Picture(dialog, "k86-scan-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // The dialog runs inside this call, and with it the steps given to WithDialog. It returns true
    // for OK and false for Cancel.
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Scan Properties");
    EXPECT_EQ(seen, (std::vector<std::string>{"-2.7 7.9", "off on", "-2 7", "on off", "7", "32 0", "off off",
                                              "1", "on off off"}));
    EXPECT_EQ(m_chooser.selectors, (std::vector<int>{1, 0})) << "the trigger by selection target 1";
    EXPECT_EQ(field.m_strVarName2, "LEVEL");
    EXPECT_EQ(field.m_strVarName, "FLOW");
    EXPECT_EQ(field.m_archiveId2, 77);
    EXPECT_EQ(field.m_valueType, 1);
    EXPECT_EQ(field.LongLow(), -2);
    EXPECT_EQ(field.LongHigh(), 120);
    EXPECT_EQ(field.m_digits, 32);
    EXPECT_EQ(field.m_outputMode, CScanValue::kOutValue);
    EXPECT_EQ(field.m_wGroup, 1);
    EXPECT_EQ(field.m_longValue, 0) << "the value at the scan is only shown";

    // Cancel changes nothing.
    WithDialog(IDC_REP_UPPER_LIMIT, [&](CWnd& dialog) {
        // These edits reach only the dialog's working copy. After Cancel the upper limit is still
        // 120 and the condition is still the band.
        Edit(dialog, IDC_REP_UPPER_LIMIT, "5");
        Click(dialog, IDC_REP_COND_FALL);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(field.LongHigh(), 120);
    EXPECT_EQ(field.m_condition, CScanValue::kOutside);
}

TEST_F(ScanAndMessageDialogsTest, TheValueForScanDialogHoldsTheOffsetToTwelveHours)
{
    CValueForScan field;
    field.m_offset = 5;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_SCAN_OFFSET, [&](CWnd& dialog) {
        seen.push_back(Text(dialog, IDC_REP_SCAN_OFFSET));
        // Read as hours, minutes and seconds: 20 hours are 72000 s and are cut to the maximum of
        // 43200 s.
        Edit(dialog, IDC_REP_SCAN_OFFSET, "20 0 0");
        seen.push_back(Text(dialog, IDC_REP_SCAN_OFFSET));
        // Not a time span, so the text goes back to the last accepted one, which is the limit of
        // 12 hours and not the 5 s the field began with.
        Edit(dialog, IDC_REP_SCAN_OFFSET, "what");
        seen.push_back(Text(dialog, IDC_REP_SCAN_OFFSET));
        // With two numbers the last one is the seconds, so this means 5 minutes, stored as 300.
        Edit(dialog, IDC_REP_SCAN_OFFSET, "5 0");
        Click(dialog, IDC_REP_VARIABLE);
        Click(dialog, IDC_REP_ROW_TIME);
        Click(dialog, IDC_REP_TYPE_FLOAT);
        // 25 decimals are cut to 20. The float type has just been chosen, so decimals are on and
        // digits off.
        Edit(dialog, IDC_REP_DECIMALS, "25");
        seen.push_back(Text(dialog, IDC_REP_DECIMALS) + " " + On(dialog, IDC_REP_DECIMALS) + " " +
                       On(dialog, IDC_REP_DIGITS));
        // A transparent field paints no background, so the button for its colour goes off.
        Click(dialog, IDC_REP_TRANSPARENT);
        seen.push_back(On(dialog, IDC_REP_BK_COLOUR));
        Picture(dialog, "k86-value-for-scan-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    // Formats the expected texts with the same class and switches as the dialog, so the test holds
    // whatever form the locale gives to a time span.
    const auto span = [](LONGLONG s) {
        return std::string(CLocaleTimeSpan(s).FormatSpan(FALSE, TRUE, TRUE, FALSE).Str());
    };
    EXPECT_EQ(seen, (std::vector<std::string>{span(5), span(43200), span(43200), "20 on off", "off"}));
    EXPECT_EQ(field.m_offset, 300);
    EXPECT_EQ(field.m_strVarName, "LEVEL");
    EXPECT_EQ(field.m_outputMode, 1);
    EXPECT_EQ(field.m_valueType, 2);
    EXPECT_EQ(field.m_decimals, 20);
}

TEST_F(ScanAndMessageDialogsTest, TheCatchDialogListsTheConfiguredVariables)
{
    CCatchMult field;
    // The names are stored neither in list order nor all known to the chooser. "Unknown" has no
    // entry in the list, so it cannot be marked, and it is gone from the names after OK.
    field.m_names = {"VALVE", "FLOW", "Unknown"};
    std::vector<std::string> seen;
    WithDialog(IDC_REP_CATCH_LIST, [&](CWnd& dialog) {
        seen.push_back(Selected(dialog, IDC_REP_CATCH_LIST));
        // PUMP goes on, VALVE goes off and SP_INFLOW goes on, which turns 10001 into 10110. The
        // entries are toggled out of order to show that the stored order comes from the list and
        // not from the clicks.
        ToggleEntry(dialog, IDC_REP_CATCH_LIST, 2);
        ToggleEntry(dialog, IDC_REP_CATCH_LIST, 4);
        ToggleEntry(dialog, IDC_REP_CATCH_LIST, 3);
        seen.push_back(Selected(dialog, IDC_REP_CATCH_LIST));
        // A name is not formatted with a number mask, so the mask box is on only while the value
        // is printed.
        Click(dialog, IDC_REP_CATCH_OUT_NAME);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Click(dialog, IDC_REP_CATCH_OUT_VALUE);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Click(dialog, IDC_REP_CATCH_EXTRA);
        // Group numbers start at 1, so 0 is raised to 1.
        Edit(dialog, IDC_REP_GROUP, "0");
        Picture(dialog, "k86-catch-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"10001", "10110", "off", "on"}));
    EXPECT_EQ(field.m_names, (std::vector<CString>{"FLOW", "PUMP", "SP_INFLOW"})) << "in list order";
    EXPECT_EQ(field.m_outputMode, CCatchMult::kOutValue);
    EXPECT_EQ(field.m_extraFlag, 1);
    EXPECT_EQ(field.m_wGroup, 1);

    WithDialog(IDC_REP_CATCH_LIST, [&](CWnd& dialog) {
        ToggleEntry(dialog, IDC_REP_CATCH_LIST, 0);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(field.m_names.size(), 3u);
}

TEST_F(ScanAndMessageDialogsTest, TheEventDialogTogglesSelectionGroupsAndClasses)
{
    CErrorValue field;
    // Entry i of the list stands for bit i. Bits 0 and 2 are set here, so the first and the third
    // entry start out selected.
    field.m_messageGroups = 0x0005;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_GROUP_LIST, [&](CWnd& dialog) {
        seen.push_back(Selected(dialog, IDC_REP_GROUP_LIST));
        seen.push_back(On(dialog, IDC_REP_MERGE_SECONDS) + " " + On(dialog, IDC_REP_SEL_SHOWN));
        // Each box is clicked once and flips against the selection the field began with. The
        // shown-only box comes last and must leave the selection as it is.
        for (int id : {IDC_REP_SEL_MESSAGES, IDC_REP_SEL_TEXTS, IDC_REP_SEL_RECIPES, IDC_REP_SEL_OPERATOR,
                       IDC_REP_SEL_EVENT_COMMENTS, IDC_REP_SEL_SHOWN})
            Click(dialog, id);
        seen.push_back(On(dialog, IDC_REP_MERGE_SECONDS));
        // The merge time is held between 0 and 60 seconds: 75 comes back as 60 and -5 as 0. The 4
        // entered last is what OK stores.
        Edit(dialog, IDC_REP_MERGE_SECONDS, "75");
        seen.push_back(Text(dialog, IDC_REP_MERGE_SECONDS));
        Edit(dialog, IDC_REP_MERGE_SECONDS, "-5");
        seen.push_back(Text(dialog, IDC_REP_MERGE_SECONDS));
        Edit(dialog, IDC_REP_MERGE_SECONDS, "4");
        // Entry 15 goes on and entry 0 goes off, so 0x0005 loses bit 0, gains bit 15 and ends as
        // 0x8004.
        ToggleEntry(dialog, IDC_REP_GROUP_LIST, 15);
        ToggleEntry(dialog, IDC_REP_GROUP_LIST, 0);
        // Class n sets bit n - 1 of the filter, so classes 1 and 3 give 1 + 4 = 5.
        Click(dialog, IDC_REP_CLASS_1);
        Click(dialog, IDC_REP_CLASS_3);
        Click(dialog, IDC_REP_EVENT_OUT_KIND);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Click(dialog, IDC_REP_EVENT_OUT_TIME);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Picture(dialog, "k86-event-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"1010000000000000", "off off", "on", "60", "0", "off", "on"}));
    EXPECT_EQ(field.m_selection,
              CErrorValue::kSelTexts | CErrorValue::kSelE0 | CErrorValue::kSel08 | CErrorValue::kSel38)
        << "the shown-only box changes nothing";
    EXPECT_EQ(field.m_mergeSeconds, 4);
    EXPECT_EQ(field.m_messageGroups, 0x8004);
    EXPECT_EQ(field.m_classFilter, 5);
    EXPECT_EQ(field.m_outputMode, 1);
}

TEST_F(ScanAndMessageDialogsTest, TheEventCounterDialogSetsAllOrNoGroups)
{
    CErrorCounter field;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_GROUP_LIST, [&](CWnd& dialog) {
        // Marks all sixteen entries at once. Toggling entry 1 afterwards takes bit 1 out of
        // 0xFFFF, which leaves 0xFFFD.
        Click(dialog, IDC_REP_ALL_GROUPS);
        seen.push_back(Selected(dialog, IDC_REP_GROUP_LIST));
        ToggleEntry(dialog, IDC_REP_GROUP_LIST, 1);
        Click(dialog, IDC_REP_CLASS_2);
        Click(dialog, IDC_REP_MSG_OUT_TIME);
        Edit(dialog, IDC_REP_GROUP, "-7");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        Picture(dialog, "k86-event-counter-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"1111111111111111", "1"}));
    EXPECT_EQ(field.m_messageGroups, 0xFFFD);
    EXPECT_EQ(field.m_classFilter, 2);
    EXPECT_EQ(field.m_outputMode, CErrorCounter::kOutTime);

    WithDialog(IDC_REP_GROUP_LIST, [&](CWnd& dialog) {
        // This dialog opens with the fifteen groups stored by the first one, so clearing has
        // something to clear. The notes of both dialogs share one list, which is why only the last
        // one is checked below.
        Click(dialog, IDC_REP_NO_GROUPS);
        seen.push_back(Selected(dialog, IDC_REP_GROUP_LIST));
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen.back(), "0000000000000000");
    EXPECT_EQ(field.m_messageGroups, 0);
}
