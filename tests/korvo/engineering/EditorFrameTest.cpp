// The script editor's frame: the text taken into the project (byte for byte, in pieces, with
// both changed flags), closing with and without the question, the owner told, the compile error
// shown at its place, read-only, the caption, the options in the registry and their sheet, and
// import and export of text files.
#include "korvo/engineering/EditorFrame.h"

#include "korvo/engineering/EditorOptions.h"
#include "korvo/engineering/EditorView.h"
#include "lang/Resource.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/engineering/EditorFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using korvo::test::Editor;

namespace
{
// Answers a message box with a fixed button while the object lives and keeps its text and caption,
// so a test can count the boxes and read them. Tests open a block of their own around each object,
// which gives each check empty lists and takes the hook away at the block's end.
class Boxes
{
public:
    explicit Boxes(int answer = IDOK)
    {
        // The hook holds a pointer to this object and a copy of the answer, so the object must
        // stay where it is until the destructor takes the hook out.
        SetMessageBoxHook([this, answer](const MessageBoxRequest& request) {
            texts.emplace_back(request.text.GetString());
            captions.emplace_back(request.caption.GetString());
            return answer;
        });
    }
    // Sets an empty hook rather than putting back an earlier one: two of these objects must not
    // overlap, or the end of the inner one would leave the outer one without its hook.
    ~Boxes() { SetMessageBoxHook({}); }
    std::vector<std::string> texts;
    std::vector<std::string> captions;
};

// Records the message the closing frame posts.
class Owner : public CWnd
{
public:
    int notices = 0;
    // A real window is needed because the notice comes through the message queue; without
    // WS_VISIBLE the popup stays hidden.
    Owner() { CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    // The window goes while this class is still whole. Left to the base destructor, its last
    // messages could no longer reach the WindowProc below.
    ~Owner() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CEditorFrame::kOwnerNotice)
            ++notices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Reads a number straight from the registry, past EditorOptions::Load and its range checks, so a
// test sees what was really stored. A missing key gives 0xFFFFFFFF, which cannot be mistaken for
// the 0, 1 or 64 the tests expect.
DWORD StoredNumber(const char* name)
{
    HKEY key = nullptr;
    DWORD value = 0xFFFFFFFF;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, EditorOptions::kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    DWORD type = 0;
    DWORD size = sizeof value;
    RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return value;
}

// Sends one WM_CHAR per byte straight to the view, so the text has to be plain ASCII: a character
// of several bytes would arrive in pieces.
void Type(Editor& editor, const char* text)
{
    // All zeros means no key is down. A Ctrl or Shift left from an earlier simulated key could
    // otherwise turn the character into something else.
    const BYTE keys[256] = {};
    ::SetKeyboardState(keys);
    // The cast keeps a byte above 0x7F from being widened as a negative number into a huge WPARAM.
    for (const char* c = text; *c; ++c)
        editor.view->SendMessage(WM_CHAR, static_cast<unsigned char>(*c), 1);
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps \r\n as two bytes, which the comparison of exported text depends on. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace

// What the project gets back is byte for byte what it gave when nothing was changed.
TEST(EditorFrameTest, SaveToProjectKeepsTheTextAsItWas)
{
    // In turn: bare line feeds, CR LF pairs, both mixed with an empty last line, header lines with
    // the 0x05 marker, characters of two and four bytes without a closing line break, and 30000 +
    // 1 + 40000 = 70001 bytes, which is past 64 KB. The marker stands in a literal of its own
    // because "\x05C" would be read as one longer hex escape.
    const std::string texts[] = {
        "a = 1;\nb = 2;\n",
        "a = 1;\r\nb = 2;\r\n",
        "a;\r\nb;\nc;\r\n\r\n",
        "\x05"
        "Computer: PC Application: A\n\x05\n\x05MATH=M\n \n",
        "// čerpadlo 💧\r\nLEVEL = 1;",
        std::string(30000, 'x') + "\n" + std::string(40000, 'y'),
    };
    for (const std::string& text : texts)
    {
        // Twenty bytes are enough to tell the cases apart and keep the 70001-byte text out of a
        // failure message.
        SCOPED_TRACE(text.substr(0, 20));
        Editor editor(text, EditorOptions{});
        // The command is enabled only over a changed text; the saving is the same.
        editor.frame->SaveToProject();
        EXPECT_EQ(std::string(editor.link.script.GetString()), text);
        // Both flags are raised by the saving itself, although the text is the same as before.
        EXPECT_TRUE(editor.link.modified);
        EXPECT_TRUE(editor.link.scriptChanged);
        EXPECT_FALSE(editor.view->GetRichEditCtrl().GetModify());
    }
}

TEST(EditorFrameTest, ClosingAsksKeepsOrDropsTheChangesAndTellsTheOwner)
{
    struct Case
    {
        const char* name;
        bool change;
        DWORD savePrompt;
        int answer;
        // The number of boxes the closing must bring up; where it is 0, the answer in the row is
        // not used.
        int questions;
        const char* script;
    };
    // The last row answers No and still expects "xa;": with savePrompt 0 no box appears, so the
    // answer cannot drop the change.
    const Case cases[] = {
        {"unchanged asks nothing", false, 1, IDYES, 0, "a;"},
        {"Yes takes the changes", true, 1, IDYES, 1, "xa;"},
        {"No drops them", true, 1, IDNO, 1, "a;"},
        {"without the question the changes are taken", true, 0, IDNO, 0, "xa;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorOptions options;
        options.savePrompt = c.savePrompt;
        // The caret stands before the "a", so the typed "x" gives "xa;".
        Editor editor("^a;", options);
        Owner owner;
        editor.frame->SetOwnerDialog(&owner);
        // Set by hand so that the FALSE expected below can come from nothing but the closing.
        editor.link.editorOpen = TRUE;
        if (c.change)
            Type(editor, "x");
        // Put in place after the typing, so the count covers the closing alone.
        Boxes boxes(c.answer);
        editor.frame->SendMessage(WM_CLOSE, 0, 0);
        // The owner's notice is posted, not sent: without this pump it would still lie in the
        // queue when notices is compared.
        AfxPumpWaitingMessages();
        EXPECT_EQ(static_cast<int>(boxes.texts.size()), c.questions);
        // The list of captions is empty when nothing was asked, so its first element may be read
        // only in the other case.
        if (c.questions)
        {
            EXPECT_EQ(boxes.captions[0], "Script Editor");
        }
        EXPECT_EQ(editor.link.script, c.script);
        EXPECT_FALSE(editor.link.editorOpen);
        // The owner hears of the closing exactly once in all four cases, also when nothing was
        // changed or the changes were dropped.
        EXPECT_EQ(owner.notices, 1);
        // The options were written.
        EXPECT_EQ(StoredNumber("SavePrompt"), c.savePrompt);
    }
}

TEST(EditorFrameTest, CompileErrorIsShownAtItsPlace)
{
    // The compiler counts bytes: a line break of two bytes and a character of two are one
    // position each in the editor.
    const std::string text = "a;\r\nč = LEVEL;\r\n";
    const int errorByte = static_cast<int>(text.find("LEVEL"));
    Editor editor(text, EditorOptions{});
    {
        Boxes boxes;
        // A negative position stands for no place to show, so neither box nor text appears.
        editor.frame->ShowCompileError(-1, "nothing");
        EXPECT_TRUE(boxes.texts.empty());
    }
    {
        Boxes boxes;
        editor.frame->ShowCompileError(errorByte, "unknown name");
        ASSERT_EQ(boxes.texts.size(), 1U);
        EXPECT_EQ(boxes.texts[0], "unknown name");
        EXPECT_EQ(boxes.captions[0], "Script Editor");
        // The selection covers the whole word that starts at the offset, not just its first
        // character.
        EXPECT_EQ(editor.Shown(), "a;\nč = «LEVEL»;\n");
    }
    // The blank replaces the selected word. From here on the compiler's offset belongs to an older
    // text, and the box has to say so.
    Type(editor, " ");
    {
        Boxes boxes;
        editor.frame->ShowCompileError(errorByte, "unknown name");
        ASSERT_EQ(boxes.texts.size(), 1U);
        EXPECT_NE(boxes.texts[0].find("has been changed"), std::string::npos);
    }
}

TEST(EditorFrameTest, ReadOnlyCaptionAndToolBar)
{
    Editor editor("^a;", EditorOptions{});
    CString caption;
    editor.frame->GetWindowText(caption);
    EXPECT_EQ(caption, "Script Editor - Plant");
    editor.frame->SetReadOnly(TRUE);
    Type(editor, "x");
    EXPECT_EQ(editor.Shown(), "^a;");
    // The same key again, now with an effect: this shows that the refusal above came from the
    // read-only state and not from a key that failed to arrive.
    editor.frame->SetReadOnly(FALSE);
    Type(editor, "x");
    EXPECT_EQ(editor.Shown(), "x^a;");
    UINT id = 0;
    UINT style = 0;
    int image = 0;
    // Asks for the last button. A button missing from the table, or one too many, would put
    // another command at this index.
    editor.frame->m_wndToolBar.GetButtonInfo(CEditorFrame::kToolBarButtons - 1, id, style, image);
    EXPECT_EQ(id, static_cast<UINT>(ID_EDIT_UNDO));
    EXPECT_EQ(image, 8);
    // The view's tests read the caret position from pane 1, so they rely on this index.
    EXPECT_EQ(editor.frame->m_wndStatusBar.CommandToIndex(ID_EDITOR_POSITION), 1);
}

// Values are brought into range when read: a zero size never reaches the indentation.
TEST(EditorFrameTest, OptionsFromTheRegistry)
{
    korvo::test::LoadEnglishLanguageLibrary();
    // Removes what other tests stored, so that Load finds nothing and has to fall back on the
    // defaults.
    RegDeleteKey(HKEY_LOCAL_MACHINE, EditorOptions::kKey);
    EditorOptions options;
    // Differs from the default 2, so the check shows that Load overwrites a member even when the
    // registry holds no value for it.
    options.tabSize = 9;
    options.Load();
    EXPECT_EQ(options.tabSize, 2U);
    EXPECT_EQ(options.contextLines, 50U);
    EXPECT_EQ(options.fontName, "Courier");
    EXPECT_EQ(options.fontSize, 200U);
    EXPECT_EQ(options.savePrompt, 1U);

    struct Case
    {
        DWORD stored;
        DWORD tab;
        DWORD context;
    };
    // The rows touch both ends of the ranges: 0 rises to 1 everywhere, 100 falls to 64 for the two
    // sizes but is still allowed for the context lines, and 1000 falls to 64 and 100.
    for (const Case& c : {Case{0, 1, 1}, Case{100, 64, 100}, Case{1000, 64, 100}})
    {
        SCOPED_TRACE(c.stored);
        EditorOptions stored;
        stored.tabSize = stored.indentSize = stored.contextLines = c.stored;
        stored.Save();
        // A second object does the reading, so the values must have passed through the registry
        // and cannot be members left over from the first.
        EditorOptions read;
        read.Load();
        EXPECT_EQ(read.tabSize, c.tab);
        EXPECT_EQ(read.indentSize, c.tab);
        EXPECT_EQ(read.contextLines, c.context);
    }
}

TEST(EditorFrameTest, ClosingMaximizedStoresIt)
{
    Editor editor("a;", EditorOptions{});
    editor.frame->ShowWindow(SW_MAXIMIZE);
    // Lets the messages of the size change run before the rectangle is measured.
    AfxPumpWaitingMessages();
    CRect maximized;
    // Measured before the closing, after which there may be no window left to ask.
    editor.frame->GetWindowRect(&maximized);
    editor.frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(StoredNumber("Maximized"), 1U);
    // The registry holds unsigned numbers while a coordinate may be negative; the cast turns
    // 0xFFFFFFF8 back into -8.
    EXPECT_EQ(static_cast<LONG>(StoredNumber("WindowRight")), maximized.right);
    EXPECT_EQ(static_cast<LONG>(StoredNumber("WindowBottom")), maximized.bottom);
}

// The sheet: a size typed as 0 is 1 when the field is left, 100 is 64; the braces box and the
// context field follow auto indent 2; OK hands the values to the frame.
TEST(EditorFrameTest, OptionsSheet)
{
    Editor editor("a;", EditorOptions{});
    korvo::test::ModalSteps steps;
    HWND tabsPage = nullptr;
    std::vector<std::string> shown;
    // Starts as TRUE so that the check after the sheet fails if the step does not get as far as
    // setting it.
    BOOL bracketsEnabled = TRUE;
    // The step is queued before the command is sent, because the sheet is modal and SendMessage
    // returns only when it has closed. What it finds goes into the variables above and is compared
    // afterwards.
    steps.Add([&] {
        HWND sheet = ::GetActiveWindow();
        auto* sheetWnd = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(sheet));
        ASSERT_NE(sheetWnd, nullptr);
        CString caption;
        sheetWnd->GetWindowText(caption);
        EXPECT_EQ(caption, "Editor Options");
        CString cancel;
        sheetWnd->GetDlgItem(IDCANCEL)->GetWindowText(cancel);
        EXPECT_EQ(cancel, "Cancel");
        // The Apply button may be absent or merely hidden; testing the pointer first keeps the
        // absent case from a null call.
        EXPECT_FALSE(sheetWnd->GetDlgItem(ID_APPLY_NOW) &&
                     sheetWnd->GetDlgItem(ID_APPLY_NOW)->IsWindowVisible());
        korvo::test::SaveScreenshot(sheet, "editor_options_700.png");
        // Pages count from 0, so this is the second one. Its handle is taken after the switch
        // because a page's window is created when the page is first shown.
        sheetWnd->SetActivePage(1);
        tabsPage = sheetWnd->GetActivePage()->m_hWnd;
        CWnd* page = CWnd::FromHandle(tabsPage);
        // "0" becomes 1 and "100" becomes 64; "x" is no number, so the field goes back to the last
        // good value, 64.
        for (const char* typed : {"0", "100", "x"})
        {
            // Setting the text does not move the focus, so the notice of leaving the field is sent
            // by hand: identifier in the low word, code in the high word, the control's handle in
            // lParam.
            page->SetDlgItemText(IDC_EDOPT_TAB_SIZE, typed);
            page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDOPT_TAB_SIZE, EN_KILLFOCUS),
                              reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_EDOPT_TAB_SIZE)->m_hWnd));
            CString value;
            page->GetDlgItemText(IDC_EDOPT_TAB_SIZE, value);
            shown.emplace_back(value.GetString());
        }
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDOPT_INDENT_KEEP, BN_CLICKED),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_EDOPT_INDENT_KEEP)->m_hWnd));
        // FALSE only if both controls are disabled, so one flag is enough to check the two.
        bracketsEnabled = page->GetDlgItem(IDC_EDOPT_BRACKETS)->IsWindowEnabled() ||
                          page->GetDlgItem(IDC_EDOPT_CONTEXT_LINES)->IsWindowEnabled();
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDOPT_INDENT_SMART, BN_CLICKED),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_EDOPT_INDENT_SMART)->m_hWnd));
        EXPECT_TRUE(page->GetDlgItem(IDC_EDOPT_BRACKETS)->IsWindowEnabled());
        korvo::test::SaveScreenshot(sheet, "editor_options_701.png");
        // Ends the modal loop; without it the SendMessage below would not return.
        sheetWnd->PressButton(PSBTN_OK);
    });
    editor.frame->SendMessage(WM_COMMAND, ID_SCRIPT_OPTIONS, 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "64", "64"}));
    EXPECT_FALSE(bracketsEnabled);
    EXPECT_EQ(editor.frame->m_options.tabSize, 64U);
    EXPECT_EQ(editor.frame->m_options.autoIndent, 2U);
    // The new size must reach the open view at once, and the registry as well, without waiting for
    // the frame to close.
    EXPECT_EQ(editor.view->m_nTabSize, 64);
    EXPECT_EQ(StoredNumber("TabSize"), 64U);
}

