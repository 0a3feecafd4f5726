// The rich edit control: text that reads back byte for byte, positions with one per break,
// lines, character formats, EN_PROTECTED before a change of protected text (typing, Backspace,
// Delete, replacing, the clipboard), the limit, undo and the modify flag, searching, the
// word-break procedure; and the find and replace dialog.
#include "platform/ui/RichEditCtrl.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FindReplaceDialog.h"
#include "platform/ui/MessageBox.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace korvo::test;

namespace rich_edit_test
{
// A focused multiline control inside a parent that records its notifications. A test sets the
// text, marks ranges with Protect, and then calls AnswerProtected to choose the parent's reply, so
// that the marking itself is not asked about.
struct RichFixture
{
    // Declared before the control, so the control is destroyed first.
    CNotifyLog parent;
    CRichEditCtrl edit;

    RichFixture()
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL,
                                CRect(10, 10, 310, 210), &parent, 60));
        // The simulated keys need the control to have the focus.
        edit.SetFocus();
    }

    // Marks [start, end) protected.
    void Protect(long start, long end)
    {
        // The selection stays on the range afterwards, so callers set their own before they type.
        edit.SetSel(start, end);
        CHARFORMAT cf{};
        cf.dwMask = CFM_PROTECTED;
        cf.dwEffects = CFE_PROTECTED;
        EXPECT_TRUE(edit.SetSelectionCharFormat(cf));
    }

    // Holds copies, since the notification's structure is only good while the message is handled.
    std::vector<ENPROTECTED> protectedAsked;
    // A nonzero answer refuses the change and 0 allows it. The mask has to include ENM_PROTECTED
    // or the parent is not asked. ENM_CHANGE is there so that EN_CHANGE still arrives.
    void AnswerProtected(LRESULT refuse)
    {
        edit.SetEventMask(ENM_PROTECTED | ENM_CHANGE);
        parent.answer = [this, refuse](NMHDR* header) -> LRESULT {
            if (header->code != EN_PROTECTED)
                return 0;
            protectedAsked.push_back(*reinterpret_cast<ENPROTECTED*>(header));
            return refuse;
        };
    }
};

TEST(RichEditCtrlTest, TextReadsBackAsItWasSetWithOnePositionPerBreak)
{
    RichFixture f;
    // Mixes the three kinds of break, alone, doubled and at either end, with a control character,
    // a letter of two bytes and the empty text. Any normalising of breaks would show.
    const char* texts[] = {"a\nb\n", "a\r\nb\r\n", "a\r\nb\nc\rd", "\x05MATH=x\n \n", "čerpadlo\r\n\r\n", "",
                           "\r\r\n\n", "x\r", "\n\ra\n\r\n", "a\r\rb\n\nc"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        f.edit.SetWindowText(text);
        EXPECT_EQ(WindowText(f.edit.m_hWnd), text);
        EXPECT_FALSE(f.edit.GetModify());
    }
    f.edit.SetWindowText("ab\r\ncd\nče");
    // Positions are not bytes: two letters, a break, two letters, a break and two letters make 8,
    // while the text takes 10 bytes.
    EXPECT_EQ(f.edit.GetTextLength(), 8);
    EXPECT_EQ(f.edit.GetLineCount(), 3);
    EXPECT_EQ(f.edit.LineIndex(1), 3);
    EXPECT_EQ(f.edit.LineIndex(2), 6);
    // Position 5 is the break after "cd" and belongs to the line it ends.
    EXPECT_EQ(f.edit.LineFromChar(5), 1);
    // The argument is a position, not a line number: 7 lies in "če", which is 2 long.
    EXPECT_EQ(f.edit.LineLength(7), 2);
    // Breaks come out as a single \n here, even the one set as \r\n.
    EXPECT_EQ(f.edit.GetTextRange(1, 7), "b\ncd\nč");
    char line[32] = {};
    // The count returned is in bytes: two for "č" and one for "e".
    EXPECT_EQ(f.edit.GetLine(2, line, sizeof line), 3);
    EXPECT_EQ(std::string(line, 3), "če");
    // The ends are given in reverse. GetSel puts them in order, while the caret keeps the end
    // given last.
    f.edit.SetSel(4, 2);
    CHARRANGE range{};
    f.edit.GetSel(range);
    EXPECT_EQ(range.cpMin, 2);
    EXPECT_EQ(range.cpMax, 4);
    // The caret stays where the selection was drawn to.
    EXPECT_EQ(f.edit.GetCaretPosition(), 2);
    EXPECT_EQ(f.edit.GetSelText(), "\nc");
    // A break typed takes the text's own kind.
    f.edit.SetSel(8, 8);
    // The text holds both kinds of break, and the new one comes out as \r\n, like the first.
    f.edit.ReplaceSel("\nx");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "ab\r\ncd\nče\r\nx");
    EXPECT_TRUE(f.edit.GetModify());
}

