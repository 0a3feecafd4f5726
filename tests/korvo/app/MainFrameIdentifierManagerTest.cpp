// The main window runs the identifier manager for its command: renumbering in the dialog
// reaches the project's objects only through OK, which marks the project changed; the check's
// list of duplicates takes a new number typed into a row in place and refuses one in use.
#include "korvo/app/MainFrame.h"


#include "korvo/engineering/DuplicitIDDlg.h"
#include "korvo/engineering/IDManagerDlg.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/project/ProjectContent.h"
#include "lang/Resource.h"
#include "platform/base/MessageQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class MainFrameIdentifierManagerTest : public korvo::test::MainFrameFixture
{
protected:
    // One station, one block, variables of the given names and identifiers.
    std::vector<CPMakerConf*> AddVariables(const std::vector<std::pair<const char*, DWORD>>& variables)
    {
        auto* station = new CStation();
        station->StationName = "PLANT";
        auto* block = new CDbs(station);
        block->BufferName = "TANK";
        station->GetDbsArray().Add(block);
        std::vector<CPMakerConf*> made;
        for (const auto& [name, id] : variables)
        {
            auto* variable = new CPMakerConf(block);
            variable->SetText(0, name);
            variable->PMakerID = id;
            block->GetVariableArray().Add(variable);
            made.push_back(variable);
        }
        project->Content().m_stations.Add(station);
        return made;
    }
};
} // namespace

TEST_F(MainFrameIdentifierManagerTest, FillingGapsReachesTheProjectOnlyOnOk)
{
    const auto variables = AddVariables({{"LEVEL", 1}, {"FLOW", 2}, {"TEMP", 5}, {"P1", 0}, {"P2", 0}});
    frame->m_accessLevel = 0;
    EXPECT_TRUE(Update(CMainFrame::kCmdIdentifierManager).enabled);

    for (const UINT end : {IDCANCEL, IDOK})
    {
        SCOPED_TRACE(end);
        project->SetModifiedFlag(FALSE);
        std::vector<std::string> seen;
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            auto* dialog = dynamic_cast<CIDManagerDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(dialog, nullptr);
            seen.push_back("manager");
            dialog->CheckRadioButton(IDC_IDM_RULE_SEQUENTIAL, IDC_IDM_RULE_FILL_GAPS, IDC_IDM_RULE_FILL_GAPS);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IDM_RULE_FILL_GAPS, BN_CLICKED), 0);
            dialog->TreeCtrl().SelectItem(dialog->Tree().Root().m_hItem);
            boxes.clear();
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IDM_RENUMBER, BN_CLICKED), 0);
            EXPECT_EQ(boxes, std::vector<std::string>{"Ok"});
            CIDTag& block = *dialog->Tree().Category(1).Children()[0]->Children()[0];
            std::string texts;
            for (const auto& child : block.Children())
                texts += std::string(dialog->TreeCtrl().GetItemText(child->m_hItem)) + ";";
            EXPECT_EQ(texts, "00002 - FLOW;00001 - LEVEL;00003 - P1;00004 - P2;00005 - TEMP;");
            dialog->TreeCtrl().Expand(dialog->Tree().Category(1).Children()[0]->m_hItem, TVE_EXPAND);
            dialog->TreeCtrl().Expand(block.m_hItem, TVE_EXPAND);
            dialog->TreeCtrl().SelectItem(block.Children()[2]->m_hItem);
            korvo::test::SaveScreenshot(dialog->m_hWnd, "id_manager_on_main_window.png");
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdIdentifierManager, 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(seen, std::vector<std::string>{"manager"});
        EXPECT_EQ(variables[3]->PMakerID, end == IDOK ? 3u : 0u);
        EXPECT_EQ(variables[4]->PMakerID, end == IDOK ? 4u : 0u);
        EXPECT_EQ(variables[0]->PMakerID, 1u);
        EXPECT_EQ(project->IsModified() != FALSE, end == IDOK);
    }
}

// The duplicate list of the check, driven as the user does: a double click opens the row's
// number for editing, the typed number ends with Enter. A number in use is refused with its
// message and the row keeps its number; a free one is shown and reaches the object on OK.
TEST_F(MainFrameIdentifierManagerTest, TheDuplicateListTakesANewNumberTypedInPlace)
{
    const auto variables = AddVariables({{"LEVEL", 7}, {"FLOW", 7}, {"TEMP", 3}});
    frame->m_accessLevel = 0;
    CString inUseText;
    inUseText.LoadString(IDS_DUPLICATE_ID_IN_USE);
    ASSERT_FALSE(inUseText.IsEmpty());

    korvo::test::ModalSteps steps;
    CIDManagerDlg* manager = nullptr;
    std::vector<std::string> shown;
    steps.Add([&] {
        manager = dynamic_cast<CIDManagerDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(manager, nullptr);
        // Outside this step, so that the duplicate list's own loop runs the step that drives it.
        ::PostThreadCall(::GetCurrentThreadId(), [&] {
            manager->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IDM_CHECK, BN_CLICKED), 0);
        });
    });
    steps.Add([&] {
        auto* duplicates = dynamic_cast<CDuplicitIDDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(duplicates, nullptr);
        CListCtrl& list = duplicates->List();
        ASSERT_EQ(list.GetItemCount(), 2);
        int row = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (std::string(list.GetItemText(i, 1)).ends_with("/LEVEL"))
                row = i;
        ASSERT_GE(row, 0);
        auto typeInPlace = [&](const char* digits) {
            CRect cell;
            ASSERT_TRUE(list.GetItemRect(row, &cell, LVIR_LABEL));
            ASSERT_TRUE(SimulateDoubleClick(list.m_hWnd, cell.CenterPoint()));
            AfxPumpWaitingMessages();
            SimulateKey(list.m_hWnd, 'A', MK_CONTROL);
            for (const char* digit = digits; *digit; ++digit)
                SimulateKey(list.m_hWnd, static_cast<UINT>(*digit));
            SimulateKey(list.m_hWnd, VK_RETURN);
            AfxPumpWaitingMessages();
        };
        struct Case
        {
            const char* typed;
            std::vector<std::string> boxes;
            const char* shown;
        };
        const Case cases[] = {
            {"3", {inUseText.GetString()}, "7"}, // TEMP holds 3
            {"60", {}, "60"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.typed);
            boxes.clear();
            typeInPlace(c.typed);
            EXPECT_EQ(boxes, c.boxes);
            EXPECT_EQ(std::string(list.GetItemText(row, 0)), c.shown);
        }
        EXPECT_EQ(variables[0]->PMakerID, 7u); // only OK gives the numbers
        korvo::test::SaveScreenshot(duplicates->m_hWnd, "duplicate_ids_typed_in_place.png");
        duplicates->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    steps.Add([&] {
        ASSERT_NE(manager, nullptr);
        manager->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdIdentifierManager, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(variables[0]->PMakerID, 60u);
    EXPECT_EQ(variables[1]->PMakerID, 7u);
    EXPECT_EQ(variables[2]->PMakerID, 3u);
}
