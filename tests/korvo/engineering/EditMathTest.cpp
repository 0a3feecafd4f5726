// The script module list: the joined text of an application's modules (head, prefixed header
// lines, bodies), the split back with its check of the header lines, a module met twice, and the
// dialog's OK and Cancel over two applications.
#include "korvo/engineering/EditMath.h"

#include "korvo/engineering/ScriptEditorLink.h"
#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsConfObject.h"
#include "lang/Resource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/engineering/ScriptEditorFixture.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using korvo::test::FakeLink;
using korvo::test::Registry;

// Answers every message box with one fixed button and keeps the texts in the order shown. The hook
// holds this object's address, so the object must stay in place while boxes can appear. The
// destructor sets an empty hook, not a former one, so only one Answers should be alive at a time.
class Answers
{
public:
    explicit Answers(int answer)
    {
        SetMessageBoxHook([this, answer](const MessageBoxRequest& request) {
            texts.emplace_back(request.text.GetString());
            return answer;
        });
    }
    ~Answers() { SetMessageBoxHook({}); }
    std::vector<std::string> texts;
};

// Joins with the modules' own texts.
CString Joined(FakeLink& link, CDbsConfObject& entry)
{
    CEditMath dialog(link);
    CArray<CConfMathObject*, CConfMathObject*> modules;
    link.GetModules(modules);
    // JoinedText takes the bodies from m_texts by module name, so the map is filled from the
    // modules first. The dialog is never shown; it serves only to join.
    for (int i = 0; i < modules.GetSize(); ++i)
        dialog.m_texts.SetAt(modules[i]->m_strName, modules[i]->m_strText);
    return dialog.JoinedText(entry);
}
} // namespace

TEST(EditMathTest, JoinedTextHasTheHeadAndPrefixedHeadersInTreeOrder)
{
    korvo::test::LoadEnglishLanguageLibrary();
    Registry r;
    CConfMathObject* pumps = r.Module("Pumps", "a = 1;");
    CConfMathObject* empty = r.Module("Empty", "");
    CConfMathObject* deep = r.Module("Deep", "x;\r\ny;");
    CConfGroup* east = r.Group("East: wing", {deep, r.Screen("Overview")});
    CConfGroup* hall = r.Group("Hall A", {empty, east});
    CConfGroup* unused = r.Group("Unused", {r.Screen("Other")});
    CDbsConfObject* entry = r.Entry("PC1", "Control", {pumps, r.Screen("Main"), hall, unused});
    FakeLink link(r);
    // The control byte before "Computer" is a literal of its own because C is a hexadecimal digit
    // and "\x05C" would be read as one escape; M and G are not, so the other headers need no
    // split. Screens leave no trace, and neither does the group Unused, which holds no module.
    // Nested groups are joined by " : " and the colon in "East: wing" stays as it is. The empty
    // module gets a single space as its body.
    EXPECT_EQ(Joined(link, *entry), "\x05"
                                    "Computer: PC1 Application: Control\n\x05\n"
                                    "\x05MATH=Pumps\na = 1;\n"
                                    "\x05GROUP=Hall A MATH=Empty\n \n"
                                    "\x05GROUP=Hall A : East: wing MATH=Deep\nx;\r\ny;\n");
    // An application without modules still gets its head, and nothing after it.
    CDbsConfObject* none = r.Entry("PC2", "Empty", {r.Screen("Only")});
    EXPECT_EQ(Joined(link, *none), "\x05"
                                   "Computer: PC2 Application: Empty\n\x05\n");
}