TEST(RichEditCtrlTest, CharacterFormatsApplyToTheSelectionAndTheDefault)
{
    RichFixture f;
    CHARFORMAT cf{};
    // The mask names the attributes to set and dwEffects gives their values, so bold and protected
    // are switched off here, not left alone.
    cf.dwMask = CFM_COLOR | CFM_SIZE | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_PROTECTED;
    cf.dwEffects = CFE_ITALIC;
    cf.crTextColor = RGB(0, 0, 0);
    // In twips, twentieths of a point: 200 is 10 points.
    cf.yHeight = 200;
    std::strcpy(cf.szFaceName, "Courier");
    EXPECT_TRUE(f.edit.SetDefaultCharFormat(cf));
    f.edit.SetWindowText("grey head\nbody");
    f.edit.SetSel(0, 4);
    CHARFORMAT grey{};
    // Italic is not in the mask, so the selection keeps it from the default format. That is why
    // bold and italic are both read back below.
    grey.dwMask = CFM_COLOR | CFM_BOLD;
    grey.dwEffects = CFE_BOLD;
    grey.crTextColor = RGB(0xC0, 0xC0, 0xC0);
    EXPECT_TRUE(f.edit.SetSelectionCharFormat(grey));

    CHARFORMAT read{};
    f.edit.SetSel(1, 2);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_EQ(read.crTextColor, RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(read.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_PROTECTED | CFE_AUTOCOLOR),
              CFE_BOLD | CFE_ITALIC);
    EXPECT_EQ(read.yHeight, 200);
    EXPECT_STREQ(read.szFaceName, "Courier");
    // Position 11 is the "o" of "body", outside the grey range of 0 to 4.
    f.edit.SetSel(11, 12);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_EQ(read.crTextColor, RGB(0, 0, 0));
    EXPECT_EQ(read.dwEffects & CFE_BOLD, 0U);
    f.edit.GetDefaultCharFormat(read);
    EXPECT_EQ(read.yHeight, 200);
}

// Each change of protected text asks the parent first, with the message that makes it and
// the range it touches; a refusal keeps the text.
TEST(RichEditCtrlTest, ChangesOfProtectedTextAskTheParentFirst)
{
    struct Case
    {
        const char* name;
        // Together with selEnd this is the selection set before the change. Equal values mean a
        // plain caret.
        long caret;
        long selEnd;
        std::function<void(RichFixture&)> change;
        UINT message;
        WPARAM wParam;
        // The range the parent is told about. Typing reports an empty range at the caret,
        // Backspace the position before it and Delete the one after.
        CHARRANGE range;
        const char* allowed;
    };
    // "head\n" (0..4, with its break) is protected; "body" follows.
    const Case cases[] = {
        {"typing at the start of the next line",
         5,
         5,
         [](RichFixture&) { TypeText("x"); },
         WM_CHAR,
         'x',
         {5, 5},
         "head\nxbody"},
        {"Backspace there",
         5,
         5,
         [](RichFixture&) { PressKey(Qt::Key_Backspace); },
         WM_CHAR,
         VK_BACK,
         {4, 5},
         "headbody"},
        {"Delete inside",
         2,
         2,
         [](RichFixture&) { PressKey(Qt::Key_Delete); },
         WM_KEYDOWN,
         VK_DELETE,
         {2, 3},
         "hed\nbody"},
        {"replacing over the break",
         3,
         7,
         [](RichFixture& f) { f.edit.ReplaceSel("Z"); },
         EM_REPLACESEL,
         0,
         {3, 7},
         "heaZdy"},
        {"clearing", 0, 2, [](RichFixture& f) { f.edit.Clear(); }, WM_CLEAR, 0, {0, 2}, "ad\nbody"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case runs twice on a fresh control, first refused and then allowed, so neither run
        // sees the other's text or notifications.
        for (LRESULT refuse : {1, 0})
        {
            RichFixture f;
            f.edit.SetWindowText("head\nbody");
            f.Protect(0, 5);
            f.AnswerProtected(refuse);
            f.edit.SetSel(c.caret, c.selEnd);
            c.change(f);
            // Exactly one question for each change, even where the range mixes protected and free
            // text, as 3 to 7 does.
            ASSERT_EQ(f.protectedAsked.size(), 1U);
            EXPECT_EQ(f.protectedAsked[0].msg, c.message);
            EXPECT_EQ(f.protectedAsked[0].wParam, c.wParam);
            EXPECT_EQ(f.protectedAsked[0].chrg.cpMin, c.range.cpMin);
            EXPECT_EQ(f.protectedAsked[0].chrg.cpMax, c.range.cpMax);
            EXPECT_EQ(WindowText(f.edit.m_hWnd), refuse ? "head\nbody" : c.allowed);
        }
    }
}

TEST(RichEditCtrlTest, UnprotectedTextAndAControlThatDoesNotAskChangeFreely)
{
    RichFixture f;
    f.edit.SetWindowText("head\nbody");
    f.Protect(0, 5);
    f.AnswerProtected(1);
    // Position 7 is inside "body", past the protected range. After the "Y" the text is 10 long, so
    // the Backspace at 10 takes the final "y".
    f.edit.SetSel(7, 7);
    TypeText("Y");
    f.edit.SetSel(10, 10);
    PressKey(Qt::Key_Backspace);
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "head\nboYd");
    EXPECT_TRUE(f.protectedAsked.empty());
    // Without the protected-text notification in the mask the protection is not kept.
    f.edit.SetEventMask(ENM_CHANGE);
    // This character is still marked protected and the parent would still refuse, but it is no
    // longer asked.
    f.edit.SetSel(0, 1);
    f.edit.ReplaceSel("H");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "Head\nboYd");
    EXPECT_TRUE(f.protectedAsked.empty());
    EXPECT_GT(f.parent.Count(WM_COMMAND, EN_CHANGE), 0);
}

