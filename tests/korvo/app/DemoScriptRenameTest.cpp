// A variable of the demo renamed on the station sheet breaks the script that uses it: the
// configuration check refuses to compile, the script editor opens at the old name with the
// compiler's message, and the script mended there and taken into the project compiles. The
// screens' objects that showed the old name are joined to the new one in the page editor, and
// run mode drives the renamed variable.
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/EditorView.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/events/ErrorJoinDlg.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/objects/KisRect.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/util/EnterString.h"

#include "lang/Resource.h"
#include "lang/ids/Engineering.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/RichEditCtrl.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/korvo/engineering/StationSheetPageInput.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class DemoScriptRenameTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { OpenDemo(1100, 760); }

    static bool NamesVariable(CKisRect* object, const char* name)
    {
        for (int slot = 0; slot < object->GetVarCount(); ++slot)
        {
            const char* joined = object->GetVarName(slot);
            if (joined && std::strcmp(joined, name) == 0)
                return true;
        }
        return false;
    }

    // The item of one object double-clicked in the page editor: the variable join dialog opens
    // on its object; the variable's name typed there and confirmed.
    static void JoinItemTo(CKorvolibView* view, COneItem* item, const char* variable)
    {
        korvo::test::ModalSteps steps;
        steps.Add([variable] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog->GetDlgItem(IDC_VARIABLE_SEARCH), nullptr) << "no variable join dialog";
            dialog->GetDlgItem(IDC_VARIABLE_SEARCH)->SetWindowText(variable);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        const POINT centre = view->PageToClient(CRect(*item->GetRect()).CenterPoint());
        SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, centre, 0);
        SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
        SimulateMouse(view->m_hWnd, WM_LBUTTONDBLCLK, centre, 0);
        SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
        AfxPumpWaitingMessages();
        EXPECT_TRUE(steps.Done());
    }

    // The positions of `name` as a whole word in `text`.
    static std::vector<long> WholeWords(const std::u16string& text, const std::u16string& name)
    {
        auto partOfName = [](char16_t c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                   c == u'_';
        };
        std::vector<long> found;
        for (std::size_t at = text.find(name); at != std::u16string::npos; at = text.find(name, at + 1))
        {
            const std::size_t end = at + name.size();
            if ((at == 0 || !partOfName(text[at - 1])) && (end >= text.size() || !partOfName(text[end])))
                found.push_back(static_cast<long>(at));
        }
        return found;
    }
};
} // namespace

