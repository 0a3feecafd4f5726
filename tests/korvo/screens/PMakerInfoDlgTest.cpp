// The variable information dialog: the variable's own four items always, the block, station
// and system items only when it has a data block.
#include "korvo/screens/PMakerInfoDlg.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Loads the English texts before each test, because the expectations below compare the type names
// with the English words "Float" and "Long".
class PMakerInfoDlgTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }

    // The texts of the dialog's items, read while it is open.
    static std::map<int, std::string> Shown(CPMaker* variable, const char* screenshot = nullptr)
    {
        std::map<int, std::string> texts;
        CPMakerInfoDlg dialog(nullptr, variable);
        korvo::test::ModalSteps steps;
        // The step is queued before DoModal, which does not return while the dialog is open. The
        // lambda captures by reference, so the map, the dialog and the screenshot name must all
        // outlive the DoModal call, as they do here.
        steps.Add([&] {
            for (int id : {IDC_INFO_NAME, IDC_INFO_TYPE, IDC_INFO_OFFSET, IDC_INFO_BIT, IDC_INFO_BLOCK,
                           IDC_INFO_ADDRESS1, IDC_INFO_ADDRESS2, IDC_INFO_ADDRESS3, IDC_INFO_STATION,
                           IDC_INFO_SYSTEM, IDC_INFO_BLOCK_TEXT1, IDC_INFO_BLOCK_TEXT2})
            {
                CString text;
                // Each id in the list gets an entry, even when its text is empty. The tests read
                // the map with at(), which throws for an id that is absent from this list, so an
                // item to be checked must be added here first.
                dialog.GetDlgItemText(id, text);
                texts[id] = std::string(text);
            }
            if (screenshot)
                korvo::test::SaveScreenshot(dialog.m_hWnd, screenshot);
            // Sends what a click on OK sends, so that DoModal ends with IDOK. It comes last
            // because the texts and the screenshot need the window still open.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        return texts;
    }
};

TEST_F(PMakerInfoDlgTest, AVariableInABlockShowsItsBlockStationAndSystem)
{
    CStation station;
    station.StationName = "PLANT";
    auto* description = new SysDescription(SysDescription::kBlockServer);
    description->SetName("BlockServer");
    description->SetBlockItem(0, "DB%d");
    description->SetBlockItem(1, "DW%d");
    station.SetDescription(description);
    auto* block = new CDbs(&station);
    block->BufferName = "BOILER";
    block->BuffAttr1 = 12;
    block->BuffAttr2 = 34;
    block->BufferSize = 256;
    station.AddDbs(block);
    auto* variable = new CPMaker(block);
    variable->SetText(0, "Pressure");
    variable->PMakerType = 5;
    variable->Offset = 0xFFFE; // shown signed
    variable->Flags.PropBit = 3;
    block->AddVariable(variable);

    const auto texts = Shown(variable, "variable_information.png");
    EXPECT_EQ(texts.at(IDC_INFO_NAME), "Pressure");
    EXPECT_EQ(texts.at(IDC_INFO_TYPE), "Float");
    // 0xFFFE is 65534, and as a signed 16-bit number that is 65534 - 65536 = -2.
    EXPECT_EQ(texts.at(IDC_INFO_OFFSET), "-2");
    EXPECT_EQ(texts.at(IDC_INFO_BIT), "3");
    EXPECT_EQ(texts.at(IDC_INFO_BLOCK), "BOILER");
    EXPECT_EQ(texts.at(IDC_INFO_ADDRESS1), "12");
    EXPECT_EQ(texts.at(IDC_INFO_ADDRESS2), "34");
    // The three address items show BuffAttr1, BuffAttr2 and BufferSize, in that order.
    EXPECT_EQ(texts.at(IDC_INFO_ADDRESS3), "256");
    EXPECT_EQ(texts.at(IDC_INFO_STATION), "PLANT");
    EXPECT_EQ(texts.at(IDC_INFO_SYSTEM), "BlockServer");
    // The block texts appear as the raw patterns: %d is not replaced by the block's 12 or 34.
    EXPECT_EQ(texts.at(IDC_INFO_BLOCK_TEXT1), "DB%d");
    EXPECT_EQ(texts.at(IDC_INFO_BLOCK_TEXT2), "DW%d");
}

TEST_F(PMakerInfoDlgTest, AVariableWithoutABlockShowsOnlyItsOwnItems)
{
    CPMaker variable(nullptr);
    variable.SetText(0, "Local");
    variable.PMakerType = 4;
    variable.Offset = 8;
    const auto texts = Shown(&variable);
    EXPECT_EQ(texts.at(IDC_INFO_NAME), "Local");
    EXPECT_EQ(texts.at(IDC_INFO_TYPE), "Long");
    EXPECT_EQ(texts.at(IDC_INFO_OFFSET), "8");
    // Flags.PropBit is not set in this test, so the 0 is the value a new variable starts with.
    EXPECT_EQ(texts.at(IDC_INFO_BIT), "0");
    // The items still exist in the dialog and are read as empty texts. The id is streamed so that
    // a failure tells which item was filled.
    for (int id :
         {IDC_INFO_BLOCK, IDC_INFO_ADDRESS1, IDC_INFO_STATION, IDC_INFO_SYSTEM, IDC_INFO_BLOCK_TEXT1})
        EXPECT_EQ(texts.at(id), "") << id;
}
} // namespace
