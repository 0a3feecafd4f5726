// The recipe catalogue on the demo, with free file choice off: the scratch receipt.dat of the
// installation names the demo's data file as "Standard" and a file of its own as "Gentle" of
// the recipe "Tank fill". Opening the demo with "Gentle" chosen in the project list loads that
// variant's values instead of the project's; writing values (1162) through the recipe list
// puts them back into the variant's file.
#include "demo/DemoPlant.h"
#include "korvo/app/MainFrame.h"
#include "korvo/events/MainGrList.h"
#include "korvo/events/ProjectList.h"
#include "korvo/model/PMaker.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectFiles.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/ModalSteps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class DemoRecipesTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { OpenDemo(1000, 720); }

    CPMaker* SetPoint()
    {
        CPMaker* variable = m_document->FindPMakerByName(demo::kSetPoint);
        EXPECT_NE(variable, nullptr);
        return variable;
    }
    static CWnd* Active() { return CWnd::FromHandlePermanent(::GetActiveWindow()); }
    static void Press(CWnd* dialog, int id)
    {
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    static void PressLater(CWnd* dialog, int id)
    {
        ::PostMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    static void Choose(CWnd* dialog, int id, const char* text)
    {
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(id));
        ASSERT_NE(list, nullptr);
        const int item = list->FindStringExact(-1, text);
        ASSERT_GE(item, 0) << text;
        list->SetCurSel(item);
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list->m_hWnd));
    }
};
} // namespace

TEST_F(DemoRecipesTest, AVariantChosenAtOpenLoadsItsValuesAndWritingValuesGoesBackToIt)
{
    const std::string program = HostPath(m_frame->m_exeFile.GetString());
    const std::string command = "env ASAN_OPTIONS=detect_leaks=0 " + std::string(KORVO_BIN_DIR) +
                                "/korvodemo --recipes '" + m_folder + "/demo' '" + program + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(m_frame->LoadReceiptFile(m_frame->m_exeFile));
    const CString gentle = SystemPath(m_folder + "/demo/Gentle.KDF");
    const CString standard = SystemPath(m_folder + "/demo/Demo.KDF");
    ASSERT_EQ(m_frame->GetVariantFile(0), gentle);

    // The gentle values: the demo's with a lower set point, in the variant's own file.
    const double standardSetPoint = SetPoint()->GetDouble();
    SetPoint()->WriteFloat(static_cast<float>(standardSetPoint / 2));
    ASSERT_TRUE(GetProjectFiles().WriteDataFileTo(*m_document, gentle));
    m_document->Content().m_dataFilePath = standard;
    m_document->SetModifiedFlag(FALSE);
    m_document->m_settingsChanged = FALSE;

    m_frame->m_projectSource = 0;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CWnd* list = Active();
        ASSERT_NE(dynamic_cast<CProjectList*>(list), nullptr);
        PressLater(list, IDC_RECIPE_CHOOSE_VARIANT);
    });
    steps.Add([&] {
        CWnd* variants = Active();
        ASSERT_NE(dynamic_cast<CMainGrList*>(variants), nullptr);
        Choose(variants, IDC_RECIPE_VARIANTS, "Gentle");
        Press(variants, IDOK);
    });
    steps.Add([&] { Press(Active(), IDOK); });
    m_frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done());
    m_document = dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument());
    ASSERT_NE(m_document, nullptr);
    EXPECT_EQ(m_document->Content().m_dataFilePath, gentle);
    EXPECT_EQ(m_frame->m_variantIndex, 0);
    EXPECT_EQ(m_frame->m_projectIndex, 0);
    EXPECT_DOUBLE_EQ(SetPoint()->GetDouble(), static_cast<float>(standardSetPoint / 2));

    // A changed value written through the recipe list lands in Gentle's file.
    SetPoint()->WriteFloat(7.5F);
    korvo::test::ModalSteps save;
    save.Add([&] {
        CWnd* variants = Active();
        ASSERT_NE(dynamic_cast<CMainGrList*>(variants), nullptr);
        Choose(variants, IDC_RECIPE_VARIANTS, "Gentle");
        Press(variants, IDOK);
    });
    m_frame->SendMessage(WM_COMMAND, ID_DATA_FILE_WRITE, 0);
    EXPECT_TRUE(save.Done());
    SetPoint()->WriteFloat(1.0F);
    ASSERT_TRUE(GetProjectFiles().LoadDataFileFrom(*m_document, gentle));
    EXPECT_DOUBLE_EQ(SetPoint()->GetDouble(), 7.5);
    ASSERT_TRUE(GetProjectFiles().LoadDataFileFrom(*m_document, standard));
    EXPECT_DOUBLE_EQ(SetPoint()->GetDouble(), standardSetPoint);
}
