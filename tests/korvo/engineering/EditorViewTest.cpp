// The script editor's view: the first display of a joined module text, the protection of its
// header lines, the editing aids (Tab, Shift+Tab, block indentation, Enter, braces, the matching
// bracket), caret movement by tokens and to partners, the clipboard and the search repeat.
#include "korvo/engineering/EditorView.h"

#include "korvo/engineering/EditorFrame.h"
#include "lang/Resource.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/engineering/EditorFixture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

using korvo::test::Editor;

namespace
{
// The options a case may vary. The tests fill them by position, so the order of the fields
// matters: {4, 2, 1, 2, 1, 50} is tab, indent, spaces, autoIndent, brackets, context. Fields left
// out at the end keep the defaults given here.
struct Options
{
    DWORD tab = 4;
    DWORD indent = 2;
    // 1 indents with blanks, 0 with tab characters.
    DWORD spaces = 1;
    // 0 gives no indentation, 1 repeats that of the line before, 2 also looks at what the line
    // says and at braces.
    DWORD autoIndent = 0;
    DWORD brackets = 0;
    DWORD context = 50;
};

// Sets six options from the case and leaves the rest as EditorOptions has them, so the expected
// texts do not depend on the editor's default sizes.
EditorOptions Make(const Options& o)
{
    EditorOptions options;
    options.tabSize = o.tab;
    options.indentSize = o.indent;
    options.insertSpaces = o.spaces;
    options.autoIndent = o.autoIndent;
    options.brackets = o.brackets;
    options.contextLines = o.context;
    return options;
}

// What a case does: a character typed, a key pressed (with modifiers), or a command.
struct Action
{
    // Zero means unused. Do takes the first field that is set, in the order ch, vk, command, so an
    // action should fill just one of them (keys goes with vk).
    UINT ch = 0;
    UINT vk = 0;
    UINT keys = 0;
    UINT command = 0;
};
Action Char(UINT ch)
{
    return Action{ch, 0, 0, 0};
}
Action Key(UINT vk, UINT keys = 0)
{
    return Action{0, vk, keys, 0};
}
Action Command(UINT id)
{
    return Action{0, 0, 0, id};
}

// Sends the action the way its kind arrives in use: a character as WM_CHAR to the view, a key
// through the simulated keyboard, a command to the frame, which routes it onward.
void Do(Editor& editor, const Action& action)
{
    if (action.ch)
    {
        // Typed with no key held (a key simulated before may have left its modifiers down).
        const BYTE keys[256] = {};
        ::SetKeyboardState(keys);
        editor.view->SendMessage(WM_CHAR, action.ch, 1);
    }
    else if (action.vk)
        ::SimulateKey(editor.view->m_hWnd, action.vk, action.keys);
    else
        editor.frame->SendMessage(WM_COMMAND, action.command, 0);
    // Lets posted messages run, so that the text, caret and beeps compared next are final.
    AfxPumpWaitingMessages();
}

struct Case
{
    const char* name;
    std::string before; // "^" the caret; "«" and "»" a selection from its anchor to the caret
    Options options;
    Action action;
    // The text expected afterwards, with caret and selection marked as in before.
    std::string after;
    // The beeps expected; a negative number leaves them unchecked.
    int beeps;
};

// Gives each case an editor of its own, so neither text, undo steps nor a held key's count can
// pass from one case to the next.
void RunCases(const Case* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Editor editor(c.before, Make(c.options));
        // Created after the editor, so it counts the beeps of the action and none from setting up.
        korvo::test::BeepCounter beeps;
        Do(editor, c.action);
        EXPECT_EQ(editor.Shown(), c.after);
        if (c.beeps >= 0)
        {
            EXPECT_EQ(beeps.count, c.beeps);
        }
    }
}
} // namespace

