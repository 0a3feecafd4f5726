// The run-mode server status dialog: which stations it lists, the texts of each row, the
// column widths, and the refresh button taking a new snapshot.
#include "korvo/comm/ServerStatusDlg.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "lang/Resource.h"

#include "platform/ui/ListCtrl.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
// Stands in for a DDE connection whose state the test sets through its public fields. IsConnected
// and HasConversation both read the same field, so this fake cannot show a link where the two
// differ.
class FakeDdeLink : public DdeServerLink
{
public:
    BOOL IsConnected() const override { return conversation; }
    BOOL HasConversation() const override { return conversation; }
    BOOL HasDataArrived() const override { return arrived; }
    void Disconnect() override {}
    void UpdateServiceTopic(BOOL) override {}
    void SetLastConnectAttempt(DWORD) override {}
    BOOL conversation = FALSE;
    BOOL arrived = FALSE;
};

class FakeOpcLink : public OpcServerLink
{
public:
    void Lock() override {}
    void Unlock() override {}
    WORD GetStatus() const override { return status; }
    void SetStatus(WORD value) override { status = value; }
    BOOL HasServer() const override { return server; }
    int GetServerState() const override { return state; }
    WORD status = 0;
    BOOL server = FALSE;
    int state = 0;
};

TEST(ServerStatusDlgTest, ColumnsShareTheListWidthAndTheFirstTakesTheRest)
{
    // Columns two to six take 18, 18, 11, 15 and 20 percent, each rounded down, and the first gets
    // what is left. For 999 that is 179 + 179 + 109 + 149 + 199 = 815, leaving 184; for 7 it is 1
    // + 1 + 0 + 1 + 1 = 4, leaving 3.
    const struct
    {
        int width;
        std::array<int, 6> expected;
    } cases[] = {
        {1000, {180, 180, 180, 110, 150, 200}},
        {999, {184, 179, 179, 109, 149, 199}},
        {0, {0, 0, 0, 0, 0, 0}},
        {7, {3, 1, 1, 0, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(CServerStatusDlg::ColumnWidths(c.width), c.expected);
    }
}

class ServerStatusDlgRows : public ::testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }
    void TearDown() override
    {
        // The array holds plain pointers and does not delete its elements, so the stations are
        // freed here. The links are members of the fixture and are detached first, so no
        // description still points to them when its station goes.
        for (int i = 0; i < m_stations.GetSize(); ++i)
        {
            auto* station = static_cast<CStation*>(m_stations.GetAt(i));
            station->GetDescription()->SetDdeLink(nullptr);
            station->GetDescription()->SetOpcLink(nullptr);
            delete station;
        }
    }
    // A station whose server description has the given kind and two variants, the second a
    // network variant to computer "PLANT7".
    SysDescription* AddStation(const char* name, int kind)
    {
        auto* station = new CStation;
        station->StationName = name;
        auto* description = new SysDescription(kind);
        // The two internal kinds get neither a server name nor variants; such a station carries
        // only its station name.
        if (kind != SysDescription::kProcessMemory && kind != SysDescription::kSystemValues)
        {
            description->SetName(CString("Srv_") + name);
            description->SetKind(kind);
            description->SetVariantCount(2);
            description->SetVariantText(SysDescription::kVariantName, 0, "Main");
            description->SetVariantText(SysDescription::kVariantName, 1, "Backup");
            // Variant 0 is not made a network variant, so this computer name must not appear: the
            // expected rows with "Main" have an empty computer column.
            description->SetVariantText(SysDescription::kVariantComputer, 0, "IGNORED");
            description->SetVariantText(SysDescription::kVariantComputer, 1, "PLANT7");
            description->SetNetworkOption(1, TRUE);
            description->SetVariantNet(1, TRUE);
        }
        station->SetDescription(description);
        // The order of the calls is the order of the array, and the test relies on it when it
        // looks up a station by index.
        m_stations.Add(station);
        // Returned so that the caller can attach a link or select a variant; without a link the
        // station is not listed.
        return description;
    }
    static std::vector<std::string> Row(CListCtrl* list, int row)
    {
        std::vector<std::string> texts;
        for (int column = 0; column < CServerStatusDlg::kColumnCount; ++column)
            texts.emplace_back(list->GetItemText(row, column).GetString());
        return texts;
    }

    CObArray m_stations;
    // As members the fakes outlive the test body and still exist when TearDown detaches them.
    FakeDdeLink m_ddeWaiting, m_ddeWorking;
    FakeOpcLink m_opcTesting, m_opcNeverTried, m_opcFailed;
};

