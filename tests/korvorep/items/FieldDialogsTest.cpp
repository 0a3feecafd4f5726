// The property dialogs of the line, the static text, the page number, the date field, the
// system value field and the value state field: each works on a working copy (OK copies it back, Cancel leaves the item),
// a table of control → field for each, their enabling rules, and a picture of each.
#include "korvorep/items/Cara.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/TextPropDlg.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/ValueState.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/VariableChooser.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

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
    // The flag is shared, not copied, so every copy of the hook sees it. It limits `act` to one
    // run, although the hook stays installed after the dialog has closed, until the next
    // WithDialog or TearDown replaces it.
    auto done = std::make_shared<bool>(false);
    // Only installs the hook. The dialog opens later, in the caller's EditProperties, and `act`
    // runs inside that call. Anything `act` captures by reference must therefore live until
    // EditProperties returns.
    SetMessageLoopBlockHook([act = std::move(act), done, probe] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        // Until the active window is the dialog that holds `probe`, the hook does nothing and
        // leaves the flag unset, so the next wait of the loop tries again.
        if (*done || !dialog || !dialog->GetDlgItem(probe))
            return;
        *done = true;
        // The flag is set before this call, because `act` sends messages and a wait reached from
        // inside it would otherwise start `act` a second time. `act` must end the dialog itself,
        // with IDOK or IDCANCEL, or the modal loop goes on waiting.
        act(*dialog);
    });
}

// Types into a field as a user would and then leaves it. The dialogs check an entry when the field
// loses focus, so a following Text() shows the corrected value, such as "30" after "99" for the
// line width.
void Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    // No real focus change takes place here, so the notification is sent by hand. With the new
    // text alone the range checks would not be triggered by leaving the field.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// Sends the dialog the notification a button gives its parent. The button itself receives nothing,
// so the dialog's handler has to bring about the new state. A check box changes over with each
// call, so two calls restore it. `id` must name an existing control, since its window is used
// directly.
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

bool Enabled(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

void Picture(CWnd& dialog, const char* name)
{
    // Paints what is still pending first; otherwise the picture could show the controls as they
    // were before the last edits.
    dialog.UpdateWindow();
    SaveScreenshot(dialog.m_hWnd, name);
}

// One step of a dialog: what is done to a control, and what the item holds after OK.
struct Step
{
    const char* what;
    std::function<void(CWnd&)> act;
};

// Loads the English texts for each test, as captions and default texts are compared literally
// ("Line Properties", "Value state"), and removes the hook afterwards.
class FieldDialogsTest : public testing::Test
{
protected:
    void SetUp() override { LoadReportEnglishLanguageLibrary(); }
    // The hook holds a lambda with references to the test's local variables. Left installed after
    // a test whose dialog never opened, it could run in a later test on variables that are gone.
    void TearDown() override { SetMessageLoopBlockHook({}); }
    CKorvolibDoc m_document;
};
} // namespace