TEST(EditorViewTest, TabShiftTabAndBlockIndent)
{
    const Options spaces{4, 2, 1};
    const Options tabs{4, 2, 0};
    // Worked examples: with tab size 4, column 5 needs three blanks to reach column 8. A block
    // moves by the indent size instead, so "a" gets two blanks. A line in which the selection ends
    // is left alone, even when it ends after the line's first character. When Shift+Tab meets a
    // tab it counts the tab as 4 columns, takes off 2 and writes the remaining 2 as blanks.
    const Case cases[] = {
        {"blanks to the next tab stop", "abcde^", spaces, Char('\t'), "abcde   ^", 0},
        {"a tab character", "ab^", tabs, Char('\t'), "ab\t^", 0},
        {"within one line the selection goes", "a«bc»d", spaces, Char('\t'), "a\t^d", 0},
        {"Shift+Tab moves back to the tab stop", "abcde^", spaces, Key(VK_TAB, MK_SHIFT), "ab^cde", 0},
        {"Shift+Tab at column 0 goes into the line before", "abcdef\n^x", spaces, Key(VK_TAB, MK_SHIFT),
         "abc^def\nx", 0},
        {"block indent with blanks", "«a\nb\n»c", spaces, Char('\t'), "«  a\n  b\n»c", 0},
        {"block indent with a tab", "«a\nb\n»c", tabs, Char('\t'), "«\ta\n\tb\n»c", 0},
        {"lines of blanks stay", "«a\n  \nb\n»", spaces, Char('\t'), "«  a\n  \n  b\n»", 0},
        {"the line of the selection's end stays", "«a\nb»c", spaces, Char('\t'), "«  a\n»bc", 0},
        {"Shift+Tab over tabs", "«\ta\n\tb\n»", spaces, Key(VK_TAB, MK_SHIFT), "«  a\n  b\n»", 0},
        {"Shift+Tab empties blank lines", "« \n  x\n»", spaces, Key(VK_TAB, MK_SHIFT), "«\nx\n»", 0},
    };
    RunCases(cases, std::size(cases));
}

// A Tab held down over several lines counts its repeats and indents once, when it goes up.
TEST(EditorViewTest, HeldTabIndentsWhenReleased)
{
    Editor editor("«a\nb\n»", EditorOptions{});
    const HWND view = editor.view->m_hWnd;
    ASSERT_TRUE(::SimulateKeyDown(view, VK_TAB));
    // The last argument marks this key down as a repeat of the first, as the keyboard sends it
    // while a key is held. Together they make two.
    ASSERT_TRUE(::SimulateKeyDown(view, VK_TAB, 0, TRUE));
    // The text must stay as it is while the key is down, since the indentation is due at its
    // release.
    EXPECT_EQ(editor.Shown(), "«a\nb\n»");
    ASSERT_TRUE(::SimulateKeyUp(view, VK_TAB));
    // Two repeats of the indent size 2.
    EXPECT_EQ(editor.Shown(), "«    a\n    b\n»");
}

