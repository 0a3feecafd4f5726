// The main window and the script editor: command 1172 opens the editor on the project's own
// script text, or the script module list for a project with application entries; command 1199
// opens the editor at the compile error; the editor's text reaches the project by command 1188.
#include "korvo/app/MainFrame.h"

#include "korvo/engineering/EditMath.h"
#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/EditorView.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/project/ProjectContent.h"
#include "lang/Resource.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace
{
// The fixture base supplies the main window, the project, the recorded message boxes and the
// command-state query; this class adds only the typing.
class MainFrameScriptEditorTest : public korvo::test::MainFrameFixture
{
protected:
    // Each byte goes out as its own WM_CHAR by SendMessage, so the view has handled the whole text
    // when this returns. A "\r" stands for the Enter key.
    void Type(CEditorFrame& editor, const char* text)
    {
        // All keys are set to up, so that a Ctrl or Shift state left over on the thread can't
        // change how the characters are taken.
        const BYTE keys[256] = {};
        ::SetKeyboardState(keys);
        // The cast keeps a byte above 127 from being sign-extended in the message parameter where
        // char is signed.
        for (const char* c = text; *c; ++c)
            editor.GetEditorView()->SendMessage(WM_CHAR, static_cast<unsigned char>(*c), 1);
    }
};
} // namespace

TEST_F(MainFrameScriptEditorTest, ScriptCommandEditsTheProjectsOwnText)
{
    project->Content().m_scriptText = "a = 1;\r\n";
    // During a run the command is greyed, but a WM_COMMAND sent directly bypasses the menu state,
    // so the handler's own refusal is tested too.
    frame->m_runFlag = 1;
    EXPECT_FALSE(Update(CMainFrame::kCmdScriptModules).enabled);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdScriptModules, 0);
    EXPECT_EQ(frame->GetScriptEditor(), nullptr);
    frame->m_runFlag = 0;

    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdScriptModules, 0);
    CEditorFrame* editor = frame->GetScriptEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(frame->m_editorOpen);
    EXPECT_EQ(editor->GetEditorView()->ReadWholeText(), "a = 1;\r\n");
    // Both marks are cleared after the opening, so finding them set below shows that the save did
    // it.
    frame->m_configChanged[CMainFrame::kScriptsChanged] = FALSE;
    project->SetModifiedFlag(FALSE);
    // An empty selection at position 0 puts the typed line before the old one and replaces
    // nothing.
    editor->GetEditorView()->SelectFrom(0, 0);
    Type(*editor, "b = 2;\r");
    editor->SendMessage(WM_COMMAND, ID_SCRIPT_SAVE_PROJECT, 0);
    // The typed "\r" comes back as "\r\n", the same line ending as in the stored text.
    EXPECT_EQ(project->Content().m_scriptText, "b = 2;\r\na = 1;\r\n");
    EXPECT_TRUE(frame->m_configChanged[CMainFrame::kScriptsChanged]);
    EXPECT_TRUE(project->IsModified());
    editor->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(frame->GetScriptEditor(), nullptr);
    EXPECT_FALSE(frame->m_editorOpen);
}

