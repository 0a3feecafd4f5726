// The property dialogs of the minimum/maximum, first/last value, counter and calculated value
// fields: each works on a working copy (OK copies it back, Cancel leaves the item), the
// settings held to their ranges, limits converted on a switch of the value type, the enabling
// rules, and a picture of each.
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/MinMaxValue.h"

#include "korvorep/core/VariableChooser.h"

#include "korvorep/core/KorvolibDoc.h"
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
    // The hook outlives this call and may be copied along with its std::function, so the flag sits
    // on the heap, where all copies see the same value.
    auto done = std::make_shared<bool>(false);
    // Must run before EditProperties: that call blocks in its modal loop, and only this hook can
    // get to the dialog while it does. Setting a hook replaces the previous one and starts with a
    // fresh flag.
    SetMessageLoopBlockHook([act = std::move(act), done, probe] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        // The hook can fire before the dialog is active or while another window is, so it waits
        // for one that has the `probe` control. The flag is set before `act` runs, because the
        // messages `act` sends could bring the loop back here.
        if (*done || !dialog || !dialog->GetDlgItem(probe))
            return;
        *done = true;
        act(*dialog);
    });
}

// Setting the text moves no focus, so the notification for leaving the field is sent by hand. The
// dialog then checks the entry, and a later Text() reads what it made of it. The control must
// exist in the dialog, as its pointer is used unchecked.
void Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// Sends the notification straight to the dialog, without a mouse press. The button itself sees no
// click, so the test depends on what the dialog's handler does with the command.
void Click(CWnd& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

std::string Text(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.Str();
}

// Gives a word instead of a bool so that several states can be joined into one entry of `seen`.
std::string On(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() ? "on" : "off";
}

void Picture(CWnd& dialog, const char* name)
{
    // Paints what is still pending, or the picture could show the state before the last edits.
    dialog.UpdateWindow();
    SaveScreenshot(dialog.m_hWnd, name);
}

// Builds the expected duration text with the span formatter, so the expectations follow the locale
// formats instead of a spelled-out string.
std::string Span(LONGLONG seconds)
{
    return CLocaleTimeSpan(seconds).FormatSpan(FALSE, TRUE, TRUE, FALSE).Str();
}

class ConditionDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare English texts, such as a caption and a list entry, and formatted
        // numbers and times, so language and formats must be ready before a dialog opens.
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
    // The hook holds references to locals of the test that set it, so it must not stay installed
    // once that test has ended.
    void TearDown() override { SetMessageLoopBlockHook({}); }
    CKorvolibDoc m_document;
};
} // namespace