TEST(EditorViewTest, EnterIndentsAndBracesAlign)
{
    const Options none{4, 2, 1, 0};
    const Options keep{4, 2, 1, 1};
    // Indentation by content, braces aligned, and up to 50 lines searched for the partner.
    const Options smart{4, 2, 1, 2, 1, 50};
    // The same without the aligning of braces: a typed "}" stays where the caret is.
    const Options smartNoBraces{4, 2, 1, 2, 0, 50};
    // Worked examples: under keep, two blanks and a tab count 2 + 4 = 6 columns, so the new line
    // gets six blanks. Under smart, a condition indented by 2 puts the next line at 2 + 2 = 4. In
    // the row with one context line, the "{" stands three lines above the "}", so it is not found
    // and the "}" goes to column 0, as if there were none.
    const Case cases[] = {
        {"no auto indent", "  a^", none, Char('\r'), "  a\n^", 0},
        {"keep: tabs count tab size", "  \tb^", keep, Char('\r'), "  \tb\n      ^", 0},
        {"smart: a condition indents", "if (x)^", smart, Char('\r'), "if (x)\n  ^", 0},
        {"smart: a statement keeps", "  a = 1;^", smart, Char('\r'), "  a = 1;\n  ^", 0},
        {"smart: a comment keeps", "  // c^", smart, Char('\r'), "  // c\n  ^", 0},
        {"smart: a closing brace keeps", "  }^", smart, Char('\r'), "  }\n  ^", 0},
        {"smart: in the middle of a line", "  if (x)^ y", smart, Char('\r'), "  if (x)\n    ^ y", 0},
        {"'{' takes the line before's indentation", "  if (x)\n^", smart, Char('{'), "  if (x)\n  {^", 0},
        {"'{' after a lone '{' stays", "{\n      ^", smart, Char('{'), "{\n      {^", 0},
        {"'}' lines up with its '{'", "  {\n    a;\n      ^", smart, Char('}'), "  {\n    a;\n  }^", 0},
        {"'}' without '{' goes to column 0", "    ^", smart, Char('}'), "}^", 0},
        {"'}' outside the context lines", "{\na\nb\n   ^", Options{4, 2, 1, 2, 1, 1}, Char('}'),
         "{\na\nb\n}^", 0},
        {"braces not aligned", "  {\n    a;\n      ^", smartNoBraces, Char('}'), "  {\n    a;\n      }^", 0},
    };
    RunCases(cases, std::size(cases));
}

TEST(EditorViewTest, MatchingBracket)
{
    // The search may go 2 lines far, which the last case passes with a partner four lines away.
    const Options context{4, 2, 1, 0, 0, 2};
    // The caret lands before the partner, not after it. A bracket right after the caret is taken
    // first, then the one before it. Nesting counts brackets of the same kind: in "([)" the "[" is
    // skipped. Where there is nothing to match there is one beep, and a longer selection collapses
    // to its end.
    const Case cases[] = {
        {"forwards, nested", "^(a(b)c)", context, Command(ID_SCRIPT_MATCH_BRACKET), "(a(b)c^)", 0},
        {"backwards from the one before the caret", "(a(b)c)^", context, Command(ID_SCRIPT_MATCH_BRACKET),
         "^(a(b)c)", 0},
        {"other kinds are passed over", "([)^", context, Command(ID_SCRIPT_MATCH_BRACKET), "^([)", 0},
        {"a selected bracket", "x«{»a}", context, Command(ID_SCRIPT_MATCH_BRACKET), "x{a^}", 0},
        {"a selection of more collapses", "«ab»", context, Command(ID_SCRIPT_MATCH_BRACKET), "ab^", 1},
        {"no bracket", "ab^c", context, Command(ID_SCRIPT_MATCH_BRACKET), "ab^c", 1},
        {"beyond the context lines", "^{\n\n\n\n}", context, Command(ID_SCRIPT_MATCH_BRACKET), "^{\n\n\n\n}",
         1},
    };
    RunCases(cases, std::size(cases));
}

