// The walk of a class registry for OPC servers: which list each way of registering lands in,
// what is passed over, a registry that cannot be reached, and a cancel part-way.
#include "korvo/comm/opc/OpcNames.h"

#include "korvo/util/Yield.h"

#include "platform/base/Array.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OpcServerKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using korvo::test::kDa10CategoryKey;
using korvo::test::kDa20CategoryKey;

std::vector<std::string> Take(CObArray& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); ++i)
    {
        auto* entry = static_cast<COpcNames*>(list.GetAt(i));
        names.push_back(std::string(entry->m_progId) + "|" + std::string(entry->m_clsid) + "|" +
                        std::string(entry->m_description));
        delete entry;
    }
    list.RemoveAll();
    return names;
}

void WriteServers()
{
    using korvo::test::WriteOpcServerKeys;
    // Every way at once, the 1.0 category written in lower case.
    WriteOpcServerKeys({"All.Three.1", "{A0000000-0000-0000-0000-000000000001}", "All three", true,
                        "{63d5f430-cfe4-11d1-b2c8-0060083ba1fb}", kDa20CategoryKey});
    WriteOpcServerKeys(
        {"Da20.Only.1", "{A0000000-0000-0000-0000-000000000002}", "", false, "", kDa20CategoryKey});
    // The OPC key without any categories.
    WriteOpcServerKeys({"Key.Only.1", "{A0000000-0000-0000-0000-000000000003}", "Key only", true, "", ""});
    WriteOpcServerKeys(
        {"Da10.Only.1", "{A0000000-0000-0000-0000-000000000004}", "Da10", false, kDa10CategoryKey, ""});
    // Passed over: an OPC key without a CLSID, a class of another category, a plain ProgID.
    korvo::test::SetClassText("Broken.1\\OPC", "");
    WriteOpcServerKeys({"Other.1", "{A0000000-0000-0000-0000-000000000005}", "Other", false,
                        "{00000000-1111-2222-3333-444444444444}", ""});
    korvo::test::SetClassText("Plain.Document", "Not a server");
}
} // namespace

TEST(OpcNamesTest, EachServerLandsInEveryListItIsRegisteredFor)
{
    WriteServers();
    CObArray byKey, da10, da20;
    EXPECT_EQ(FindOpcServers("", &byKey, &da10, &da20, nullptr), 6);
    EXPECT_EQ(Take(byKey),
              (std::vector<std::string>{"All.Three.1|{A0000000-0000-0000-0000-000000000001}|All three",
                                        "Key.Only.1|{A0000000-0000-0000-0000-000000000003}|Key only"}));
    EXPECT_EQ(Take(da10),
              (std::vector<std::string>{"All.Three.1|{A0000000-0000-0000-0000-000000000001}|All three",
                                        "Da10.Only.1|{A0000000-0000-0000-0000-000000000004}|Da10"}));
    EXPECT_EQ(Take(da20),
              (std::vector<std::string>{"All.Three.1|{A0000000-0000-0000-0000-000000000001}|All three",
                                        "Da20.Only.1|{A0000000-0000-0000-0000-000000000002}|"}));

    // One list alone: the others are not looked at.
    CObArray onlyDa20;
    EXPECT_EQ(FindOpcServers(nullptr, nullptr, nullptr, &onlyDa20, nullptr), 2);
    EXPECT_EQ(Take(onlyDa20).size(), 2u);
    CObArray onlyKey;
    EXPECT_EQ(FindOpcServers(nullptr, &onlyKey, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(Take(onlyKey).size(), 2u);
}

TEST(OpcNamesTest, AnotherComputersRegistryIsNotServedAndSaysSoInTheLog)
{
    WriteServers();
    korvo::test::LogCapture log;
    CObArray byKey, da10, da20;
    EXPECT_EQ(FindOpcServers("\\\\ELSEWHERE", &byKey, &da10, &da20, nullptr), 0);
    EXPECT_EQ(byKey.GetSize() + da10.GetSize() + da20.GetSize(), 0);
    EXPECT_NE(log.Text().find("OPC servers of \\\\ELSEWHERE: its registry cannot be reached"),
              std::string::npos)
        << log.Text();
}

TEST(OpcNamesTest, ACancelKeepsTheServersFoundUntilThen)
{
    korvo::test::LoadEnglishLanguageLibrary();
    WriteServers();
    CYield progress(nullptr, TRUE, TRUE);
    ASSERT_TRUE(progress.m_open);
    // The user's cancel is seen at the first report: the first server found.
    progress.m_pDialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    CObArray byKey, da10, da20;
    EXPECT_EQ(FindOpcServers("", &byKey, &da10, &da20, &progress), 3);
    // "All.Three.1" is the first key: three entries of it, nothing of the later ones.
    EXPECT_EQ(Take(byKey).size(), 1u);
    EXPECT_EQ(Take(da10).size(), 1u);
    EXPECT_EQ(Take(da20).size(), 1u);
}

TEST(OpcNamesTest, TheProgressShowsTheKeysAndServersAtEachNewServer)
{
    korvo::test::LoadEnglishLanguageLibrary();
    WriteServers();
    CYield progress(nullptr, TRUE, TRUE);
    ASSERT_TRUE(progress.m_open);
    CObArray byKey, da10, da20;
    EXPECT_EQ(FindOpcServers("", &byKey, &da10, &da20, &progress), 6);
    // Keys in the registry's order: All.Three.1, Broken.1, CLSID, Da10.Only.1, Da20.Only.1,
    // Key.Only.1 (the last new server), Other.1, Plain.Document; eight keys are no multiple of
    // the period, so the last text is that of the last server.
    CString text;
    progress.m_pDialog->GetDlgItemText(CCancelDlg::kTextId, text);
    EXPECT_EQ(text, "Prog IDs: 6, OPC Servers: 6\nKey.Only.1");
    for (CObArray* list : {&byKey, &da10, &da20})
        Take(*list);
}