TEST_F(DemoScriptRenameTest, AScriptBrokenByARenameIsMendedInTheEditorAndCompiles)
{
    // The station sheet: the tank level renamed on its type page, the name typed in the name
    // dialog, the sheet confirmed.
    {
        korvo::test::ModalSteps steps;
        CStationSheet* sheet = nullptr;
        steps.Add([&] {
            sheet = dynamic_cast<CStationSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(sheet, nullptr);
            CStation* plant = nullptr;
            for (int i = 1; i <= sheet->GetStationCount(); ++i)
                if (sheet->GetStation(i)->StationName == "PLANT")
                    plant = sheet->GetStation(i);
            ASSERT_NE(plant, nullptr);
            CPMakerConf* level = plant->GetDbs(0)->GetVariable(0);
            ASSERT_STREQ(level->GetNameText(), "LEVEL");
            sheet->m_pPanel->GetTree().SelectObjectItem(reinterpret_cast<DWORD_PTR>(level), TRUE);
            sheet->m_pPanel->GetTree().SetCurrentItem(reinterpret_cast<DWORD_PTR>(level));
            sheet->SetActivePage(0);
            AfxPumpWaitingMessages();
            CWnd* page = sheet->GetActivePage();
            ASSERT_NE(page, nullptr);
            // Outside this step, so that the name dialog's own loop runs the step that answers it.
            ::PostThreadCall(::GetCurrentThreadId(),
                             [page] { korvo::test::ClickOnPage(page, IDC_PM_RENAME); });
        });
        steps.Add([] {
            auto* dialog = dynamic_cast<CEnterString*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(dialog, nullptr);
            dialog->SetDlgItemText(CEnterString::kTextId, "TANK_LEVEL");
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        steps.Add([&] {
            ASSERT_NE(sheet, nullptr);
            CWnd* page = sheet->GetActivePage();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(korvo::test::PageText(page, IDC_PAGE_OBJECT_NAME), "TANK_LEVEL");
            korvo::test::SaveScreenshot(sheet->m_hWnd, "demo_level_renamed.png");
            sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
        EXPECT_TRUE(steps.Done());
    }
    ASSERT_NE(m_document->FindPMakerByName("TANK_LEVEL"), nullptr);
    EXPECT_EQ(m_document->FindPMakerByName("LEVEL"), nullptr);

    // The check refuses the script; the editor it opens stands on the first use of the old name.
    m_boxes.clear();
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCheckConfiguration, 0);
    AfxPumpWaitingMessages();
    CEditorFrame* editor = m_frame->GetScriptEditor();
    ASSERT_NE(editor, nullptr) << Why();
    ASSERT_EQ(m_boxes.size(), 1u) << Why();
    EXPECT_NE(m_boxes[0].find("LEVEL"), std::string::npos) << m_boxes[0];
    CEditorView* view = editor->GetEditorView();
    CRichEditCtrl& control = view->GetRichEditCtrl();
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    const std::u16string text = view->ReadText();
    const std::vector<long> uses = WholeWords(text, u"LEVEL");
    ASSERT_FALSE(uses.empty());
    // The compiler stops at the first use it cannot take (isvalid() takes any name).
    EXPECT_NE(std::find(uses.begin(), uses.end(), start), uses.end()) << start;
    EXPECT_EQ(std::string(control.GetSelText()), "LEVEL");
    const long line = control.LineFromChar(start);
    const long lineStart = control.LineIndex(static_cast<int>(line));
    const std::u16string lineText =
        text.substr(static_cast<std::size_t>(lineStart), text.find(u'\n', lineStart) - lineStart);
    EXPECT_NE(lineText.find(u"LEVEL"), std::u16string::npos);
    korvo::test::SaveScreenshot(editor->m_hWnd, "demo_script_editor_at_renamed_level.png");

    // Every use mended in the editor, from the last so that the positions hold; taken into the
    // project.
    for (auto use = uses.rbegin(); use != uses.rend(); ++use)
    {
        control.SetSel(*use, *use + 5);
        control.ReplaceSel("TANK_LEVEL", TRUE);
    }
    editor->SendMessage(WM_COMMAND, ID_SCRIPT_SAVE_PROJECT, 0);
    const std::string saved = m_document->Content().m_scriptText.GetString();
    EXPECT_NE(saved.find("if (!isvalid(TANK_LEVEL)) TANK_LEVEL = 6.0;"), std::string::npos) << saved;
    EXPECT_TRUE(WholeWords(view->ReadText(), u"LEVEL").empty());
    korvo::test::SaveScreenshot(editor->m_hWnd, "demo_script_editor_mended.png");
    editor->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpWaitingMessages();

    // The check compiles now. What it still lists are the demo screens' objects that show the
    // old name (the screens are not the script's to mend).
    m_boxes.clear();
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCheckConfiguration, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->GetScriptEditor(), nullptr);
    EXPECT_FALSE(m_frame->m_configChanged[CMainFrame::kScriptsChanged]) << Why();
    EXPECT_TRUE(m_boxes.empty()) << Why();
    for (int i = 0; i < m_frame->m_checkErrors.GetSize(); ++i)
    {
        const std::string error = m_frame->m_checkErrors.m_texts.GetAt(i).GetString();
        const bool onAScreen = error.starts_with("Overview,") || error.starts_with("Flows,") ||
                               error.starts_with("Instruments,") || error.starts_with("Motion,") ||
                               error.starts_with("Trends,");
        EXPECT_TRUE(onAScreen) << error;
    }
    // The check's window over them, closed as the user closes it.
    if (CErrorJoinDlg* errors = CErrorJoinDlg::GetErrorWindow())
    {
        korvo::test::SaveScreenshot(errors->m_hWnd, "demo_check_after_script_mended.png");
        errors->DestroyWindow();
    }

    // Each screen object that showed the old name joined to the new one in the page editor.
    int joined = 0;
    for (int index = 0; index < m_document->Content().m_pages.GetSize(); ++index)
    {
        auto* page = static_cast<COnePage*>(m_document->Content().m_pages.GetAt(index));
        std::vector<int> stale;
        for (int i = 0; i < page->GetItemCount(); ++i)
            if (page->GetItem(i)->GetObjectCount() == 1 &&
                NamesVariable(page->GetItem(i)->GetObject(0), "LEVEL"))
                stale.push_back(i);
        if (stale.empty())
            continue;
        CKorvolibView* view = OpenPage(index);
        ASSERT_NE(view, nullptr) << page->m_strName.GetString();
        for (const int i : stale)
        {
            SCOPED_TRACE(std::string(page->m_strName.GetString()) + " item " + std::to_string(i));
            JoinItemTo(view, page->GetItem(i), "TANK_LEVEL");
            EXPECT_FALSE(NamesVariable(page->GetItem(i)->GetObject(0), "LEVEL"));
            EXPECT_TRUE(NamesVariable(page->GetItem(i)->GetObject(0), "TANK_LEVEL"));
            ++joined;
        }
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
    EXPECT_EQ(joined, 12);

    // Saved, so that the program closes without asking.
    EXPECT_TRUE(m_document->DoSave(SystemPath(m_folder + "/demo/Demo.KPR")));

    // Run mode starts and drives the renamed level.
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    CPMaker* level = m_document->FindPMakerByName("TANK_LEVEL");
    ASSERT_NE(level, nullptr);
    Cycle();
    const float first = level->GetFloat();
    for (int i = 0; i < 5; ++i)
        Cycle();
    EXPECT_NE(level->GetFloat(), first);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    AfxPumpWaitingMessages();
}

// Every message of a script that does not compile stands in the check's list, naming the
// unknown name without the blank after it; a double click on one selects that whole name in
// the editor, and the mended text taken into the project empties the list.
TEST_F(DemoScriptRenameTest, EveryScriptErrorIsListedAndLeadsToItsName)
{
    const std::string script = "LEVEL = LEVEL_PCT ;\r\nFLOW = INFLOW_M3H + 1;\r\n";
    m_document->Content().m_scriptText = script.c_str();
    m_frame->m_configChanged[CMainFrame::kScriptsChanged] = TRUE;
    m_boxes.clear();
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCheckConfiguration, 0);
    AfxPumpWaitingMessages();
    const CErrArray& errors = m_frame->m_checkErrors;
    ASSERT_EQ(errors.GetSize(), 2) << Why();
    const struct
    {
        const char* named;
        std::size_t position;
    } expected[] = {{"'LEVEL_PCT'", script.find("LEVEL_PCT")}, {"'INFLOW_M3H'", script.find("INFLOW_M3H")}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const std::string text = errors.m_texts.GetAt(i).GetString();
        EXPECT_NE(text.find(expected[i].named), std::string::npos) << text;
        EXPECT_EQ(errors.m_values1.GetAt(i), CErrArray::kScriptText);
        EXPECT_EQ(errors.m_values2.GetAt(i), expected[i].position);
    }
    // The editor shows the compiler's first message, one of the two.
    ASSERT_EQ(m_boxes.size(), 1u) << Why();
    EXPECT_TRUE(m_boxes[0] == errors.m_texts.GetAt(0).GetString() ||
                m_boxes[0] == errors.m_texts.GetAt(1).GetString())
        << m_boxes[0];
    CErrorJoinDlg* list = CErrorJoinDlg::GetErrorWindow();
    ASSERT_NE(list, nullptr);
    CEditorFrame* editor = m_frame->GetScriptEditor();
    ASSERT_NE(editor, nullptr);

    // The second entry's line, double-clicked.
    auto* lines = static_cast<CListBox*>(list->GetDlgItem(CErrorJoinDlg::kListId));
    ASSERT_NE(lines, nullptr);
    int line = -1;
    for (int i = 0; i < lines->GetCount(); ++i)
        if (list->EntryOfLine(i) == 1)
            line = i;
    ASSERT_GE(line, 0);
    lines->SetCurSel(line);
    list->SendMessage(WM_COMMAND, MAKEWPARAM(CErrorJoinDlg::kListId, LBN_DBLCLK),
                      reinterpret_cast<LPARAM>(lines->m_hWnd));
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->GetScriptEditor(), editor);
    EXPECT_EQ(std::string(editor->GetEditorView()->GetRichEditCtrl().GetSelText()), "INFLOW_M3H");
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "script_errors_listed.png");

    // The name mended where it is selected and the text taken into the project: the list of
    // the old text goes.
    editor->GetEditorView()->GetRichEditCtrl().ReplaceSel("INFLOW", TRUE);
    editor->SendMessage(WM_COMMAND, ID_SCRIPT_SAVE_PROJECT, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->m_checkErrors.GetSize(), 0);
    EXPECT_EQ(CErrorJoinDlg::GetErrorWindow(), nullptr);
    editor->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpWaitingMessages();
    // Saved, so that the program closes without asking.
    ASSERT_TRUE(m_document->OnSaveDocument(SystemPath(m_folder + "/demo/Demo.KPR")));
}