TEST(EditorViewTest, CaretMovesByTokensHomeAndPartners)
{
    const Options o;
    const Case cases[] = {
        {"Ctrl+Right over a word", "^abc == d", o, Key(VK_RIGHT, MK_CONTROL), "abc ^== d", 0},
        {"Ctrl+Right over an operator", "abc ^== d", o, Key(VK_RIGHT, MK_CONTROL), "abc == ^d", 0},
        {"Ctrl+Left to a delimiter", "f(x)^", o, Key(VK_LEFT, MK_CONTROL), "f(x^)", 0},
        {"Ctrl+Shift+Left extends", "ab cd^", o, Key(VK_LEFT, MK_CONTROL | MK_SHIFT), "ab »cd«", 0},
        {"Ctrl+Left at the start beeps", "^ab", o, Key(VK_LEFT, MK_CONTROL), "^ab", 1},
        {"Shift+Left grows at the caret", "a«b»c", o, Key(VK_LEFT, MK_SHIFT), "a^bc", 0},
        {"Shift+Right grows", "a«b»c", o, Key(VK_RIGHT, MK_SHIFT), "a«bc»", 0},
        {"Shift+Left at the start beeps", "^ab", o, Key(VK_LEFT, MK_SHIFT), "^ab", 1},
        {"Home to the first non-blank", "   ab^", o, Key(VK_HOME), "   ^ab", 0},
        {"Home again to column 0", "   ^ab", o, Key(VK_HOME), "^   ab", 0},
        {"Home on a header line skips the marker", "\x05MATH=a^", o, Key(VK_HOME), "\x05^MATH=a", 0},
        {"Ctrl+] on a bracket", "^{a{b}c}", o, Key(VK_OEM_6, MK_CONTROL), "{a{b}c^}", 0},
        {"Shift+Ctrl+] selects the pair", "x^(a)y", o, Key(VK_OEM_6, MK_CONTROL | MK_SHIFT), "x«(a)»y", 0},
        {"the first of four quotes", "^\"a\" \"b\"", o, Key(VK_OEM_6, MK_CONTROL), "\"a^\" \"b\"", 0},
        {"the third of four quotes", "\"a\" ^\"b\"", o, Key(VK_OEM_6, MK_CONTROL), "\"a\" \"b^\"", 0},
        {"a comment's end", "^/* a /* b */ c */x", o, Key(VK_OEM_6, MK_CONTROL), "/* a /* b */ c ^*/x", 0},
        {"an open comment selects to the end", "^/* a", o, Key(VK_OEM_6, MK_CONTROL | MK_SHIFT), "«/* a»", 0},
        {"a line comment's line end", "^// a\nb", o, Key(VK_OEM_6, MK_CONTROL), "// a^\nb", 0},
        {"nothing to pair", "^ab", o, Key(VK_OEM_6, MK_CONTROL), "^ab", 1},
    };
    RunCases(cases, std::size(cases));
}

