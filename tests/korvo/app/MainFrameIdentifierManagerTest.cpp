// The main window runs the identifier manager for its command: renumbering in the dialog
// reaches the project's objects only through OK, which marks the project changed.
#include "korvo/app/MainFrame.h"


#include "korvo/engineering/IDManagerDlg.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/project/ProjectContent.h"
#include "lang/Resource.h"
#include "platform/ui/Button.h"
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