// Formats given while redrawing is off (a long text coloured range by range) read back at
// once, protect as any others, and a text change among them stays an undo step of its own.
TEST(RichEditCtrlTest, FormatsGivenWhileRedrawIsOffActAsAnyOthers)
{
    RichFixture f;
    f.edit.SetWindowText("head\nbody\nhead2");
    f.edit.SetModify(FALSE);
    // Leaves the replacement below as the only text change that Undo can take back.
    f.edit.EmptyUndoBuffer();
    f.edit.SendMessage(WM_SETREDRAW, FALSE, 0);
    f.Protect(0, 5);
    f.Protect(10, 15);
    f.edit.SetSel(5, 9);
    CHARFORMAT red{};
    red.dwMask = CFM_COLOR;
    red.crTextColor = RGB(0xFF, 0, 0);
    EXPECT_TRUE(f.edit.SetSelectionCharFormat(red));
    CHARFORMAT read{};
    // Position 11 is in the second protected range. The format has to be readable before redrawing
    // is switched on again.
    f.edit.SetSel(11, 12);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_NE(read.dwEffects & CFE_PROTECTED, 0U);
    f.edit.SetSel(7, 7);
    // TRUE makes the replacement undoable.
    f.edit.ReplaceSel("X", TRUE);
    f.edit.SetSel(6, 7);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_EQ(read.crTextColor, RGB(0xFF, 0, 0));
    f.edit.SendMessage(WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "head\nboXdy\nhead2");
    EXPECT_TRUE(f.edit.GetModify());

    // The protection holds; the first undo takes back the replacement alone.
    f.AnswerProtected(1);
    f.edit.SetSel(1, 1);
    TypeText("q");
    // The inserted "X" moved "head2" from 10 to 11, so 13 is inside it only if the protection
    // moved along with the text.
    f.edit.SetSel(13, 13);
    TypeText("q");
    EXPECT_EQ(f.protectedAsked.size(), 2U);
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "head\nboXdy\nhead2");
    EXPECT_TRUE(f.edit.Undo());
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "head\nbody\nhead2");
    // Undoing the text must not take the formats given around it.
    f.edit.SetSel(1, 2);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_NE(read.dwEffects & CFE_PROTECTED, 0U);
    f.edit.SetSel(5, 6);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_EQ(read.crTextColor, RGB(0xFF, 0, 0));
}