// Header lines: typing at a line start that is no header is let through (the character in the
// text colour, unprotected); Backspace, Delete, typing inside and pasting or cutting over them
// are refused.
TEST(EditorViewTest, HeaderLinesAreProtected)
{
    // The marker is a literal of its own because the "C" after it would be read as part of the hex
    // escape.
    const char* head = "\x05"
                       "Computer: PC Application: A\n\x05\n";
    const Options o;
    const std::string h = head;
    // The empty after texts are not used: the loop below compares with what the editor showed
    // before the action. The rows with keys and characters leave the beeps open with -1, while a
    // refused command must beep once.
    const Case cases[] = {
        {"Backspace after a header", h + "\x05MATH=a\n^body", o, Key(VK_BACK), "", -1},
        {"Delete at a header's end", h + "\x05MATH=a^\nbody", o, Key(VK_DELETE), "", -1},
        {"typing inside a header", h + "\x05MA^TH=a\nbody", o, Char('x'), "", -1},
        {"typing before a marker", h + "^\x05MATH=a\nbody", o, Char('x'), "", -1},
        {"pasting over a header", h + "\x05«MATH»=a\nbody", o, Command(ID_EDIT_PASTE), "", 1},
        {"cutting a header", h + "\x05«MATH»=a\nbody", o, Command(ID_EDIT_CUT), "", 1},
        {"cutting over a header's edge", h + "\x05MATH=«a\nbo»dy", o, Command(ID_EDIT_CUT), "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Editor editor(c.before, Make(c.options));
        // The clipboard must hold text, or the paste could fail for want of content and not
        // because of the header.
        korvo::test::PutClipboardText("pasted");
        korvo::test::BeepCounter beeps;
        // Taken with caret and selection marks, so a refused action must leave these in place too,
        // not just the text.
        const std::string shown = editor.Shown();
        Do(editor, c.action);
        EXPECT_EQ(editor.Shown(), shown);
        if (c.beeps >= 0)
        {
            EXPECT_EQ(beeps.count, c.beeps);
        }
    }

    // The caret is at the start of a body line, directly behind a protected line break. The typed
    // character must not take over the protection or the grey of the header.
    Editor editor(h + "\x05MATH=a\n^body", EditorOptions{});
    Do(editor, Char('x'));
    EXPECT_EQ(editor.Shown(), h + "\x05MATH=a\nx^body");
    CHARFORMAT format{};
    // The header "\x05MATH=a" and its line break are 8 characters, so the typed "x" is at h.size()
    // + 8.
    editor.Select(h.size() + 8, h.size() + 9);
    editor.view->GetRichEditCtrl().GetSelectionCharFormat(format);
    EXPECT_EQ(format.dwEffects & CFE_PROTECTED, 0U);
    EXPECT_EQ(format.crTextColor, RGB(0, 0, 0));
    // Enter at that line start, and a paste there, are typing too.
    Editor enter(h + "\x05MATH=a\n^body", EditorOptions{});
    Do(enter, Char('\r'));
    EXPECT_EQ(enter.Shown(), h + "\x05MATH=a\n\n^body");
    // A marker pasted as it is could make a body line look like a header, so it has to arrive as a
    // blank: "p q".
    korvo::test::PutClipboardText("p\x05q");
    Do(enter, Command(ID_EDIT_PASTE));
    EXPECT_EQ(enter.Shown(), h + "\x05MATH=a\n\np q^body");
}

TEST(EditorViewTest, FirstDisplayColoursHeadersAndCopyBlanksMarkers)
{
    // Two head lines and then two modules, the second with a group in its header. The text is
    // ASCII with single line feeds, so byte offsets found in it are also positions in the control.
    const std::string text = "\x05"
                             "Computer: PC1 Application: Control\n\x05\n"
                             "\x05MATH=Pumps\nif (LEVEL > 80) { PUMP = 1; }\n"
                             "\x05GROUP=Hall A MATH=Valves\nVALVE = 0;\n";
    Editor editor(text, EditorOptions{});
    CRichEditCtrl& control = editor.view->GetRichEditCtrl();
    // Colouring and protecting the headers must leave no undo step behind and must not mark the
    // text as changed, or closing an untouched editor would ask about saving.
    EXPECT_FALSE(control.CanUndo());
    EXPECT_FALSE(control.GetModify());
    EXPECT_EQ(editor.frame->m_wndStatusBar.GetPaneText(1), "1, 1");
    struct Probe
    {
        long position;
        COLORREF colour;
        bool isProtected;
    };
    const long pumps = static_cast<long>(text.find("\x05MATH=Pumps"));
    // "\x05MATH=Pumps" is 11 characters, so its line break is at pumps + 11 and the body starts at
    // pumps + 12; the last probe reads the "f" of "if". The protection includes the line break,
    // because deleting it would join the body to the header.
    const Probe probes[] = {
        {0, ::GetSysColor(COLOR_WINDOW), true},    // the head's marker, invisible
        {3, RGB(0xC0, 0xC0, 0xC0), true},          // the head's text
        {pumps + 3, RGB(0xC0, 0xC0, 0xC0), true},  // a header
        {pumps + 11, RGB(0xC0, 0xC0, 0xC0), true}, // its line break
        {pumps + 13, RGB(0, 0, 0), false},         // the body
    };
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(probe.position);
        // The control reports the format of the selection, so exactly one character is selected
        // for each probe.
        editor.Select(probe.position, probe.position + 1);
        CHARFORMAT format{};
        control.GetSelectionCharFormat(format);
        EXPECT_EQ(format.crTextColor, probe.colour);
        EXPECT_EQ((format.dwEffects & CFE_PROTECTED) != 0, probe.isProtected);
    }
    // 14 characters: the marker, the rest of the header, the line break and "if". The marker
    // reaches the clipboard as a blank.
    editor.Select(pumps, pumps + 14);
    editor.frame->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    EXPECT_EQ(korvo::test::ClipboardText(), " MATH=Pumps\nif");
    // The text reads back as it was set.
    EXPECT_EQ(editor.view->ReadWholeText(), text.c_str());
    editor.Select(pumps + 12, pumps + 12);
    editor.view->ShowPosition();
    EXPECT_EQ(editor.frame->m_wndStatusBar.GetPaneText(1), "4, 1");
    korvo::test::SaveScreenshot(editor.frame->m_hWnd, "script_editor.png");
}