TEST_F(ServerStatusDlgRows, ListsStationsWithAClientAndShowsEachConnectionsState)
{
    AddStation("Memory", SysDescription::kProcessMemory);  // internal: never listed
    AddStation("NoVariables", SysDescription::kDdeServer); // no client: not listed
    m_ddeWaiting.conversation = TRUE;                      // established, nothing received yet
    AddStation("DdeWaiting", SysDescription::kDdeServer)->SetDdeLink(&m_ddeWaiting);
    m_ddeWorking.conversation = m_ddeWorking.arrived = TRUE;
    SysDescription* block = AddStation("Block", SysDescription::kBlockServer);
    block->SetDdeLink(&m_ddeWorking);
    // Selecting the second variant changes two columns of this row: the variant becomes "Backup"
    // and the computer "PLANT7".
    block->SelectVariant(1);
    // The running status alone does not decide the text. With a server present, state 5 shows as
    // "Testing", and state 1 shows as "Running" after the refresh below.
    m_opcTesting.status = OpcServerLink::kRunning;
    m_opcTesting.server = TRUE;
    m_opcTesting.state = 5;
    AddStation("OpcTesting", SysDescription::kOpcServer)->SetOpcLink(&m_opcTesting);
    AddStation("OpcNew", SysDescription::kOpcServer)->SetOpcLink(&m_opcNeverTried);
    // A disconnect request alone is no failure; a failed attempt is.
    m_opcFailed.status = OpcServerLink::kFailure | OpcServerLink::kAttemptFailed;
    AddStation("OpcFailed", SysDescription::kOpcServer)->SetOpcLink(&m_opcFailed);

    CServerStatusDlg dialog(nullptr, m_stations);
    korvo::test::ModalSteps steps;
    // Added before DoModal, which returns only once the dialog has ended; the checks have to run
    // while its loop is active.
    steps.Add([&] {
        auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_SERVER_STATUS_LIST));
        ASSERT_NE(list, nullptr);
        // Seven stations were added and five have a link, so "Memory" and "NoVariables" are absent
        // and the others keep their order.
        const std::vector<std::vector<std::string>> expected = {
            {"DdeWaiting", "Srv_DdeWaiting", "Main", "DDE server", "", "!!!"},
            {"Block", "Srv_Block", "Backup", "Data server", "PLANT7", "OK"},
            {"OpcTesting", "Srv_OpcTesting", "Main", "OPC server", "", "Testing"},
            {"OpcNew", "Srv_OpcNew", "Main", "OPC server", "", "???"},
            {"OpcFailed", "Srv_OpcFailed", "Main", "OPC server", "", "!!!"},
        };
        // A fatal check, because the loop below indexes expected by row and must not run past its
        // end.
        ASSERT_EQ(list->GetItemCount(), static_cast<int>(expected.size()));
        for (int row = 0; row < list->GetItemCount(); ++row)
            EXPECT_EQ(Row(list, row), expected[row]) << "row " << row;
        // Each row's item data is the description's address. Row 0 belongs to station 2, since
        // stations 0 and 1 are not listed.
        EXPECT_EQ(list->GetItemData(0),
                  reinterpret_cast<DWORD_PTR>(static_cast<CStation*>(m_stations.GetAt(2))->GetDescription()));
        korvo::test::SaveScreenshot(dialog.m_hWnd, "server-status-dialog.png");

        // A snapshot: nothing moves until the refresh button.
        m_ddeWaiting.arrived = TRUE;
        m_opcTesting.state = 1;
        EXPECT_EQ(list->GetItemText(0, 5), "!!!");
        // SendMessage returns after the handler has run, so the new texts can be read at once.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SERVER_STATUS_REFRESH, BN_CLICKED), 0);
        // Still five rows, not ten: the refresh replaces the old rows and does not append to them.
        ASSERT_EQ(list->GetItemCount(), 5);
        EXPECT_EQ(list->GetItemText(0, 5), "OK");
        EXPECT_EQ(list->GetItemText(2, 5), "Running");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Without this the test could pass although the checks inside the dialog never ran.
    EXPECT_TRUE(steps.Done());
}
} // namespace
