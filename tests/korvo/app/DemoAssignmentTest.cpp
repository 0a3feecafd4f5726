// The demo in the whole program: the main window's assignment command opens the dialog on the
// demo's computers, and its button writes KORVOPEER's project of the application "Plant" into
// the folder chosen, with the plant's stations of KORVOMAIN turned into links to KORVOMAIN's
// own server; the open project stays as it was.
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/util/DirDialog.h"

#include "platform/ui/ControlMessages.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korvo::test
{
namespace
{
class DemoAssignmentTest : public DemoProjectTest
{
protected:
    void TearDown() override
    {
        korvo::util::SetFolderBrowser(nullptr);
        DemoProjectTest::TearDown();
    }
};

HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM parent, const char* text)
{
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
    {
        if (tree.GetItemText(item) == text)
            return item;
    }
    return nullptr;
}

TEST_F(DemoAssignmentTest, ThePeersProjectIsWrittenFromTheDemo)
{
    OpenDemo(0, 0);
    const int pages = m_document->Content().m_pages.GetSize();
    const int stations = m_document->Content().m_stations.GetSize();
    const std::string out = m_folder + "/generated";
    std::filesystem::create_directories(out);
    korvo::util::SetFolderBrowser(
        [&](HWND, const CString&, const CString&, CDirDialog&, FolderBrowserItem& chosen) {
            chosen.path = SystemPath(out);
            return TRUE;
        });
    // The variables of a project from a file have no database identifiers: the question is
    // answered Yes.
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        m_boxes.push_back(request.text.GetString());
        return (request.type & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
    std::string tree;
    ModalSteps steps;
    steps.Add([&] {
        auto* dialog = dynamic_cast<CConfAssignDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(dialog, nullptr);
        SaveScreenshot(dialog->m_hWnd, "conf_assign_demo.png");
        HTREEITEM root = dialog->m_left.GetRootItem();
        tree = dialog->m_left.GetItemText(root).GetString();
        HTREEITEM peer = FindChild(dialog->m_left, root, "KORVOPEER");
        ASSERT_NE(peer, nullptr);
        HTREEITEM plant = FindChild(dialog->m_left, peer, "Plant");
        ASSERT_NE(plant, nullptr);
        dialog->m_left.SelectItem(plant);
        if (dialog->m_leftItem != plant)
            dialog->OnLeftSelect(plant);
        dialog->SendMessage(
            WM_COMMAND, MAKEWPARAM(CConfAssignDlg::kGenerateId, BN_CLICKED),
            reinterpret_cast<LPARAM>(dialog->GetDlgItem(CConfAssignDlg::kGenerateId)->m_hWnd));
        dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdAssignObjects, 0);
    EXPECT_FALSE(tree.empty());
    const std::string written = out + "/Demo/KORVOPEER/Plant/";
    for (const char* name : {"Demo.KPR", "Demo.KSF", "Demo.KDF"})
        EXPECT_TRUE(std::filesystem::exists(written + name)) << name << "\n" << Why();
    // The plant's stations, at home on KORVOMAIN, are links to its OPC server there.
    const std::string description = ReadText(written + "Demo.KSF");
    EXPECT_NE(description.find(" _OPC_Korvo"), std::string::npos);
    EXPECT_NE(description.find("HALM.OPC_Korvo.1"), std::string::npos);
    EXPECT_NE(description.find("KORVOMAIN"), std::string::npos);
    // The open project is as it was.
    EXPECT_EQ(m_document->Content().m_pages.GetSize(), pages);
    EXPECT_EQ(m_document->Content().m_stations.GetSize(), stations);
    EXPECT_EQ(m_document->m_projectPath, SystemPath(m_folder + "/demo/Demo.KPR"));
    const auto* plant = static_cast<CStation*>(m_document->Content().m_stations[2]);
    EXPECT_EQ(plant->CompHome.GetSize(), 1);
    EXPECT_NE(plant->GetDescription()->GetName(), " _OPC_Korvo");
}
} // namespace
} // namespace korvo::test