TEST(EditorViewTest, RepeatFindsTheLastSearchAgainFromTheTop)
{
    Editor editor("LEVEL a; level b; LEVEL^ c;", EditorOptions{});
    // The last search is shared by all views, so it can be set here without opening the find
    // dialog.
    CRichEditView::LastFind().find = "LEVEL";
    // Behind the caret there is no further match, so the search goes on from the top and finds the
    // first word.
    Do(editor, Command(ID_EDIT_REPEAT));
    EXPECT_EQ(editor.Shown(), "«LEVEL» a; level b; LEVEL c;");
    // The second search starts behind the first match and passes over "level", which differs in
    // case.
    Do(editor, Command(ID_EDIT_REPEAT));
    EXPECT_EQ(editor.Shown(), "LEVEL a; level b; «LEVEL» c;");
    // A search without a match leaves the selection where it was.
    CRichEditView::LastFind().find = "none";
    Do(editor, Command(ID_EDIT_REPEAT));
    EXPECT_EQ(editor.Shown(), "LEVEL a; level b; «LEVEL» c;");
    // Outlives this editor because it is static; emptied so that a later test does not start with
    // this search.
    CRichEditView::LastFind().find.Empty();
}

// The word-break procedure: blanks (not the marker), delimiters and the first character of a
// two-character operator end words; other questions go to the procedure it stands before.
TEST(EditorViewTest, WordBreakProcedure)
{
    char text[] = "a == b\x05x;y/*z";
    const int length = static_cast<int>(std::strlen(text));
    struct Case
    {
        int position;
        int delimiter;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {6, 1}, {7, 0}, {8, 1}, {10, 1}, {12, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(CHugeEditView::WordBreak(text, c.position, length, WB_ISDELIMITER), c.delimiter);
    }
    EXPECT_EQ(CHugeEditView::WordBreak(text, 3, length, WB_MOVEWORDLEFT), 0);
}

// The text the view reads is read again after every change of the control, whatever made it,
// and not before: a change of the text between two reads is always seen.
TEST(EditorViewTest, TheTextReadFollowsEveryChange)
{
    Editor editor("a = 1;^\nb = 2;\n", Make({}));
    CRichEditCtrl& control = editor.view->GetRichEditCtrl();
    // The steps run in this order on one editor and build on each other: "undone" takes back the
    // replacement of the step before it. The last one changes formats but no characters.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"typed", [&] { Do(editor, Char('x')); }},
        {"Backspace", [&] { Do(editor, Char(VK_BACK)); }},
        {"replaced", [&] {
             control.SetSel(0, 1);
             // TRUE makes the replacement undoable, which the next step needs.
             control.ReplaceSel("c", TRUE);
         }},
        {"undone", [&] { control.Undo(); }},
        {"set anew", [&] { editor.view->SetWindowText("z = 3;\n"); }},
        {"coloured only", [&] { editor.view->ColorHeaderLines(); }},
    };
    for (const auto& [name, step] : steps)
    {
        SCOPED_TRACE(name);
        // Read before the step, so that any text kept from this reading is out of date afterwards.
        // If a change went unnoticed, the comparison below would find the old text.
        editor.view->ReadText();
        step();
        // The view gives UTF-16 and the control UTF-8, so one side is converted. The range 0 to -1
        // is the whole text.
        EXPECT_EQ(std::string(Utf16ToUtf8(editor.view->ReadText()).GetString()),
                  std::string(control.GetTextRange(0, -1).GetString()));
    }
    // Setting the text puts the caret at the start, and the colouring that follows must not leave
    // it or a selection elsewhere.
    EXPECT_EQ(editor.Shown(), "^z = 3;\n");
}
