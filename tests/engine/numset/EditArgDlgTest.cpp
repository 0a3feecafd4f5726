// The numeric package's dialog "Edit Argument" (dialog 130 of its own module) and the two
// operations that use it: CArgLongFloat::EditValue on an existing argument and
// CArgLongFloat::AddArg for a new one. The dialog runs offscreen under the program's
// application; the tests' hands type into it while its modal loop waits.
#include "engine/numset/EditArgDlg.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/LongConst.h"
#include "engine/numset/LongTemp.h"
#include "engine/numset/NumsetResource.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"


#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace korvo::test;

namespace
{
class EditArgDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Static because a Qt application object needs argc and argv to stay alive as long as it
        // does, which is longer than this function runs.
        static int argc = 1;
        static char name[] = "test_engine_numset";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(argc, argv));
    }
    static void TearDownTestSuite() { AfxWinTerm(); }
};

// The dialog while it is open.
HWND DialogWindow()
{
    // Both EditValue and AddArg open this one dialog, so the helpers work for either, but only
    // from a step that runs while it is open.
    return GetEditArgDlg().m_hWnd;
}

HWND Item(int id)
{
    return ::GetDlgItem(DialogWindow(), id);
}

void SavePicture(const char* fileName)
{
    const std::string png = NewTestFolder() + "/" + fileName;
    EXPECT_TRUE(SaveWindowToPng(DialogWindow(), png.c_str()));
    // With the variable set, a second copy goes to that folder for viewing; only the first copy is
    // checked.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(DialogWindow(), (std::string(keep) + "/" + fileName).c_str());
    // The file is read back to prove that the picture has exactly the size of the client area,
    // without a window frame.
    const korvo::test::PngPicture image(png);
    RECT client{};
    ::GetClientRect(DialogWindow(), &client);
    EXPECT_EQ(image.Width(), client.right);
    EXPECT_EQ(image.Height(), client.bottom);
}

// The selection of an edit as (start, end).
std::pair<int, int> Selection(HWND edit)
{
    // EM_GETSEL writes both positions through the pointers passed as its parameters, so the
    // variables must be DWORDs.
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}
} // namespace

TEST_F(EditArgDlgTest, TemplateLaysOutInTheDialogFontsUnits)
{
    CLongConst limit(12);
    limit.SetName("limit");
    IdleSteps steps;
    RECT client{};
    RECT type{};
    RECT nameEdit{};
    RECT ok{};
    RECT valid{};
    CString caption;
    // The step must be queued before EditValue is called, because that call returns only once the
    // dialog has closed. The step copies what it sees into locals, which are checked afterwards
    // when the windows are no longer needed.
    steps.Add([&] {
        const HWND hwnd = DialogWindow();
        caption = WindowText(hwnd);
        ::GetClientRect(hwnd, &client);
        type = WindowRectIn(Item(IDC_ARG_TYPE), hwnd);
        nameEdit = WindowRectIn(Item(IDC_ARG_NAME), hwnd);
        ok = WindowRectIn(Item(IDOK), hwnd);
        valid = WindowRectIn(Item(IDC_ARG_VALID), hwnd);
        SavePicture("edit_argument.png");
        // The step has to close the dialog itself, or the modal loop would go on waiting.
        PressKey(Qt::Key_Escape);
    });
    EXPECT_EQ(limit.EditValue(), 0);
    // Guards against a step that never ran, which would leave the rectangles empty.
    EXPECT_EQ(steps.Ran(), 1);
    EXPECT_EQ(caption, "Edit Argument");
    // 162 x 68 dialog units in the base units 7 x 13 of "MS Sans Serif" 8 (DejaVu Sans 11 px).
    EXPECT_EQ(client.right, 284);
    // Horizontal units are multiplied by 7/4 and vertical ones by 13/8, then rounded: 162 * 7 / 4
    // = 283.5 gives 284, and 68 * 13 / 8 = 110.5 gives 111.
    EXPECT_EQ(client.bottom, 111);
    // The name edit at 32, 20, 68 x 12.
    EXPECT_EQ(nameEdit.left, 56);
    // 20 * 13 / 8 = 32.5 rounds up to 33. Position and size are converted separately: the height
    // 12 gives 19.5 and so 20.
    EXPECT_EQ(nameEdit.top, 33);
    EXPECT_EQ(nameEdit.right - nameEdit.left, 119);
    EXPECT_EQ(nameEdit.bottom - nameEdit.top, 20);
    // OK at 116, 7, 38 x 14.
    EXPECT_EQ(ok.left, 203);
    EXPECT_EQ(ok.top, 11);
    // 38 * 7 / 4 = 66.5 rounds up to 67, while the top edge, 7 * 13 / 8 = 11.375, rounds down to
    // 11.
    EXPECT_EQ(ok.right - ok.left, 67);
    EXPECT_EQ(ok.bottom - ok.top, 23);
    // The drop-down list is as high as its closed field, not its 84 units of list.
    EXPECT_EQ(type.left, 56);
    // The 84 units of list would be about 137 pixels high, so a limit of 30 clearly tells the
    // closed field from the open list.
    EXPECT_LT(type.bottom - type.top, 30);
    EXPECT_EQ(valid.left, 58);
    // Everything inside the dialog.
    for (const RECT& r : {type, nameEdit, ok, valid})
    {
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
    }
}