// A format given to a range reaches every character and break of it, however much of the range
// had it already (a range that already has it throughout is left as it is).
TEST(RichEditCtrlTest, AFormatReachesEveryPieceOfItsRangeWhateverItHadBefore)
{
    const COLORREF red = RGB(0xFF, 0, 0);
    struct Case
    {
        const char* name;
        // Ranges coloured with redrawing on, before the range under test is given with it off.
        std::vector<std::pair<long, long>> redBefore;
        std::pair<long, long> given;
        const char* redAfter; // one mark a position of "ab\ncd\nef": 'r' red
    };
    // Positions 2 and 5 are the breaks. In the second case only the break at 2 lacks the colour,
    // so a check that looked at letters alone would take the range as finished.
    const Case cases[] = {
        {"the last piece differs", {{0, 4}}, {0, 6}, "rrrrrr.."},
        {"only a break differs", {{0, 2}, {3, 5}}, {0, 5}, "rrrrr..."},
        {"the first piece differs", {{1, 8}}, {0, 8}, "rrrrrrrr"},
        {"nothing differs", {{0, 8}}, {2, 7}, "rrrrrrrr"},
        {"nothing was red", {}, {4, 7}, "....rrr."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RichFixture f;
        f.edit.SetWindowText("ab\ncd\nef");
        CHARFORMAT cf{};
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = red;
        for (const auto& [start, end] : c.redBefore)
        {
            f.edit.SetSel(start, end);
            EXPECT_TRUE(f.edit.SetSelectionCharFormat(cf));
        }
        f.edit.SendMessage(WM_SETREDRAW, FALSE, 0);
        f.edit.SetSel(c.given.first, c.given.second);
        EXPECT_TRUE(f.edit.SetSelectionCharFormat(cf));
        f.edit.SendMessage(WM_SETREDRAW, TRUE, 0);
        std::string after;
        for (long position = 0; position < 8; ++position)
        {
            CHARFORMAT read{};
            f.edit.SetSel(position, position + 1);
            f.edit.GetSelectionCharFormat(read);
            // The colour counts only while CFE_AUTOCOLOR is clear. With it set, the default text
            // colour is used whatever crTextColor holds.
            after += (read.crTextColor == red && !(read.dwEffects & CFE_AUTOCOLOR)) ? 'r' : '.';
        }
        EXPECT_EQ(after, c.redAfter);
    }
}

// While redrawing is off the selection is the control's own until it is switched on; the keys
// that move the caret, typing and the typing format all start from it.
TEST(RichEditCtrlTest, TheSelectionMadeWhileRedrawIsOffIsTheCaretsAfterwards)
{
    RichFixture f;
    f.edit.SetWindowText("abcdef\nghij");
    f.edit.SetSel(0, 0);
    f.edit.SendMessage(WM_SETREDRAW, FALSE, 0);
    f.edit.SetSel(2, 4);
    long start = 0;
    long end = 0;
    f.edit.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
    // A caret key given while redrawing is off moves from the selection made meanwhile.
    f.edit.SetSel(9, 9);
    // From 9 the key leads to 10. Starting from the caret as it was before redrawing went off, at
    // 0, it would lead to 1.
    PressKey(Qt::Key_Right);
    EXPECT_EQ(f.edit.GetCaretPosition(), 10);
    // A format given to an empty selection colours no text. It is kept for what is typed next at
    // this place.
    f.edit.SetSel(3, 3);
    CHARFORMAT red{};
    red.dwMask = CFM_COLOR;
    red.crTextColor = RGB(0xFF, 0, 0);
    EXPECT_TRUE(f.edit.SetSelectionCharFormat(red));
    f.edit.SendMessage(WM_SETREDRAW, TRUE, 0);
    f.edit.GetSel(start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
    TypeText("Z");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "abcZdef\nghij");
    CHARFORMAT read{};
    f.edit.SetSel(3, 4);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_EQ(read.crTextColor, RGB(0xFF, 0, 0));
    // The "d" after the typed "Z" keeps its own colour, so the format reached the new character
    // alone.
    f.edit.SetSel(4, 5);
    f.edit.GetSelectionCharFormat(read);
    EXPECT_NE(read.crTextColor, RGB(0xFF, 0, 0));
}

TEST(RichEditCtrlTest, LimitUndoModifyReadOnlyAndTheClipboard)
{
    RichFixture f;
    f.edit.LimitText(6);
    f.edit.SetWindowText("abcd");
    f.edit.SetSel(4, 4);
    // With a limit of 6, "e" and "f" fit and "g" is refused, which sends the one EN_MAXTEXT.
    TypeText("efg");
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "abcdef");
    EXPECT_EQ(f.parent.Count(WM_COMMAND, EN_MAXTEXT), 1);
    EXPECT_TRUE(f.edit.GetModify());
    EXPECT_TRUE(f.edit.CanUndo());
    EXPECT_TRUE(f.edit.Undo());
    // Undo takes back one typed character, the "f", not the whole run.
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "abcde");
    f.edit.EmptyUndoBuffer();
    EXPECT_FALSE(f.edit.CanUndo());
    f.edit.SetModify(FALSE);
    EXPECT_FALSE(f.edit.GetModify());

    // The limit of 6 would stop the paste below, which makes the text 7 long.
    f.edit.LimitText(100);
    f.edit.SetSel(1, 3);
    f.edit.Copy();
    f.edit.SetSel(5, 5);
    f.edit.Paste();
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "abcdebc");
    f.edit.SetSel(0, 2);
    // Cutting "ab" from "abcdebc" leaves "cdebc", which the read-only control then has to keep.
    f.edit.Cut();
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "cdebc");

    f.edit.SetReadOnly(TRUE);
    EXPECT_TRUE(f.edit.GetStyle() & ES_READONLY);
    f.edit.SetSel(0, 0);
    TypeText("q");
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(WindowText(f.edit.m_hWnd), "cdebc");
}