// Joining and splitting gives the texts back; an edited body is taken, one trailing control
// byte only is dropped.
TEST(EditMathTest, SplitTakesTheBodiesBack)
{
    korvo::test::LoadEnglishLanguageLibrary();
    struct Case
    {
        const char* name;
        const char* pumps;
        const char* deep;
        const char* edit;     // replaces "BODY" of Pumps in the joined text; null: unchanged
        const char* expected; // Pumps afterwards
    };
    // In the joined text a line feed follows each body, and the split drops just that one. So
    // "a;\r\nb;\r" keeps its last carriage return, and the edit "a;\r\nb;\r\n" comes back as
    // "a;\r\nb;\r". The empty module comes back as the single space it was joined with, while a
    // body edited down to nothing stays empty.
    const Case cases[] = {
        {"unchanged", "a = 1;", "x;", nullptr, "a = 1;"},
        {"empty module", "", "x;", nullptr, " "},
        {"carriage return before the line feed stays", "a;\r\nb;\r", "x;", nullptr, "a;\r\nb;\r"},
        {"edited over several lines", "a;", "x;", "a;\r\nb;\r\n", "a;\r\nb;\r"},
        {"emptied", "a;", "x;", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Registry r;
        CConfMathObject* pumps = r.Module("Pumps", c.pumps);
        CConfMathObject* deep = r.Module("Deep", c.deep);
        CDbsConfObject* entry = r.Entry("PC1", "Control", {pumps, r.Group("G", {deep})});
        FakeLink link(r);
        CString text = Joined(link, *entry);
        if (c.edit)
        {
            const CString header = "\x05MATH=Pumps\n";
            // The header includes its line feed, so start is the first byte of the body. The end
            // is the control byte of the next header, so the line feed after the old body is
            // replaced too and the edit must bring its own if it wants one.
            const int start = text.Find(header) + header.GetLength();
            const int end = text.Find("\x05GROUP");
            text = text.Left(start) + c.edit + text.Mid(end);
        }
        // A new dialog starts with no texts, so what Lookup finds below was put there by the
        // split.
        CEditMath dialog(link);
        ASSERT_TRUE(dialog.SplitModuleText(text, *entry));
        CString taken;
        ASSERT_TRUE(dialog.m_texts.Lookup("Pumps", taken));
        EXPECT_EQ(taken, c.expected);
        ASSERT_TRUE(dialog.m_texts.Lookup("Deep", taken));
        EXPECT_EQ(taken, c.deep);
        // An unchanged text joins again byte for byte.
        if (!c.edit)
        {
            // This holds for the empty module too: its text is now a single space, which joins to
            // the same bytes as the empty text did.
            EXPECT_EQ(dialog.JoinedText(*entry), text);
        }
    }
}

// A header that is not the one expected at its place stops the split before anything is taken.
TEST(EditMathTest, AChangedHeaderTakesNothing)
{
    korvo::test::LoadEnglishLanguageLibrary();
    // Each case breaks the header sequence in one way. "removed" takes out only the header line,
    // so the body "x;" runs on behind that of Pumps. "one too many" gives Deep a blank body and
    // puts "x;" under a header for which the application has no module. "head gone" removes the
    // line that ends the head.
    const struct
    {
        const char* name;
        const char* from;
        const char* to;
    } cases[] = {
        {"renamed", "MATH=Deep", "MATH=Deeper"},
        {"removed", "\x05GROUP=G MATH=Deep\n", ""},
        {"one too many", "\x05GROUP=G MATH=Deep\n", "\x05GROUP=G MATH=Deep\n \n\x05MATH=Extra\n"},
        {"head gone", "\x05\n\x05MATH", "\x05MATH"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Registry r;
        CConfMathObject* pumps = r.Module("Pumps", "a;");
        CConfMathObject* deep = r.Module("Deep", "x;");
        CDbsConfObject* entry = r.Entry("PC1", "Control", {pumps, r.Group("G", {deep})});
        FakeLink link(r);
        CString text = Joined(link, *entry);
        // Pumps stands before Deep and gets a changed body, so a split that stored each body as it
        // went would leave "changed;" in the map before it reached the bad header.
        text.Replace("a;", "changed;");
        // Replace returns the number of replacements, so this proves that the case really altered
        // the text.
        ASSERT_GT(text.Replace(c.from, c.to), 0);
        CEditMath dialog(link);
        // The old text is put in beforehand, so that the lookup at the end can tell an untouched
        // entry from one that was overwritten.
        dialog.m_texts.SetAt("Pumps", "a;");
        Answers boxes(IDOK);
        EXPECT_FALSE(dialog.SplitModuleText(text, *entry));
        ASSERT_EQ(boxes.texts.size(), 1U);
        EXPECT_NE(boxes.texts[0].find("No script module was changed"), std::string::npos);
        CString taken;
        dialog.m_texts.Lookup("Pumps", taken);
        EXPECT_EQ(taken, "a;");
    }
}

// A module assigned at two places: equal texts ask nothing, different ones ask once; OK takes the
// later text, Cancel keeps the first.
TEST(EditMathTest, AModuleMetTwiceAsksWhichTextToTake)
{
    korvo::test::LoadEnglishLanguageLibrary();
    for (int answer : {IDOK, IDCANCEL})
    {
        SCOPED_TRACE(answer);
        Registry r;
        CConfMathObject* shared = r.Module("Shared", "s;");
        CDbsConfObject* entry = r.Entry("PC1", "Control", {shared, r.Group("G", {shared})});
        FakeLink link(r);
        CString text = Joined(link, *entry);
        // Both places hold "s;" here, so the split succeeds with no step prepared to answer a
        // question.
        CEditMath same(link);
        EXPECT_TRUE(same.SplitModuleText(text, *entry));

        const int second = text.Find("\x05GROUP");
        // The text is cut at the second header and gets the same header again with another body.
        // The first place still says "s;", so the two now differ.
        text = text.Left(second) + "\x05GROUP=G MATH=Shared\nlater;\n";
        korvo::test::ModalSteps steps;
        std::string caption;
        CString newText;
        CString oldText;
        // The step is added before the split because SplitModuleText does not return until the
        // question is answered. It runs while the question is the active window, reads both texts
        // and then presses the button under test.
        steps.Add([&] {
            HWND question = ::GetActiveWindow();
            CString title;
            CWnd::FromHandle(question)->GetWindowText(title);
            caption = title.GetString();
            CWnd::FromHandle(question)->GetDlgItemText(IDC_TRANSP_NEW, newText);
            CWnd::FromHandle(question)->GetDlgItemText(IDC_TRANSP_OLD, oldText);
            if (answer == IDOK)
                korvo::test::SaveScreenshot(question, "conf_transp_dialog.png");
            ::SendMessage(question, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        });
        CEditMath dialog(link);
        EXPECT_TRUE(dialog.SplitModuleText(text, *entry));
        // Done shows that the step was used, which means the question did appear.
        EXPECT_TRUE(steps.Done());
        EXPECT_NE(caption.find(" ... Shared"), std::string::npos);
        EXPECT_EQ(newText, "later;");
        EXPECT_EQ(oldText, "s;");
        CString taken;
        dialog.m_texts.Lookup("Shared", taken);
        EXPECT_EQ(taken, answer == IDOK ? "later;" : "s;");
    }
}

// Two applications of a database project: editing one, OK writes its modules by name; Cancel
// leaves the modules and puts the project's script text back.
TEST(EditMathTest, OkWritesTheModulesAndCancelRestoresTheText)
{
    korvo::test::LoadEnglishLanguageLibrary();
    for (int button : {IDOK, IDCANCEL})
    {
        SCOPED_TRACE(button);
        Registry r;
        CConfMathObject* pumps = r.Module("Pumps", "p;");
        CConfMathObject* valves = r.Module("Valves", "v;");
        r.Entry("PC1", "Control", {pumps});
        // Pumps belongs to both applications as one object, so editing it under PC2 changes it for
        // PC1 as well.
        r.Entry("PC2", "Station", {valves, pumps});
        FakeLink link(r);
        // With this set the list holds just the two applications; the last test leaves it alone
        // and finds the project's own row, "Korvo", first.
        link.fromDatabase = TRUE;
        CEditMath dialog(link);
        korvo::test::ModalSteps steps;
        std::vector<std::string> rows;
        steps.Add([&] {
            auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_EDIT_MATH_LIST));
            for (int i = 0; i < list->GetCount(); ++i)
            {
                CString row;
                list->GetText(i, row);
                rows.emplace_back(row.GetString());
            }
            list->SetCurSel(1);
            // SetCurSel and SetCheck change the controls without notifying the parent, so the test
            // sends the selection change and the click itself, as a user's action would.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDIT_MATH_LIST, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(list->m_hWnd));
            static_cast<CButton*>(dialog.GetDlgItem(IDC_EDIT_MATH_EDIT))->SetCheck(BST_CHECKED);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDIT_MATH_EDIT, BN_CLICKED), 0);
        });
        // Runs while the editor is open: OK and the list are locked, so neither the choice nor the
        // result can change under the text being edited. link.script now holds the joined text of
        // PC2, and the edited copy goes back through the link.
        steps.Add([&] {
            EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
            EXPECT_FALSE(dialog.GetDlgItem(IDC_EDIT_MATH_LIST)->IsWindowEnabled());
            CString text = link.script;
            text.Replace("v;", "v = 2;");
            text.Replace("p;", "p = 3;");
            link.EditorSavesAndCloses(text);
        });
        // The editor's end has cleared m_bEdit and unlocked OK. The modules are written only by
        // the button pressed here, which also ends DoModal.
        steps.Add([&] {
            EXPECT_EQ(dialog.m_bEdit, 0);
            EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
            if (button == IDOK)
                korvo::test::SaveScreenshot(dialog.m_hWnd, "edit_math_dialog.png");
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        });
        EXPECT_EQ(dialog.DoModal(), button);
        EXPECT_EQ(rows, (std::vector<std::string>{"PC1 - Control", "PC2 - Station"}));
        // Row 1 was chosen, so the editor got the modules of PC2 in their order in the
        // application, Valves before Pumps.
        EXPECT_EQ(link.textWhenOpened, "\x05"
                                       "Computer: PC2 Application: Station\n\x05\n"
                                       "\x05MATH=Valves\nv;\n\x05MATH=Pumps\np;\n");
        // The joined text stood in the project's script only for the time of editing; the
        // project's own text is back after OK as well as after Cancel.
        EXPECT_EQ(link.script, "own script");
        EXPECT_EQ(valves->m_strText, button == IDOK ? "v = 2;" : "v;");
        EXPECT_EQ(pumps->m_strText, button == IDOK ? "p = 3;" : "p;");
        EXPECT_EQ(link.modified, button == IDOK);
    }
}