TEST_F(EditArgDlgTest, NewArgumentDialogIsPictured)
{
    IdleSteps steps;
    steps.Add([&] {
        // A new argument starts with the focus in the name edit, so no click is needed before
        // typing.
        TypeText("speed");
        SavePicture("add_argument.png");
        PressKey(Qt::Key_Escape);
    });
    CString name;
    // A value that is neither 0 nor 1, so that any write by AddArg would show.
    int isLong = -1;
    float f = 1.0F;
    LONG l = 1;
    EXPECT_EQ(CArgLongFloat::AddArg(name, isLong, f, l), 0);
    // Cancel reports nothing.
    EXPECT_EQ(isLong, -1);
    EXPECT_EQ(name, "");
}

TEST_F(EditArgDlgTest, LongIsEditedWithTypeAndNameFixed)
{
    CLongConst limit(12);
    limit.SetName("limit");
    IdleSteps steps;
    MessageBoxRecorder boxes;
    // The three flags start as the opposite of what is expected, so a step that did not run cannot
    // pass the test.
    BOOL typeEnabled = TRUE;
    BOOL nameEnabled = TRUE;
    BOOL valueEnabled = FALSE;
    int focus = 0;
    std::pair<int, int> selection;
    CString shownType;
    CString shownName;
    CString shownValue;
    steps.Add([&] {
        typeEnabled = ::IsWindowEnabled(Item(IDC_ARG_TYPE));
        nameEnabled = ::IsWindowEnabled(Item(IDC_ARG_NAME));
        valueEnabled = ::IsWindowEnabled(Item(IDC_ARG_VALUE));
        focus = ::GetDlgCtrlID(::GetFocus());
        selection = Selection(Item(IDC_ARG_VALUE));
        shownType = WindowText(Item(IDC_ARG_TYPE));
        shownName = WindowText(Item(IDC_ARG_NAME));
        shownValue = WindowText(Item(IDC_ARG_VALUE));
        // The whole text is selected: typing replaces it. "%ld" reads the leading number.
        TypeText("345abc");
        PressKey(Qt::Key_Return);
    });
    EXPECT_EQ(limit.EditValue(), 1);
    EXPECT_FALSE(typeEnabled);
    EXPECT_FALSE(nameEnabled);
    EXPECT_TRUE(valueEnabled);
    EXPECT_EQ(focus, IDC_ARG_VALUE);
    // The two characters of "12", that is, the whole text.
    EXPECT_EQ(selection, std::make_pair(0, 2));
    EXPECT_EQ(shownType, "long");
    EXPECT_EQ(shownName, "limit");
    EXPECT_EQ(shownValue, "12");
    EXPECT_EQ(limit.GetLong(), 345);
    EXPECT_TRUE(boxes.requests.empty());
}