// Treats only a blank or an opening bracket as a delimiter, so its answers can be told from those
// of ordinary word rules. The index is compared with the length before the text is read. Other
// requests get 0.
int OnlyBlanks(LPSTR text, int current, int length, int code)
{
    if (code == WB_ISDELIMITER)
        return current < length && (text[current] == ' ' || text[current] == '(');
    return 0;
}

TEST(RichEditCtrlTest, SearchingAndTheWordBreakProcedure)
{
    RichFixture f;
    f.edit.SetWindowText("Level = level(LEVEL);\nlevels");
    struct Case
    {
        DWORD flags;
        LONG from;
        // As the end of the range, -1 means the end of the text.
        LONG to;
        LONG found;
    };
    // The words start at 0, 8, 14 and 22. From 9 on, matching case skips "LEVEL" and finds the
    // start of "levels", which the whole-word flag then rejects. Without FR_DOWN the search runs
    // backwards from 21 to 0.
    const Case cases[] = {
        {FR_DOWN, 0, -1, 0},
        {FR_DOWN | FR_MATCHCASE, 0, -1, 8},
        {FR_DOWN | FR_MATCHCASE, 9, -1, 22},
        {FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD, 9, -1, -1},
        {FR_DOWN | FR_MATCHCASE, 0, 6, -1},
        {FR_MATCHCASE, 21, 0, 14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.found);
        // Only the backward case looks for the capitals; the others look for "level".
        FINDTEXTEX find{{c.from, c.to}, c.flags & FR_MATCHCASE && c.found == 14 ? "LEVEL" : "level", {}};
        EXPECT_EQ(f.edit.FindText(c.flags, &find), c.found);
        if (c.found >= 0)
        {
            // The match's range comes back in chrgText, apart from chrg, which holds the range
            // searched.
            EXPECT_EQ(find.chrgText.cpMax - find.chrgText.cpMin, 5);
        }
    }
    // The procedure sees one byte per position, a character beyond ASCII as 0x80.
    ::SendMessage(f.edit.m_hWnd, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&OnlyBlanks));
    EXPECT_EQ(::SendMessage(f.edit.m_hWnd, EM_GETWORDBREAKPROC, 0, 0),
              reinterpret_cast<LRESULT>(&OnlyBlanks));
    // Position 13 is the bracket and 12 the "l" before it, so the two calls show both answers.
    EXPECT_EQ(::SendMessage(f.edit.m_hWnd, EM_FINDWORDBREAK, WB_ISDELIMITER, 13), 1);
    EXPECT_EQ(::SendMessage(f.edit.m_hWnd, EM_FINDWORDBREAK, WB_ISDELIMITER, 12), 0);
}