TEST_F(ConditionDialogsTest, TheMinimumMaximumDialogHoldsEverySettingToItsRange)
{
    CMinMaxValue field;
    // The type comes first because a limit is a bare DWORD whose bits are read by type. 2.7 and
    // -2.7 tell truncation (2, -2) from rounding (3, -3) and from rounding down (2, -3).
    field.SetValueType(ItemCondition::kFloat);
    field.m_cond.limitA = std::bit_cast<DWORD>(2.7f);
    field.m_cond.limitB = std::bit_cast<DWORD>(-2.7f);
    std::vector<std::string> seen;
    CString caption;
    WithDialog(IDC_REP_MAX_DURATION, [&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        seen.push_back(Text(dialog, IDC_REP_LIMIT_A) + " " + Text(dialog, IDC_REP_LIMIT_B));
        // With a float type the decimals are on and the digits off; the row period is off until
        // periodic rows are chosen.
        seen.push_back(On(dialog, IDC_REP_ROW_PERIOD) + " " + On(dialog, IDC_REP_DIGITS) + " " +
                       On(dialog, IDC_REP_DECIMALS));
        // To whole numbers: the limits truncated toward zero.
        Click(dialog, IDC_REP_TYPE_LONG);
        seen.push_back(Text(dialog, IDC_REP_LIMIT_A) + " " + Text(dialog, IDC_REP_LIMIT_B));
        // Applied in order, each on top of the one before. Digits stop at 32, decimals at 20, the
        // catch window at 0 to 30, the row period at 1 second to 12 hours, the longest duration at
        // 12 hours and the group at 1. Unreadable entries keep the last value: "x" leaves 43200
        // seconds, "oops" leaves the -2 from the type switch.
        const struct
        {
            int id;
            const char* typed;
        } edits[] = {
            {IDC_REP_DIGITS, "45"},       {IDC_REP_DECIMALS, "25"},
            {IDC_REP_CATCH_WINDOW, "99"}, {IDC_REP_CATCH_WINDOW, "-4"},
            {IDC_REP_ROW_PERIOD, "0"},    {IDC_REP_ROW_PERIOD, "13:00:00"},
            {IDC_REP_ROW_PERIOD, "x"},    {IDC_REP_MAX_DURATION, "20:00:00"},
            {IDC_REP_GROUP, "-3"},        {IDC_REP_LIMIT_A, "150"},
            {IDC_REP_LIMIT_B, "oops"},
        };
        for (const auto& e : edits)
        {
            // The row period is still disabled at this point, but the message reaches the dialog
            // all the same, so its range is tested too.
            Edit(dialog, e.id, e.typed);
            seen.push_back(Text(dialog, e.id));
        }
        Click(dialog, IDC_REP_PERIODIC);
        seen.push_back(On(dialog, IDC_REP_ROW_PERIOD));
        // The zero has to be entered after periodic rows are on and before the change is chosen,
        // so that choosing the change is what finds a duration below one second.
        Edit(dialog, IDC_REP_MAX_DURATION, "0");
        // A change with periodic rows lasts at least a second.
        Click(dialog, IDC_REP_COND_CHANGE);
        seen.push_back(Text(dialog, IDC_REP_MAX_DURATION));
        seen.push_back(On(dialog, IDC_REP_LIMIT_A));
        // Back to the band, the condition OK is to store. The duration of 1 second raised by the
        // change stays.
        Click(dialog, IDC_REP_COND_BAND);
        // The mask can't be chosen for the row kind but can for the row time. Once in use it
        // enables its own text and turns off the alternative format and the digits.
        Click(dialog, IDC_REP_ROW_KIND);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Click(dialog, IDC_REP_ROW_TIME);
        Click(dialog, IDC_REP_USE_MASK);
        seen.push_back(On(dialog, IDC_REP_MASK) + " " + On(dialog, IDC_REP_ALT_FORMAT) + " " +
                       On(dialog, IDC_REP_DIGITS));
        // A second click takes the mask off again before the picture and OK.
        Click(dialog, IDC_REP_USE_MASK);
        Picture(dialog, "i85-min-max-dialog.png");
        // Ends the modal loop; without it EditProperties would not return.
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // The whole lambda above runs inside this call, so `seen` and `caption` are filled only once
    // it returns.
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Minimum or maximum Properties");
    // After the first three entries come eleven results, one for each edit in table order, and
    // then the states seen after the later clicks.
    EXPECT_EQ(seen, (std::vector<std::string>{"2.7 -2.7", "off off on", "2 -2", "32", "20", "30", "0",
                                              Span(1), Span(43200), Span(43200), Span(43200), "1", "150",
                                              "-2", "on", Span(1), "off", "off", "on off off"}));
    EXPECT_EQ(field.m_cond.valueType, ItemCondition::kLong);
    EXPECT_EQ(field.m_cond.LongA(), 150);
    EXPECT_EQ(field.m_cond.LongB(), -2);
    EXPECT_EQ(field.m_digits, 32);
    EXPECT_EQ(field.m_decimals, 20);
    EXPECT_EQ(field.m_catchWindow, 0);
    EXPECT_EQ(field.m_period, 43200);
    EXPECT_EQ(field.m_maxDuration, 1);
    EXPECT_EQ(field.m_periodic, 1);
    EXPECT_EQ(field.m_rowMode, CMinMaxValue::kModeTime);
    EXPECT_EQ(field.m_wGroup, 1);
    // The copy back must leave the field as its own result source; a pointer to the working copy
    // would dangle after the dialog is gone.
    EXPECT_EQ(field.m_pResultSource, &field);

    // Changes a button choice and a typed value, then cancels: the field must keep the band and
    // the 43200 seconds stored by OK.
    WithDialog(IDC_REP_MAX_DURATION, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_COND_FALL);
        Edit(dialog, IDC_REP_ROW_PERIOD, "5");
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(field.m_cond.condition, ItemCondition::kBand);
    EXPECT_EQ(field.m_period, 43200);
}

// Follows the output choice through changes of condition: the band offers time and percentage, a
// rise falls back to the count.
TEST_F(ConditionDialogsTest, TheCountersDialogPrintsTheCountForEveryConditionButTheBand)
{
    CCounter field;
    field.SetValueType(ItemCondition::kFloat);
    // Truncation to whole numbers makes 0 of 0.5 and 99 of 99.9, where rounding to the nearest
    // would give 100 for the second.
    field.m_cond.limitA = std::bit_cast<DWORD>(0.5f);
    field.m_cond.limitB = std::bit_cast<DWORD>(99.9f);
    field.m_outputMode = CCounter::kOutPercentage;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_OUT_PERCENT, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_TYPE_LONG);
        seen.push_back(Text(dialog, IDC_REP_LIMIT_A) + " " + Text(dialog, IDC_REP_LIMIT_B));
        seen.push_back(On(dialog, IDC_REP_OUT_PERCENT) + " " + On(dialog, IDC_REP_LIMIT_A));
        // A rise has no duration: the count, the others and the limits off.
        Click(dialog, IDC_REP_COND_RISE);
        // The field came in with the percentage chosen, so this shows that the choice itself moves
        // to the count, not just that the other buttons go off.
        seen.push_back(std::string(dialog.IsDlgButtonChecked(IDC_REP_OUT_COUNT) ? "count" : "not count") +
                       " " + On(dialog, IDC_REP_OUT_TIME) + " " + On(dialog, IDC_REP_OUT_PERCENT) + " " +
                       On(dialog, IDC_REP_LIMIT_A) + " " + On(dialog, IDC_REP_LIMIT_B));
        Click(dialog, IDC_REP_COND_BAND);
        Click(dialog, IDC_REP_OUT_TIME);
        // Has to come before the edit: with the alternative format on, a whole-number limit is
        // read and shown in hexadecimal, so "ff" becomes "FF" and is stored as 255.
        Click(dialog, IDC_REP_ALT_FORMAT);
        Edit(dialog, IDC_REP_LIMIT_A, "ff");
        seen.push_back(Text(dialog, IDC_REP_LIMIT_A));
        Click(dialog, IDC_REP_USE_MASK);
        seen.push_back(On(dialog, IDC_REP_MASK) + " " + On(dialog, IDC_REP_DIGITS) + " " +
                       On(dialog, IDC_REP_ALT_FORMAT));
        Edit(dialog, IDC_REP_MASK, "00000");
        Edit(dialog, IDC_REP_GROUP, "0");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        Picture(dialog, "i85-counter-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0 99", "on on", "count off off off off", "FF", "on off off", "1"}));
    EXPECT_EQ(field.m_cond.LongA(), 255);
    EXPECT_EQ(field.m_cond.LongB(), 99);
    EXPECT_EQ(field.m_outputMode, CCounter::kOutTime);
    EXPECT_EQ(field.m_strMask, "00000");
    // A fall would also have switched the output to the count, so Cancel has to preserve both the
    // condition and the time output.
    WithDialog(IDC_REP_OUT_PERCENT, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_COND_FALL);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(field.m_cond.condition, ItemCondition::kBand);
    EXPECT_EQ(field.m_outputMode, CCounter::kOutTime);
}