TEST_F(EditArgDlgTest, TextThatDoesNotReadIsABadValueAndChangesNothing)
{
    CLongConst limit(12);
    MessageBoxRecorder boxes;
    {
        IdleSteps steps;
        steps.Add([&] {
            TypeText("abc");
            PressKey(Qt::Key_Return);
        });
        // Cancel and a bad value both answer 0; only the message box tells them apart.
        EXPECT_EQ(limit.EditValue(), 0);
    }
    EXPECT_EQ(limit.GetLong(), 12);
    ASSERT_EQ(boxes.requests.size(), 1U);
    EXPECT_EQ(boxes.requests[0].text, "Bad value");

    // Beyond the 32-bit range is not a long either.
    {
        IdleSteps steps;
        steps.Add([&] {
            // 4294967297 is 2^32 + 1 and would become 1 if it wrapped. Typed text is refused here,
            // unlike a float converted to long, which keeps its low 32 bits.
            TypeText("4294967297");
            PressKey(Qt::Key_Return);
        });
        EXPECT_EQ(limit.EditValue(), 0);
    }
    EXPECT_EQ(limit.GetLong(), 12);
    // The recorder outlives the inner blocks, so its count grows by one with each bad text.
    EXPECT_EQ(boxes.requests.size(), 2U);

    CFloatConst ratio(2.5F);
    {
        IdleSteps steps;
        CString shown;
        steps.Add([&] {
            shown = WindowText(Item(IDC_ARG_VALUE));
            // A point and an exponent letter without any digit do not make a number.
            TypeText(".e");
            PressKey(Qt::Key_Return);
        });
        EXPECT_EQ(ratio.EditValue(), 0);
        EXPECT_EQ(shown, "2.5");
    }
    EXPECT_EQ(ratio.GetFloat(), 2.5F);
    EXPECT_EQ(boxes.requests.size(), 3U);
}

TEST_F(EditArgDlgTest, InvalidFloatOpensWithoutItsValueAndIsMadeValid)
{
    CFloatTemp result(0.0F, 0);
    ASSERT_FALSE(result.IsValid());
    IdleSteps steps;
    MessageBoxRecorder boxes;
    BOOL enabledAtFirst = TRUE;
    BOOL enabledAfterTick = FALSE;
    CString shownType;
    steps.Add([&] {
        enabledAtFirst = ::IsWindowEnabled(Item(IDC_ARG_VALUE));
        shownType = WindowText(Item(IDC_ARG_TYPE));
        // The tick enables the value edit at once, while the dialog is still open. Typing before
        // it would have no effect, since the edit starts out disabled for an invalid argument.
        ClickControl(Item(IDC_ARG_VALID));
        enabledAfterTick = ::IsWindowEnabled(Item(IDC_ARG_VALUE));
        // Back from the check box to the value edit, which selects its text.
        PressKey(Qt::Key_Tab, Qt::ShiftModifier);
        TypeText("2.5");
        PressKey(Qt::Key_Return);
    });
    EXPECT_EQ(result.EditValue(), 1);
    EXPECT_FALSE(enabledAtFirst);
    EXPECT_TRUE(enabledAfterTick);
    EXPECT_EQ(shownType, "float");
    EXPECT_TRUE(result.IsValid());
    EXPECT_EQ(result.GetFloat(), 2.5F);
    EXPECT_TRUE(boxes.requests.empty());
}

TEST_F(EditArgDlgTest, ClearingValidMakesTheArgumentInvalid)
{
    CLongTemp count(5, 1);
    IdleSteps steps;
    BOOL valueEnabled = TRUE;
    steps.Add([&] {
        ClickControl(Item(IDC_ARG_VALID));
        valueEnabled = ::IsWindowEnabled(Item(IDC_ARG_VALUE));
        // With the tick gone, OK still counts as a change: EditValue answers 1 although no new
        // value was typed, and the argument loses its validity.
        ClickControl(Item(IDOK));
    });
    EXPECT_EQ(count.EditValue(), 1);
    EXPECT_FALSE(valueEnabled);
    EXPECT_FALSE(count.IsValid());
}

