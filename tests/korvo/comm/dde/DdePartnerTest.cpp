// What the partners of the program's conversations share: one instance of the layer for all of
// them, the trace switches that gate their log lines, and callbacks that arrive while a modal
// loop runs.
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmServer.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/support/DdeSupport.h"
#include "tests/support/LogCapture.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvo::test;

TEST(DdePartnerTest, PartnersShareOneInstanceThatEndsWithTheLast)
{
    CommTestProject project;
    auto first = std::make_unique<CDdePartner>("One", "Topic");
    const DWORD instance = GetDdeInstance();
    ASSERT_NE(instance, 0u);
    auto second = std::make_unique<CDdePartner>("Two", "Topic");
    EXPECT_EQ(GetDdeInstance(), instance);
    EXPECT_EQ(GetDdePartnerCount(), 2);
    EXPECT_EQ(first->m_hszTopic, second->m_hszTopic);
    first.reset();
    EXPECT_EQ(GetDdeInstance(), instance);
    second.reset();
    EXPECT_EQ(GetDdeInstance(), 0u);
    EXPECT_EQ(GetDdePartnerCount(), 0);
    // The ended instance is gone for good.
    EXPECT_EQ(DdeGetLastError(instance), DMLERR_DLL_NOT_INITIALIZED);
}

TEST(DdePartnerTest, TraceSwitchesGateTheLogLines)
{
    CommTestProject project;
    LogCapture log;
    project.m_trace = FALSE;
    {
        CDdePartner quiet("Quiet", "Topic");
        DdeErrorTrace("Can't connect to: x");
    }
    EXPECT_EQ(log.Text(), "");
    project.m_trace = TRUE;
    {
        CDdePartner loud("Loud", "Topic");
        DdeErrorTrace("Can't connect to: x");
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("Created Service = "), std::string::npos);
    EXPECT_NE(text.find(" = Loud\n"), std::string::npos);
    EXPECT_NE(text.find("Freed Topic = "), std::string::npos);
    EXPECT_NE(text.find("Can't connect to: x"), std::string::npos);
}

TEST(DdePartnerTest, AnswersArriveWhileAModalLoopRuns)
{
    CommTestProject project;
    project.Add("Temp", kValueLong)->WriteLong(5);
    CDdePmServer server(CDdePmServer::kServiceName, CDdePmServer::kTopicName);
    SetDdeServer(&server);
    int completed = 0;
    TestDdeInstance client(
        0,
        [&](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
            if (type == XTYP_XACT_COMPLETE && DataText(data) == std::string("5", 2))
                ++completed;
            return nullptr;
        },
        APPCMD_CLIENTONLY);
    const HCONV conversation = DdeConnect(client.Id(), client.Str("Korvo"), client.Str("Parameter"), nullptr);
    ASSERT_NE(conversation, nullptr);
    DWORD id = 0;
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client.Str("Temp"), CF_TEXT, XTYP_REQUEST,
                                   TIMEOUT_ASYNC, &id),
              nullptr);
    // A dialog's loop: the server's and the client's callbacks run inside it.
    EXPECT_TRUE(RunModalMessageLoop(nullptr, nullptr, MSGF_DIALOGBOX, MLF_NOKICKIDLE,
                                    [&] { return completed == 0 ? TRUE : FALSE; }));
    EXPECT_EQ(completed, 1);
}