// A project with application entries: the module list; the editor opened from it on the joined
// modules; its text read back when it closes; OK writes the module.
TEST_F(MainFrameScriptEditorTest, ScriptCommandOnEntriesOpensTheModuleList)
{
    // The registry and the entry hold this same pointer, and the test reads the result through it
    // at the end.
    auto* module = new CConfMathObject;
    module->m_strName = "Pumps";
    module->m_strText = "PUMP = 1;";
    project->Content().m_registryM.SetAt("Pumps", module);
    auto* entry = new CDbsConfObject;
    entry->m_strComputer = "PC1";
    entry->m_strApplication = "Control";
    entry->m_objects.Add(module);
    project->Content().m_objectAssignments.Add(entry);
    project->Content().m_scriptText = "own;";

    // The list is modal, so the command returns only once it is closed; the steps must be queued
    // before the command is sent.
    korvo::test::ModalSteps steps;
    CEditorFrame* editor = nullptr;
    CEditMath* dialog = nullptr;
    steps.Add([&] {
        const HWND list = ::GetActiveWindow();
        dialog = dynamic_cast<CEditMath*>(CWnd::FromHandle(list));
        ASSERT_NE(dialog, nullptr);
        korvo::test::SaveScreenshot(list, "edit_math_on_main_window.png");
        auto* rows = static_cast<CListBox*>(dialog->GetDlgItem(IDC_EDIT_MATH_LIST));
        ASSERT_EQ(rows->GetCount(), 2);
        rows->SetCurSel(1);
        // SetCurSel sends no notification to the parent, so the selection change is reported by
        // hand; the same holds for SetCheck and the click below.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDIT_MATH_LIST, LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(rows->m_hWnd));
        static_cast<CButton*>(dialog->GetDlgItem(IDC_EDIT_MATH_EDIT))->SetCheck(BST_CHECKED);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDIT_MATH_EDIT, BN_CLICKED), 0);
        editor = frame->GetScriptEditor();
        ASSERT_NE(editor, nullptr);
        CEditorView* view = editor->GetEditorView();
        // The literal is split after the first \x05 because the C of "Computer" is a hex digit and
        // would become part of the escape.
        EXPECT_EQ(view->ReadWholeText(),
                  "\x05"
                  "Computer: PC1 Application: Control\n\x05\n\x05MATH=Pumps\nPUMP = 1;\n");
        // The search is case-sensitive, so it passes over "Pumps" in the heading and finds the
        // module's first line.
        const long body = static_cast<long>(view->ReadText().find(u"PUMP"));
        view->SelectFrom(body, body);
        Type(*editor, "X");
        editor->SendMessage(WM_COMMAND, ID_SCRIPT_SAVE_PROJECT, 0);
        editor->SendMessage(WM_CLOSE, 0, 0);
    });
    // Closing the editor activated the main window; the list is still up.
    steps.Add([&] {
        // A failed ASSERT leaves only its own lambda, so this step can run even if the first one
        // found no dialog.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->m_bEdit, 0);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdScriptModules, 0);
    EXPECT_TRUE(steps.Done());
    // Only the module's own line comes back: the headings, the \x05 marks and the final line break
    // are gone.
    EXPECT_EQ(module->m_strText, "XPUMP = 1;");
    EXPECT_EQ(project->Content().m_scriptText, "own;");
    EXPECT_FALSE(frame->m_editorOpen);
}

// After a failed compilation the editor opens with the caret at the error and its message.
TEST_F(MainFrameScriptEditorTest, ScriptErrorOpensTheEditorAtTheError)
{
    project->Content().m_scriptText = "a = 1;\r\nb = LEVL + 1;\r\n";
    // The position counts bytes of the stored text: 8 for the first line with its "\r\n" and 4 for
    // "b = ", which gives 12.
    frame->m_scriptErrorPos = static_cast<int>(std::string("a = 1;\r\nb = ").size());
    frame->m_scriptErrorText = "Unknown name LEVL";
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_ERROR_EDITOR, 0);
    CEditorFrame* editor = frame->GetScriptEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Unknown name LEVL");
    long start = 0;
    long end = 0;
    editor->GetEditorView()->GetRichEditCtrl().GetSel(start, end);
    // The edit control counts a line break as one character, so stored position 12 is 11 here. The
    // selection up to 16 covers "LEVL" and the blank after it.
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 16);
    korvo::test::SaveScreenshot(editor->m_hWnd, "script_editor_at_error.png");
    editor->SendMessage(WM_CLOSE, 0, 0);
}

// The compile error is shown once: the editor opened or activated again starts without it.
TEST_F(MainFrameScriptEditorTest, TheCompileErrorIsShownOnce)
{
    project->Content().m_scriptText = "a = 1;\r\nb = LEVL + 1;\r\n";
    frame->m_scriptErrorPos = static_cast<int>(std::string("a = 1;\r\nb = ").size());
    frame->m_scriptErrorText = "Unknown name LEVL";
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_ERROR_EDITOR, 0);
    CEditorFrame* editor = frame->GetScriptEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"Unknown name LEVL"});
    // Showing the error resets the position to -1, which leaves nothing for the next opening to
    // report.
    EXPECT_EQ(frame->m_scriptErrorPos, -1);
    boxes.clear();
    frame->SendMessage(WM_COMMAND, ID_SCRIPT_ERROR_EDITOR, 0);
    // The second command finds the editor still open and keeps the same window.
    EXPECT_EQ(frame->GetScriptEditor(), editor);
    EXPECT_TRUE(boxes.empty());
    editor->SendMessage(WM_CLOSE, 0, 0);
}