TEST_F(EditArgDlgTest, CancelChangesNothing)
{
    CFloatConst ratio(0.125F);
    IdleSteps steps;
    steps.Add([&] {
        TypeText("9");
        // The typed 9 lives only in the dialog until OK, so leaving by Cancel drops it.
        ClickControl(Item(IDCANCEL));
    });
    EXPECT_EQ(ratio.EditValue(), 0);
    EXPECT_EQ(ratio.GetFloat(), 0.125F);
}

TEST_F(EditArgDlgTest, NewLongArgumentIsAsked)
{
    IdleSteps steps;
    MessageBoxRecorder boxes;
    int focus = 0;
    CString shownType;
    CString shownValue;
    BOOL typeEnabled = FALSE;
    BOOL checked = FALSE;
    steps.Add([&] {
        // Everything the dialog shows at first must be read before the keys below change it.
        focus = ::GetDlgCtrlID(::GetFocus());
        shownType = WindowText(Item(IDC_ARG_TYPE));
        shownValue = WindowText(Item(IDC_ARG_VALUE));
        typeEnabled = ::IsWindowEnabled(Item(IDC_ARG_TYPE));
        checked = ::IsDlgButtonChecked(DialogWindow(), IDC_ARG_VALID);
        TypeText("count");
        // Back to the type list: "long" is the one above "float".
        PressKey(Qt::Key_Tab, Qt::ShiftModifier);
        // The list starts on "float", so one step up selects "long".
        PressKey(Qt::Key_Up);
        // On through the name to the value, whose text is then selected.
        PressKey(Qt::Key_Tab);
        PressKey(Qt::Key_Tab);
        TypeText("7");
        PressKey(Qt::Key_Return);
    });
    CString name;
    int isLong = -1;
    float f = 1.0F;
    LONG l = 1;
    EXPECT_EQ(CArgLongFloat::AddArg(name, isLong, f, l), 1);
    EXPECT_EQ(focus, IDC_ARG_NAME);
    EXPECT_EQ(shownType, "float");
    EXPECT_EQ(shownValue, "0");
    EXPECT_TRUE(typeEnabled);
    EXPECT_TRUE(checked);
    EXPECT_EQ(name, "count");
    EXPECT_EQ(isLong, 1);
    EXPECT_EQ(l, 7);
    // The output for the type not chosen is set to zero; f came in as 1.0 and does not keep that
    // value.
    EXPECT_EQ(f, 0.0F);
    EXPECT_TRUE(boxes.requests.empty());
}

TEST_F(EditArgDlgTest, NewFloatArgumentAndABadOne)
{
    MessageBoxRecorder boxes;
    CString name;
    int isLong = -1;
    float f = 1.0F;
    LONG l = 1;
    {
        IdleSteps steps;
        steps.Add([&] {
            TypeText("gain");
            // One Tab leads from the name straight to the value. The type list is not touched, so
            // the argument stays a float, the type preset in the dialog.
            PressKey(Qt::Key_Tab);
            TypeText("-1.5e2");
            PressKey(Qt::Key_Return);
        });
        EXPECT_EQ(CArgLongFloat::AddArg(name, isLong, f, l), 1);
    }
    EXPECT_EQ(name, "gain");
    EXPECT_EQ(isLong, 0);
    // The exponent form is read in full: -1.5e2 is -150. The long output is zeroed, the mirror
    // image of the long case.
    EXPECT_EQ(f, -150.0F);
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(boxes.requests.empty());
    {
        IdleSteps steps;
        steps.Add([&] {
            TypeText("bad");
            PressKey(Qt::Key_Tab);
            TypeText("x1");
            PressKey(Qt::Key_Return);
        });
        // The same variables go in again, still holding the first answer, so only the result 0
        // says that no new argument was made.
        EXPECT_EQ(CArgLongFloat::AddArg(name, isLong, f, l), 0);
    }
    ASSERT_EQ(boxes.requests.size(), 1U);
    EXPECT_EQ(boxes.requests[0].text, "Bad value");
}