// The project's own row, an editor that cannot be opened, and OK without the right to change
// scripts.
TEST(EditMathTest, OwnTextEditorFailureAndMissingRight)
{
    korvo::test::LoadEnglishLanguageLibrary();
    Registry r;
    r.Entry("PC1", "Control", {r.Module("Pumps", "p;")});
    FakeLink link(r);
    // Without the right to change scripts OK is disabled from the start, though the editor may
    // still be opened.
    link.mayChange = FALSE;
    link.canOpen = false;
    CEditMath dialog(link);
    korvo::test::ModalSteps steps;
    Answers boxes(IDOK);
    CString first;
    // The first try fails: canOpen is false, and the message is answered by boxes without waiting.
    // The next step finds m_bEdit back at 0 and the script as it was.
    steps.Add([&] {
        static_cast<CListBox*>(dialog.GetDlgItem(IDC_EDIT_MATH_LIST))->GetText(0, first);
        EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
        static_cast<CButton*>(dialog.GetDlgItem(IDC_EDIT_MATH_EDIT))->SetCheck(BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDIT_MATH_EDIT, BN_CLICKED), 0);
    });
    steps.Add([&] {
        EXPECT_EQ(dialog.m_bEdit, 0);
        EXPECT_EQ(link.script, "own script");
        // The second try in the same dialog succeeds, so a failed opening does not block later
        // ones.
        link.canOpen = true;
        static_cast<CButton*>(dialog.GetDlgItem(IDC_EDIT_MATH_EDIT))->SetCheck(BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDIT_MATH_EDIT, BN_CLICKED), 0);
    });
    steps.Add([&] { link.EditorSavesAndCloses("own script, edited"); });
    steps.Add([&] { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(first, "Korvo");
    ASSERT_EQ(boxes.texts.size(), 1U);
    EXPECT_EQ(boxes.texts[0], "The script editor could not be opened.");
    EXPECT_EQ(link.textWhenOpened, "own script");
    // The edited text of the own row is kept in the dialog's m_ownText, and Cancel leaves the
    // project's script as it was.
    EXPECT_EQ(dialog.m_ownText, "own script, edited");
    EXPECT_EQ(link.script, "own script");
}
