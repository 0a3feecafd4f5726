// Edits: selection, replacing, the limit, read-only, password, number and case styles, the
// notifications of typing and of text the program sets, and the lines of a multi-line edit.
#include "platform/ui/Edit.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace korvo::test;

namespace edit_test
{
// Drives a CEdit inside a recording parent window and checks text, selection and notifications.
// Each test builds an EditFixture, which makes the parent, creates the edit as its child with id
// 50 and then focuses it; TypeText and PressKey are given no window, so they depend on that focus.
// The parent logs the WM_COMMAND codes the edit sends, and the tests read them back by that id.
// The parent is declared before the edit, so the edit is destroyed first, while its parent still
// exists.
struct EditFixture
{
    CNotifyLog parent;
    CEdit edit;

    explicit EditFixture(DWORD style, int height = 22)
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(
            edit.Create(style | WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 10 + height), &parent, 50));
        edit.SetFocus();
    }
};

TEST(EditTest, SelectionAndReplacingWorkInCharacters)
{
    EditFixture f(ES_AUTOHSCROLL);
    f.edit.SetWindowText("Tank čerpadla");
    // Characters 5 and 6 are "če". The č takes two bytes in UTF-8, so byte offsets 5 to 7 would
    // have covered that letter alone.
    f.edit.SetSel(5, 7);
    int start = 0;
    int end = 0;
    f.edit.GetSel(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 7);
    // The form without arguments packs the start in the low word and the end in the high word: 5 +
    // 7 * 65536 = 458757.
    EXPECT_EQ(f.edit.GetSel(), static_cast<DWORD>(MAKELONG(5, 7)));
    f.edit.ReplaceSel("CE");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "Tank CErpadla");
    f.edit.SetSel(0, -1);
    f.edit.GetSel(start, end);
    EXPECT_EQ(end, 13);
    // -1 as the start keeps the caret and drops the selection.
    f.edit.SetSel(-1, 0);
    f.edit.GetSel(start, end);
    EXPECT_EQ(start, end);
    // Lengths of the text are in bytes of UTF-8, positions in characters.
    f.edit.SetWindowText("čep");
    EXPECT_EQ(f.edit.GetWindowTextLength(), 4);
    f.edit.SetSel(0, -1);
    f.edit.GetSel(start, end);
    EXPECT_EQ(end, 3);
}

TEST(EditTest, TypingAndSettingTheTextBothTellTheParentAndSetTheModifyFlag)
{
    EditFixture f(ES_AUTOHSCROLL);
    f.edit.SetWindowText("a");
    // EN_SETFOCUS comes from the fixture's SetFocus, the other two from SetWindowText.
    EXPECT_EQ(f.parent.Codes(WM_COMMAND, 50), (std::vector<UINT>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE}));
    // Text set by the program sends the change notifications but leaves the modify flag clear; the
    // typing below sets it.
    EXPECT_FALSE(f.edit.GetModify());
    // Emptied so that the count below covers the typing alone: one EN_CHANGE for each of the two
    // characters.
    f.parent.entries.clear();
    TypeText("bc");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "abc");
    EXPECT_EQ(f.parent.Count(WM_COMMAND, EN_CHANGE), 2);
    EXPECT_TRUE(f.edit.GetModify());
    EXPECT_TRUE(f.edit.CanUndo());
    f.edit.Undo();
    f.edit.SetModify(FALSE);
    EXPECT_FALSE(f.edit.GetModify());
}

TEST(EditTest, StylesRefuseWhatTheyShould)
{
    struct Case
    {
        DWORD style;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {ES_NUMBER, "12a3", "123"}, {ES_UPPERCASE, "Valve", "VALVE"},  {ES_LOWERCASE, "Valve", "valve"},
        {ES_READONLY, "abc", ""},   {ES_PASSWORD, "secret", "secret"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        EditFixture f(c.style | ES_AUTOHSCROLL);
        TypeText(c.typed);
        // A password edit hides its text on screen only; the window text is still the real one.
        EXPECT_EQ(WindowText(f.edit.m_hWnd), c.kept);
        if (c.style == ES_PASSWORD)
        {
            EXPECT_EQ(static_cast<QLineEdit*>(InnerOf(f.edit.m_hWnd))->echoMode(), QLineEdit::Password);
            EXPECT_EQ(f.edit.GetPasswordChar(), '*');
            // A password character of 0 turns the masking off.
            f.edit.SetPasswordChar(0);
            EXPECT_EQ(static_cast<QLineEdit*>(InnerOf(f.edit.m_hWnd))->echoMode(), QLineEdit::Normal);
        }
    }
    EditFixture limited(ES_AUTOHSCROLL);
    limited.edit.LimitText(3);
    TypeText("abcdef");
    EXPECT_EQ(WindowText(limited.edit.m_hWnd), "abc");
    // With "abc" in place, d, e and f are each refused, and each refusal sends one EN_MAXTEXT.
    EXPECT_EQ(limited.parent.Count(WM_COMMAND, EN_MAXTEXT), 3);
    limited.edit.SetReadOnly(TRUE);
    EXPECT_TRUE(limited.edit.GetStyle() & ES_READONLY);
    TypeText("x");
    EXPECT_EQ(WindowText(limited.edit.m_hWnd), "abc");
}

TEST(EditTest, MultiLineTextHasItsLineBreaksAsCarriageReturnLineFeed)
{
    EditFixture f(ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, 80);
    f.edit.SetWindowText("first\r\nsecond line\r\nthird");
    EXPECT_EQ(f.edit.GetLineCount(), 3);
    EXPECT_EQ(f.edit.LineIndex(1), 7);
    EXPECT_EQ(f.edit.LineIndex(2), 20);
    EXPECT_EQ(f.edit.LineIndex(3), -1);
    EXPECT_EQ(f.edit.LineFromChar(8), 1);
    // LineLength takes a character position, not a line number: 8 lies in "second line".
    EXPECT_EQ(f.edit.LineLength(8), 11);
    char line[32] = {};
    EXPECT_EQ(f.edit.GetLine(1, line, sizeof line), 11);
    EXPECT_EQ(std::string(line, 11), "second line");
    // Positions count a line break as two characters.
    f.edit.SetSel(7, 13);
    int start = 0;
    int end = 0;
    f.edit.GetSel(start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 13);
    f.edit.ReplaceSel("2nd");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "first\r\n2nd line\r\nthird");
    // Enter makes a new line in an edit that wants it.
    f.edit.SetSel(-1, -1);
    // The text is now 5 + 2 + 8 + 2 + 5 = 22 characters long, so 26 is past its end and the caret
    // lands at the end, as the expected text below shows.
    f.edit.SetSel(26, 26);
    PressKey(Qt::Key_Return);
    TypeText("4");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "first\r\n2nd line\r\nthird\r\n4");
    EXPECT_EQ(::SendMessage(f.edit.m_hWnd, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}
} // namespace edit_test
