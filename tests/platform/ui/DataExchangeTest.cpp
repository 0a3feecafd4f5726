// Dialog data exchange and validation: how numbers read and write, every DDX_ form in both
// directions, the failures with their messages and the focus on the control at fault, the
// limits DDV_MaxChars sets, and control notifications locked out while data moves.
#include "platform/ui/DataExchange.h"

#include "platform/base/Exception.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace korvo::test;

namespace data_exchange_test
{
// The three parsers are called directly, with no dialog involved. A value is compared only when
// its row should succeed, so the 0 in failing rows is filler, and what a parser leaves in its
// output after a failure is not pinned down.
TEST(DataExchangeTest, NumbersReadAsTheClassLibraryReadsThem)
{
    struct Case
    {
        const char* text;
        bool ok;
        long long value;
    };
    // Blanks are accepted around a number but not inside it. The caller's bounds decide the range:
    // 2147483648 fits the long long result yet fails because it is one above INT_MAX, while the
    // 20-digit row is too large even for long long.
    const Case signedCases[] = {
        {"42", true, 42},
        {"  -7\t", true, -7},
        {"+3", true, 3},
        {"", false, 0},
        {"-", false, 0},
        {"12 3", false, 0},
        {"1e3", false, 0},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 0},
        {"-2147483648", true, INT_MIN},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : signedCases)
    {
        SCOPED_TRACE(c.text);
        long long value = 0;
        EXPECT_EQ(AfxParseSignedText(c.text, INT_MIN, INT_MAX, value) != FALSE, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(value, c.value);
        }
    }
    // "-1" has to fail rather than wrap round to 4294967295, which is itself a valid value here
    // and the highest one accepted.
    const Case unsignedCases[] = {
        {"0", true, 0},   {"4294967295", true, 4294967295LL}, {"4294967296", false, 0}, {"-1", false, 0},
        {" 8 ", true, 8},
    };
    for (const Case& c : unsignedCases)
    {
        SCOPED_TRACE(c.text);
        unsigned long long value = 0;
        EXPECT_EQ(AfxParseUnsignedText(c.text, UINT_MAX, value) != FALSE, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(value, static_cast<unsigned long long>(c.value));
        }
    }
    struct Real
    {
        const char* text;
        bool ok;
        double value;
    };
    // Only plain decimal notation counts. "nan", "inf" and "0x10" are forms that strtod would
    // take, so these rows keep the parser stricter than that. "1e999" exceeds the range of double
    // and must fail instead of giving infinity.
    const Real realCases[] = {
        {"2.5", true, 2.5}, {" -1e-3 ", true, -0.001}, {".5", true, 0.5},
        {"-0", true, 0.0},  {"1,5", false, 0},         {"nan", false, 0},
        {"inf", false, 0},  {"0x10", false, 0},        {"1e999", false, 0},
        {"", false, 0},
    };
    for (const Real& c : realCases)
    {
        SCOPED_TRACE(c.text);
        double value = 0;
        EXPECT_EQ(AfxParseRealText(c.text, value) != FALSE, c.ok);
        if (c.ok)
        {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

// A modeless dialog with one control of each kind the exchange knows, and a member of each.
class CExchangeDlg : public CDialog
{
public:
    // Each test assigns its own exchange routine, whose lambda refers to the test's locals, so
    // UpdateData may run it only while those locals exist. It is empty until assigned, and calling
    // an empty std::function would throw, hence the check in DoDataExchange.
    std::function<void(CDataExchange*)> exchange;
    // Counts change notifications from edit 100 alone, the one control in the message map; changes
    // in the other edits leave it untouched.
    int changes = 0;

    BOOL Make()
    {
        DialogTemplate t = MakeDialogTemplate(220, 140, "exchange", WS_POPUP | WS_CAPTION | WS_VISIBLE);
        for (int i = 0; i < 4; ++i)
            AddItem(t, WC_EDIT, "", 100 + i, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 5,
                    static_cast<SHORT>(5 + 15 * i), 80, 12);
        // Three states are needed because the exchange test sends the value 2, which must appear
        // as BST_INDETERMINATE.
        AddItem(t, WC_BUTTON, "check", 200, BS_AUTO3STATE | WS_TABSTOP, 100, 5, 50, 10);
        // WS_GROUP here starts the radio group, and the next WS_GROUP, on combo box 300, ends it.
        // Button 210 therefore stands for index 0 and 212 for index 2.
        AddItem(t, WC_BUTTON, "one", 210, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 100, 20, 40, 10);
        AddItem(t, WC_BUTTON, "two", 211, BS_AUTORADIOBUTTON, 100, 32, 40, 10);
        AddItem(t, WC_BUTTON, "three", 212, BS_AUTORADIOBUTTON, 100, 44, 40, 10);
        AddItem(t, WC_COMBOBOX, "", 300, CBS_DROPDOWNLIST | WS_GROUP | WS_TABSTOP, 5, 70, 80, 60);
        // Unlike 300, this combo box has an edit field, so it can hold a text such as "delta" that
        // is not in its list.
        AddItem(t, WC_COMBOBOX, "", 301, CBS_DROPDOWN | WS_TABSTOP, 5, 88, 80, 60);
        AddItem(t, WC_LISTBOX, "", 400, LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 100, 60, 80, 50);
        return CreateIndirect(t, nullptr);
    }

protected:
    // The lists are filled while the dialog is being created, so a later exchange finds items to
    // select. No sort style is set, so indexes follow the order of insertion: "beta" is 1 and
    // "Beta two" is 2.
    BOOL OnInitDialog() override
    {
        for (int id : {300, 301})
        {
            for (const char* text : {"alpha", "beta", "Beta two", "gamma"})
                SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        for (const char* text : {"north", "south", "east"})
            SendDlgItemMessage(400, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        if (exchange)
            exchange(dx);
    }
    void OnChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CExchangeDlg, CDialog)
ON_EN_CHANGE(100, OnChange)
END_MESSAGE_MAP()

TEST(DataExchangeTest, EveryKindOfMemberGoesToItsControlAndBack)
{
    CExchangeDlg dialog;
    ASSERT_TRUE(dialog.Make());
    CString text = "pump 1";
    int count = -12;
    // Larger than INT_MAX on purpose: formatted as a signed int it would come out as -294967296.
    UINT size = 4000000000u;
    // Widened to double this is about 0.10000000149, so the expected "0.1" shows that a float is
    // written with fewer digits than a double.
    float factor = 0.1f;
    double precise = 1.0 / 3.0;
    int check = 2;
    int radio = 1;
    int index = 2;
    CString pick = "be";
    int listIndex = 1;
    CString listText;
    // One routine serves both directions; the CDataExchange passed in carries the direction given
    // to UpdateData. Capturing by reference lets the later UpdateData(TRUE) write into the same
    // locals.
    dialog.exchange = [&](CDataExchange* dx) {
        DDX_Text(dx, 100, text);
        DDX_Text(dx, 101, count);
        DDX_Text(dx, 102, size);
        DDX_Text(dx, 103, factor);
        DDX_Check(dx, 200, check);
        DDX_Radio(dx, 210, radio);
        DDX_CBIndex(dx, 300, index);
        DDX_CBString(dx, 301, pick);
        DDX_LBIndex(dx, 400, listIndex);
    };
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(WindowText(dialog.GetDlgItem(100)->m_hWnd), "pump 1");
    EXPECT_EQ(WindowText(dialog.GetDlgItem(101)->m_hWnd), "-12");
    EXPECT_EQ(WindowText(dialog.GetDlgItem(102)->m_hWnd), "4000000000");
    EXPECT_EQ(WindowText(dialog.GetDlgItem(103)->m_hWnd), "0.1");
    EXPECT_EQ(dialog.IsDlgButtonChecked(200), BST_INDETERMINATE);
    // Index 1 counted from the first button of the group: 210 + 1 = 211.
    EXPECT_EQ(dialog.GetCheckedRadioButton(210, 212), 211);
    EXPECT_EQ(dialog.SendDlgItemMessage(300, CB_GETCURSEL), 2);
    // The first item that starts with the text.
    EXPECT_EQ(dialog.SendDlgItemMessage(301, CB_GETCURSEL), 1);
    EXPECT_EQ(WindowText(dialog.GetDlgItem(301)->m_hWnd), "beta");
    EXPECT_EQ(dialog.SendDlgItemMessage(400, LB_GETCURSEL), 1);
    // Filling the controls told the dialog nothing.
    EXPECT_EQ(dialog.changes, 0);

    dialog.SetDlgItemText(100, "valve 2");
    // The same edit does notify when it is set outside an exchange. This shows that the handler is
    // connected, so the zero above comes from the lockout.
    EXPECT_EQ(dialog.changes, 1);
    dialog.SetDlgItemText(101, " 17 ");
    dialog.SetDlgItemText(102, "0");
    dialog.SetDlgItemText(103, "2.5e1");
    dialog.CheckDlgButton(200, BST_UNCHECKED);
    dialog.CheckRadioButton(210, 212, 212);
    dialog.SendDlgItemMessage(300, CB_SETCURSEL, 0);
    dialog.SetDlgItemText(301, "delta");
    dialog.SendDlgItemMessage(400, LB_SETCURSEL, 2);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(text, "valve 2");
    EXPECT_EQ(count, 17);
    EXPECT_EQ(size, 0u);
    EXPECT_FLOAT_EQ(factor, 25.0f);
    EXPECT_EQ(check, 0);
    // Button 212 is checked, and 212 - 210 = 2.
    EXPECT_EQ(radio, 2);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(pick, "delta");
    EXPECT_EQ(listIndex, 2);

    // Doubles keep 15 digits; an editable combo takes a text that no item starts with.
    dialog.exchange = [&](CDataExchange* dx) {
        DDX_Text(dx, 103, precise);
        DDX_CBStringExact(dx, 301, pick);
        DDX_LBString(dx, 400, listText);
    };
    // The exact form still ignores case, so "BETA" selects "beta" at index 1. The list box takes a
    // prefix, so "so" finds "south", also at index 1.
    pick = "BETA";
    listText = "so";
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(WindowText(dialog.GetDlgItem(103)->m_hWnd), "0.333333333333333");
    EXPECT_EQ(dialog.SendDlgItemMessage(301, CB_GETCURSEL), 1);
    EXPECT_EQ(dialog.SendDlgItemMessage(400, LB_GETCURSEL), 1);
    listText = "west";
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    // "south" was selected by the previous exchange, so a text without a match must clear the
    // selection, not leave the old one standing.
    EXPECT_EQ(dialog.SendDlgItemMessage(400, LB_GETCURSEL), LB_ERR);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    // With nothing selected, reading back replaces "west" with an empty string.
    EXPECT_EQ(listText, "");
    dialog.DestroyWindow();
}

TEST(DataExchangeTest, TextThatIsNoNumberFailsWithItsMessageAndTheFocusOnTheControl)
{
    EnglishResources english;
    MessageBoxRecorder boxes;
    CExchangeDlg dialog;
    ASSERT_TRUE(dialog.Make());
    struct Case
    {
        const char* text;
        std::function<void(CDataExchange*)> exchange;
        const char* message;
    };
    int intValue = 0;
    UINT uintValue = 0;
    BYTE byteValue = 0;
    short shortValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    // Several rows fit a wider type and fail only for their own: 70000 is above the short maximum
    // of 32767, 256 is one above a BYTE, and 1e40 fits a double but not a float.
    const Case cases[] = {
        {"12a", [&](CDataExchange* dx) { DDX_Text(dx, 102, intValue); }, "Enter a whole number."},
        {"70000", [&](CDataExchange* dx) { DDX_Text(dx, 102, shortValue); }, "Enter a whole number."},
        {"-1", [&](CDataExchange* dx) { DDX_Text(dx, 102, uintValue); },
         "Enter a whole number that is not negative."},
        {"256", [&](CDataExchange* dx) { DDX_Text(dx, 102, byteValue); },
         "Enter a whole number from 0 to 255."},
        {"1e40", [&](CDataExchange* dx) { DDX_Text(dx, 102, floatValue); }, "Enter a number."},
        {"two", [&](CDataExchange* dx) { DDX_Text(dx, 102, doubleValue); }, "Enter a number."},
        {"3",
         [&](CDataExchange* dx) {
             DDX_Text(dx, 102, floatValue);
             // The check is given no control id, so the control that gets the focus has to be the
             // one handled by the DDX call before it. Keep each DDV call directly after its DDX
             // call.
             DDV_MinMaxFloat(dx, floatValue, 0.5f, 2.5f);
         },
         "Enter a number from 0.5 to 2.5."},
        {"0",
         [&](CDataExchange* dx) {
             DDX_Text(dx, 102, intValue);
             DDV_MinMaxInt(dx, intValue, 1, 2147483647);
         },
         "Enter a whole number from 1 to 2147483647."},
        {"ěščřžýá",
         [&](CDataExchange* dx) {
             CString value;
             DDX_Text(dx, 102, value);
             // The text has seven letters, one over the limit of six.
             DDV_MaxChars(dx, value, 6);
         },
         "Enter no more than 6 characters."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Requests from the previous row must go, or the count of exactly one box below would fail
        // from the second row on.
        boxes.requests.clear();
        dialog.SetDlgItemText(102, c.text);
        ::SetFocus(dialog.GetDlgItem(100)->m_hWnd);
        dialog.exchange = c.exchange;
        EXPECT_FALSE(dialog.UpdateData(TRUE));
        ASSERT_EQ(boxes.requests.size(), 1u);
        EXPECT_EQ(boxes.requests[0].text, c.message);
        // The focus was put on edit 100 beforehand, so finding it on 102 proves that the failed
        // exchange moved it.
        EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(102)->m_hWnd);
        CEdit* edit = static_cast<CEdit*>(dialog.GetDlgItem(102));
        int start = -1;
        int end = -1;
        edit->GetSel(start, end);
        EXPECT_EQ(start, 0);
        // The whole text must be selected, measured in characters and not bytes: the accented row
        // is 14 bytes in UTF-8 but ends at 7.
        EXPECT_EQ(end,
                  edit->GetWindowTextLength() > 0 ? static_cast<int>(QString::fromUtf8(c.text).size()) : 0);
    }
    // A range is not checked while the controls are filled.
    boxes.requests.clear();
    // Zero lies outside 1 to 10 and would be refused when reading, yet it must reach the control
    // without a message.
    intValue = 0;
    dialog.exchange = [&](CDataExchange* dx) {
        DDX_Text(dx, 102, intValue);
        DDV_MinMaxInt(dx, intValue, 1, 10);
    };
    EXPECT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_TRUE(boxes.requests.empty());
    dialog.DestroyWindow();
}

TEST(DataExchangeTest, MaxCharsLimitsTheEditAndControlsAreSubclassedOnce)
{
    CExchangeDlg dialog;
    ASSERT_TRUE(dialog.Make());
    CString name = "abc";
    CEdit edit;
    // DDX_Control comes first, so the edit object is attached before the text is exchanged.
    // DDV_MaxChars follows DDX_Text because it applies to the control last exchanged.
    dialog.exchange = [&](CDataExchange* dx) {
        DDX_Control(dx, 100, edit);
        DDX_Text(dx, 100, name);
        DDV_MaxChars(dx, name, 5);
    };
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(edit.m_hWnd, dialog.GetDlgItem(100)->m_hWnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit.m_hWnd), &edit);
    EXPECT_EQ(edit.GetLimitText(), 5u);
    // Typing stops at the limit.
    ::SetFocus(edit.m_hWnd);
    // Selecting everything makes the typing replace "abc"; otherwise those three characters would
    // leave room for only two of the seven digits.
    edit.SetSel(0, -1);
    TypeText("1234567");
    EXPECT_EQ(WindowText(edit.m_hWnd), "12345");
    // Again: the same object, no second subclassing.
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(name, "12345");
    // The edit object is declared after the dialog and is therefore destructed before it.
    // Destroying the window here ends the attached control while its object still exists.
    dialog.DestroyWindow();
}

TEST(DataExchangeTest, AMissingControlIsAProgrammingErrorNotAValidationFailure)
{
    CExchangeDlg dialog;
    ASSERT_TRUE(dialog.Make());
    int value = 0;
    // No item of the template has the id 999.
    dialog.exchange = [&](CDataExchange* dx) { DDX_Text(dx, 999, value); };
    // The exception has to leave UpdateData; a FALSE result would look like bad input from the
    // user.
    EXPECT_THROW(dialog.UpdateData(TRUE), CNotSupportedException);
    dialog.DestroyWindow();
}
} // namespace data_exchange_test