TEST_F(ConditionDialogsTest, TheCalculatedValuesDialogChoosesEachVariableOnItsOwn)
{
    // Answers at once instead of asking the user, and records which variable was asked for:
    // selector 0 is the value's, 1 the condition's. Each gets its own name and id, so a mix-up
    // would show in the field.
    class Chooser : public ReportVariableChooser
    {
    public:
        BOOL Choose(const CKisRect& item, CWnd*, CString& name, LONG& id) override
        {
            targets.push_back(item.m_nVarSelector);
            name = item.m_nVarSelector ? "Plant.Pump" : "Plant.Flow";
            id = item.m_nVarSelector ? 8 : 7;
            return TRUE;
        }
        std::vector<int> targets;
    } chooser;
    // Declared after `chooser`, so it is destroyed first and never refers to a chooser that is
    // gone.
    CSeam<ReportVariableChooser>::CScoped installed(&chooser);
    CCalcValue field;
    field.m_strVarName = "Old.Value";
    field.m_strVarName2 = "Old.Condition";
    std::vector<std::string> seen;
    WithDialog(IDC_REP_RESULT_KIND, [&](CWnd& dialog) {
        CWnd* list = dialog.GetDlgItem(IDC_REP_RESULT_KIND);
        seen.push_back(std::to_string(list->SendMessage(CB_GETCOUNT, 0, 0)));
        Click(dialog, IDC_REP_CONDITION_VARIABLE);
        // CB_SETCURSEL sends no CBN_SELCHANGE by itself, so the notification follows by hand;
        // without it the dialog would not learn of the choice. Index 3 of the five entries is
        // "Minimum".
        list->SendMessage(CB_SETCURSEL, 3, 0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_RESULT_KIND, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list->m_hWnd));
        seen.push_back(Text(dialog, IDC_REP_RESULT_KIND));
        Click(dialog, IDC_REP_COND_CHANGE);
        // A change needs no limits, so both are off.
        seen.push_back(On(dialog, IDC_REP_LIMIT_A) + " " + On(dialog, IDC_REP_LIMIT_B));
        Click(dialog, IDC_REP_TYPE_FLOAT);
        seen.push_back(On(dialog, IDC_REP_DECIMALS) + " " + On(dialog, IDC_REP_DIGITS));
        Edit(dialog, IDC_REP_DECIMALS, "2");
        Picture(dialog, "i85-calculated-value-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "Minimum", "off off", "on off"}));
    EXPECT_EQ(chooser.targets, (std::vector<int>{1}));
    EXPECT_EQ(field.m_strVarName, "Old.Value") << "the condition's button leaves the value variable";
    EXPECT_EQ(field.m_strVarName2, "Plant.Pump");
    EXPECT_EQ(field.m_archiveId2, 8);
    // The selector is 1 only for the choice of the condition's variable; the stored field must be
    // back at 0.
    EXPECT_EQ(field.m_nVarSelector, 0);
    EXPECT_EQ(field.m_resultKind, CCalcValue::kMinimum);
    EXPECT_EQ(field.m_cond.condition, ItemCondition::kChange);
    EXPECT_EQ(field.m_decimals, 2);

    // The second round starts from the stored result of the first and uses the other button. The
    // recorded targets grow to {1, 0}, and only the value's name and id change.
    WithDialog(IDC_REP_RESULT_KIND, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_VALUE_VARIABLE);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(chooser.targets, (std::vector<int>{1, 0}));
    EXPECT_EQ(field.m_strVarName, "Plant.Flow");
    EXPECT_EQ(field.m_strVarName2, "Plant.Pump") << "the value's button leaves the condition variable";
    EXPECT_EQ(field.m_archiveId1, 7);
}

TEST_F(ConditionDialogsTest, TheFirstLastValuesDialogKeepsTheTableInOrder)
{
    CFirstLastValue field;
    // Clears the texts the field starts with. A table of n texts has n - 1 thresholds between
    // them, here three texts and the bounds 10 and 20.
    field.m_texts.RemoveAll();
    for (const char* text : {"low", "middle", "high"})
        field.m_texts.Add(text);
    field.m_thresholds.Add(10);
    field.m_thresholds.Add(20);
    field.m_overflowLong = 65536;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_BAND_COUNT, [&](CWnd& dialog) {
        // The first entry has no lower bound: it shows dashes and is disabled, while its upper
        // bound is threshold 0, which is 10.
        seen.push_back(Text(dialog, IDC_REP_BAND_LOWER) + " " + Text(dialog, IDC_REP_BAND_UPPER) + " " +
                       On(dialog, IDC_REP_BAND_LOWER) + " " + Text(dialog, IDC_REP_TEXT));
        // Entry 2: its lower bound is threshold 0; 25 pushes threshold 1 up with it.
        Edit(dialog, IDC_REP_BAND_CURRENT, "2");
        Edit(dialog, IDC_REP_BAND_LOWER, "25");
        // The thresholds go from {10, 20} to {25, 25}, since a bound may not lie above the one
        // after it.
        seen.push_back(Text(dialog, IDC_REP_BAND_LOWER) + " " + Text(dialog, IDC_REP_BAND_UPPER));
        // Entry 1's upper bound down to 5 leaves the others above it.
        Edit(dialog, IDC_REP_BAND_CURRENT, "1");
        Edit(dialog, IDC_REP_BAND_UPPER, "5");
        // 99 is held to the last entry, 3, whose upper bound is open and therefore disabled.
        Edit(dialog, IDC_REP_BAND_CURRENT, "99");
        seen.push_back(Text(dialog, IDC_REP_BAND_CURRENT) + " " + Text(dialog, IDC_REP_BAND_UPPER) + " " +
                       On(dialog, IDC_REP_BAND_UPPER));
        // Five entries: two copies of text 0 behind thresholds equal to the last.
        Edit(dialog, IDC_REP_BAND_COUNT, "5");
        Edit(dialog, IDC_REP_BAND_CURRENT, "5");
        // The thresholds are now {5, 25, 25, 25}, and entry 5 has the last of them as its lower
        // bound.
        seen.push_back(Text(dialog, IDC_REP_TEXT) + " " + Text(dialog, IDC_REP_BAND_LOWER));
        Edit(dialog, IDC_REP_TEXT, std::string(200, 'x').c_str());
        // A text is cut to 126 characters as soon as the field is left.
        seen.push_back(std::to_string(Text(dialog, IDC_REP_TEXT).size()));
        // The type switch converts the thresholds and the overflow value.
        Click(dialog, IDC_REP_TYPE_FLOAT);
        // Entry 5 is still current, so this changes threshold 3 only, giving {5, 25, 25, 25.5}.
        Edit(dialog, IDC_REP_BAND_LOWER, "25.5");
        seen.push_back(Text(dialog, IDC_REP_BAND_LOWER) + " " + Text(dialog, IDC_REP_OVERFLOW));
        // The mask: for first and last moments and values, the difference's value; not the span
        // or the table.
        Click(dialog, IDC_REP_ROW_KIND);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Click(dialog, IDC_REP_SEL_DIFFERENCE);
        Click(dialog, IDC_REP_ROW_TIME);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Click(dialog, IDC_REP_ROW_VALUE);
        seen.push_back(On(dialog, IDC_REP_USE_MASK));
        Click(dialog, IDC_REP_COUNTER_RISING);
        // Entered after the switch to float, so the value is expected in m_overflowFloat, not in
        // m_overflowLong.
        Edit(dialog, IDC_REP_OVERFLOW, "1000");
        Picture(dialog, "i85-first-last-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"- - - 10 off low", "25 25", "3 - - - off", "low 25", "126",
                                              "25.5 65536", "off", "off", "on"}));
    ASSERT_EQ(field.TextCount(), 5);
    ASSERT_EQ(field.m_thresholds.GetSize(), 4);
    EXPECT_EQ(field.m_thresholds.GetFloat(0), 5.0f);
    EXPECT_EQ(field.m_thresholds.GetFloat(1), 25.0f);
    EXPECT_EQ(field.m_thresholds.GetFloat(3), 25.5f);
    EXPECT_EQ(field.m_texts.GetAt(3), "low");
    EXPECT_EQ(field.m_texts.GetAt(4).GetLength(), 126);
    EXPECT_EQ(field.m_overflowFloat, 1000.0f);
    EXPECT_EQ(field.m_fallingCounter, 0);
    EXPECT_EQ(field.m_selector, CFirstLastValue::kDifference);
    EXPECT_EQ(field.m_outputMode, CFirstLastValue::kModeValue);

    // No fewer than one entry; Cancel keeps the table.
    WithDialog(IDC_REP_BAND_COUNT, [&](CWnd& dialog) {
        // The working copy is cut down to one entry, and Cancel must leave the five in the field.
        Edit(dialog, IDC_REP_BAND_COUNT, "0");
        seen.push_back(Text(dialog, IDC_REP_BAND_COUNT));
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen.back(), "1");
    EXPECT_EQ(field.TextCount(), 5);
}