TEST_F(FieldDialogsTest, TheLinesDialogKeepsTheEndPointsAndItsEnablingRules)
{
    CCara line;
    // The end points are not touched in the dialog. They are compared again after OK to show that
    // copying the item back does not move the line.
    line.SetEndPointsAndDesign(POINT{10, 10}, POINT{110, 60});
    // Collects what the dialog shows while it is open, because its controls cannot be asked once
    // EditProperties has returned. The order of the push_back calls has to match the expected list
    // below.
    std::vector<std::string> seen;
    CString caption;
    WithDialog(IDC_REP_LINE_WIDTH, [&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        // Solid and thin: no gaps to make transparent or to colour.
        seen.push_back(Enabled(dialog, IDC_REP_TRANSPARENT) ? "gaps" : "no gaps");
        Click(dialog, IDC_REP_STYLE_DASH);
        // A dashed line has gaps, so the transparency box becomes available; the gap colour stays
        // off while the gaps are transparent.
        seen.push_back(Enabled(dialog, IDC_REP_TRANSPARENT) ? "gaps" : "no gaps");
        seen.push_back(Enabled(dialog, IDC_REP_BK_COLOUR) ? "gap colour" : "no gap colour");
        // A new line's gaps are transparent; painted gaps take the gap colour.
        Click(dialog, IDC_REP_TRANSPARENT);
        seen.push_back(Enabled(dialog, IDC_REP_BK_COLOUR) ? "gap colour" : "no gap colour");
        // The width is held to at most 30, so 99 reads back as 30. That is also a wide pen, which
        // the next two checks rely on.
        Edit(dialog, IDC_REP_LINE_WIDTH, "99");
        seen.push_back(Text(dialog, IDC_REP_LINE_WIDTH));
        // Wide pens draw solid: style, gaps and their colour are off.
        seen.push_back(Enabled(dialog, IDC_REP_STYLE_DOT) ? "styles" : "no styles");
        seen.push_back(Enabled(dialog, IDC_REP_TRANSPARENT) ? "gaps" : "no gaps");
        // Still a wide pen, but a value inside the range, so the item's width can be told apart
        // from the corrected 30.
        Edit(dialog, IDC_REP_LINE_WIDTH, "5");
        // A negative group is raised to 0. The 3 typed afterwards is the value that has to arrive
        // in the item.
        Edit(dialog, IDC_REP_GROUP, "-4");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        Edit(dialog, IDC_REP_GROUP, "3");
        Click(dialog, IDC_REP_GROUP_MODE_EVERY);
        Picture(dialog, "i84-line-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // Runs the whole dialog, including the lambda above, and returns true only after OK. It is an
    // ASSERT because the checks that follow mean nothing if the dialog was not accepted.
    ASSERT_TRUE(line.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Line Properties");
    EXPECT_EQ(seen, (std::vector<std::string>{"no gaps", "gaps", "no gap colour", "gap colour", "30",
                                              "no styles", "no gaps", "0"}));
    EXPECT_EQ(line.m_width, 5);
    EXPECT_EQ(line.m_style, 1) << "the style is kept under a wide pen";
    EXPECT_EQ(line.m_transparent, 0);
    EXPECT_EQ(line.m_wGroup, 3);
    EXPECT_EQ(line.m_groupMode, 1);
    POINT a{}, b{};
    line.GetEndPoints(a, b);
    EXPECT_EQ(CPoint(a), CPoint(10, 10));
    EXPECT_EQ(CPoint(b), CPoint(110, 60));
    // The rectangle follows the new width: with a pen of 5 it reaches 3 beyond the end points on
    // each side, so 10 becomes 7, 110 becomes 113 and 60 becomes 63.
    EXPECT_EQ(CRect(*line.GetRect()), CRect(7, 7, 113, 63));

    // Cancel leaves the line.
    WithDialog(IDC_REP_LINE_WIDTH, [&](CWnd& dialog) {
        Edit(dialog, IDC_REP_LINE_WIDTH, "1");
        Click(dialog, IDC_REP_STYLE_SOLID);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // False stands for Cancel. The width 1 and the solid style typed above must not show up in the
    // line.
    EXPECT_FALSE(line.EditProperties(nullptr, 0));
    EXPECT_EQ(line.m_width, 5);
    EXPECT_EQ(line.m_style, 1);
}

TEST_F(FieldDialogsTest, TheStaticTextsDialog)
{
    CText text;
    text.m_strText = "Level";
    const RECT rect{0, 0, 200, 30};
    text.SetRect(&rect);
    std::vector<std::string> seen;
    WithDialog(IDC_REP_SINGLE_LINE, [&](CWnd& dialog) {
        seen.push_back(Text(dialog, IDC_REP_TEXT));
        Edit(dialog, IDC_REP_TEXT, "Tank farm");
        // The text starts as a single line, so the first click turns that off and vertical
        // alignment with it. The second click turns both on again, which is needed before the
        // bottom alignment is chosen.
        Click(dialog, IDC_REP_SINGLE_LINE);
        seen.push_back(Enabled(dialog, IDC_REP_VALIGN_TOP) ? "vertical" : "no vertical");
        Click(dialog, IDC_REP_SINGLE_LINE);
        seen.push_back(Enabled(dialog, IDC_REP_VALIGN_TOP) ? "vertical" : "no vertical");
        Click(dialog, IDC_REP_VALIGN_BOTTOM);
        Click(dialog, IDC_REP_HALIGN_RIGHT);
        Click(dialog, IDC_REP_GROUP_MODE_EVERY);
        Edit(dialog, IDC_REP_GROUP, "-2");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        // Clicked twice: the first click makes the background transparent and disables its colour,
        // the second goes back, so the item ends with m_transparent 0.
        Click(dialog, IDC_REP_TRANSPARENT);
        seen.push_back(Enabled(dialog, IDC_REP_BK_COLOUR) ? "bk" : "no bk");
        Click(dialog, IDC_REP_TRANSPARENT);
        Picture(dialog, "i84-text-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(text.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"Level", "no vertical", "vertical", "0", "no bk"}));
    EXPECT_EQ(text.m_strText, "Tank farm");
    EXPECT_EQ(text.m_singleLine, 1);
    EXPECT_EQ(text.m_vAlign, 1);
    EXPECT_EQ(text.m_hAlign, 1);
    EXPECT_EQ(text.m_groupMode, 1);
    EXPECT_EQ(text.m_transparent, 0);
    EXPECT_NE(text.m_fontIndex, -1) << "the working copy's font came with it";

    // At most 254 bytes, never half a character.
    const struct
    {
        // `length` counts bytes of the UTF-8 text, not characters: the accented letter takes two
        // bytes and the euro sign three.
        std::string in;
        std::size_t length;
    } limits[] = {{std::string(300, 'a'), 254},
                  {std::string(253, 'a') + "\xC3\xA9", 253},
                  {std::string(252, 'a') + "\xC3\xA9", 254},
                  {std::string(252, 'a') + "\xE2\x82\xAC", 252},
                  {"short", 5}};
    // With 252 letters, a two-byte character just fits (252 + 2 = 254). After 253 letters it would
    // end at 255, so it is dropped whole and 253 bytes remain. The three-byte sign after 252
    // letters also gives 255 and leaves 252.
    for (const auto& c : limits)
        EXPECT_EQ(static_cast<std::size_t>(CTextPropDlg::LimitText(c.in.c_str(), 254).GetLength()), c.length);

    WithDialog(IDC_REP_SINGLE_LINE, [&](CWnd& dialog) {
        Edit(dialog, IDC_REP_TEXT, "changed");
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(text.EditProperties(nullptr, 0));
    EXPECT_EQ(text.m_strText, "Tank farm");
}

TEST_F(FieldDialogsTest, ThePageNumbersAndTheDatesDialogs)
{
    CNoPage page;
    WithDialog(IDC_REP_FONT, [&](CWnd& dialog) {
        // Left and top are both stored as 0. The single click on the transparency box leaves it at
        // 1, so a new page number has an opaque background.
        Click(dialog, IDC_REP_HALIGN_LEFT);
        Click(dialog, IDC_REP_VALIGN_TOP);
        Click(dialog, IDC_REP_TRANSPARENT);
        Picture(dialog, "i84-page-number-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(page.EditProperties(nullptr, 0));
    EXPECT_EQ(page.m_hAlign, 0);
    EXPECT_EQ(page.m_vAlign, 0);
    EXPECT_EQ(page.m_transparent, 1);

    CDatumek date;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_WITH_SECONDS, [&](CWnd& dialog) {
        // The long date is chosen although the field shows the time; the item keeps that choice
        // for when the date is shown again. Seconds start switched on, so one click leaves
        // m_withSeconds at 0.
        Click(dialog, IDC_REP_KIND_TIME);
        Click(dialog, IDC_REP_LONG_DATE);
        Click(dialog, IDC_REP_WITH_SECONDS);
        seen.push_back(Enabled(dialog, IDC_REP_MASK) ? "mask" : "no mask");
        Click(dialog, IDC_REP_USE_MASK);
        Edit(dialog, IDC_REP_MASK, "HH:mm");
        // An active mask decides the whole format, so the choices of kind, date length and seconds
        // are disabled while the mask itself can be edited. Their earlier settings are still
        // stored with OK.
        for (int id : {IDC_REP_MASK, IDC_REP_KIND_DATE, IDC_REP_SHORT_DATE, IDC_REP_WITH_SECONDS})
            seen.push_back(Enabled(dialog, id) ? "on" : "off");
        Picture(dialog, "i84-date-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(date.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"no mask", "on", "off", "off", "off"}));
    EXPECT_EQ(date.m_kind, CDatumek::kTimeOfDay);
    EXPECT_EQ(date.m_longDate, 1);
    EXPECT_EQ(date.m_withSeconds, 0);
    EXPECT_EQ(date.m_useMask, 1);
    EXPECT_EQ(date.m_strMask, "HH:mm");
    // Cancel ends with 0 and leaves the field.
    WithDialog(IDC_REP_WITH_SECONDS, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_KIND_DATE);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(date.EditProperties(nullptr, 0));
    EXPECT_EQ(date.m_kind, CDatumek::kTimeOfDay);
}

TEST_F(FieldDialogsTest, TheSystemValuesDialogOffersTheMaskForMomentsAndTheDateOnly)
{
    CSystemValue field;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_FACT_FIRST, [&](CWnd& dialog) {
        // The controls of the twelve facts have consecutive ids, so the fact's number is added to
        // the first id. The mask is offered for facts 0, 1, 3, 4 and 6 and for none of the others.
        for (WORD fact = 0; fact <= 11; ++fact)
        {
            Click(dialog, IDC_REP_FACT_FIRST + fact);
            seen.push_back(Enabled(dialog, IDC_REP_USE_MASK) ? "m" : "-");
        }
        // Offering the mask and editing it are separate: with fact 6 the box is available, but the
        // mask's text opens only once the box is ticked.
        Click(dialog, IDC_REP_FACT_FIRST + 6);
        seen.push_back(Enabled(dialog, IDC_REP_MASK) ? "edit" : "no edit");
        Click(dialog, IDC_REP_USE_MASK);
        seen.push_back(Enabled(dialog, IDC_REP_MASK) ? "edit" : "no edit");
        Edit(dialog, IDC_REP_MASK, "dd.MM.yyyy");
        // Fact 3 offers a mask as well, so the tick and the text entered under fact 6 stay in
        // force and are expected in the item.
        Click(dialog, IDC_REP_FACT_FIRST + 3);
        Edit(dialog, IDC_REP_GROUP, "-1");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        Picture(dialog, "i84-system-value-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"m", "m", "-", "m", "m", "-", "m", "-", "-", "-", "-", "-",
                                              "no edit", "edit", "0"}));
    EXPECT_EQ(field.m_shownFact, 3);
    EXPECT_EQ(field.m_useMask, 1);
    EXPECT_EQ(field.m_strMask, "dd.MM.yyyy");
    // The pointer has to name this field and not the working copy whose values came back with OK.
    EXPECT_EQ(field.m_pResultSource, &field) << "the copied-back field is still its own result item";
    WithDialog(IDC_REP_FACT_FIRST, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_FACT_LAST);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(field.m_shownFact, 3);
}

TEST_F(FieldDialogsTest, TheTimeValuesDialogKeepsEverySettingWithinItsRange)
{
    CTimeValue field;
    field.m_timeSetting = 6 * 3600;
    std::vector<std::string> seen;
    // Builds the expected text with the same formatter class, so the comparison does not depend on
    // how a span is written out.
    const auto span = [](LONGLONG seconds) {
        return CLocaleTimeSpan(seconds).FormatSpan(FALSE, TRUE, TRUE, FALSE).Str();
    };
    WithDialog(IDC_REP_STEP_NUMBER, [&](CWnd& dialog) {
        seen.push_back(Text(dialog, IDC_REP_TIME_SETTING));
        // Showing the moment of kind 0: the mask is offered, the value's controls are not.
        for (int id : {IDC_REP_USE_MASK, IDC_REP_SAMPLE, IDC_REP_TYPE_FLOAT, IDC_REP_STEP_NUMBER})
            seen.push_back(Enabled(dialog, id) ? "on" : "off");
        // The entry is longer than the field accepts here and is cut to one day, 86400 seconds.
        Edit(dialog, IDC_REP_TIME_SETTING, "2 0 0 0");
        seen.push_back(Text(dialog, IDC_REP_TIME_SETTING));
        // Text that cannot be read as a span changes nothing: the day from the entry before is
        // shown again.
        Edit(dialog, IDC_REP_TIME_SETTING, "nonsense");
        seen.push_back(Text(dialog, IDC_REP_TIME_SETTING));
        // Zero is valid for the current kind. It is entered so that the change to the period step
        // below meets an empty setting and has to raise it to 1.
        Edit(dialog, IDC_REP_TIME_SETTING, "0");
        // A period step with no setting takes one second.
        Click(dialog, IDC_REP_TIME_KIND_STEP);
        seen.push_back(Text(dialog, IDC_REP_TIME_SETTING));
        seen.push_back(Enabled(dialog, IDC_REP_STEP_NUMBER) ? "step" : "no step");
        seen.push_back(Enabled(dialog, IDC_REP_USE_MASK) ? "mask" : "no mask");
        Edit(dialog, IDC_REP_TIME_SETTING, "900");
        // The step number is kept between 1 and 30000: 0 becomes 1, and 40000 becomes 30000, which
        // is the value stored with OK.
        Edit(dialog, IDC_REP_STEP_NUMBER, "0");
        seen.push_back(Text(dialog, IDC_REP_STEP_NUMBER));
        Edit(dialog, IDC_REP_STEP_NUMBER, "40000");
        seen.push_back(Text(dialog, IDC_REP_STEP_NUMBER));
        // The catch window runs from 0 to 30, so 45 becomes 30 and -3 becomes 0. The final 7 lies
        // inside the range.
        Edit(dialog, IDC_REP_CATCH_WINDOW, "45");
        seen.push_back(Text(dialog, IDC_REP_CATCH_WINDOW));
        Edit(dialog, IDC_REP_CATCH_WINDOW, "-3");
        seen.push_back(Text(dialog, IDC_REP_CATCH_WINDOW));
        Edit(dialog, IDC_REP_CATCH_WINDOW, "7");
        // The value: type, sample, formats.
        Click(dialog, IDC_REP_SHOW_VALUE);
        Click(dialog, IDC_REP_ALT_FORMAT);
        // With the alternative format a whole number is read and shown in hexadecimal: "1f" is 31
        // and comes back as "1F".
        Edit(dialog, IDC_REP_SAMPLE, "1f");
        seen.push_back(Text(dialog, IDC_REP_SAMPLE));
        // The digits are limited to 32. They belong to the whole-number type, so the change to
        // float disables the control, yet the 32 is still stored.
        Edit(dialog, IDC_REP_DIGITS, "99");
        seen.push_back(Text(dialog, IDC_REP_DIGITS));
        Click(dialog, IDC_REP_TYPE_FLOAT);
        seen.push_back(Enabled(dialog, IDC_REP_DIGITS) ? "digits" : "no digits");
        // Decimals are limited to 20.
        Edit(dialog, IDC_REP_DECIMALS, "30");
        seen.push_back(Text(dialog, IDC_REP_DECIMALS));
        // The sample now goes into the float value. The whole-number sample is a separate member
        // and keeps its 31, as the checks after OK show.
        Edit(dialog, IDC_REP_SAMPLE, "2.5");
        Edit(dialog, IDC_REP_GROUP, "-1");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        Picture(dialog, "i84-time-value-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{span(6 * 3600), "on", "off", "off", "off", span(86400),
                                              span(86400), "1", "step", "no mask", "1", "30000", "30", "0",
                                              "1F", "32", "no digits", "20", "0"}));
    EXPECT_EQ(field.m_timeKind, CTimeValue::kPeriodStep);
    EXPECT_EQ(field.m_timeSetting, 900u);
    EXPECT_EQ(field.m_stepNumber, 30000);
    EXPECT_EQ(field.m_catchWindow, 7);
    EXPECT_EQ(field.m_showValue, 1);
    EXPECT_EQ(field.m_altFormat, 1);
    EXPECT_EQ(field.m_caughtLong, 31);
    // 2.5 has an exact float form, so comparing for equality is sound; the same holds for 250.5 in
    // the band test.
    EXPECT_EQ(field.m_caughtFloat, 2.5f);
    EXPECT_EQ(field.m_valueType, CTimeValue::kFloat);
    EXPECT_EQ(field.m_digits, 32);
    EXPECT_EQ(field.m_decimals, 20);
    EXPECT_EQ(field.m_pResultSource, &field);
    WithDialog(IDC_REP_STEP_NUMBER, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_TIME_KIND_DAY);
        Edit(dialog, IDC_REP_CATCH_WINDOW, "1");
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(field.m_timeKind, CTimeValue::kPeriodStep);
    EXPECT_EQ(field.m_catchWindow, 7);
}

TEST_F(FieldDialogsTest, TheValueStatesDialogKeepsTheBandTableInOrder)
{
    CValueState field;
    std::vector<std::string> seen;
    WithDialog(IDC_REP_BAND_COUNT, [&](CWnd& dialog) {
        // A new field has one band, numbered 1, with its default text.
        seen.push_back(Text(dialog, IDC_REP_BAND_COUNT) + " " + Text(dialog, IDC_REP_SAMPLE));
        // Three bands share the one band's range: 0-33, 33-66, 66-100.
        Edit(dialog, IDC_REP_BAND_COUNT, "3");
        seen.push_back(Text(dialog, IDC_REP_BAND_UPPER));
        // The lower bound is only displayed. It follows from the band before, so neighbouring
        // bands can have no hole or overlap between them.
        seen.push_back(Enabled(dialog, IDC_REP_BAND_LOWER) ? "from" : "no from");
        Edit(dialog, IDC_REP_SAMPLE, "low");
        // Changes the first band from 33 to 10. When band 2 is selected, its lower bound must read
        // 10, the limit just set.
        Edit(dialog, IDC_REP_BAND_UPPER, "10");
        Edit(dialog, IDC_REP_BAND_CURRENT, "2");
        seen.push_back(Text(dialog, IDC_REP_BAND_LOWER));
        Edit(dialog, IDC_REP_SAMPLE, "mid");
        // A bound out of order is refused and put back.
        Edit(dialog, IDC_REP_BAND_UPPER, "5");
        // 5 lies below the 10 where this band begins, so its old limit of 66 comes back. The 20
        // typed next fits between 10 and the last band's 100.
        seen.push_back(Text(dialog, IDC_REP_BAND_UPPER));
        Edit(dialog, IDC_REP_BAND_UPPER, "20");
        // Applies to the current band alone, which is why only the middle entry of
        // m_bandTransparent ends as 1.
        Click(dialog, IDC_REP_TRANSPARENT);
        seen.push_back(Enabled(dialog, IDC_REP_BK_COLOUR) ? "bk" : "no bk");
        // There are three bands, so 9 selects the third. Its upper bound cannot be edited here,
        // since it is tied to the field's upper limit.
        Edit(dialog, IDC_REP_BAND_CURRENT, "9");
        seen.push_back(Text(dialog, IDC_REP_BAND_CURRENT));
        seen.push_back(Enabled(dialog, IDC_REP_BAND_UPPER) ? "to" : "no to");
        Edit(dialog, IDC_REP_SAMPLE, "high");
        // The upper limit is the last band's limit; not below the band before it.
        Edit(dialog, IDC_REP_UPPER_LIMIT, "15");
        // 15 would put the end of the last band below the 20 of the second, so the limit returns
        // to 100.
        seen.push_back(Text(dialog, IDC_REP_UPPER_LIMIT));
        Edit(dialog, IDC_REP_UPPER_LIMIT, "250");
        // The accepted 250 appears at once as the upper bound of the last band, which is still
        // selected.
        seen.push_back(Text(dialog, IDC_REP_BAND_UPPER));
        Edit(dialog, IDC_REP_LOWER_LIMIT, "-50");
        // The type changes before the limit with a fraction is typed. The last band's limit takes
        // over 250.5 as well.
        Click(dialog, IDC_REP_TYPE_FLOAT);
        Edit(dialog, IDC_REP_UPPER_LIMIT, "250.5");
        Edit(dialog, IDC_REP_GROUP, "-7");
        seen.push_back(Text(dialog, IDC_REP_GROUP));
        Picture(dialog, "i84-value-state-dialog.png");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"1 Value state", "33", "no from", "10", "66", "no bk", "3",
                                              "no to", "100", "250", "0"}));
    EXPECT_EQ(field.m_bandTexts, (std::vector<CString>{"low", "mid", "high"}));
    EXPECT_EQ(field.m_bandLimits, (std::vector<float>{10.0f, 20.0f, 250.5f}));
    EXPECT_EQ(field.m_bandTransparent, (std::vector<BYTE>{0, 1, 0}));
    EXPECT_EQ(field.m_valueType, CValueState::kFloat);
    EXPECT_EQ(field.LimitValue(field.m_lowerLimit), -50.0);
    EXPECT_EQ(field.LimitValue(field.m_upperLimit), 250.5);

    // Fewer bands drop the last ones; the new last ends at the upper limit. Cancel keeps all.
    WithDialog(IDC_REP_BAND_COUNT, [&](CWnd& dialog) {
        Edit(dialog, IDC_REP_BAND_COUNT, "1");
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(field.EditProperties(nullptr, 0));
    EXPECT_EQ(field.m_bandLimits.size(), 3u);
    // Called on the item directly, without a dialog. From 10, 20 and 250.5 the third band goes,
    // and the second one's 20 is replaced by 250.5, so the bands still reach the upper limit.
    ASSERT_TRUE(field.SetBandCount(2));
    EXPECT_EQ(field.m_bandLimits, (std::vector<float>{10.0f, 250.5f}));
    EXPECT_EQ(field.m_bandTexts, (std::vector<CString>{"low", "mid"}));
    // A field keeps at least one band, so a count of 0 is refused. The lower limit must stay
    // strictly below the first band's limit: 10 is refused because it equals it.
    EXPECT_FALSE(field.SetBandCount(0));
    EXPECT_FALSE(field.SetLowerLimit(10.0)) << "not up to the first band's limit";
}

// Both fields print a variable's values, and the layout check refuses a report whose field has
// none: the value state field takes its variable through its dialog's variable button, the
// multiple catch keeps its own list of names.
TEST_F(FieldDialogsTest, TheValueStateAndTheMultipleCatchGetTheVariablesTheLayoutCheckAsksFor)
{
    // Answers the variable button at once with a fixed name and id, so no second dialog opens.
    // TRUE means that a variable was chosen.
    class Chooser : public ReportVariableChooser
    {
    public:
        BOOL Choose(const CKisRect&, CWnd*, CString& name, LONG& id) override
        {
            name = "Plant.Level";
            id = 12;
            return TRUE;
        }
    } chooser;
    // Declared after `chooser`, so it is destroyed first, while the object it refers to still
    // exists.
    CSeam<ReportVariableChooser>::CScoped installed(&chooser);
    COneReport& report = *m_document.GetReport(0);
    // Starts from an empty report, so only the two fields added here can cause warnings.
    report.DeleteItems();
    // Both fields lie inside this page and do not overlap, which leaves their missing variables as
    // the only faults to be counted.
    report.m_rectPage = RECT{0, 0, 700, 1000};
    report.m_nPageCount = 1;
    auto* state = new CValueState;
    const RECT stateRect{10, 10, 110, 30};
    state->SetRect(&stateRect);
    report.m_items.push_back(state);
    auto* catches = new CCatchMult;
    const RECT catchRect{10, 50, 110, 70};
    catches->SetRect(&catchRect);
    report.m_items.push_back(catches);
    // Empties the warning list before each check so that the count covers this run alone.
    const auto faults = [&] {
        m_document.m_layoutWarnings.clear();
        m_document.CheckBands(TRUE);
        return m_document.m_layoutWarnings.size();
    };
    EXPECT_EQ(faults(), 2u) << "neither field has a variable yet";

    WithDialog(IDC_REP_BAND_COUNT, [&](CWnd& dialog) {
        EXPECT_TRUE(Enabled(dialog, IDC_REP_VARIABLE));
        // The click reaches the chooser above, and OK then carries its name and its id 12 into the
        // item.
        Click(dialog, IDC_REP_VARIABLE);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(state->EditProperties(nullptr, 0));
    EXPECT_EQ(state->m_strVarName, "Plant.Level");
    EXPECT_EQ(state->m_archiveId1, 12);
    EXPECT_EQ(faults(), 1u) << "the multiple catch's list is still empty";

    catches->m_names = {"Plant.Level", "Plant.Pump"};
    EXPECT_EQ(faults(), 0u);
    EXPECT_TRUE(catches->m_strVarName.IsEmpty()) << "its names stay in its own list";
    // With no fault left the check itself reports success, not just an empty warning list.
    EXPECT_EQ(m_document.CheckBands(FALSE), 1);
}