// The owner of the find dialog hears each request with the fields and flags as they stand.
class FindOwner : public CWnd
{
public:
    std::vector<DWORD> flags;
    std::vector<CString> texts;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message number is obtained at run time, so it is compared here and cannot be a case
        // label or a constant.
        if (message == CFindReplaceDialog::FindMessage())
        {
            CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
            EXPECT_NE(dialog, nullptr);
            if (dialog)
            {
                // Copied at each request, because the dialog goes on changing its flags and fields
                // between requests.
                flags.push_back(reinterpret_cast<FINDREPLACE*>(lParam)->Flags);
                texts.push_back(dialog->GetFindString() + "|" + dialog->GetReplaceString());
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(RichEditCtrlTest, FindReplaceDialogTellsItsOwner)
{
    FindOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    // Made with new and not deleted here, because the dialog deletes itself when its window is
    // destroyed. The window handle is kept for the check after that.
    auto* dialog = new CFindReplaceDialog;
    // FALSE asks for the replace form of the dialog, which has the second field.
    ASSERT_TRUE(dialog->Create(FALSE, "LEVEL", "TANK", FR_DOWN | FR_MATCHCASE, &owner));
    const HWND hwnd = dialog->m_hWnd;
    EXPECT_EQ(WindowText(::GetDlgItem(hwnd, IDC_FIND_WHAT)), "LEVEL");
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, IDC_FIND_MATCH_CASE), static_cast<UINT>(BST_CHECKED));
    ::SetWindowText(::GetDlgItem(hwnd, IDC_REPLACE_WITH), "PUMP");
    ClickControl(::GetDlgItem(hwnd, IDOK));
    ClickControl(::GetDlgItem(hwnd, IDC_FIND_REPLACE_ALL));
    // Ticking the box sends nothing by itself, so five clicks give four requests, and the flag
    // first appears in the third.
    ClickControl(::GetDlgItem(hwnd, IDC_FIND_WHOLE_WORD));
    ClickControl(::GetDlgItem(hwnd, IDC_FIND_REPLACE));
    ClickControl(::GetDlgItem(hwnd, IDCANCEL));
    ASSERT_EQ(owner.flags.size(), 4U);
    EXPECT_EQ(owner.flags[0], FR_DOWN | FR_MATCHCASE | FR_FINDNEXT);
    EXPECT_EQ(owner.flags[1], FR_DOWN | FR_MATCHCASE | FR_REPLACEALL);
    EXPECT_EQ(owner.flags[2], FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD | FR_REPLACE);
    EXPECT_TRUE(owner.flags[3] & FR_DIALOGTERM);
    // The field's present text is reported, not the "TANK" the dialog was opened with.
    EXPECT_EQ(owner.texts[0], "LEVEL|PUMP");
    // The dialog went with its window.
    EXPECT_FALSE(::IsWindow(hwnd));
    owner.DestroyWindow();
}
// Files dropped reach a control that accepts them as WM_DROPFILES with their paths; text
// dragged in is refused, so nothing passes by the protection.
class DropTarget : public CRichEditCtrl
{
public:
    std::vector<std::string> dropped;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DROPFILES)
        {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            // This index asks for the number of files instead of a path.
            const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
            for (UINT i = 0; i < count; ++i)
            {
                char path[256] = {};
                // Both calls return the length without the closing zero, whether or not a buffer
                // is given.
                EXPECT_EQ(DragQueryFile(drop, i, path, sizeof path), DragQueryFile(drop, i, nullptr, 0));
                dropped.emplace_back(path);
            }
            // Releases the drop's memory, so it has to come after the last path is read.
            DragFinish(drop);
            return 0;
        }
        return CRichEditCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST(RichEditCtrlTest, FilesDroppedArriveAsDropFiles)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    DropTarget edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 100), &parent, 61));
    edit.SetWindowText("text");
    auto drop = [&](QMimeData* data) {
        // Qt delivers drags over a scrolling widget to its viewport, not to the widget itself.
        QWidget* viewport = InnerOf(edit.m_hWnd)->findChild<QWidget*>("qt_scrollarea_viewport");
        ASSERT_NE(viewport, nullptr);
        // The enter event goes first, as in a real drag, before the drop is delivered.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.txt")});
    drop(&files);
    // Before DragAcceptFiles the same drop gives no message.
    EXPECT_TRUE(edit.dropped.empty());
    DragAcceptFiles(edit.m_hWnd, TRUE);
    drop(&files);
    // The paths arrive in the system's form, with backslashes, and the blank in a name is kept.
    EXPECT_EQ(edit.dropped, (std::vector<std::string>{"\\tmp\\a.txt", "\\tmp\\b c.txt"}));
    QMimeData text;
    text.setText("dragged");
    // Accepting files does not open the control to dragged text, so its content stays as it was.
    drop(&text);
    EXPECT_EQ(WindowText(edit.m_hWnd), "text");
}
} // namespace rich_edit_test