TEST(EditorFrameTest, ImportAndExport)
{
    Editor editor("old;", EditorOptions{});
    const std::string folder = korvo::test::NewTestFolder();
    const std::string in = folder + "/in.txt";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the import opens it.
    std::ofstream(in, std::ios::binary) << "a;\r\n\x05MATH=x\r\nb;";
    ASSERT_TRUE(editor.view->ImportFile(SystemPath(in)));
    // The marker read in is a blank: the line is plain text.
    EXPECT_EQ(std::string(editor.view->ReadWholeText().GetString()), "a;\r\n MATH=x\r\nb;");
    // An import counts as a change by the user, so closing would have something to ask about.
    EXPECT_TRUE(editor.view->GetRichEditCtrl().GetModify());
    // Puts other text in place so that the next import has a visible effect.
    editor.view->SetWindowText("old;");
    // A file dropped on the view is imported the same way.
    editor.view->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle({SystemPath(in)})), 0);
    EXPECT_EQ(std::string(editor.view->ReadWholeText().GetString()), "a;\r\n MATH=x\r\nb;");
    editor.view->SetWindowText("old;");

    const std::string bad = folder + "/bad.txt";
    // The byte 0xFF cannot occur in UTF-8, so this file has no valid reading as text.
    std::ofstream(bad, std::ios::binary) << "a\xff;";
    {
        Boxes boxes;
        EXPECT_FALSE(editor.view->ImportFile(SystemPath(bad)));
        ASSERT_EQ(boxes.texts.size(), 1U);
        EXPECT_EQ(boxes.texts[0], "The file could not be read.");
    }
    const std::string large = folder + "/large.txt";
    {
        std::ofstream out(large, std::ios::binary);
        const std::string block(1 << 20, 'x');
        // 16 blocks of 1048576 bytes and the "y" make 16777217 bytes, one more than 16 MiB.
        for (int i = 0; i < 16; ++i)
            out << block;
        out << 'y';
    }
    {
        Boxes boxes;
        EXPECT_FALSE(editor.view->ImportFile(SystemPath(large)));
        ASSERT_EQ(boxes.texts.size(), 1U);
        EXPECT_EQ(boxes.texts[0], "The file is too large for the editor.");
        // Checked after both refusals: neither the unreadable nor the oversized file may touch the
        // text already there.
        EXPECT_EQ(editor.view->ReadWholeText(), "old;");
    }

    // Mixed line ends, so that an export which made them uniform would be noticed.
    editor.view->SetWindowText("x;\r\ny;\n");
    const std::string out = folder + "/out.txt";
    EXPECT_TRUE(editor.view->ExportFile(SystemPath(out)));
    EXPECT_EQ(ReadFile(out), "x;\r\ny;\n");
    {
        Boxes boxes;
        // The folder "missing" was not created, so the file cannot be opened for writing.
        EXPECT_FALSE(editor.view->ExportFile(SystemPath(folder + "/missing/out.txt")));
        EXPECT_EQ(boxes.texts.size(), 1U);
        // The log holds one entry for the whole test: the failed export is logged, while the two
        // refused imports above only showed a box.
        EXPECT_EQ(editor.link.logged.size(), 1U);
    }
}
